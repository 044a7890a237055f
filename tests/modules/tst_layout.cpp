/*
 * Checks the tile column of the module bar: the sizes derived from the icon size, LayOutColumn's
 * choice of how many tiles fit and where the form sits, and the scroll steps that slide the shown
 * window of tiles by one. Built fills slots 1 to Count with tops and the view with First, Last and
 * Count. The scroll tests then step that list and compare every top at once through TopsOf and
 * ExpectedTops. A step must keep the window size, and a step that cannot move asks for no arrow
 * refresh.
 */
#include "modules/layout.h"

#include <QtTest>

using namespace kovalt;

namespace {
// A column as a finished build leaves it.
TileList Built(int screenHeight, int tileHeight, int count) {
    TileList list;
    // Slots are numbered from 1 to MaxTiles; a top of -1 marks a slot with no tile, which TopsOf
    // leaves out.
    for (int j = 1; j <= MaxTiles; ++j)
        list[j].top = -1;
    // The last argument is the form height kept when nothing can be placed, as the no modules row
    // shows.
    const ColumnLayoutResult layout = LayOutColumn(screenHeight, tileHeight, count, 100);
    for (int j = 1; j <= count; ++j)
        list[j].top = layout.tiles[j - 1].shown ? layout.tiles[j - 1].top : 0;
    list.view.First = layout.First;
    list.view.Last = layout.Last;
    list.view.Count = count;
    return list;
}

// "1-5:0,6:20,7:67" style description of the non-negative Tops.
QString TopsOf(const TileList& list) {
    QStringList parts;
    for (int j = 1; j <= MaxTiles; ++j) {
        if (list[j].top >= 0) parts << QStringLiteral("%1:%2").arg(j).arg(list[j].top);
    }
    return parts.join(u',');
}

// Gives the tops expected after scrolling: shown tiles from first to last sit at 20 plus one pitch
// per place below the first, and all others at 0. For first 2 and pitch 47, tile 2 is at 20, tile
// 3 at 67 and tile 1 at 0.
QString ExpectedTops(int count, int first, int last, int pitch) {
    QStringList parts;
    for (int j = 1; j <= count; ++j)
        parts << QStringLiteral("%1:%2").arg(j).arg(j >= first && j <= last ? 20 + (j - first) * pitch : 0);
    return parts.join(u',');
}
} // namespace

class TestLayout : public QObject {
    Q_OBJECT

private slots:
    void moduleTileSizes() {
        // A 32-pixel icon gives 42-pixel tiles one 47-pixel pitch apart and a 230-pixel form; with
        // no icon the tile is 10 pixels high and the form 70 wide.
        QCOMPARE(ModuleTileHeight(32), 42);
        QCOMPARE(TilePitch(ModuleTileHeight(32)), 47);
        QCOMPARE(ModuleFormWidth(32), 230);
        QCOMPARE(ModuleTileHeight(0), 10);
        QCOMPARE(ModuleFormWidth(0), 70);
    }

    void layOut_data() {
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<int>("tileHeight");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("formHeight");
        QTest::addColumn<int>("formTop");
        QTest::addColumn<int>("last");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("down");
        // 20 x 47 + 35 = 975 < 1018, 21 x 47 + 35 = 1022; top (1080 - 975) / 2 = 52.5.
        QTest::newRow("1080 screen, 25 modules") << 1080 << 42 << 25 << 975 << 52 << 20 << false << true;
        QTest::newRow("1080 screen, exactly 20 modules") << 1080 << 42 << 20 << 975 << 52 << 20 << false << false;
        // Five tiles: 5 x 47 + 35 = 270, top (1080 - 270) / 2 = 405.
        QTest::newRow("all fit") << 1080 << 42 << 5 << 270 << 405 << 5 << false << false;
        // Nothing to place, so the given height 100 stays and is centred: (1080 - 100) / 2 = 490.
        QTest::newRow("no modules: height unchanged") << 1080 << 42 << 0 << 100 << 490 << 0 << false << false;
        // L = 38 is not above 42 + 40: tile 1 shown all the same.
        QTest::newRow("first tile does not fit") << 100 << 42 << 3 << 100 << 0 << 1 << false << true;
        // With one tile nothing is hidden, so there is no down arrow even though it does not fit.
        QTest::newRow("single tile that does not fit") << 100 << 42 << 1 << 100 << 0 << 1 << false << false;
        // Form 100 on a 97 screen: (97 - 100) / 2 = -1.5 becomes -1, not -2.
        QTest::newRow("form taller than screen: top truncated toward zero")
            << 97 << 42 << 3 << 100 << -1 << 1 << false << true;
        // Pitch 15: 50 x 15 + 35 = 785 fits, top (1080 - 785) / 2 = 147.
        QTest::newRow("no icon: 10-pixel tiles") << 1080 << 10 << 50 << 785 << 147 << 50 << false << false;
        // Screen 1037 leaves a limit of 975, which 20 tiles reach exactly, so only 19 fit: 19 x 47
        // + 35 = 928, top (1037 - 928) / 2 = 54.
        QTest::newRow("height equal to the limit does not fit")
            << 975 + 62 << 42 << 25 << 928 << 54 << 19 << false << true;
    }
    void layOut() {
        QFETCH(int, screenHeight);
        QFETCH(int, tileHeight);
        QFETCH(int, count);
        QFETCH(int, formHeight);
        QFETCH(int, formTop);
        QFETCH(int, last);
        QFETCH(bool, up);
        QFETCH(bool, down);
        const ColumnLayoutResult result = LayOutColumn(screenHeight, tileHeight, count, 100);
        QCOMPARE(result.formHeight, formHeight);
        QCOMPARE(result.formTop, formTop);
        // A fresh layout always starts its window at tile 1.
        QCOMPARE(result.First, 1);
        QCOMPARE(result.Last, last);
        QCOMPARE(result.upArrow, up);
        QCOMPARE(result.downArrow, down);
        QCOMPARE(result.tiles.size(), count);
        for (int j = 1; j <= count; ++j) {
            // Every tile gets its running top, shown or not.
            QCOMPARE(result.tiles[j - 1].top, 20 + (j - 1) * TilePitch(tileHeight));
            // Tiles 1 to Last are shown and the rest hidden.
            QCOMPARE(result.tiles[j - 1].shown, j <= last);
        }
    }

    void centredTop_truncatesTowardZero() {
        QCOMPARE(CentredTop(1080, 975), 52);
        // (100 - 103) / 2 = -1.5, truncated to -1.
        QCOMPARE(CentredTop(100, 103), -1);
    }

    // Built on a 1080 screen shows 20 tiles, so 25 modules let the window move down five times,
    // from 1-20 to 6-25. The last column says whether the final step asked for an arrow refresh,
    // which a step that cannot move does not.
    void scroll_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("steps"); // D down, U up
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<bool>("up");
        QTest::addColumn<bool>("down");
        QTest::addColumn<bool>("lastStepRefreshed");
        QTest::newRow("one step down") << 25 << "D" << 2 << 21 << true << true << true;
        QTest::newRow("five steps down reach the end") << 25 << "DDDDD" << 6 << 25 << true << false << true;
        QTest::newRow("a sixth step down does nothing") << 25 << "DDDDDD" << 6 << 25 << true << false << false;
        QTest::newRow("five down and five up restore the start")
            << 25 << "DDDDDUUUUU" << 1 << 20 << false << true << true;
        QTest::newRow("up at the top does nothing") << 25 << "U" << 1 << 20 << false << true << false;
        QTest::newRow("all fit: down does nothing") << 5 << "D" << 1 << 5 << false << false << false;
        QTest::newRow("all fit: up does nothing") << 5 << "U" << 1 << 5 << false << false << false;
        QTest::newRow("down, up, down") << 25 << "DUD" << 2 << 21 << true << true << true;
    }
    void scroll() {
        QFETCH(int, count);
        QFETCH(QString, steps);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(bool, up);
        QFETCH(bool, down);
        QFETCH(bool, lastStepRefreshed);
        TileList list = Built(1080, 42, count);
        // The window size before scrolling; every step must keep it.
        const int shown = list.view.Last - list.view.First + 1;
        // Only the last step's result is checked.
        ScrollStep step;
        for (QChar c : steps) {
            step = c == u'D' ? ScrollDownStep(list) : ScrollUpStep(list);
            QCOMPARE(list.view.Last - list.view.First + 1, shown);
        }
        QCOMPARE(list.view.First, first);
        QCOMPARE(list.view.Last, last);
        QCOMPARE(step.refreshArrows, lastStepRefreshed);
        // As the rows show, the up arrow appears when tiles are hidden above and the down arrow
        // when tiles are hidden below.
        QCOMPARE(ArrowsOf(list), (ArrowState{up, down}));
        QCOMPARE(TopsOf(list), ExpectedTops(count, first, last, 47));
    }

    void scrollDown_stepMovesEachShownTileOnePitch() {
        TileList list = Built(1080, 42, 25);
        // Down step: tile 1 leaves and tile 21 enters at the bottom place 20 + 19 x 47 = 913. The
        // 19 tiles still shown each rise one pitch, tile 2 to 20 and tile 20 to 866.
        const ScrollStep step = ScrollDownStep(list);
        QCOMPARE(step.leaving, 1);
        QCOMPARE(step.entering, 21);
        QCOMPARE(step.enteringTop, 20 + 19 * 47);
        QCOMPARE(step.moves.size(), 19);
        QCOMPARE(step.moves.first(), std::make_pair(2, 20));
        QCOMPARE(step.moves.last(), std::make_pair(20, 20 + 18 * 47));
        // The up step undoes it: tile 21 leaves and tile 1 enters at 20. The moves start from the
        // bottom, with tile 20 going down to 913.
        const ScrollStep back = ScrollUpStep(list);
        QCOMPARE(back.leaving, 21);
        QCOMPARE(back.entering, 1);
        QCOMPARE(back.enteringTop, 20);
        QCOMPARE(back.moves.first(), std::make_pair(20, 20 + 19 * 47));
    }

    void scroll_inconsistentListMovesNothingButRefreshesArrows() {
        TileList list = Built(1080, 42, 25);
        // Tile 21 now has no top, so the list no longer matches its view.
        list[21].top = -1;
        const ScrollStep step = ScrollDownStep(list);
        QVERIFY(step.refreshArrows);
        // Nothing enters and the window stays put, yet the arrows are refreshed.
        QCOMPARE(step.entering, 0);
        QCOMPARE(list.view.First, 1);
        QCOMPARE(list.view.Last, 20);
    }

    void scroll_duringBuildIgnored() {
        // A build has set First but not yet Last.
        TileList list;
        // Last still at 0 marks a build in progress; both steps leave the list alone and ask for
        // no refresh.
        list.view.First = 1;
        list.view.Count = 25;
        QVERIFY(!ScrollDownStep(list).refreshArrows);
        QVERIFY(!ScrollUpStep(list).refreshArrows);
        QCOMPARE(list.view.Last, 0);
    }

    void scroll_redFrameOnlyForActiveServerInServerMode_data() {
        QTest::addColumn<bool>("serverMode");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("red");
        QTest::newRow("server mode, active server") << true << true << true;
        QTest::newRow("server mode, other server") << true << false << false;
        QTest::newRow("module mode") << false << true << false;
    }
    void scroll_redFrameOnlyForActiveServerInServerMode() {
        QFETCH(bool, serverMode);
        QFETCH(bool, active);
        QFETCH(bool, red);
        // With 22 modules, a down step brings in tile 21 and the following up step brings back
        // tile 1, so both tiles get the same aktivni flag. The entering tile is red only in
        // ServerMode with aktivni set.
        TileList list = Built(1080, 42, 22);
        list.view.ServerMode = serverMode;
        list[21].server.aktivni = active;
        list[1].server.aktivni = active;
        QCOMPARE(ScrollDownStep(list).enteringRed, red);
        QCOMPARE(ScrollUpStep(list).enteringRed, red);
    }
};

QTEST_GUILESS_MAIN(TestLayout)
#include "tst_layout.moc"
