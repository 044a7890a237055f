/*
 * Tests the building of a server tile: MakeServerTile places a gradient panel holding a caption
 * and a number picture into a column slot and records the widgets and their top edge in the
 * TileColumn. Other tests check ServerNumberPicture's drawing at one and two digits and at a
 * higher pixel ratio. The last test checks that left double clicks on the caption or picture reach
 * the panel's doubleClicked signal.
 */
#include "tiles/gradientpanel.h"
#include "tiles/servertile.h"
#include "tiles/tilewidgets.h"

#include <QSignalSpy>
#include <QTest>
#include <QWidget>

using kovalt::TileColumn;

class TestServerTile : public QObject {
    Q_OBJECT

private:
    // The leftmost and rightmost columns that hold a visible pixel; all of them dark green.
    static std::pair<int, int> inkColumns(const QImage& image, bool* allGreen) {
        // Left starts at the width and right at -1, so an image with no ink returns {width, -1}.
        // Only fully opaque pixels must be the dark green, so antialiased edges pass.
        int left = image.width();
        int right = -1;
        *allGreen = true;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (c.alpha() == 0) continue;
                left = qMin(left, x);
                right = qMax(right, x);
                if (c.alpha() == 255 && c.rgb() != QColor(0, 128, 0).rgb()) *allGreen = false;
            }
        }
        return {left, right};
    }

private slots:
    // The entry's active flag picks the frame: 2 px red when active, 1 px black otherwise.
    void tile_hasItsControls_data() {
        QTest::addColumn<bool>("active");
        QTest::addColumn<int>("frameWidth");
        QTest::addColumn<QColor>("frameColor");
        QTest::newRow("active entry: 2 px red") << true << 2 << QColor(255, 0, 0);
        QTest::newRow("inactive entry: 1 px black") << false << 1 << QColor(0, 0, 0);
    }

    void tile_hasItsControls() {
        QFETCH(bool, active);
        QFETCH(int, frameWidth);
        QFETCH(QColor, frameColor);
        QWidget form;
        form.resize(280, 500);
        TileColumn list;
        list.data[7].server = {"Beta", "IP=10.0.0.2", active};
        list.data[7].name = "Beta";
        list.data[7].description = "IP=10.0.0.2";
        // The tile's top is 302 in a 500-high form; the next test shows a tile placed past the
        // window. The last argument is the heading colour, blue here.
        const auto tile = kovalt::MakeServerTile(list, &form, 7, {302, true, 0}, QColor(0, 0, 255));

        kovalt::GradientPanel* panel = tile.panel;
        // The object name holds the slot number in two digits: 7 gives but07.
        QCOMPARE(panel->objectName(), QString("but07"));
        QCOMPARE(panel->parentWidget(), &form);
        // The panel spans the form's width, 280, and is 42 high.
        QCOMPARE(panel->geometry(), QRect(0, 302, 280, 42));
        QCOMPARE(panel->StartColor(), QColor(0, 128, 0));
        QCOMPARE(panel->FrameWidth(), frameWidth);
        QCOMPARE(panel->FrameColor(), frameColor);
        QCOMPARE(panel->Heading(), QString("Beta"));
        QCOMPARE(panel->HeadingPos(), QPoint(10, 3));
        QCOMPARE(panel->HeadingFont().family(), QString("Verdana"));
        QCOMPARE(panel->HeadingFont().pointSize(), 13);
        QCOMPARE(panel->HeadingColor(), QColor(0, 0, 255));
        QCOMPARE(panel->cursor().shape(), Qt::PointingHandCursor);
        QCOMPARE(panel->Tag(), 7);

        QCOMPARE(tile.caption->parentWidget(), panel);
        QCOMPARE(tile.caption->pos(), QPoint(40, 25));
        // The caption leaves 82 px of the panel width free, 280 - 82 = 198.
        QCOMPARE(tile.caption->width(), 280 - 82);
        QCOMPARE(tile.caption->text(), QString("IP=10.0.0.2"));
        QCOMPARE(tile.caption->toolTip(), QString("IP=10.0.0.2"));
        QCOMPARE(tile.caption->TextColor(), QColor(255, 255, 255));
        QCOMPARE(kovalt::TagOf(tile.caption), 7);

        QCOMPARE(tile.image->parentWidget(), panel);
        // The picture sits 42 px from the right edge, x = 238, and is 32 px square.
        QCOMPARE(tile.image->geometry(), QRect(280 - 42, 2, 32, 32));
        QCOMPARE(tile.image->Picture(), kovalt::ServerNumberPicture(7));
        QCOMPARE(kovalt::TagOf(tile.image), 7);

        // The column keeps the three widgets and the top edge used for the slot.
        QCOMPARE(list.controls[7].panel.data(), panel);
        QCOMPARE(list.controls[7].caption.data(), tile.caption);
        QCOMPARE(list.controls[7].image.data(), tile.image);
        QCOMPARE(list.data[7].top, 302);
    }

    // With top 537 the tile gets no parent and records top 0, while the panel itself still sits at
    // y 537. No parent owns the panel, so the test deletes it.
    void tileBeyondTheWindow_hasNoParentAndTopZero() {
        QWidget form;
        form.resize(280, 500);
        TileColumn list;
        list.data[12].name = "Omega";
        const auto tile = kovalt::MakeServerTile(list, &form, 12, {537, false, 0});
        QVERIFY(!tile.panel->parentWidget());
        QCOMPARE(tile.panel->y(), 537);
        QCOMPARE(tile.panel->width(), 280);
        QCOMPARE(list.data[12].top, 0);
        delete tile.panel;
    }

    // One digit sits in the right half from x 15 and two digits start at x 0; the test allows the
    // left edge up to 4 px further right.
    void numberPicture_data() {
        QTest::addColumn<int>("j");
        QTest::addColumn<int>("firstColumn");
        QTest::addColumn<int>("lastColumn");
        // One digit starts at x 15; two digits start at x 0 and reach further right.
        QTest::newRow("one digit") << 1 << 15 << 31;
        QTest::newRow("nine") << 9 << 15 << 31;
        QTest::newRow("two digits") << 12 << 0 << 31;
        QTest::newRow("fifty") << 50 << 0 << 31;
    }

    void numberPicture() {
        QFETCH(int, j);
        QFETCH(int, firstColumn);
        QFETCH(int, lastColumn);
        const QImage picture = kovalt::ServerNumberPicture(j);
        QCOMPARE(picture.size(), QSize(32, 32));
        QVERIFY(picture.hasAlphaChannel());
        // The bottom-left corner stays transparent.
        QCOMPARE(picture.pixelColor(0, 31).alpha(), 0);
        bool allGreen = false;
        const auto [left, right] = inkColumns(picture, &allGreen);
        QVERIFY(allGreen);
        QVERIFY2(left >= firstColumn && left <= firstColumn + 4, qPrintable(QString::number(left)));
        QVERIFY(right <= lastColumn);
        // 20 points make digits taller than half the picture.
        int top = 32;
        // The vertical extent of the ink must span at least 16 rows, half of the 32-pixel picture.
        int bottom = -1;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                if (picture.pixelColor(x, y).alpha() > 0) {
                    top = qMin(top, y);
                    bottom = qMax(bottom, y);
                }
        QVERIFY2(bottom - top + 1 >= 16, qPrintable(QString("%1..%2").arg(top).arg(bottom)));
    }

    // At ratio 2.0 the picture is 64 px with device pixel ratio 2, and its ink box must be about
    // double the 1x box within 3 px. The right and bottom edges are compared to 2 * edge + 1,
    // because pixel 30 at 1x covers pixels 60 and 61 at 2x.
    void numberPicture_drawnForTheRatio() {
        // The number at 200 %: twice the pixels, the same ink, not a 32-pixel picture enlarged.
        const QImage small = kovalt::ServerNumberPicture(7);
        const QImage large = kovalt::ServerNumberPicture(7, 2.0);
        QCOMPARE(large.size(), QSize(64, 64));
        QCOMPARE(large.devicePixelRatio(), 2.0);
        const auto box = [](const QImage& image) {
            QRect ink;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (image.pixelColor(x, y).alpha() > 128) ink |= QRect(x, y, 1, 1);
            return ink;
        };
        const QRect one = box(small);
        const QRect two = box(large);
        QVERIFY(!one.isEmpty());
        QVERIFY2(qAbs(two.left() - 2 * one.left()) <= 3 && qAbs(two.right() - 2 * one.right() - 1) <= 3 &&
                     qAbs(two.top() - 2 * one.top()) <= 3 && qAbs(two.bottom() - 2 * one.bottom() - 1) <= 3,
                 qPrintable(QStringLiteral("%1,%2 %3x%4 against %5,%6 %7x%8")
                                .arg(two.x())
                                .arg(two.y())
                                .arg(two.width())
                                .arg(two.height())
                                .arg(one.x())
                                .arg(one.y())
                                .arg(one.width())
                                .arg(one.height())));
    }
    // Single clicks on the caption and the picture must emit neither signal. Each left double
    // click, on the caption, the picture or the panel, counts once, and a right double click
    // counts not at all.
    void doubleClickOnCaptionOrPicture_isThePanelsDoubleClick() {
        QWidget form;
        form.resize(280, 100);
        TileColumn list;
        list.data[1].name = "Alpha";
        list.data[1].description = "IP=10.0.0.1";
        const auto tile = kovalt::MakeServerTile(list, &form, 1, {20, true, 0});
        form.show();
        // The form must be exposed before the synthetic mouse events can reach the shown widgets.
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QSignalSpy doubled(tile.panel, &kovalt::GradientPanel::doubleClicked);
        QSignalSpy clicked(tile.panel, &kovalt::GradientPanel::clicked);

        QTest::mouseClick(tile.caption, Qt::LeftButton);
        QTest::mouseClick(tile.image, Qt::LeftButton);
        QCOMPARE(doubled.size(), 0);
        QTest::mouseDClick(tile.caption, Qt::LeftButton);
        QCOMPARE(doubled.size(), 1);
        QTest::mouseDClick(tile.image, Qt::LeftButton);
        QCOMPARE(doubled.size(), 2);
        QTest::mouseDClick(tile.panel, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(doubled.size(), 3);
        QTest::mouseDClick(tile.caption, Qt::RightButton);
        QCOMPARE(doubled.size(), 3);
        QCOMPARE(clicked.size(), 0);
    }
};

// Creates the application the widget tests need and runs every private slot of TestServerTile as a
// test.
QTEST_MAIN(TestServerTile)
#include "tst_servertile.moc"
