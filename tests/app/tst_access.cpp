// The bar without a mouse: focus order and scrolling, the gate, Ctrl+N, moving modules, Escape, the
// focus frame and server mode from the keyboard; roles, names, states and actions for assistive
// technology. On the real bar against the MariaDB fixture.
#include "app/notice.h"
#include "app/picture.h"
#include "app/unit3.h"
#include "modules/modulelist.h"
#include "servers/mariadbinfo.h"
#include "tests/support/barcontrols.h"
#include "tiles/gradientpanel.h"
#include "tiles/icons.h"
#include "tiles/tilewidgets.h"
#include "util/codepage.h"
#include "util/fileutil.h"
#include "util/textfile.h"

#include "support/testfiles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProgressBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using kovalt::MessageBox;

namespace {

// Binds a localhost listener to get a free port number, then returns it. The listener closes when
// probe goes out of scope, so connections to that port are expected to fail. If binding fails, 1
// is returned instead.
int ClosedPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost)) return 1;
    return probe.serverPort();
}

// A key as a test row writes it: "Down", "Shift+Tab", "Ctrl+3", "Ctrl+Shift+Up", "Enter" (keypad).
struct Key {
    // Qt::Key(0) when the name is not in the table and is not a digit; press rejects such a key.
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

// Splits at '+'; the last part names the key and the rest are modifiers. For example
// "Ctrl+Shift+Up" gives Key_Up with Control and Shift, and "Ctrl+3" gives Key_3 with Control.
Key ParseKey(const QString& text) {
    static const QHash<QString, Qt::Key> names = {
        {"Down", Qt::Key_Down},   {"Up", Qt::Key_Up},       {"Home", Qt::Key_Home},
        {"End", Qt::Key_End},     {"Tab", Qt::Key_Tab},     {"Return", Qt::Key_Return},
        {"Enter", Qt::Key_Enter}, {"Space", Qt::Key_Space}, {"Escape", Qt::Key_Escape}};
    QStringList parts = text.split('+');
    const QString last = parts.takeLast();
    Key k{names.value(last, Qt::Key(0)), Qt::NoModifier};
    // A single digit maps onto Key_0 to Key_9, so "Ctrl+0" is Key_0.
    if (last.size() == 1 && last[0].isDigit()) k.key = Qt::Key(Qt::Key_0 + last.toInt());
    // Only the exact text "Enter" gets the keypad modifier; "Ctrl+Enter" would not.
    if (text == "Enter") k.modifiers |= Qt::KeypadModifier;
    for (const QString& m : parts)
        k.modifiers |= m == "Ctrl" ? Qt::ControlModifier : m == "Shift" ? Qt::ShiftModifier : Qt::AltModifier;
    // Shift+Tab is sent as Backtab with Shift still set, the form Qt reports it in.
    if (k.key == Qt::Key_Tab && k.modifiers.testFlag(Qt::ShiftModifier)) k.key = Qt::Key_Backtab;
    return k;
}

} // namespace

// Module mode shows the bar once its connection test, which runs on a thread of its own, has ended.
static bool AwaitTest(TForm3* bar) {
    // Waits up to 15 s for both the connection test and the tile build to end; it returns false on
    // timeout, which showBar verifies.
    return QTest::qWaitFor([bar] { return !bar->Testing() && !bar->Building(); }, 15000);
}

// Each test builds a fresh program directory and bar through moduleBar or serverBar. cleanup
// destroys the bar and resets the icon source, the program-directory override and ARGDUMP_OUT
// before the next test.
class TestAccess : public QObject {
    Q_OBJECT

private:
    MariaDbInfo db;
    // Replaced by every moduleBar or serverBar call; the bar reaches its files through the
    // program-directory override that points here.
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<TForm3> bar;
    // The bytes of moduly.ini as first written; comparing against them shows the list was not
    // rewritten.
    QByteArray originalList;

    QString file(const QString& name) const { return dir->filePath(name); }
    QString dumpFile() const { return file("dump.txt"); }

    // Builds a [LogON] section whose name line starts with ';'. With reachable false, the port is
    // ClosedPort(), so the bar's connection test fails.
    QByteArray logon(bool reachable, const QString& name = "Alfa") const {
        return QStringLiteral(
                   "[LogON]\r\n;%1\r\nIP=127.0.0.1\r\nUser=%2\r\nPassword=%3\r\nDatabase=%4\r\nSQLport=%5\r\n")
            .arg(name, db.user, db.password, db.database)
            .arg(reachable ? db.port : ClosedPort())
            .toUtf8();
    }

    // A program directory with n modules "Modul k" / "Popis k", each started as argdump with "tile k";
    // the tiles in unlaunchable get no icon. The bar shows it in module mode, active, gate closed.
    void moduleBar(int n, const QList<int>& unlaunchable = {}) {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        // Every module's Modulexe points at this copy of argdump, which writes its arguments to
        // ARGDUMP_OUT.
        QVERIFY(QFile::copy(qEnvironmentVariable("KOVALT_ARGDUMP"), file("argdump.exe")));
        // The developer marker keeps the update check off the network.
        WriteBytes(file("unit3.cpp"), "// marker\n");
        WriteBytes(file("kovalt05.ini"), logon(true));
        QString list;
        // Section names are zero-padded to two digits: k = 3 gives [03], "Modul 3", "Popis 3", and
        // the argument "tile 3" after the program.
        for (int k = 1; k <= n; ++k)
            list += QStringLiteral("[%1]\r\nModulnazev=Modul %2\r\nModulexe={path}argdump.exe\" \"tile %2\r\n"
                                   "Modulpopis=Popis %2\r\n")
                        .arg(k, 2, 10, QChar('0'))
                        .arg(k);
        originalList = kovalt::EncodeAnsi(list);
        WriteBytes(file("moduly.ini"), originalList);
        // Icons are taken in tile order, one per tile.
        auto taken = std::make_shared<int>(0);
        // The shared counter counts calls across copies of the lambda. With unlaunchable {2}, the
        // third call makes taken 3 and checks index 2, so tile 2 gets no icon.
        kovalt::SetShellIconSource([taken, unlaunchable](const QString&) -> std::optional<kovalt::ShellIcon> {
            // The first icon taken measures the width; tile j's is the (j + 1)th.
            if (unlaunchable.contains(++*taken - 1)) return std::nullopt;
            QImage icon(32, 32, QImage::Format_ARGB32);
            icon.fill(Qt::blue);
            return kovalt::ShellIcon{icon, icon};
        });
        kovalt::SetProgramDirOverride(dir->path() + "/");
        // Set in this process's environment so the modules the bar starts inherit it.
        qputenv("ARGDUMP_OUT", QFile::encodeName(dumpFile()));
        showBar({"kovalt05.exe"});
        QCOMPARE(bar->Tiles.data.view.Count, n);
    }

    // Server mode over these settings, with the servermode data's module list beside them.
    void serverBar(const QByteArray& settings) {
        dir = std::make_unique<QTemporaryDir>();
        const QDir from(qEnvironmentVariable("KOVALT_TEST_DATA") + "/servermode");
        for (const QString& f : from.entryList(QDir::Files))
            QVERIFY(QFile::copy(from.filePath(f), file(f)));
        WriteBytes(file("kovalt05.ini"), settings);
        kovalt::SetProgramDirOverride(dir->path() + "/");
        showBar({"kovalt05.exe", "/V"});
    }

    void showBar(const QStringList& arguments) {
        bar = std::make_unique<TForm3>();
        // Window placement is stored in the temporary directory.
        bar->FormStorage1 = kovalt::PlacementStore(dir->path() + "/", "kovalt05.exe");
        bar->SetArguments(arguments);
        // The probe always reports the control key as not held.
        bar->SetControlKeyProbe([] { return false; });
        // The update check stays out of the way; tests open the gate themselves.
        barcontrols::Timer1(bar)->setInterval(600000);
        bar->show();
        QVERIFY(AwaitTest(bar.get()));
        bar->activateWindow();
        // Key clicks go to the focused widget, which needs the bar to be the active window.
        QVERIFY(QTest::qWaitForWindowActive(bar.get()));
    }

    // Space-separated key names are sent one at a time to the current focus widget, or to the bar
    // if nothing has focus; an unknown name fails the test. It then waits up to 15 s for any
    // connection test; the !bar check covers a bar that is gone.
    void press(const QString& keys) {
        for (const QString& text : keys.split(' ', Qt::SkipEmptyParts)) {
            const Key k = ParseKey(text);
            QVERIFY2(k.key != 0, qPrintable(text));
            // To the focused tile, as the window system delivers it.
            QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : bar.get();
            QTest::keyClick(target, k.key, k.modifiers);
        }
        // A focus correction of Qt's own runs queued.
        QCoreApplication::processEvents();
        // An activation's connection test runs on a thread of its own; its outcome follows.
        QVERIFY(QTest::qWaitFor([this] { return !bar || !bar->Testing(); }, 15000));
    }

    // The focused tile: the bar's key tile, which holds Qt's focus and is shown.
    int focused() {
        const auto& tiles = bar->Tiles;
        const int j = bar->KeyTile();
        if (j < 1 || j > tiles.data.view.Count || !tiles.controls[j].panel) return 0;
        if (QApplication::focusWidget() != tiles.controls[j].panel.data() || tiles.data[j].top <= 0 ||
            tiles.controls[j].panel->parentWidget() != bar.get())
            return -j;
        return j;
    }

    // Tests skip the first two lines with mid(2) and compare only the module's argument after
    // them.
    QStringList dump() const { return QString::fromUtf8(ReadBytes(dumpFile())).split('\n', Qt::SkipEmptyParts); }

    // The module numbers in the order the list on disk holds them.
    QList<int> writtenOrder() const {
        QList<int> order;
        for (const kovalt::ModuleEntry& e : kovalt::ReadModuleList(dir->path() + "/"))
            order << e.Name.mid(6).toInt();
        return order;
    }

    // The same numbers taken from the tiles, with tile indexes counting from 1.
    QList<int> shownOrder() const {
        QList<int> order;
        for (int k = 1; k <= bar->Tiles.data.view.Count; ++k)
            order << bar->Tiles.data[k].name.mid(6).toInt();
        return order;
    }

    static QAccessibleInterface* a11y(QObject* object) { return QAccessible::queryAccessibleInterface(object); }

    // Every interface below the bar's, depth first.
    static QList<QAccessibleInterface*> descendants(QAccessibleInterface* root) {
        QList<QAccessibleInterface*> all;
        for (int i = 0; i < root->childCount(); ++i) {
            QAccessibleInterface* child = root->child(i);
            all << child << descendants(child);
        }
        return all;
    }

private slots:
    // Without a valid MariaDB fixture every test in the class fails here.
    void initTestCase() {
        db = MariaDbInfo::load();
        QVERIFY2(db.valid(), qPrintable(db.error));
    }

    // Clears the record of shown message boxes and queues four OK answers for any the test raises.
    void init() {
        MessageBox::clearShown();
        for (int i = 0; i < 4; ++i)
            MessageBox::setNextAnswer(MessageBox::ResultOk);
    }

    void cleanup() {
        // The bar goes first, while the icon source and directory override it may still use are in
        // place.
        bar.reset();
        kovalt::SetShellIconSource({});
        kovalt::SetProgramDirOverride(QString());
        qunsetenv("ARGDUMP_OUT");
    }

    // 25 tiles with 20 shown at a time, so the window start runs from 1 to 6. For example, 20
    // Downs reach tile 21 with window 2 to 21, and End then 20 Ups reach tile 5 with window 5 to
    // 24.
    void focusMoves_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("focus");
        QTest::addColumn<int>("first");
        QTest::newRow("the first tile has the focus after the fill") << "" << 1 << 1;
        QTest::newRow("Down twice") << "Down Down" << 3 << 1;
        QTest::newRow("Tab, Tab, Shift+Tab") << "Tab Tab Shift+Tab" << 2 << 1;
        QTest::newRow("Up at the first tile stays") << "Up" << 1 << 1;
        QTest::newRow("Shift+Tab at the first tile stays") << "Shift+Tab" << 1 << 1;
        QTest::newRow("Down to the 21st scrolls one tile") << QString("Down ").repeated(20) << 21 << 2;
        QTest::newRow("Tab to the 22nd scrolls two tiles") << QString("Tab ").repeated(21) << 22 << 3;
        QTest::newRow("End scrolls to the last tile") << "End" << 25 << 6;
        QTest::newRow("Down at the last tile stays") << "End Down Tab" << 25 << 6;
        QTest::newRow("End, then Home") << "End Home" << 1 << 1;
        QTest::newRow("End, then Up to the 5th scrolls back one") << "End" + QString(" Up").repeated(20) << 5 << 5;
        QTest::newRow("Up inside the window does not scroll") << "End Up Up" << 23 << 6;
    }

    void focusMoves() {
        QFETCH(QString, keys);
        QFETCH(int, focus);
        QFETCH(int, first);
        moduleBar(25);
        // Scrolling still works without the gate, as the wheel does.
        QVERIFY(!bar->Ready());
        press(keys);
        const auto& tiles = bar->Tiles;
        QCOMPARE(focused(), focus);
        QCOMPARE(tiles.data.view.First, first);
        // The shown window is always 20 tiles long.
        QCOMPARE(tiles.data.view.Last, first + 19);
        for (int j = 1; j <= 25; ++j) {
            const bool shown = j >= first && j <= first + 19;
            QCOMPARE(tiles.controls[j].panel->parentWidget() == bar.get(), shown);
            // A shown tile's top is 20 + (j − first) × 47; with first 6, tile 25 sits at 20 + 19 ×
            // 47 = 913. Tiles off the window have top 0 and are not parented to the bar.
            QCOMPARE(tiles.data[j].top, shown ? 20 + (j - first) * 47 : 0);
            QCOMPARE(tiles.controls[j].panel->hasFocus(), j == focus);
        }
        // JvImage3, announced as "Posunout nahoru", hides only in the first window; JvImage4 hides
        // only in the last, which starts at 6 for 25 tiles.
        QCOMPARE(barcontrols::JvImage3(bar)->isHidden(), first == 1);
        QCOMPARE(barcontrols::JvImage4(bar)->isHidden(), first == 6);
        // Focus moves start nothing.
        QTest::qWait(100);
        QVERIFY(!QFile::exists(dumpFile()));
        QVERIFY(!bar->isMinimized());
        QCOMPARE(ReadBytes(file("moduly.ini")), originalList);
    }

    // Tile 25 has no icon in this test. After End the window starts at 6, so Ctrl+1 is tile 6 and
    // Ctrl+0, the tenth shown tile, is tile 15.
    void enterActsAsAPanelClick_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("ready");
        QTest::addColumn<int>("started"); // the tile whose module starts; 0: none
        QTest::newRow("Return before the ready indicator does nothing") << "Down Down Return" << false << 0;
        QTest::newRow("Return starts the focused module") << "Down Down Return" << true << 3;
        QTest::newRow("keypad Enter") << "Down Enter" << true << 2;
        QTest::newRow("Space") << "Space" << true << 1;
        QTest::newRow("an unlaunchable tile starts nothing") << "End Return" << true << 0;
        QTest::newRow("Ctrl+3 before the ready indicator does nothing") << "Ctrl+3" << false << 0;
        QTest::newRow("Ctrl+3 starts the third shown tile") << "Ctrl+3" << true << 3;
        QTest::newRow("Ctrl+1 counts from the top of the shown window") << "End Ctrl+1" << true << 6;
        QTest::newRow("Ctrl+0 is the tenth shown tile") << "End Ctrl+0" << true << 15;
        QTest::newRow("Ctrl with a Shift is no start") << "Ctrl+Shift+3" << true << 0;
    }

    void enterActsAsAPanelClick() {
        QFETCH(QString, keys);
        QFETCH(bool, ready);
        QFETCH(int, started);
        moduleBar(25, {25});
        if (ready) bar->ShowReadyIndicator();
        press(keys);
        if (started == 0) {
            // 300 ms for a launch that should not happen to show up.
            QTest::qWait(300);
            QVERIFY(!QFile::exists(dumpFile()));
            QVERIFY(!bar->isMinimized());
            return;
        }
        // The started module may take up to 5 s to write its dump.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dumpFile()), 5000);
        QCOMPARE(dump().mid(2), QStringList{QString("tile %1").arg(started)});
        QVERIFY(bar->isMinimized());
        // Ctrl+N moved the focus to the tile it started.
        QCOMPARE(bar->KeyTile(), started);
    }

    // Only four tiles are shown, so Ctrl+5 and Ctrl+0 (the tenth) point past them; nothing starts
    // and the focus stays on tile 1.
    void ctrlDigitBeyondTheShownTiles_doesNothing() {
        moduleBar(4);
        bar->ShowReadyIndicator();
        press("Ctrl+5 Ctrl+0");
        QTest::qWait(300);
        QVERIFY(!QFile::exists(dumpFile()));
        QCOMPARE(focused(), 1);
    }

    void ctrlShift_movesLikeADropAndTheFocusFollows_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("first");
        QTest::newRow("the third one up") << "Down Down Ctrl+Shift+Up" << 3 << 2 << 1;
        QTest::newRow("the first one down") << "Ctrl+Shift+Down" << 1 << 2 << 1;
        // 19 Downs reach tile 20, the last one shown; moving it down to 21 scrolls the window to 2
        // to 21.
        QTest::newRow("the last shown one down scrolls with it")
            << QString("Down ").repeated(19) + "Ctrl+Shift+Down" << 20 << 21 << 2;
        // End then 19 Ups reach tile 6, the first shown; moving it up to 5 scrolls the window to
        // start at 5.
        QTest::newRow("the first shown one up scrolls with it")
            << "End" + QString(" Up").repeated(19) + " Ctrl+Shift+Up" << 6 << 5 << 5;
        QTest::newRow("the first one up stays and writes nothing") << "Ctrl+Shift+Up" << 1 << 1 << 1;
        QTest::newRow("the last one down stays and writes nothing") << "End Ctrl+Shift+Down" << 25 << 25 << 6;
    }

    void ctrlShift_movesLikeADropAndTheFocusFollows() {
        QFETCH(QString, keys);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, first);
        moduleBar(25);
        // Not gated, as the drag is not.
        QVERIFY(!bar->Ready());
        press(keys);
        QList<int> order;
        for (int k = 1; k <= 25; ++k)
            order << k;
        // Moving module 3 to place 2 gives 1, 3, 2, 4, …, 25.
        order.move(from - 1, to - 1);
        QCOMPARE(shownOrder(), order);
        QCOMPARE(focused(), to);
        QCOMPARE(bar->Tiles.data.view.First, first);
        QCOMPARE(bar->Tiles.controls[to].panel->Heading(), QString("Modul %1").arg(from));
        // A move that goes nowhere neither rewrites moduly.ini nor creates moduly.old.
        if (from == to) {
            QCOMPARE(ReadBytes(file("moduly.ini")), originalList);
            QVERIFY(!QFile::exists(file("moduly.old")));
            return;
        }
        QCOMPARE(writtenOrder(), order);
        // After the first move, both moduly.ori and moduly.old hold the untouched original list.
        QCOMPARE(ReadBytes(file("moduly.ori")), originalList);
        QCOMPARE(ReadBytes(file("moduly.old")), originalList);
        // A second move keeps the first backup and refreshes the other.
        const QByteArray once = ReadBytes(file("moduly.ini"));
        // The opposite move puts the module back at its first place.
        press(from < to ? "Ctrl+Shift+Up" : "Ctrl+Shift+Down");
        QCOMPARE(focused(), from);
        QCOMPARE(writtenOrder(), shownOrder());
        QCOMPARE(shownOrder().at(from - 1), from);
        QCOMPARE(ReadBytes(file("moduly.ori")), originalList);
        QCOMPARE(ReadBytes(file("moduly.old")), once);
        // The next start reads the list as written.
        QCOMPARE(kovalt::ReadModuleList(dir->path() + "/").size(), 25);
    }

    // Before the ready indicator Escape does nothing; afterwards it minimises the bar, which stays
    // visible and does not start ending.
    void escape_minimisesOnlyWhenReady() {
        moduleBar(3);
        press("Escape");
        QVERIFY(!bar->isMinimized());
        bar->ShowReadyIndicator();
        press("Escape");
        QVERIFY(bar->isMinimized());
        QVERIFY(bar->isVisible());
        QVERIFY(!bar->Ending());
    }

    void wheelScrollingKeepsTheFocusOnAShownTile() {
        moduleBar(25);
        press("Down");
        QCOMPARE(focused(), 2);
        // Three notches down, as the wheel below the title gives them.
        for (int i = 0; i < 3; ++i)
            bar->FormMouseWheelDown(bar->mapToGlobal(QPoint(100, 200)));
        QCoreApplication::processEvents();
        QCOMPARE(bar->Tiles.data.view.First, 4);
        QCOMPARE(focused(), 4);
        press("Down");
        QCOMPARE(focused(), 5);
        QCOMPARE(bar->Tiles.data.view.First, 4);
    }

    void focusFrame_showsOnTheGradientInBothTextColoursAndKeepsTheRedFrame_data() {
        QTest::addColumn<bool>("serverMode");
        QTest::addColumn<int>("textColour");
        // 16777215 is 0xFFFFFF, the white text colour; 0 is black.
        QTest::newRow("module tile, white text") << false << 16777215;
        QTest::newRow("module tile, black text") << false << 0;
        QTest::newRow("active server tile, white text") << true << 16777215;
        QTest::newRow("active server tile, black text") << true << 0;
    }

    void focusFrame_showsOnTheGradientInBothTextColoursAndKeepsTheRedFrame() {
        QFETCH(bool, serverMode);
        QFETCH(int, textColour);
        if (serverMode)
            serverBar(logon(false, "Alfa"));
        else
            moduleBar(3);
        bar->NastavBarvuPisma(textColour);
        kovalt::GradientPanel* panel = bar->Tiles.controls[1].panel;
        QVERIFY(panel->hasFocus());
        // Server tiles keep a red frame two pixels wide; module tiles keep a black frame one pixel
        // wide.
        const int frame = serverMode ? 2 : 1;
        const QColor frameColour = serverMode ? QColor(255, 0, 0) : QColor(0, 0, 0);
        QCOMPARE(panel->FrameWidth(), frame);
        QCOMPARE(panel->FrameColor(), frameColour);
        const QImage focusedLook = panel->grab().toImage();
        // In module mode Down moves the focus to tile 2. In server mode press only runs events,
        // and the focus is cleared by hand.
        press(serverMode ? "" : "Down");
        if (!serverMode)
            QVERIFY(!panel->hasFocus());
        else
            panel->clearFocus();
        const QImage plainLook = panel->grab().toImage();
        const int w = panel->width();
        const int h = panel->height();
        const int y = h / 2;
        // The tile's own frame stays whole all round, and one pixel of gradient lies inside it.
        for (int k = 0; k < frame; ++k) {
            QCOMPARE(focusedLook.pixelColor(k, y), frameColour);
            QCOMPARE(focusedLook.pixelColor(w - 1 - k, y), frameColour);
            QCOMPARE(focusedLook.pixelColor(w / 2, k), frameColour);
            QCOMPARE(focusedLook.pixelColor(w / 2, h - 1 - k), frameColour);
        }
        // The pixel just inside the frame is the same with and without focus, so the focus drawing
        // leaves that gradient pixel alone.
        QCOMPARE(focusedLook.pixelColor(frame, y), plainLook.pixelColor(frame, y));
        QCOMPARE(focusedLook.pixelColor(w - 1 - frame, y), plainLook.pixelColor(w - 1 - frame, y));
        // Then white outside and black inside, on the dark green left and the near-white right alike.
        const QRect ring = panel->FocusRing();
        // The ring sits one pixel inside the frame: for a module tile with frame 1, it starts at x
        // = 2.
        QCOMPARE(ring, panel->rect().adjusted(frame + 1, frame + 1, -frame - 1, -frame - 1));
        QCOMPARE(focusedLook.pixelColor(ring.left(), y), QColor(Qt::white));
        QCOMPARE(focusedLook.pixelColor(ring.left() + 1, y), QColor(Qt::black));
        QCOMPARE(focusedLook.pixelColor(ring.right(), y), QColor(Qt::white));
        QCOMPARE(focusedLook.pixelColor(ring.right() - 1, y), QColor(Qt::black));
        QCOMPARE(focusedLook.pixelColor(w / 2, ring.top()), QColor(Qt::white));
        QCOMPARE(focusedLook.pixelColor(w / 2, ring.bottom() - 1), QColor(Qt::black));
        // Without the focus the gradient shows there.
        QVERIFY(plainLook.pixelColor(ring.left(), y) != QColor(Qt::white));
        QVERIFY(plainLook.pixelColor(ring.right() - 1, y) != QColor(Qt::black));
    }

    void serverMode_enterActivatesTheFocusedServer() {
        // Sorted: Alfa (a closed port, active) and Beta (the fixture server).
        QByteArray settings = "[LogON]\r\n;Alfa\r\nIP=127.0.0.1\r\nSQLport=" + QByteArray::number(ClosedPort()) +
                              "\r\n;Beta\r\n;IP=127.0.0.1\r\n;User=" + db.user.toUtf8() +
                              "\r\n;Password=" + db.password.toUtf8() + "\r\n;Database=" + db.database.toUtf8() +
                              "\r\n;SQLport=" + QByteArray::number(db.port) + "\r\n";
        serverBar(settings);
        const auto& tiles = bar->Tiles;
        QVERIFY(tiles.data.view.ServerMode);
        QCOMPARE(focused(), 1);
        // Before the ready indicator, and a single move, do nothing.
        press("Down Return Ctrl+Shift+Up");
        QCOMPARE(focused(), 2);
        QCOMPARE(ReadBytes(file("kovalt05.ini")), settings);
        QVERIFY(MessageBox::shown().isEmpty());
        QCOMPARE(tiles.data[1].name, QString("Alfa"));
        bar->ShowReadyIndicator();
        // Alfa cannot be reached: the file names it active, the notice shows, server mode stays.
        press("Up Return");
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().text, QString("Se serverem SQL (ALFA) se nelze spojit!"));
        QVERIFY(tiles.data.view.ServerMode);
        QCOMPARE(focused(), 1);
        // Ctrl+2 activates Beta: module mode, its first tile focused.
        press("Ctrl+2");
        // The switch to module mode follows the activation later, so the check retries.
        QTRY_VERIFY(!tiles.data.view.ServerMode);
        QVERIFY(tiles.data.view.Connected);
        QCOMPARE(tiles.data[1].name, QString("Sklad"));
        QCOMPARE(MessageBox::shown().size(), 1);
        // Runs Qt's queued focus correction before the focus is read.
        QCoreApplication::processEvents();
        QCOMPARE(focused(), 1);
        // Alfa's IP line is followed by SQLport, so an unprefixed IP line followed by User= can
        // only be Beta's, now marked active.
        QVERIFY(ReadBytes(file("kovalt05.ini")).contains("\r\nIP=127.0.0.1\r\nUser="));
    }
    void accessibleTree_moduleMode() {
        // Tile 2 gets no icon, so it is reported disabled with the description "NELZE SPUSTIT".
        moduleBar(25, {2});
        QAccessibleInterface* window = a11y(bar.get());
        QVERIFY(window);
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), QString("Kovalt05"));
        const auto& tiles = bar->Tiles;
        const QList<QAccessibleInterface*> tree = descendants(window);
        for (int j = 1; j <= 25; ++j) {
            QAccessibleInterface* tile = a11y(tiles.controls[j].panel);
            QVERIFY(tile);
            QCOMPARE(tile->role(), QAccessible::Button);
            QCOMPARE(tile->text(QAccessible::Name), QString("Modul %1").arg(j));
            QCOMPARE(tile->text(QAccessible::Description),
                     j == 2 ? QString("NELZE SPUSTIT") : QString("Popis %1").arg(j));
            const QAccessible::State state = tile->state();
            QCOMPARE(bool(state.disabled), j == 2);
            QVERIFY(state.focusable);
            QCOMPARE(bool(state.focused), j == 1);
            QVERIFY(!state.checkable);
            // Only the shown window of tiles is on the bar.
            QCOMPARE(bool(state.invisible), j > 20);
            QCOMPARE(tree.contains(tile), j <= 20);
            // Its caption and picture are told by the name and the description.
            QCOMPARE(tile->childCount(), 0);
            QVERIFY(tile->actionInterface());
            QVERIFY(tile->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        }
        struct Control {
            QWidget* widget;
            QAccessible::Role role;
            QString name;
            bool shown;
        };
        const Control controls[] = {
            {barcontrols::JvImage1(bar), QAccessible::Graphic, "Připraveno", false},
            {barcontrols::JvImage2(bar), QAccessible::Button, "Zavřít", true},
            {barcontrols::JvImage3(bar), QAccessible::Button, "Posunout nahoru", false},
            {barcontrols::JvImage4(bar), QAccessible::Button, "Posunout dolů", true},
            {barcontrols::JvImage5(bar), QAccessible::Button, "Minimalizovat", true},
            {barcontrols::JvProgressBar1(bar), QAccessible::ProgressBar, "Kontrola aktualizací", false},
        };
        for (const Control& c : controls) {
            QAccessibleInterface* iface = a11y(c.widget);
            QVERIFY2(iface && tree.contains(iface), qPrintable(c.name));
            QCOMPARE(iface->role(), c.role);
            QCOMPARE(iface->text(QAccessible::Name), c.name);
            QCOMPARE(bool(iface->state().invisible), !c.shown);
            const bool presses = iface->actionInterface() && iface->actionInterface()->actionNames().contains(
                                                                 QAccessibleActionInterface::pressAction());
            // The press action is offered exactly by the Button controls.
            QCOMPARE(presses, c.role == QAccessible::Button);
        }
        // The progress bar tells its value and takes none from outside.
        QAccessibleValueInterface* progress = a11y(barcontrols::JvProgressBar1(bar))->valueInterface();
        QVERIFY(progress);
        // The progress bar ignores a value set through accessibility and stays at 0.
        progress->setCurrentValue(50);
        QCOMPARE(barcontrols::JvProgressBar1(bar)->value(), 0);
        // The ready indicator shows only when ready; scrolling exposes the next tile.
        bar->ShowReadyIndicator();
        QVERIFY(!a11y(barcontrols::JvImage1(bar))->state().invisible);
        press("End");
        QVERIFY(!a11y(tiles.controls[25].panel)->state().invisible);
        QVERIFY(a11y(tiles.controls[1].panel)->state().invisible);
        QVERIFY(a11y(tiles.controls[25].panel)->state().focused);
        QVERIFY(descendants(window).contains(a11y(tiles.controls[25].panel)));
        // Scrolled back, the tiles are read top to bottom again.
        press("Home");
        // Only the 20 shown tiles are Button children of the window itself, and they come in tile
        // order.
        QList<QAccessibleInterface*> shownTiles;
        for (int i = 0; i < window->childCount(); ++i) {
            QAccessibleInterface* child = window->child(i);
            QCOMPARE(window->indexOfChild(child), i);
            if (child->role() == QAccessible::Button) shownTiles << child;
        }
        QCOMPARE(shownTiles.size(), 20);
        for (int j = 1; j <= 20; ++j)
            QCOMPARE(shownTiles[j - 1], a11y(tiles.controls[j].panel));
    }

    // A tile reads the bar that holds it, on the form or scrolled off it, while another bar exists.
    void accessibleTile_readsTheBarThatHoldsIt() {
        moduleBar(25);
        const auto& tiles = bar->Tiles;
        // End scrolls tile 1 off the bar and leaves it without a parent.
        press("End");
        QCOMPARE(tiles.controls[1].panel->parentWidget(), nullptr);
        // A second bar exists while the tiles are read.
        TForm3 other;
        for (int j : {1, 25}) {
            QAccessibleInterface* tile = a11y(tiles.controls[j].panel);
            QCOMPARE(tile->text(QAccessible::Name), QStringLiteral("Modul %1").arg(j));
            QCOMPARE(tile->text(QAccessible::Description), QStringLiteral("Popis %1").arg(j));
            QCOMPARE(bool(tile->state().offscreen), j == 1);
        }
    }

    void accessibleTree_serverMode() {
        // Only Beta's IP line lacks the ';', so Beta is the checked server. Each tile's
        // description is its IP line.
        serverBar("[LogON]\r\n;Alfa\r\n;IP=10.0.0.1\r\n;Beta\r\nIP=10.0.0.2\r\n;Gama\r\n;IP=10.0.0.3\r\n");
        const auto& tiles = bar->Tiles;
        QCOMPARE(tiles.data.view.Count, 3);
        const char* const names[] = {"Alfa", "Beta", "Gama"};
        for (int j = 1; j <= 3; ++j) {
            QAccessibleInterface* tile = a11y(tiles.controls[j].panel);
            QCOMPARE(tile->role(), QAccessible::Button);
            QCOMPARE(tile->text(QAccessible::Name), QString(names[j - 1]));
            QCOMPARE(tile->text(QAccessible::Description), QString("IP=10.0.0.%1").arg(j));
            QVERIFY(tile->state().checkable);
            QCOMPARE(bool(tile->state().checked), j == 2);
            QVERIFY(!tile->state().disabled);
        }
        // In server mode the progress bar is exposed as shown.
        QVERIFY(!a11y(barcontrols::JvProgressBar1(bar))->state().invisible);
    }

    void pressActions_doWhatEnterAndTheClicksDo() {
        moduleBar(4);
        const auto& tiles = bar->Tiles;
        const QString pressName = QAccessibleActionInterface::pressAction();
        // Gated like the panel's click and the pictures' clicks.
        a11y(tiles.controls[3].panel)->actionInterface()->doAction(pressName);
        a11y(barcontrols::JvImage5(bar))->actionInterface()->doAction(pressName);
        QTest::qWait(300);
        QVERIFY(!QFile::exists(dumpFile()));
        QVERIFY(!bar->isMinimized());
        // Setting the focus from assistive technology moves the bar's own focus.
        a11y(tiles.controls[4].panel)->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
        QCOMPARE(focused(), 4);
        bar->ShowReadyIndicator();
        a11y(tiles.controls[3].panel)->actionInterface()->doAction(pressName);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(dumpFile()), 5000);
        QCOMPARE(dump().mid(2), QStringList{"tile 3"});
        QVERIFY(bar->isMinimized());
        // The bar is restored before its close picture, announced as "Zavřít", is pressed.
        bar->showNormal();
        a11y(barcontrols::JvImage2(bar))->actionInterface()->doAction(pressName);
        QVERIFY(bar->Ending());
    }

    void reorder_theInterfacesFollowTheModules() {
        // Module 3 has no icon, so its tile is disabled.
        moduleBar(4, {3});
        const auto& tiles = bar->Tiles;
        press("Down Down");
        // The interface belongs to the tile in place 3, not to the module, so after the move it
        // reports Modul 2.
        QAccessibleInterface* third = a11y(tiles.controls[3].panel);
        QVERIFY(third->state().focused);
        QVERIFY(third->state().disabled);
        QCOMPARE(third->text(QAccessible::Description), QString("NELZE SPUSTIT"));
        press("Ctrl+Shift+Up");
        // The unlaunchable module takes its name, its unavailability and its focus one place up.
        QAccessibleInterface* second = a11y(tiles.controls[2].panel);
        QCOMPARE(second->text(QAccessible::Name), QString("Modul 3"));
        QCOMPARE(second->text(QAccessible::Description), QString("NELZE SPUSTIT"));
        QVERIFY(second->state().disabled);
        QVERIFY(second->state().focused);
        QCOMPARE(third->text(QAccessible::Name), QString("Modul 2"));
        QCOMPARE(third->text(QAccessible::Description), QString("Popis 2"));
        QVERIFY(!third->state().disabled);
        QVERIFY(!third->state().focused);
    }
};

// Widget tests need a full QApplication.
QTEST_MAIN(TestAccess)
#include "tst_access.moc"
