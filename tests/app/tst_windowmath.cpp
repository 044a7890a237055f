/*
 * Checks the bar's placement and wheel arithmetic through table-driven QtTest cases. It covers
 * edge snapping on one screen and across several monitors, whether any screen shows the bar, where
 * a restored bar must move so its title strip lies on one screen, and how wheel notches fade,
 * recolour or scroll. Each *_data slot builds named rows, and its partner slot fetches them and
 * compares the function's result, so a new case is one more row. The functions take plain
 * rectangles and integers, so the suite runs GUI-less. TakeWheelNotches carries its remainder in
 * an int the caller owns between calls.
 */
#include "app/windowmath.h"

#include <QtTest>

using namespace kovalt;

// Both enums are registered because QTest columns and QFETCH can only carry types known to
// QMetaType.
Q_DECLARE_METATYPE(kovalt::WheelNotch)
Q_DECLARE_METATYPE(kovalt::WheelAction)

namespace {
// The module fill makes the bar 230 pixels wide; the right snap line is 1920 - 230 - 15 = 1675.
constexpr int kScreen = 1920;
constexpr int kBarWidth = 230;
} // namespace

// QtTest runs each private slot as one test; a slot whose name ends in _data runs first and
// supplies the rows its namesake fetches.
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
    void snapOnOneMonitor_asOnThePrimaryScreen_data();
    void snapOnOneMonitor_asOnThePrimaryScreen();
    void snap_usesTheMonitorHoldingMostOfTheBar_data();
    void snap_usesTheMonitorHoldingMostOfTheBar();
    void reachablePlace_wholeTitleStripOnOneScreen_data();
    void reachablePlace_wholeTitleStripOnOneScreen();
};

// Right and bottom edges are exclusive. A bar starting at x 1920 beside a 1920-wide screen shares
// no pixel, while one starting at 1919,1079 shares exactly the screen's corner pixel.
void TestWindowMath::anyScreenShows_needsOnePixelOnAScreen_data() {
    QTest::addColumn<QRect>("bar");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<bool>("shown");
    const QList<QRect> one{QRect(0, 0, 1920, 1080)};
    // A second monitor to the left of the primary one has negative coordinates.
    const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(-1280, 56, 1280, 1024)};
    QTest::newRow("inside") << QRect(300, 40, 230, 975) << one << true;
    QTest::newRow("right of the screen") << QRect(3000, 100, 230, 975) << one << false;
    QTest::newRow("above and left of it") << QRect(-500, -500, 230, 82) << one << false;
    QTest::newRow("its top-left pixel at the bottom-right corner") << QRect(1919, 1079, 230, 82) << one << true;
    QTest::newRow("touching the right edge from outside") << QRect(1920, 100, 230, 82) << one << false;
    QTest::newRow("touching the top edge from above") << QRect(100, -82, 230, 82) << one << false;
    QTest::newRow("on the second screen") << QRect(-1000, 300, 230, 82) << two << true;
    // The second screen begins at y 56, so a 56-tall bar from y 0 ends on row 55, just above it,
    // and it lies left of the primary.
    QTest::newRow("in the gap above the second screen") << QRect(-1000, 0, 230, 56) << two << false;
    // An empty screen list shows nothing, so the answer is false.
    QTest::newRow("no screens") << QRect(300, 40, 230, 975) << QList<QRect>{} << false;
}

void TestWindowMath::anyScreenShows_needsOnePixelOnAScreen() {
    QFETCH(QRect, bar);
    QFETCH(QList<QRect>, screens);
    QFETCH(bool, shown);
    QCOMPARE(AnyScreenShows(bar, screens), shown);
}

// The margin is 15 pixels and only the left, right and top edges snap. A left below 15 becomes 0,
// a left above 1675 becomes 1920 - 230 = 1690, and a top below 15 becomes 0. Points far outside
// the screen are pulled to the nearest of these edges as well.
void TestWindowMath::snap_pullsNearEdgesToScreen_data() {
    QTest::addColumn<QPoint>("dropped");
    QTest::addColumn<QPoint>("snapped");
    QTest::newRow("left 14 to 0") << QPoint(14, 300) << QPoint(0, 300);
    QTest::newRow("left 15 stays") << QPoint(15, 300) << QPoint(15, 300);
    QTest::newRow("left 1676 to 1690") << QPoint(1676, 300) << QPoint(1690, 300);
    QTest::newRow("left 1675 stays") << QPoint(1675, 300) << QPoint(1675, 300);
    QTest::newRow("top 14 to 0") << QPoint(400, 14) << QPoint(400, 0);
    QTest::newRow("top 15 stays") << QPoint(400, 15) << QPoint(400, 15);
    QTest::newRow("top -40 to 0") << QPoint(400, -40) << QPoint(400, 0);
    // SnapToEdges receives only a width and no screen height, so a top of 1070 keeps its place
    // even though the bar hangs off the screen.
    QTest::newRow("near the bottom: stays") << QPoint(400, 1070) << QPoint(400, 1070);
    QTest::newRow("monitor to the right: right edge") << QPoint(2500, 300) << QPoint(1690, 300);
    QTest::newRow("monitor to the left: left 0") << QPoint(-1500, 300) << QPoint(0, 300);
    QTest::newRow("monitor above: top 0") << QPoint(400, -900) << QPoint(400, 0);
    // The axes are handled independently: 1680 is past the right snap line and 3 is within the top
    // margin.
    QTest::newRow("corner: both snap") << QPoint(1680, 3) << QPoint(1690, 0);
}

void TestWindowMath::snap_pullsNearEdgesToScreen() {
    QFETCH(QPoint, dropped);
    QFETCH(QPoint, snapped);
    QCOMPARE(SnapToEdges(dropped, kBarWidth, kScreen), snapped);
}

// A single monitor snaps as the primary screen always did, wherever the bar was dropped.
void TestWindowMath::snapOnOneMonitor_asOnThePrimaryScreen_data() {
    // Reuses the single-screen rows. A list with one 1920-wide screen and an empty list must both
    // give exactly the points SnapToEdges gives for that width.
    snap_pullsNearEdgesToScreen_data();
}

void TestWindowMath::snapOnOneMonitor_asOnThePrimaryScreen() {
    QFETCH(QPoint, dropped);
    QFETCH(QPoint, snapped);
    const QList<QRect> one{QRect(0, 0, kScreen, 1080)};
    QCOMPARE(SnapToMonitorEdges(QRect(dropped, QSize(kBarWidth, 82)), one, kScreen), snapped);
    // With no screens listed, the width argument alone drives the snap, as in the one-monitor
    // case.
    QCOMPARE(SnapToMonitorEdges(QRect(dropped, QSize(kBarWidth, 82)), {}, kScreen), snapped);
}

// MonitorOf returns the list index of the monitor sharing most of the bar's area, or the nearest
// one when none overlaps. The snap then uses that monitor's own edges with the same 15-pixel
// margin.
void TestWindowMath::snap_usesTheMonitorHoldingMostOfTheBar_data() {
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("bar");
    QTest::addColumn<int>("monitor");
    QTest::addColumn<QPoint>("snapped");
    // Two 1280-pixel monitors side by side, the primary one (listed first) on the left...
    const QList<QRect> leftPrimary{QRect(0, 0, 1280, 1024), QRect(1280, 0, 1280, 1024)};
    // ... or on the right, the other one at negative coordinates...
    const QList<QRect> rightPrimary{QRect(0, 0, 1280, 1024), QRect(-1280, 0, 1280, 1024)};
    // ... or at positive ones, as X11 places them.
    const QList<QRect> rightPrimaryX11{QRect(1280, 0, 1280, 1024), QRect(0, 0, 1280, 1024)};
    // A smaller second monitor below the right part of a full HD one.
    const QList<QRect> below{QRect(0, 0, 1920, 1080), QRect(640, 1080, 1280, 1024)};
    const QSize bar(230, 490);
    QTest::newRow("dropped at 2000 on the second: stays")
        << leftPrimary << QRect({2000, 300}, bar) << 1 << QPoint(2000, 300);
    QTest::newRow("second's left edge") << leftPrimary << QRect({1290, 300}, bar) << 1 << QPoint(1280, 300);
    QTest::newRow("second's right edge") << leftPrimary << QRect({2320, 300}, bar) << 1 << QPoint(2330, 300);
    QTest::newRow("second's top edge") << leftPrimary << QRect({2000, 10}, bar) << 1 << QPoint(2000, 0);
    // At x 1200 the 230-wide bar has 80 columns on the primary (1200..1279) and 150 on the second.
    // The second wins, and 1200 lies left of 1280 + 15, so it snaps to 1280.
    QTest::newRow("across the seam, mostly on the second")
        << leftPrimary << QRect({1200, 300}, bar) << 1 << QPoint(1280, 300);
    // At 1100, 180 columns lie on the primary and 50 on the second. The primary's right snap line
    // is 1280 - 230 - 15 = 1035, so 1100 snaps to 1280 - 230 = 1050.
    QTest::newRow("across the seam, mostly on the primary")
        << leftPrimary << QRect({1100, 300}, bar) << 0 << QPoint(1050, 300);
    QTest::newRow("primary on the right: a move on it stays")
        << rightPrimary << QRect({500, 300}, bar) << 0 << QPoint(500, 300);
    QTest::newRow("primary on the right: the other's left edge")
        << rightPrimary << QRect({-1270, 300}, bar) << 1 << QPoint(-1280, 300);
    // The left monitor's right edge is at 0, so the snapped left is 0 - 230 = -230.
    QTest::newRow("primary on the right: the other's right edge")
        << rightPrimary << QRect({-240, 300}, bar) << 1 << QPoint(-230, 300);
    QTest::newRow("X11, primary on the right: a move on it stays")
        << rightPrimaryX11 << QRect({1800, 300}, bar) << 0 << QPoint(1800, 300);
    // The index follows list order, not position: the primary is listed first at x 1280, and its
    // own left edge attracts the bar.
    QTest::newRow("X11, primary on the right: its left edge")
        << rightPrimaryX11 << QRect({1290, 300}, bar) << 0 << QPoint(1280, 300);
    QTest::newRow("monitor below: its top edge") << below << QRect({900, 1090}, bar) << 1 << QPoint(900, 1080);
    QTest::newRow("monitor below: its left edge") << below << QRect({650, 1500}, bar) << 1 << QPoint(640, 1500);
    // At x 100 and y 1500 the bar is off every screen, because the lower monitor starts at x 640
    // and the upper one ends at y 1080. The nearest monitor is chosen, and the bar lands on its
    // left edge.
    QTest::newRow("in the gap beside the lower monitor: the nearest")
        << below << QRect({100, 1500}, bar) << 1 << QPoint(640, 1500);
    // 3000 is past the second monitor's right end at 2560, so the bar is pulled to 2560 - 230 =
    // 2330.
    QTest::newRow("off every screen to the right: the nearest")
        << leftPrimary << QRect({3000, 300}, bar) << 1 << QPoint(2330, 300);
}

void TestWindowMath::snap_usesTheMonitorHoldingMostOfTheBar() {
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, bar);
    QFETCH(int, monitor);
    QFETCH(QPoint, snapped);
    QCOMPARE(MonitorOf(bar, screens), monitor);
    // The width argument comes from the first listed screen, yet the expected points above follow
    // the chosen monitor's edges.
    QCOMPARE(SnapToMonitorEdges(bar, screens, screens.first().width()), snapped);
}

// A bar is left in place only if its title strip, its top rows, lies wholly inside one screen.
// Otherwise it is moved so the whole bar fits the chosen screen where possible, keeping any
// coordinate that already fits.
void TestWindowMath::reachablePlace_wholeTitleStripOnOneScreen_data() {
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("bar");
    QTest::addColumn<QPoint>("place");
    const QList<QRect> one{QRect(0, 0, 1920, 1080)};
    const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    // A full HD screen at 200 %: 960 x 540 logical pixels.
    const QList<QRect> doubled{QRect(0, 0, 960, 540)};
    const QSize bar(230, 82);
    QTest::newRow("wholly on the screen: stays") << one << QRect({300, 40}, bar) << QPoint(300, 40);
    QTest::newRow("title at the very bottom: stays") << one << QRect({300, 1064}, bar) << QPoint(300, 1064);
    QTest::newRow("at the right edge: stays") << one << QRect({1690, 500}, bar) << QPoint(1690, 500);
    // Only 5 pixels of the bar show at x -225, and its title strip crosses the left edge, so it
    // moves to 0.
    QTest::newRow("-225,300: a sliver showing, moved right") << one << QRect({-225, 300}, bar) << QPoint(0, 300);
    QTest::newRow("-1,300: one pixel off, moved right") << one << QRect({-1, 300}, bar) << QPoint(0, 300);
    QTest::newRow("title above the top") << one << QRect({300, -10}, bar) << QPoint(300, 0);
    // The whole bar is raised, not just its strip: 1080 - 82 = 998.
    QTest::newRow("title half below the bottom: the whole bar up")
        << one << QRect({300, 1070}, bar) << QPoint(300, 998);
    QTest::newRow("below the screen") << one << QRect({100, 1080}, bar) << QPoint(100, 998);
    QTest::newRow("right of it") << one << QRect({3000, 100}, bar) << QPoint(1690, 100);
    QTest::newRow("above and left of it: the corner") << one << QRect({-500, -500}, bar) << QPoint(0, 0);
    QTest::newRow("bottom-right corner") << one << QRect({1800, 1050}, bar) << QPoint(1690, 998);
    QTest::newRow("on the second screen: stays") << two << QRect({2500, 100}, bar) << QPoint(2500, 100);
    QTest::newRow("right end off the second screen") << two << QRect({3000, 100}, bar) << QPoint(2970, 100);
    // At 1800, 120 columns lie on the first screen and 110 on the second, so the bar is fitted to
    // the first at 1920 - 230 = 1690. At 1810 the split is 110 to 120, and the bar goes to the
    // second screen's left edge.
    QTest::newRow("across the seam, nearer the first") << two << QRect({1800, 100}, bar) << QPoint(1690, 100);
    QTest::newRow("across the seam, nearer the second") << two << QRect({1810, 100}, bar) << QPoint(1920, 100);
    // The second screen is only 1024 high, so the bar rises to 1024 - 82 = 942 and keeps its x.
    QTest::newRow("below the shorter second screen") << two << QRect({2500, 1030}, bar) << QPoint(2500, 942);
    QTest::newRow("second screen gone") << one << QRect({2500, 300}, bar) << QPoint(1690, 300);
    // On 960 x 540 the 230 x 490 column is fitted whole: 960 - 230 = 730 and 540 - 490 = 50.
    QTest::newRow("saved at 100 %, restored at 200 %: the whole column on the screen")
        << doubled << QRect({1690, 700}, QSize(230, 490)) << QPoint(730, 50);
    // A 975-tall column cannot fit in 540 rows, so only its top is brought onto the screen, at 0.
    QTest::newRow("a column taller than the screen: its top on it")
        << doubled << QRect({100, 700}, QSize(230, 975)) << QPoint(100, 0);
    QTest::newRow("a column hanging below, its title on the screen: stays")
        << one << QRect({300, 700}, QSize(230, 975)) << QPoint(300, 700);
    QTest::newRow("no screens known: stays") << QList<QRect>{} << QRect({-225, 300}, bar) << QPoint(-225, 300);
}

void TestWindowMath::reachablePlace_wholeTitleStripOnOneScreen() {
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, bar);
    QFETCH(QPoint, place);
    const QPoint reached = ReachablePlace(bar, screens);
    QCOMPARE(reached, place);
    // Any place returned must itself pass the strip test when screens are known.
    if (!screens.isEmpty()) QVERIFY(TitleStripOnOneScreen(QRect(reached, bar.size()), screens));
    // The strip test on the input must agree with ReachablePlace: true exactly when the bar stays
    // where it was and some screen exists.
    QCOMPARE(TitleStripOnOneScreen(bar, screens), reached == bar.topLeft() && !screens.isEmpty());
}

// The first argument minus the second gives the cursor's distance below the bar top; 105 against
// 100 is 5 rows, inside the fade zone. Each notch toward the user lowers opacity by 5. Thirteen
// notches take 255 to 190 without a colour, and the fourteenth, crossing to 185, sets black (0).
void TestWindowMath::wheel_fromOpaque_fadesToFloorWithBlackText() {
    int opacity = 255;
    for (int notch = 1; notch <= 13; ++notch) {
        const WheelResult r = WheelStep(105, 100, WheelNotch::TowardUser, opacity);
        QCOMPARE(r.action, WheelAction::Fade);
        QCOMPARE(r.opacity, 255 - 5 * notch);
        QVERIFY2(!r.textColour, qPrintable(QStringLiteral("colour set at notch %1").arg(notch)));
        opacity = r.opacity;
    }
    const WheelResult fourteenth = WheelStep(105, 100, WheelNotch::TowardUser, opacity);
    QCOMPARE(fourteenth.opacity, 185);
    QCOMPARE(fourteenth.textColour, std::optional<int>(0));
    opacity = fourteenth.opacity;
    // The floor of 50 is reached at notch 41 (255 - 41 * 5), and later notches leave it there.
    for (int notch = 15; notch <= 60; ++notch)
        opacity = WheelStep(105, 100, WheelNotch::TowardUser, opacity).opacity;
    QCOMPARE(opacity, 50);

    // An opacity off the grid of 5 keeps its remainder.
    const WheelResult from53 = WheelStep(105, 100, WheelNotch::TowardUser, 53);
    QCOMPARE(from53.opacity, 48);
    // From 53 one step still gives 48, but from 48 no further step is taken.
    QCOMPARE(WheelStep(105, 100, WheelNotch::TowardUser, 48).opacity, 48);
}

// Notches away from the user raise opacity by 5. Starting at 50, the ceiling of 245 is reached
// after 39 notches. White (16777215) is first set at 190, the step up from 185. Every colour seen
// later, including repeats at the ceiling, must also be white.
void TestWindowMath::wheel_climbsToCeilingWithWhiteText() {
    int opacity = 50;
    int whiteAt = 0;
    for (int notch = 1; notch <= 50; ++notch) {
        const WheelResult r = WheelStep(100, 100, WheelNotch::AwayFromUser, opacity);
        if (r.textColour) {
            QCOMPARE(*r.textColour, 16777215);
            if (!whiteAt) whiteAt = r.opacity;
        }
        opacity = r.opacity;
    }
    QCOMPARE(whiteAt, 190);
    QCOMPARE(opacity, 245);
}

// At either limit the opacity stays but the colour is sent again. A value already above the
// ceiling, such as 250, is kept, not lowered. Between 185 and 190 each crossing sets the colour of
// the side reached.
void TestWindowMath::wheel_atLimits_keepsOpacityAndSetsColourAgain_data() {
    QTest::addColumn<int>("opacity");
    QTest::addColumn<WheelNotch>("notch");
    QTest::addColumn<int>("after");
    QTest::addColumn<int>("colour");
    QTest::newRow("50 toward the user: 50, black again") << 50 << WheelNotch::TowardUser << 50 << 0;
    QTest::newRow("245 away: 245, white again") << 245 << WheelNotch::AwayFromUser << 245 << 16777215;
    QTest::newRow("250 away: stays 250") << 250 << WheelNotch::AwayFromUser << 250 << 16777215;
    QTest::newRow("190 toward: 185, black") << 190 << WheelNotch::TowardUser << 185 << 0;
    QTest::newRow("185 away: 190, white") << 185 << WheelNotch::AwayFromUser << 190 << 16777215;
}

void TestWindowMath::wheel_atLimits_keepsOpacityAndSetsColourAgain() {
    QFETCH(int, opacity);
    QFETCH(WheelNotch, notch);
    QFETCH(int, after);
    QFETCH(int, colour);
    // Cursor row and bar top are both 0, so every row here is in the fade zone.
    const WheelResult r = WheelStep(0, 0, notch, opacity);
    QCOMPARE(r.action, WheelAction::Fade);
    QCOMPARE(r.opacity, after);
    QCOMPARE(r.textColour, std::optional<int>(colour));
}

// Rows give the distance below the bar top: up to 15 fades, and 16 or more scrolls in the notch's
// direction.
void TestWindowMath::wheel_zoneBelowTitleStrip_scrolls_data() {
    QTest::addColumn<int>("below");
    QTest::addColumn<WheelNotch>("notch");
    QTest::addColumn<WheelAction>("action");
    QTest::newRow("16 below the top, toward the user: scroll down")
        << 16 << WheelNotch::TowardUser << WheelAction::ScrollDown;
    QTest::newRow("16 below the top, away: scroll up") << 16 << WheelNotch::AwayFromUser << WheelAction::ScrollUp;
    QTest::newRow("far below the top: scroll") << 600 << WheelNotch::TowardUser << WheelAction::ScrollDown;
    QTest::newRow("15 below the top: fade") << 15 << WheelNotch::TowardUser << WheelAction::Fade;
    QTest::newRow("at the top: fade") << 0 << WheelNotch::AwayFromUser << WheelAction::Fade;
}

void TestWindowMath::wheel_zoneBelowTitleStrip_scrolls() {
    QFETCH(int, below);
    QFETCH(WheelNotch, notch);
    QFETCH(WheelAction, action);
    const int barTop = 52;
    const WheelResult r = WheelStep(barTop + below, barTop, notch, 200);
    QCOMPARE(r.action, action);
    // Scrolling leaves the opacity at 200 and sets no colour, while fading moves 200 by one step
    // of 5.
    if (action != WheelAction::Fade) {
        QCOMPARE(r.opacity, 200);
        QVERIFY(!r.textColour);
    } else {
        QCOMPARE(r.opacity, notch == WheelNotch::TowardUser ? 195 : 205);
    }
}

// Deltas are added to the remainder, each whole 120 becomes a notch, and the rest is kept. 60 + 60
// gives one notch with 0 left. After 90, a -60 discards the 90 and keeps -60, and the next -60
// completes -120, one notch back.
void TestWindowMath::wheelNotches_gathersSmallSteps() {
    int remainder = 0;
    QCOMPARE(TakeWheelNotches(remainder, 120), 1);
    QCOMPARE(TakeWheelNotches(remainder, -240), -2);
    QCOMPARE(TakeWheelNotches(remainder, 60), 0);
    QCOMPARE(TakeWheelNotches(remainder, 60), 1);
    QCOMPARE(TakeWheelNotches(remainder, 90), 0);
    // Turning back drops the part gathered the other way.
    QCOMPARE(TakeWheelNotches(remainder, -60), 0);
    QCOMPARE(TakeWheelNotches(remainder, -60), -1);
}

QTEST_GUILESS_MAIN(TestWindowMath)
#include "tst_windowmath.moc"
