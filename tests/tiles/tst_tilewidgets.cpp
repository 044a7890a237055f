/*
 * Exercises the tile column widgets: a TileColumn keeps, per slot, guarded controls (panel,
 * caption, image) and per-slot data, plus a view record with First, Last and Count. The tests
 * drive ClearSlots, ScrollDown, ScrollUp, Rotate and MakeModuleTile against that shared state, and
 * check GradientPanel, TileCaption and TileImage on their own. MakeTile wires tiles by hand where
 * a test needs exact tops, while the layout tests go through ColumnLayout or LayOutColumn as the
 * build does. Slots are indexed from 1 to MaxTiles, and controls let go by ClearSlots are counted
 * only after the deferred deletes have run.
 */
#include "modules/layout.h"
#include "tiles/gradientpanel.h"
#include "tiles/moduletile.h"
#include "tiles/scrollstep.h"
#include "tiles/tilecolumn.h"
#include "tiles/tilewidgets.h"

#include <QSignalSpy>
#include <QtTest>

#include <map>

using namespace kovalt;

namespace {
// Runs every pending deleteLater request at a known point, so destroyed signals can be counted
// right after; without it the controls ClearSlots gave up would still be alive when the counts are
// read.
void ProcessDeferredDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One module tile as the build makes it.
void MakeTile(TileColumn& list, QWidget* form, int j, int top, bool shown) {
    // A hidden tile gets no parent and a stored top of 0, the same values the module tile test
    // expects for slots past the visible range.
    auto* panel = new GradientPanel(shown ? form : nullptr);
    panel->setGeometry(0, top, 230, 42);
    // Panel, caption and image all carry the slot number j as their tag; TagOf reads it back from
    // any of the three, as the 1080 example checks.
    panel->SetTag(j);
    list.controls[j].panel = panel;
    auto* caption = new TileCaption(panel);
    SetTag(caption, j);
    list.controls[j].caption = caption;
    auto* image = new TileImage(panel);
    SetTag(image, j);
    list.controls[j].image = image;
    list.data[j].top = shown ? top : 0;
}
} // namespace

// Each slot is an independent case with its own form and column; QTEST_MAIN below provides the
// QApplication needed to create, show and grab widgets.
class TestTileWidgets : public QObject {
    Q_OBJECT

private slots:
    // A fresh column has no controls, empty strings and zero tops in every slot from 1 to
    // MaxTiles, and every field of the view is zero or false.
    void initialState_isEmpty() {
        TileColumn list;
        for (int j = 1; j <= MaxTiles; ++j) {
            QVERIFY(!list.controls[j].panel && !list.controls[j].image && !list.controls[j].caption);
            QCOMPARE(list.data[j].top, 0);
            QVERIFY(list.data[j].name.isEmpty() && list.data[j].command.isEmpty() &&
                    list.data[j].description.isEmpty());
            QVERIFY(list.data[j].server.server.isEmpty() && !list.data[j].server.aktivni);
        }
        QVERIFY(list.data.view.First == 0 && list.data.view.Last == 0 && list.data.view.Count == 0 &&
                !list.data.view.ServerMode && !list.data.view.Connected);
    }

    // With no controls to release, ClearSlots only sets each top to -1; names, servers and the
    // view's First, Last and Count survive, which is why the layout tests set First and Count
    // themselves after clearing.
    void clear_emptyListOnlySetsTops() {
        TileColumn list;
        list.data[3].name = "kept";
        list.data[2].server.server = "S";
        list.data.view.First = 2;
        list.data.view.Last = 4;
        list.data.view.Count = 7;
        list.ClearSlots();
        for (int j = 1; j <= MaxTiles; ++j)
            QCOMPARE(list.data[j].top, -1);
        QCOMPARE(list.data[3].name, QStringLiteral("kept"));
        QCOMPARE(list.data[2].server.server, QStringLiteral("S"));
        QVERIFY(list.data.view.First == 2 && list.data.view.Last == 4 && list.data.view.Count == 7);
    }

    // Tiles 1 and 2 sit on the form at tops 20 and 67, tile 3 is parentless; all nine controls are
    // watched through their destroyed signals.
    void clear_releasesEachControlOnce() {
        QWidget form;
        TileColumn list;
        for (int j = 1; j <= 3; ++j)
            MakeTile(list, &form, j, 20 + (j - 1) * 47, j < 3);
        std::map<QObject*, int> released;
        QList<QObject*> controls;
        for (int j = 1; j <= 3; ++j) {
            for (QObject* control : {static_cast<QObject*>(list.controls[j].caption.data()),
                                     static_cast<QObject*>(list.controls[j].image.data()),
                                     static_cast<QObject*>(list.controls[j].panel.data())}) {
                controls << control;
                // The map is keyed by pointer value and only compared, so it still works after the
                // object is gone; control is captured by value because the loop variable changes.
                connect(control, &QObject::destroyed, this, [&released, control] { ++released[control]; });
            }
        }
        // command is slot data, not a control: clearing the controls must leave it as it was.
        list.data[1].command = "kept";
        // The panels are off the form as soon as ClearSlots returns, yet their destruction is
        // checked only after ProcessDeferredDeletes.
        list.ClearSlots();
        // The panels leave the form at once.
        QVERIFY(form.findChildren<GradientPanel*>().isEmpty());
        for (int j = 1; j <= MaxTiles; ++j) {
            QVERIFY(!list.controls[j].panel && !list.controls[j].image && !list.controls[j].caption);
            QCOMPARE(list.data[j].top, -1);
        }
        QCOMPARE(list.data[1].command, QStringLiteral("kept"));
        ProcessDeferredDeletes();
        for (QObject* control : controls)
            QCOMPARE(released[control], 1);
        // A second ClearSlots on an already emptied column finds only null pointers, so no control
        // is destroyed a second time.
        list.ClearSlots();
        ProcessDeferredDeletes();
        for (QObject* control : controls)
            QCOMPARE(released[control], 1);
    }

    void clear_fromTileOwnClickHandler() {
        // A tile's own handler may rebuild the column, as the server activation does.
        QWidget form;
        form.resize(230, 300);
        TileColumn list;
        MakeTile(list, &form, 1, 20, true);
        GradientPanel* panel = list.controls[1].panel;
        // ClearSlots runs inside the panel's own doubleClicked emission; the slot must read empty
        // at once, while the panel's destruction may come later, so QTRY_VERIFY polls the event
        // loop until the QPointer goes null.
        connect(panel, &GradientPanel::doubleClicked, this, [&list] { list.ClearSlots(); });
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QPointer<GradientPanel> watch(panel);
        QTest::mouseDClick(panel, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(!list.controls[1].panel);
        QTRY_VERIFY(watch.isNull());
    }

    // The form is destroyed first and takes its children with it; the column's guarded pointers
    // then read null and ClearSlots must still run through and set the top to -1.
    void clear_controlReleasedByItsParentReadsAsNone() {
        TileColumn list;
        {
            QWidget form;
            MakeTile(list, &form, 1, 20, true);
        }
        QVERIFY(!list.controls[1].panel && !list.controls[1].caption && !list.controls[1].image);
        list.ClearSlots();
        QCOMPARE(list.data[1].top, -1);
    }

    void gradient_defaults() {
        GradientPanel panel;
        QCOMPARE(panel.StartColor(), QColor(0, 128, 0));
        QCOMPARE(panel.EndColor(), QColor(255, 255, 255));
        QCOMPARE(panel.HeadingPos(), QPoint(10, 3));
        QCOMPARE(panel.HeadingFont().family(), QStringLiteral("Verdana"));
        QCOMPARE(panel.HeadingFont().pointSize(), 13);
        QVERIFY(!panel.HeadingFont().bold() && !panel.HeadingFont().italic());
        QCOMPARE(panel.HeadingColor(), QColor(255, 255, 255));
        QCOMPARE(panel.FrameWidth(), 1);
        QCOMPARE(panel.FrameColor(), QColor(0, 0, 0));
        // Band 0 is the start color and the last band the end color; BandColor(33) = (85, 170, 85)
        // matches a linear blend over 100 bands: t = 33/99 = 1/3 gives red 255/3 = 85, green 128 +
        // 127/3 = 170.3, cut to 170, blue 85.
        QCOMPARE(panel.BandColor(0), QColor(0, 128, 0));
        QCOMPARE(panel.BandColor(GradientPanel::GradientSteps - 1), QColor(255, 255, 255));
        QCOMPARE(panel.BandColor(33), QColor(85, 170, 85));
    }

    void gradient_paintsBandsAndFrame_data() {
        QTest::addColumn<int>("frameWidth");
        QTest::addColumn<QColor>("frameColor");
        QTest::newRow("module tile: 1 px black") << 1 << QColor(0, 0, 0);
        QTest::newRow("active server: 2 px red") << 2 << QColor(255, 0, 0);
    }
    // The frame is checked on all four edges at every pixel of its width, then the bands just
    // inside it; since the frame is at most 2 pixels wide, x = frameWidth still falls in band 0.
    void gradient_paintsBandsAndFrame() {
        QFETCH(int, frameWidth);
        QFETCH(QColor, frameColor);
        GradientPanel panel;
        panel.resize(400, 42);
        panel.SetFrameWidth(frameWidth);
        panel.SetFrameColor(frameColor);
        const QImage image = panel.grab().toImage();
        for (int k = 0; k < frameWidth; ++k) {
            QCOMPARE(image.pixelColor(k, 30), frameColor);
            QCOMPARE(image.pixelColor(399 - k, 30), frameColor);
            QCOMPARE(image.pixelColor(100, 41 - k), frameColor);
            QCOMPARE(image.pixelColor(100, k), frameColor);
        }
        // 400 pixels, 100 bands of four: band 0 at the left, band 99 at the right.
        QCOMPARE(image.pixelColor(frameWidth, 30), QColor(0, 128, 0));
        QCOMPARE(image.pixelColor(399 - frameWidth, 30), QColor(255, 255, 255));
        // With 4-pixel bands, x 200 to 203 all give 200/4 = 50, and x 204 starts band 51, so band
        // edges fall on multiples of four.
        QCOMPARE(image.pixelColor(200, 30), panel.BandColor(50));
        QCOMPARE(image.pixelColor(203, 30), panel.BandColor(50));
        QCOMPARE(image.pixelColor(204, 30), panel.BandColor(51));
    }

    void gradient_clickAndDoubleClickSignals() {
        GradientPanel panel;
        panel.resize(200, 42);
        panel.SetHeading("Sklad");
        QSignalSpy clicks(&panel, &GradientPanel::clicked);
        QSignalSpy doubles(&panel, &GradientPanel::doubleClicked);
        // The heading's area is the panel's: a click there is the panel's click.
        QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(15, 8));
        QCOMPARE(clicks.count(), 1);
        // A right click at the same point adds no clicked signal; only the left button counts.
        QTest::mouseClick(&panel, Qt::RightButton, {}, QPoint(15, 8));
        QCOMPARE(clicks.count(), 1);
        QTest::mouseDClick(&panel, Qt::LeftButton, {}, QPoint(50, 20));
        QCOMPARE(doubles.count(), 1);
        // The tag set through SetTag reads back both from the member Tag and from the free TagOf.
        panel.SetTag(17);
        QCOMPARE(panel.Tag(), 17);
        QCOMPARE(TagOf(&panel), 17);
    }

    // mousePressed fires for each button and carries it, so the second press reports RightButton;
    // clicked fires for the left button only, and with no BeginDrag no drag is in progress.
    void caption_leftClickOnlyAndPressSignal() {
        TileCaption caption;
        caption.resize(100, 20);
        QSignalSpy clicks(&caption, &TileCaption::clicked);
        QSignalSpy presses(&caption, &TileCaption::mousePressed);
        QTest::mouseClick(&caption, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseClick(&caption, Qt::RightButton, {}, QPoint(5, 5));
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(presses.count(), 2);
        QCOMPARE(presses.at(1).at(0).value<Qt::MouseButton>(), Qt::RightButton);
        QVERIFY(!caption.Dragging());
    }

    void caption_ampersandIsNotDrawn() {
        TileCaption plain;
        TileCaption marked;
        for (TileCaption* caption : {&plain, &marked}) {
            caption->resize(120, 20);
            caption->setStyleSheet("color: black");
        }
        plain.setText("Mzdy");
        marked.setText("M&zdy");
        const QImage a = plain.grab().toImage();
        const QImage b = marked.grab().toImage();
        // Same glyphs; the marked one adds only the underline below them.
        const int fontHeight = QFontMetrics(plain.font()).ascent();
        QCOMPARE(a.copy(0, 0, 120, fontHeight - 1), b.copy(0, 0, 120, fontHeight - 1));
        QVERIFY(a != b);
    }

    void caption_dragThreshold_data() {
        QTest::addColumn<QPoint>("to");
        QTest::addColumn<bool>("past");
        QTest::newRow("9 and 9 pixels") << QPoint(9, 9) << false;
        QTest::newRow("10 to the right") << QPoint(10, 0) << true;
        QTest::newRow("10 up") << QPoint(0, -10) << true;
        QTest::newRow("no movement") << QPoint(0, 0) << false;
    }
    void caption_dragThreshold() {
        QFETCH(QPoint, to);
        QFETCH(bool, past);
        // (9, 9) is about 12.7 pixels away yet not past 10, while (10, 0) and (0, -10) are, so the
        // threshold applies to each axis on its own, with an offset equal to the threshold
        // counting as past.
        QCOMPARE(TileCaption::PastThreshold(QPoint(0, 0), to, 10), past);
    }

    void caption_beginDragOnlyWhilePressed() {
        TileCaption caption;
        caption.resize(100, 20);
        // Outside a press BeginDrag does nothing; from the mousePressed handler it starts a drag,
        // and the release ends it.
        caption.BeginDrag(10);
        QVERIFY(!caption.Dragging());
        connect(&caption, &TileCaption::mousePressed, &caption, [&caption](Qt::MouseButton button, QPoint) {
            if (button == Qt::RightButton) caption.BeginDrag(10);
        });
        QTest::mousePress(&caption, Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(caption.Dragging());
        QTest::mouseRelease(&caption, Qt::RightButton, {}, QPoint(8, 8));
        QVERIFY(!caption.Dragging());
    }

    void image_stretchesPictureAndClicks() {
        TileImage image;
        image.resize(32, 32);
        QImage red(2, 2, QImage::Format_ARGB32);
        red.fill(QColor(255, 0, 0));
        // Picture keeps the 2x2 original while painting stretches it over the whole 32x32 widget,
        // so both opposite corners come out red.
        image.SetPicture(red);
        QCOMPARE(image.Picture().size(), QSize(2, 2));
        const QImage shot = image.grab().toImage();
        QCOMPARE(shot.pixelColor(0, 0), QColor(255, 0, 0));
        QCOMPARE(shot.pixelColor(31, 31), QColor(255, 0, 0));
        QSignalSpy clicks(&image, &TileImage::clicked);
        QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(16, 16));
        QCOMPARE(clicks.count(), 1);
    }

    void applyScrollStep_movesPanels() {
        QWidget form;
        form.resize(230, 975);
        TileColumn list;
        // Tops start at -1, as after ClearSlots, before the 25 laid-out tiles fill them in.
        for (int j = 1; j <= MaxTiles; ++j)
            list.data[j].top = -1;
        // The test relies on this layout showing tiles 1 to 20 at 20 + (j - 1) * 47, a 42-pixel
        // tile plus a 5-pixel gap.
        const ColumnLayoutResult layout = LayOutColumn(1080, 42, 25, 100);
        for (int j = 1; j <= 25; ++j)
            MakeTile(list, &form, j, layout.tiles[j - 1].top, layout.tiles[j - 1].shown);
        list.data.view.First = 1;
        list.data.view.Last = layout.Last;
        list.data.view.Count = 25;
        list.data.view.ServerMode = true;
        // In server mode slot 21's server flag aktivni is set, so its panel must come in with a
        // red frame when scrolled into view; slot 1 coming back on ScrollUp keeps a black one.
        list.data[21].server.aktivni = true;
        list.ScrollDown(&form);
        QCOMPARE(list.controls[1].panel->parentWidget(), nullptr);
        QCOMPARE(list.controls[21].panel->parentWidget(), &form);
        QCOMPARE(list.controls[21].panel->FrameColor(), QColor(255, 0, 0));
        // One ScrollDown moves slots 2 to 21 up one pitch, slot 2 to 20 and slot 21 to 20 + 19 *
        // 47 = 913, and each stored top follows its panel.
        for (int j = 2; j <= 21; ++j) {
            QCOMPARE(list.controls[j].panel->y(), 20 + (j - 2) * 47);
            QCOMPARE(list.controls[j].panel->y(), list.data[j].top);
        }
        list.ScrollUp(&form);
        QCOMPARE(list.controls[21].panel->parentWidget(), nullptr);
        QCOMPARE(list.controls[1].panel->parentWidget(), &form);
        QCOMPARE(list.controls[1].panel->FrameColor(), QColor(0, 0, 0));
        for (int j = 1; j <= 20; ++j)
            QCOMPARE(list.controls[j].panel->y(), 20 + (j - 1) * 47);
        // Panels left parentless by scrolling are not owned by the form, so the column releases
        // them before the test ends.
        list.ClearSlots();
        ProcessDeferredDeletes();
    }

    void moduleTiles_1080ExampleBuildAndScroll() {
        const int w = 32;
        QWidget form;
        // w is the image side: ModuleFormWidth(32) gives the 230-pixel form and
        // ModuleTileHeight(32) the 42-pixel tile.
        form.resize(ModuleFormWidth(w), 100);
        TileColumn list;
        list.ClearSlots();
        list.data.view.First = 1;
        list.data.view.Count = 25;
        ColumnLayout layout(1080, ModuleTileHeight(w));
        for (int j = 1; j <= list.data.view.Count; ++j) {
            list.data[j].name = QStringLiteral("Modul %1").arg(j);
            list.data[j].description = QStringLiteral("Popis &%1").arg(j);
            const TilePlacement placement = layout.Place(j);
            // A formHeight of 0 asks for no resize, so the form only grows while tiles are still
            // being shown.
            if (placement.formHeight > 0) form.resize(form.width(), placement.formHeight);
            const TileControls tile = MakeModuleTile(list, &form, j, w, placement);
            QCOMPARE(tile.panel, list.controls[j].panel.data());
        }
        // Finish returns the last shown slot, 20 of 25 here; the 975-pixel form is tile 20's
        // bottom, 913 + 42 = 955, plus a 20-pixel margin matching the one above tile 1.
        list.data.view.Last = layout.Finish(list.data.view.Count);
        QCOMPARE(form.size(), QSize(230, 975));
        QCOMPARE(list.data.view.Last, 20);
        // At First 1 with five slots past Last, the first flag of the arrow state is off and the
        // second is on.
        QCOMPARE(ArrowsOf(list.data), (ArrowState{false, true}));
        for (int j = 1; j <= 25; ++j) {
            GradientPanel* panel = list.controls[j].panel;
            // Panels are named with the slot as two zero-padded digits, but01 to but25.
            QCOMPARE(panel->objectName(), QStringLiteral("but%1").arg(j, 2, 10, QChar(u'0')));
            QCOMPARE(panel->geometry(), QRect(0, 20 + (j - 1) * 47, 230, 42));
            QCOMPARE(panel->parentWidget(), j <= 20 ? &form : nullptr);
            QCOMPARE(list.data[j].top, j <= 20 ? 20 + (j - 1) * 47 : 0);
            QCOMPARE(panel->Heading(), list.data[j].name);
            QCOMPARE(panel->cursor().shape(), Qt::PointingHandCursor);
            QCOMPARE(panel->FrameWidth(), 1);
            // The caption runs from x 40 to 40 + 148 = 188, where the 32-pixel image starts; 188 +
            // 32 leaves a 10-pixel margin to 230, and y 5 centres the image in 42.
            QCOMPARE(list.controls[j].caption->geometry().topLeft(), QPoint(40, 22));
            QCOMPARE(list.controls[j].caption->width(), 148);
            QCOMPARE(list.controls[j].caption->text(), list.data[j].description);
            QCOMPARE(list.controls[j].caption->toolTip(), list.data[j].description);
            QCOMPARE(list.controls[j].caption->TextColor(), QColor(255, 255, 255));
            QCOMPARE(panel->HeadingColor(), QColor(255, 255, 255));
            QCOMPARE(list.controls[j].image->geometry(), QRect(188, 5, 32, 32));
            for (QObject* control :
                 {static_cast<QObject*>(panel), static_cast<QObject*>(list.controls[j].caption.data()),
                  static_cast<QObject*>(list.controls[j].image.data())})
                QCOMPARE(TagOf(control), j);
        }
        // Five steps move First from 1 to 6 and Last from 20 to 25, one slot each; slot 6 then
        // sits at the top position 20 and exactly 20 panels are on the form.
        for (int step = 0; step < 5; ++step)
            list.ScrollDown(&form);
        QCOMPARE(list.data.view.First, 6);
        QCOMPARE(list.data.view.Last, 25);
        for (int j = 1; j <= 25; ++j) {
            QCOMPARE(list.controls[j].panel->parentWidget(), j >= 6 ? &form : nullptr);
            if (j >= 6) QCOMPARE(list.controls[j].panel->y(), 20 + (j - 6) * 47);
        }
        QCOMPARE(form.findChildren<GradientPanel*>().size(), 20);
        // Parentless panels are the list's to release.
        list.ReleaseControlsNow();
        // Not only the five parentless panels go: none of the form's 20 is left on it either.
        QVERIFY(form.findChildren<GradientPanel*>().isEmpty());
    }

    void moduleTile_longName_endsBeforeTheIconWithEllipsisAndTooltip_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("cut");
        // The short name fits before the icon; the two long ones, one of them without a space to
        // break at, must be cut.
        QTest::newRow("short name: whole, no tooltip") << QStringLiteral("Účetnictví") << false;
        QTest::newRow("long name: ellipsis, whole name as tooltip")
            << QStringLiteral("Mzdy a personalistika celé firmy") << true;
        QTest::newRow("one long word") << QStringLiteral("Skladováevidencezboží") << true;
    }

    void moduleTile_longName_endsBeforeTheIconWithEllipsisAndTooltip() {
        QFETCH(QString, name);
        QFETCH(bool, cut);
        const int w = 32;
        QWidget form;
        form.resize(ModuleFormWidth(w), 100);
        TileColumn list;
        list.ClearSlots();
        list.data.view.Count = 1;
        list.data[1].name = name;
        list.data[1].description = QStringLiteral("Popis");
        ColumnLayout layout(1080, ModuleTileHeight(w));
        const TileControls tile = MakeModuleTile(list, &form, 1, w, layout.Place(1));
        GradientPanel* panel = tile.panel;
        QCOMPARE(panel->Heading(), name);
        // A cut heading ends in U+2026 and differs from the name, and only then does the panel's
        // tooltip hold the whole name.
        QCOMPARE(panel->ShownHeading().endsWith(QChar(0x2026)), cut);
        QCOMPARE(panel->ShownHeading() == name, !cut);
        QCOMPARE(panel->toolTip(), cut ? name : QString());
        // The caption keeps its own tooltip, the description.
        QCOMPARE(tile.caption->toolTip(), QStringLiteral("Popis"));

        // Nothing of the heading is painted where the icon stands.
        const int iconLeft = tile.image->x();
        QCOMPARE(iconLeft, 188);
        // Caption and image are deleted so the grabs show only the panel's own painting; the strip
        // from the icon's left edge is equal with and without a heading, while the part before it
        // differs, so the heading was painted there.
        delete tile.caption;
        delete tile.image;
        const QImage withName = panel->grab().toImage();
        panel->SetHeading(QString());
        QCOMPARE(panel->toolTip(), QString());
        const QImage without = panel->grab().toImage();
        QCOMPARE(withName.size(), without.size());
        QCOMPARE(withName.copy(iconLeft, 0, withName.width() - iconLeft, withName.height()),
                 without.copy(iconLeft, 0, without.width() - iconLeft, without.height()));
        QVERIFY(withName.copy(0, 0, iconLeft, withName.height()) != without.copy(0, 0, iconLeft, without.height()));

        // A reorder gives the panel another name: the tooltip follows it.
        panel->SetHeading(name);
        QCOMPARE(panel->toolTip(), cut ? name : QString());
        panel->SetHeading(QStringLiteral("Sklad"));
        QCOMPARE(panel->toolTip(), QString());
        // A wider panel has room for the whole name.
        panel->SetHeading(name);
        form.show();
        // Shown heading and tooltip are recomputed on resize too, not only in SetHeading: at 2000
        // pixels the whole name fits and the tooltip goes.
        panel->resize(2000, panel->height());
        QCOMPARE(panel->toolTip(), QString());
        QCOMPARE(panel->ShownHeading(), name);
    }

    void rotate_data() {
        QTest::addColumn<int>("s");
        QTest::addColumn<int>("d");
        QTest::addColumn<QString>("order"); // old slot numbers now in slots 1 to 6
        // Rotate takes slot s's module to slot d and shifts the ones between by one place: 5 onto
        // 2 moves 2, 3 and 4 down to 3, 4 and 5; s equal to d keeps the order.
        QTest::newRow("5 onto 2") << 5 << 2 << "1,5,2,3,4,6";
        QTest::newRow("2 onto 5") << 2 << 5 << "1,3,4,5,2,6";
        QTest::newRow("onto itself") << 3 << 3 << "1,2,3,4,5,6";
        QTest::newRow("last onto first") << 6 << 1 << "6,1,2,3,4,5";
    }
    void rotate() {
        QFETCH(int, s);
        QFETCH(int, d);
        QFETCH(QString, order);
        QWidget form;
        form.resize(230, 400);
        TileColumn list;
        list.ClearSlots();
        ColumnLayout layout(1080, 42);
        for (int j = 1; j <= 6; ++j) {
            list.data[j].name = QStringLiteral("N%1").arg(j);
            list.data[j].description = QStringLiteral("D%1").arg(j);
            list.data[j].command = QStringLiteral("C%1").arg(j);
            MakeModuleTile(list, &form, j, 32, layout.Place(j));
            // Pictures of width j let Picture().width() tell which module's image ended up in each
            // slot.
            list.controls[j].image->SetPicture(QImage(j, j, QImage::Format_ARGB32));
        }
        list.data.view.Count = 6;
        // A server and a top belong to the place, not to the module.
        list.data[2].server.aktivni = true;
        // Slot 4 was unlaunchable: its caption shows the mark, its command is empty.
        list.data[4].command.clear();
        // The caption's text and tooltip no longer match slot 4's description.
        list.controls[4].caption->setText("NELZE SPUSTIT");
        list.controls[4].caption->setToolTip(QString());
        list.Rotate(s, d);
        const QStringList olds = order.split(u',');
        // Name, command, picture and heading follow the module, while tag, top and server flag
        // stay with the slot number k.
        for (int k = 1; k <= 6; ++k) {
            const int old = olds[k - 1].toInt();
            QCOMPARE(list.data[k].name, QStringLiteral("N%1").arg(old));
            QCOMPARE(list.controls[k].panel->Heading(), list.data[k].name);
            QCOMPARE(list.controls[k].panel->Tag(), k);
            QCOMPARE(list.data[k].top, 20 + (k - 1) * 47);
            QCOMPARE(list.data[k].server.aktivni, k == 2);
            QCOMPARE(list.data[k].command, old == 4 ? QString() : QStringLiteral("C%1").arg(old));
            QCOMPARE(list.controls[k].image->Picture().width(), old);
            // When s differs from d every caption, slot 4's included, reads its module's
            // description again, so Rotate sets caption text from description rather than carrying
            // the old text; with nothing moved, slot 4 is skipped.
            if (old != 4 || s != d) {
                QCOMPARE(list.controls[k].caption->text(), QStringLiteral("D%1").arg(old));
                QCOMPARE(list.controls[k].caption->toolTip(), QStringLiteral("D%1").arg(old));
            }
        }
    }
};

QTEST_MAIN(TestTileWidgets)
#include "tst_tilewidgets.moc"
