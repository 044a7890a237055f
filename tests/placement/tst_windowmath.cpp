/*
 * Tests the bar's window arithmetic as plain functions on numbers and rectangles, with no real
 * window or screen. SnapToEdges pulls a dropped position onto the screen's left, top and right
 * edges. WheelStep either fades the bar's opacity in steps of 5, sending a new text colour when
 * the opacity crosses between 185 and 190 or is held at a limit, or scrolls when the cursor is
 * below the title strip. TakeWheelNotches turns raw wheel deltas into whole notches through a
 * remainder the caller keeps between calls. AnyScreenShows tells whether a bar rectangle shares a
 * pixel with any screen.
 */
#include "app/windowmath.h"

#include <QtTest>

using namespace kovalt;

// QTest data columns and QFETCH need these enum types registered as metatypes.
Q_DECLARE_METATYPE(kovalt::WheelNotch)
Q_DECLARE_METATYPE(kovalt::WheelAction)

namespace {
// The module fill makes the bar 230 pixels wide; the right snap line is 1920 - 230 - 15 = 1675.
constexpr int kScreen = 1920;
// With the 1920 screen this puts the bar's rightmost left edge at 1920 - 230 = 1690.
constexpr int kBarWidth = 230;
} // namespace

class TestWindowMath : public QObject {
    Q_OBJECT

private slots:
    void snap_pullsNearEdgesToScreen_data();
    void snap_pullsNearEdgesToScreen();
    void wheel_fromOpaque_fadesToFloorWithBlackText();
    void wheel_climbsToCeilingWithWhiteText();
    void wheel_atLimits_keepsOpacityAndSetsColourAgain_data();
    void wheel_atLimits_keepsOpacityAndSetsColourAgain();
    void wheel_zoneBelowTitleStrip_scrolls_data();
    void wheel_zoneBelowTitleStrip_scrolls();
    void wheelNotches_gathersSmallSteps();
    void anyScreenShows_needsOnePixelOnAScreen_data();
    void anyScreenShows_needsOnePixelOnAScreen();
};

void TestWindowMath::anyScreenShows_needsOnePixelOnAScreen_data() {
    QTest::addColumn<QRect>("bar");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<bool>("shown");
    const QList<QRect> one{QRect(0, 0, 1920, 1080)};
    // A second monitor to the left of the primary one has negative coordinates.
    const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(-1280, 56, 1280, 1024)};
    // QRect's right and bottom are x + width - 1 and y + height - 1, so every row below is judged
    // on whole pixels.
    QTest::newRow("inside") << QRect(300, 40, 230, 975) << one << true;
    QTest::newRow("right of the screen") << QRect(3000, 100, 230, 975) << one << false;
    QTest::newRow("above and left of it") << QRect(-500, -500, 230, 82) << one << false;
    // The bar's only shared pixel is (1919, 1079), the screen's last column and row, and that one
    // pixel is enough.
    QTest::newRow("its top-left pixel at the bottom-right corner") << QRect(1919, 1079, 230, 82) << one << true;
    // Left 1920 is one past the screen's last column 1919, so the two rectangles only touch.
    QTest::newRow("touching the right edge from outside") << QRect(1920, 100, 230, 82) << one << false;
    // Top -82 with height 82 ends on row -1, just above row 0.
    QTest::newRow("touching the top edge from above") << QRect(100, -82, 230, 82) << one << false;
    QTest::newRow("on the second screen") << QRect(-1000, 300, 230, 82) << two << true;
    // Rows 0 to 55 end one row above the second screen, which starts at y 56, and lie left of the
    // primary one.
    QTest::newRow("in the gap above the second screen") << QRect(-1000, 0, 230, 56) << two << false;
    // With an empty list no screen can show the bar.
    QTest::newRow("no screens") << QRect(300, 40, 230, 975) << QList<QRect>{} << false;
}

void TestWindowMath::anyScreenShows_needsOnePixelOnAScreen() {
    QFETCH(QRect, bar);
    QFETCH(QList<QRect>, screens);
    QFETCH(bool, shown);
    QCOMPARE(AnyScreenShows(bar, screens), shown);
}

void TestWindowMath::snap_pullsNearEdgesToScreen_data() {
    QTest::addColumn<QPoint>("dropped");
    QTest::addColumn<QPoint>("snapped");
    // The snap distance is 15: a left edge 14 from 0 snaps, and 15 does not.
    QTest::newRow("left 14 to 0") << QPoint(14, 300) << QPoint(0, 300);
    QTest::newRow("left 15 stays") << QPoint(15, 300) << QPoint(15, 300);
    // 1676 is 14 from the right snap position 1690 (1920 - 230), so it snaps; 1675 is 15 away and
    // stays.
    QTest::newRow("left 1676 to 1690") << QPoint(1676, 300) << QPoint(1690, 300);
    QTest::newRow("left 1675 stays") << QPoint(1675, 300) << QPoint(1675, 300);
    QTest::newRow("top 14 to 0") << QPoint(400, 14) << QPoint(400, 0);
    QTest::newRow("top 15 stays") << QPoint(400, 15) << QPoint(400, 15);
    // Any top above 0, however far, is pulled down to 0, not only tops within 14.
    QTest::newRow("top -40 to 0") << QPoint(400, -40) << QPoint(400, 0);
    // The bottom edge has no snap line, so a bar near it keeps its top.
    QTest::newRow("near the bottom: stays") << QPoint(400, 1070) << QPoint(400, 1070);
    // A left edge past the right snap position, even on another monitor, is pulled back to 1690.
    QTest::newRow("monitor to the right: right edge") << QPoint(2500, 300) << QPoint(1690, 300);
    QTest::newRow("monitor to the left: left 0") << QPoint(-1500, 300) << QPoint(0, 300);
    QTest::newRow("monitor above: top 0") << QPoint(400, -900) << QPoint(400, 0);
    QTest::newRow("corner: both snap") << QPoint(1680, 3) << QPoint(1690, 0);
}

void TestWindowMath::snap_pullsNearEdgesToScreen() {
    QFETCH(QPoint, dropped);
    QFETCH(QPoint, snapped);
    QCOMPARE(SnapToEdges(dropped, kBarWidth, kScreen), snapped);
}

void TestWindowMath::wheel_fromOpaque_fadesToFloorWithBlackText() {
    int opacity = 255;
    for (int notch = 1; notch <= 13; ++notch) {
        // The cursor at 105 is 5 below the bar's top at 100, inside the title strip, so each notch
        // fades.
        const WheelResult r = WheelStep(105, 100, WheelNotch::TowardUser, opacity);
        QCOMPARE(r.action, WheelAction::Fade);
        // Thirteen notches take 255 down to 190 in steps of 5 without crossing the switch, so no
        // colour is sent.
        QCOMPARE(r.opacity, 255 - 5 * notch);
        QVERIFY2(!r.textColour, qPrintable(QStringLiteral("colour set at notch %1").arg(notch)));
        opacity = r.opacity;
    }
    // The fourteenth notch goes from 190 to 185 and is expected to send black (0) with it.
    const WheelResult fourteenth = WheelStep(105, 100, WheelNotch::TowardUser, opacity);
    QCOMPARE(fourteenth.opacity, 185);
    QCOMPARE(fourteenth.textColour, std::optional<int>(0));
    opacity = fourteenth.opacity;
    for (int notch = 15; notch <= 60; ++notch)
        opacity = WheelStep(105, 100, WheelNotch::TowardUser, opacity).opacity;
    // 185 reaches the floor 50 after 27 more notches (at notch 41); the remaining notches leave it
    // there.
    QCOMPARE(opacity, 50);

    // An opacity off the grid of 5 keeps its remainder.
    const WheelResult from53 = WheelStep(105, 100, WheelNotch::TowardUser, 53);
    // 53 is above the floor, so it still takes a full step of 5 to 48, below 50; 48 then takes no
    // further step.
    QCOMPARE(from53.opacity, 48);
    QCOMPARE(WheelStep(105, 100, WheelNotch::TowardUser, 48).opacity, 48);
}

void TestWindowMath::wheel_climbsToCeilingWithWhiteText() {
    int opacity = 50;
    int whiteAt = 0;
    for (int notch = 1; notch <= 50; ++notch) {
        // 100 against 100 puts the cursor at the bar's top, inside the fade zone.
        const WheelResult r = WheelStep(100, 100, WheelNotch::AwayFromUser, opacity);
        if (r.textColour) {
            // 16777215 is the white the test name calls for; any colour sent on the way up must be
            // that one.
            QCOMPARE(*r.textColour, 16777215);
            if (!whiteAt) whiteAt = r.opacity;
        }
        opacity = r.opacity;
    }
    // Starting from 50, the first colour is expected on the step from 185 to 190.
    QCOMPARE(whiteAt, 190);
    // 50 + 39 * 5 = 245 is reached at notch 39; the other eleven notches stay at the ceiling.
    QCOMPARE(opacity, 245);
}

void TestWindowMath::wheel_atLimits_keepsOpacityAndSetsColourAgain_data() {
    QTest::addColumn<int>("opacity");
    QTest::addColumn<WheelNotch>("notch");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("colour");
    QTest::newRow("50 toward the user: 50, black again") << 50 << WheelNotch::TowardUser << 50 << 0;
    QTest::newRow("245 away: 245, white again") << 245 << WheelNotch::AwayFromUser << 245 << 16777215;
    // An opacity already above the 245 ceiling is kept as it is, not pulled back to 245.
    QTest::newRow("250 away: stays 250") << 250 << WheelNotch::AwayFromUser << 250 << 16777215;
    // These two rows cross the switch between 185 and 190 from each side, away from either limit.
    QTest::newRow("190 toward: 185, black") << 190 << WheelNotch::TowardUser << 185 << 0;
    QTest::newRow("185 away: 190, white") << 185 << WheelNotch::AwayFromUser << 190 << 16777215;
}

void TestWindowMath::wheel_atLimits_keepsOpacityAndSetsColourAgain() {
    QFETCH(int, opacity);
    QFETCH(WheelNotch, notch);
    QFETCH(int, after);
    QFETCH(int, colour);
    // Cursor and bar top both 0 put the cursor in the fade zone.
    const WheelResult r = WheelStep(0, 0, notch, opacity);
    QCOMPARE(r.action, WheelAction::Fade);
    QCOMPARE(r.opacity, after);
    QCOMPARE(r.textColour, std::optional<int>(colour));
}

void TestWindowMath::wheel_zoneBelowTitleStrip_scrolls_data() {
    QTest::addColumn<int>("below");
    QTest::addColumn<WheelNotch>("notch");
    QTest::addColumn<WheelAction>("action");
    QTest::newRow("16 below the top, toward the user: scroll down")
        << 16 << WheelNotch::TowardUser << WheelAction::ScrollDown;
    QTest::newRow("16 below the top, away: scroll up") << 16 << WheelNotch::AwayFromUser << WheelAction::ScrollUp;
    QTest::newRow("far below the top: scroll") << 600 << WheelNotch::TowardUser << WheelAction::ScrollDown;
    // The title strip covers 0 to 15 below the top; from 16 down the wheel scrolls.
    QTest::newRow("15 below the top: fade") << 15 << WheelNotch::TowardUser << WheelAction::Fade;
    QTest::newRow("at the top: fade") << 0 << WheelNotch::AwayFromUser << WheelAction::Fade;
}

void TestWindowMath::wheel_zoneBelowTitleStrip_scrolls() {
    QFETCH(int, below);
    QFETCH(WheelNotch, notch);
    QFETCH(WheelAction, action);
    // A top other than 0 checks that the zone is measured from the bar's top, not from 0.
    const int barTop = 52;
    const WheelResult r = WheelStep(barTop + below, barTop, notch, 200);
    QCOMPARE(r.action, action);
    // Scrolling leaves the opacity at 200 and sends no colour.
    if (action != WheelAction::Fade) {
        QCOMPARE(r.opacity, 200);
        QVERIFY(!r.textColour);
    } else {
        // 200 plus or minus 5 stays on one side of the switch, so only the opacity is checked.
        QCOMPARE(r.opacity, notch == WheelNotch::TowardUser ? 195 : 205);
    }
}

void TestWindowMath::wheelNotches_gathersSmallSteps() {
    int remainder = 0;
    // 120 units make one notch, with nothing left over.
    QCOMPARE(TakeWheelNotches(remainder, 120), 1);
    QCOMPARE(TakeWheelNotches(remainder, -240), -2);
    // 60 is half a notch: none is returned and the 60 stays in the remainder.
    QCOMPARE(TakeWheelNotches(remainder, 60), 0);
    // 60 + 60 = 120 gives one notch and empties the remainder.
    QCOMPARE(TakeWheelNotches(remainder, 60), 1);
    // 90 stays gathered toward the next notch.
    QCOMPARE(TakeWheelNotches(remainder, 90), 0);
    // Turning back drops the part gathered the other way.
    QCOMPARE(TakeWheelNotches(remainder, -60), 0);
    // The remainder is -60 after the drop above, so another -60 reaches -120, one notch back.
    QCOMPARE(TakeWheelNotches(remainder, -60), -1);
}

QTEST_GUILESS_MAIN(TestWindowMath)
#include "tst_windowmath.moc"
