/*
 * Checks the bar's server mode: each commented block with an address line in the settings becomes
 * a numbered server tile, sorted by name, framed red when active, and scrolled so that an active
 * tile is shown. Once the bar is ready, a double click on a tile rewrites the file to activate
 * that block and tests the connection on a thread; on success the bar switches to its module
 * column. unshownBar prepares the directory, the settings file, the arguments and the timer after
 * whose interval the bar becomes ready; serverBar shows the bar and waits for the build, and
 * readyServerBar also waits for Ready. Tests that connect need the fixture server from
 * MariaDbInfo::load; init queues box answers, and cleanup restores the screen size, locale and
 * file permissions.
 */
#include "app/notice.h"
#include "app/picture.h"
#include "app/unit3.h"
#include "servers/mariadbinfo.h"
#include "tests/support/barcontrols.h"
#include "tiles/gradientpanel.h"
#include "tiles/servertile.h"
#include "tiles/tilewidgets.h"
#include "util/codepage.h"
#include "util/error.h"
#include "util/fileutil.h"
#include "util/textfile.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using kovalt::MessageBox;

namespace {

QByteArray readBytes(const QString& path) {
    QFile f(path);
    // A missing file and an empty file both give an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A port on 127.0.0.1 on which nothing listens.
int closedPort() {
    // Port 0 lets the system pick a free port; once the server closes, nothing listens on it. If
    // listening fails, port 1 is returned.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) return 1;
    const int port = server.serverPort();
    server.close();
    return port;
}

// "[LogON]", the server part, then an update part.
QStringList settingsWith(const QStringList& serverPart) {
    return QStringList{"[LogON]"} + serverPart + QStringList{"FTP=127.0.0.1", "FTPport=1"};
}

QStringList block(const QString& name, int address, bool active) {
    const QString mark = active ? QString() : QStringLiteral(";");
    return {";" + name, mark + QString("IP=10.0.0.%1").arg(address)};
}

QStringList numberedBlocks(int count, const QList<int>& active) {
    QStringList lines;
    // Block k is named S01, S02 and so on, has address 10.0.0.k, and is active only if k is in
    // active: numberedBlocks(3, {2}) makes only S02 active.
    for (int k = 1; k <= count; ++k)
        lines += block(QString("S%1").arg(k, 2, 10, QChar('0')), k, active.contains(k));
    return lines;
}

QStringList numbers(int from, int to) {
    QStringList names;
    // numbers(1, 3) gives "S01", "S02", "S03", the names numberedBlocks uses.
    for (int k = from; k <= to; ++k)
        names << QString("S%1").arg(k, 2, 10, QChar('0'));
    return names;
}

} // namespace

class TestServerMode : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> dir;
    // The default locale when the test started; the Czech row changes it, and cleanup sets it
    // back.
    QLocale startLocale;

    QString settingsPath() const { return dir->filePath("kovalt05.ini"); }

    // A bar in server mode whose program directory holds the module list, the developer marker
    // and a settings file with these bytes; shown, with its server tiles built.
    std::unique_ptr<TForm3> serverBar(const QByteArray& settings, int readyAfterMs = 1) {
        auto bar = unshownBar(settings, readyAfterMs);
        if (bar) {
            bar->show();
            // The column is built a tile per turn of the event loop.
            if (!QTest::qWaitFor([&] { return !bar->Building(); }, 5000)) return nullptr;
        }
        // If the build does not finish within five seconds the result is null, so the caller's
        // QVERIFY(bar) fails.
        return bar;
    }

    // The same before it is shown; a null settings leaves the file out.
    std::unique_ptr<TForm3> unshownBar(const QByteArray& settings, int readyAfterMs) {
        dir = std::make_unique<QTemporaryDir>();
        // Every file in the servermode data folder is copied in, including the module list that
        // verifyModuleMode expects to show "Sklad".
        const QDir from(qEnvironmentVariable("KOVALT_TEST_DATA") + "/servermode");
        for (const QString& f : from.entryList(QDir::Files))
            QFile::copy(from.filePath(f), dir->filePath(f));
        QFile out(settingsPath());
        // isNull, not isEmpty: only a default-constructed array leaves the settings file out, and
        // the result is null only if opening or writing it fails.
        if (!settings.isNull() && (!out.open(QIODevice::WriteOnly) || out.write(settings) != settings.size()))
            return nullptr;
        out.close();
        kovalt::SetProgramDirOverride(dir->path() + "/");
        auto bar = std::make_unique<TForm3>();
        bar->FormStorage1 = kovalt::PlacementStore(dir->path() + "/", "kovalt05.exe");
        // The tests expect these arguments to start the bar in server mode.
        bar->SetArguments({"kovalt05.exe", "/V"});
        // The control-key probe always reports the key as not held.
        bar->SetControlKeyProbe([] { return false; });
        // The bar becomes Ready only after this timer fires; a caller passing 60000 keeps it from
        // becoming ready during the test.
        barcontrols::Timer1(bar)->setInterval(readyAfterMs);
        return bar;
    }

    std::unique_ptr<TForm3> readyServerBar(const QByteArray& settings) {
        auto bar = serverBar(settings);
        if (bar && !QTest::qWaitFor([&] { return bar->Ready(); }, 5000)) return nullptr;
        return bar;
    }

    // (100, 10) lies inside the panel away from its left edge.
    static void doubleClickTile(const TForm3& bar, int j, QPoint at = QPoint(100, 10)) {
        kovalt::GradientPanel* panel = bar.Tiles.controls[j].panel;
        QVERIFY(panel);
        QTest::mouseDClick(panel, Qt::LeftButton, {}, at);
        // The activation's connection test runs on a thread of its own; its outcome follows.
        QVERIFY(QTest::qWaitFor([&bar] { return !bar.Testing() && !bar.Building(); }, 15000));
    }

    // The lines are encoded as ANSI code-page text.
    static QByteArray ansi(const QStringList& lines) { return kovalt::EncodeText(lines, kovalt::TextEncoding::Ansi); }

    static MariaDbInfo fixture() {
        const MariaDbInfo info = MariaDbInfo::load();
        // An unusable fixture is only logged here; each caller then fails on QVERIFY(db.valid()).
        if (!info.valid()) qWarning("%s", qPrintable(info.error));
        return info;
    }

    // A block of the fixture server's settings, reachable or with its port closed.
    static QStringList dbBlock(const QString& name, bool active, const MariaDbInfo& db, int port) {
        // Six lines: the commented name line, then address, user, password, database and port,
        // passed through toggled so that all five key lines share one state.
        return toggled({";" + name, "IP=" + db.host, "User=" + db.user, "Password=" + db.password,
                        "Database=" + db.database, "SQLport=" + QString::number(port)},
                       active);
    }

    // The block with its key lines uncommented (active) or commented once.
    static QStringList toggled(QStringList lines, bool active) {
        // Index 0, the name line, is skipped and stays commented. Every ';' in a key line is
        // removed, not only a leading one, before at most one is put back: toggled({";A",
        // ";IP=x"}, true) gives ";A", "IP=x".
        for (qsizetype i = 1; i < lines.size(); ++i) {
            lines[i].remove(';');
            if (!active) lines[i].prepend(';');
        }
        return lines;
    }

    // The worked example with Beta's keys pointing at the fixture server instead of 10.0.0.2.
    static QByteArray onFixture(QByteArray bytes, const MariaDbInfo& db) {
        // Every value must be there to be swapped; a miss gives no file at all.
        bool missed = false;
        // A value missing from the file is recorded as a miss before replace swaps every
        // occurrence for the ANSI-encoded new value.
        const auto swap = [&](const char* from, const QString& to) {
            missed = missed || !bytes.contains(from);
            bytes.replace(from, kovalt::EncodeAnsi(to));
        };
        swap("IP=10.0.0.2", "IP=" + db.host);
        swap("User=k\xF9\xF2", "User=" + db.user);
        swap("Password=\xFAp\xECl", "Password=" + db.password);
        // The literal is split so that the hex escape before it does not take the next letter, a
        // hex digit, as part of the escape.
        swap("Database=\xEF\xE1"
             "belsk\xE9",
             "Database=" + db.database);
        swap("SQLport=3307", "SQLport=" + QString::number(db.port));
        // An empty result makes the caller's non-empty check fail instead of comparing against a
        // half-swapped file.
        return missed ? QByteArray() : bytes;
    }

    static void verifyModuleMode(TForm3* bar) {
        const auto& tiles = bar->Tiles;
        // Module mode: server mode is off, the bar is connected, the settings and logon lines are
        // cleared and widget updates are enabled.
        QVERIFY(!tiles.data.view.ServerMode);
        QVERIFY(tiles.data.view.Connected);
        QVERIFY(bar->SettingsLines.isEmpty());
        QVERIFY(bar->LogonLines.isEmpty());
        QVERIFY(bar->updatesEnabled());
        // The copied module list yields exactly one tile, "Sklad", whose panel is a child of the
        // bar.
        QCOMPARE(tiles.data.view.Count, 1);
        QCOMPARE(tiles.data[1].name, QString("Sklad"));
        QVERIFY(tiles.controls[1].panel);
        QCOMPARE(tiles.controls[1].panel->Heading(), QString("Sklad"));
        QCOMPARE(tiles.controls[1].panel->parentWidget(), bar);
    }

private slots:
    void initTestCase() { startLocale = QLocale(); }

    void init() {
        MessageBox::clearShown();
        // Nothing here may wait for a person: every box is answered.
        for (int i = 0; i < 4; ++i)
            MessageBox::setNextAnswer(MessageBox::ResultYes);
    }

    void cleanup() {
        kovalt::SetProgramDirOverride(QString());
        SetScreenSizeOverride(QSize());
        QLocale::setDefault(startLocale);
        // A file a test made read-only is made writable again.
        if (dir) QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::WriteOwner);
    }

    void workedExample_tilesFramesAndNumbers() {
        // With a 60000 ms interval the bar stays not ready throughout this test.
        auto bar = serverBar(readBytes(qEnvironmentVariable("KOVALT_TEST_DATA") + "/servers/example.ini"), 60000);
        QVERIFY(bar);
        const auto& tiles = bar->Tiles;
        QVERIFY(tiles.data.view.ServerMode);
        QCOMPARE(tiles.data.view.Count, 2);
        QCOMPARE(tiles.data.view.First, 1);
        QCOMPARE(tiles.data.view.Last, 2);
        struct Expected {
            QString name, ip;
            int frame;
            QColor colour;
        };
        const Expected expected[] = {{"Alpha", "IP=10.0.0.1", 2, QColor(255, 0, 0)},
                                     {"Beta", "IP=10.0.0.2", 1, QColor(0, 0, 0)}};
        for (int j = 1; j <= 2; ++j) {
            const Expected& e = expected[j - 1];
            kovalt::GradientPanel* panel = tiles.controls[j].panel;
            QVERIFY(panel);
            QCOMPARE(panel->parentWidget(), bar.get());
            QCOMPARE(panel->objectName(), QString("but0%1").arg(j));
            // Tile j starts at 20 + 47 * (j - 1) and is 42 high: Alpha at 20, Beta at 67, with 5
            // pixels between them.
            QCOMPARE(panel->geometry(), QRect(0, 20 + 47 * (j - 1), bar->width(), 42));
            QCOMPARE(panel->Heading(), e.name);
            // Alpha's block is the active one, so its frame is red and 2 wide; Beta's is black and
            // 1 wide.
            QCOMPARE(panel->FrameWidth(), e.frame);
            QCOMPARE(panel->FrameColor(), e.colour);
            QCOMPARE(tiles.controls[j].caption->text(), e.ip);
            QCOMPARE(tiles.controls[j].image->Picture(), kovalt::ServerNumberPicture(j));
            QCOMPARE(tiles.data[j].top, 20 + 47 * (j - 1));
            QCOMPARE(tiles.data[j].name, e.name);
            QCOMPARE(tiles.data[j].description, e.ip);
            QVERIFY(tiles.data[j].command.isEmpty());
        }
        // The slot after the last tile has top -1.
        QCOMPARE(tiles.data[3].top, -1);
        QCOMPARE(bar->pos(), QPoint(0, 10));
        // The form is 47 per tile plus 35: 2 * 47 + 35 = 129.
        QCOMPARE(bar->height(), 2 * 47 + 35);
        QVERIFY(barcontrols::JvImage3(bar)->isHidden());
        QVERIFY(barcontrols::JvImage4(bar)->isHidden());
        QVERIFY(!barcontrols::JvProgressBar1(bar)->isHidden());
        QVERIFY(barcontrols::Timer1(bar)->isActive());
        QVERIFY(bar->isVisible());
        // These counts come from the example file.
        QCOMPARE(bar->LogonLines.size(), 13);
        QCOMPARE(bar->SettingsLines.size(), 19);
    }

    void workedExample_doubleClickOnBetaActivatesItAndSwitchesToModules() {
        const MariaDbInfo db = fixture();
        QVERIFY(db.valid());
        const QString data = qEnvironmentVariable("KOVALT_TEST_DATA") + "/servers/";
        // Both files go through onFixture, so the only differences from the data files are Beta's
        // values.
        const QByteArray before = onFixture(readBytes(data + "example.ini"), db);
        const QByteArray after = onFixture(readBytes(data + "example-beta.ini"), db);
        QVERIFY(!before.isEmpty() && !after.isEmpty());
        auto bar = readyServerBar(before);
        QVERIFY(bar);
        doubleClickTile(*bar, 2);
        // Byte for byte the example's rewrite; only Beta's values point at the fixture.
        QCOMPARE(readBytes(settingsPath()), after);
        QVERIFY(MessageBox::shown().isEmpty());
        verifyModuleMode(bar.get());
    }

    void columns_data() {
        QTest::addColumn<QStringList>("serverPart");
        QTest::addColumn<int>("screenHeight");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("ips");
        QTest::addColumn<QList<int>>("red");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");

        // 600 pixels leave room for ten server tiles.
        QTest::newRow("20 entries, Last 10, active 12: tiles 4 to 13")
            << numberedBlocks(20, {12}) << 600 << "" << numbers(1, 20) << QStringList{} << QList<int>{12} << 4 << 13;
        // With only 12 entries the window cannot go past the last tile, so it ends at 3 to 12.
        QTest::newRow("12 entries, active 12: the third step does nothing, tiles 3 to 12")
            << numberedBlocks(12, {12}) << 600 << "" << numbers(1, 12) << QStringList{} << QList<int>{12} << 3 << 12;
        QTest::newRow("active tile in the window: no scrolling")
            << numberedBlocks(20, {10}) << 600 << "" << numbers(1, 20) << QStringList{} << QList<int>{10} << 1 << 10;
        QTest::newRow("all fit on a full screen")
            << numberedBlocks(20, {20}) << 1080 << "" << numbers(1, 20) << QStringList{} << QList<int>{20} << 1 << 20;
        // Without an active block, no frame is red and the window stays at 1 to 10.
        QTest::newRow("no active block: no red frame, no scrolling")
            << numberedBlocks(12, {}) << 600 << "" << numbers(1, 12) << QStringList{} << QList<int>{} << 1 << 10;
        QTest::newRow("two active blocks: both red, scrolled to the later")
            << numberedBlocks(12, {2, 12}) << 600 << "" << numbers(1, 12) << QStringList{} << QList<int>{2, 12} << 3
            << 12;
        // Names are sorted regardless of case and numbered after sorting: "alfa", from the file's
        // second block, becomes tile 1 and shows 10.0.0.2.
        QTest::newRow("sorted by name before numbering")
            << (block("Gama", 1, false) + block("alfa", 2, true) + block("Beta", 3, false)) << 1080 << ""
            << QStringList{"alfa", "Beta", "Gama"} << QStringList{"IP=10.0.0.2", "IP=10.0.0.3", "IP=10.0.0.1"}
            << QList<int>{1} << 1 << 3;
        // Beta's block has no address line, so it gets no tile and Gama takes number 2.
        QTest::newRow("block without address line: no tile, numbers stay consecutive")
            << (block("Alfa", 1, false) + QStringList{";Beta", ";User=x", ";SQLport=3306"} + block("Gama", 3, true))
            << 1080 << "" << QStringList{"Alfa", "Gama"} << QStringList{"IP=10.0.0.1", "IP=10.0.0.3"} << QList<int>{2}
            << 1 << 2;
        QTest::newRow("comment forming a name line, later address line wins")
            << QStringList{"; Servery firmy", "", ";Alfa", ";IP=10.0.0.1", ";IP=10.0.0.9", "", ";Beta", "IP=10.0.0.2"}
            << 1080 << "" << QStringList{"Alfa", "Beta"} << QStringList{"IP=10.0.0.9", "IP=10.0.0.2"} << QList<int>{2}
            << 1 << 2;
        // Names that differ only in case keep their file order: beta, BETA, Beta.
        QTest::newRow("names differing only in case keep file order")
            << (block("beta", 1, false) + block("Alfa", 2, false) + block("BETA", 3, true) + block("Beta", 4, false))
            << 1080 << "" << QStringList{"Alfa", "beta", "BETA", "Beta"}
            << QStringList{"IP=10.0.0.2", "IP=10.0.0.1", "IP=10.0.0.3", "IP=10.0.0.4"} << QList<int>{3} << 1 << 4;
        // Czech collation puts "Č" after "c" and "Ch" after "H", so Hodonín comes before Cheb.
        // Empty ips means captions are not checked in this row.
        QTest::newRow("Czech names in Czech order")
            << (block("Šumperk", 1, false) + block("Hodonín", 2, false) + block("Cheb", 3, false) +
                block("Čáslav", 4, true) + block("cesta", 5, false) + block("Brno", 6, false))
            << 1080 << "cs_CZ" << QStringList{"Brno", "cesta", "Čáslav", "Hodonín", "Cheb", "Šumperk"} << QStringList{}
            << QList<int>{3} << 1 << 6;
    }

    void columns() {
        QFETCH(QStringList, serverPart);
        QFETCH(int, screenHeight);
        QFETCH(QString, locale);
        QFETCH(QStringList, names);
        QFETCH(QStringList, ips);
        QFETCH(QList<int>, red);
        QFETCH(int, first);
        QFETCH(int, last);
        if (!locale.isEmpty()) QLocale::setDefault(QLocale(locale));
        // A 1920-wide screen whose height decides how many tiles fit.
        SetScreenSizeOverride(QSize(1920, screenHeight));
        auto bar = serverBar(ansi(settingsWith(serverPart)), 60000);
        QVERIFY(bar);
        const auto& tiles = bar->Tiles;
        const int count = int(names.size());
        QCOMPARE(tiles.data.view.Count, count);
        QCOMPARE(tiles.data.view.First, first);
        QCOMPARE(tiles.data.view.Last, last);
        for (int j = 1; j <= count; ++j) {
            QCOMPARE(tiles.data[j].name, names[j - 1]);
            kovalt::GradientPanel* panel = tiles.controls[j].panel;
            QVERIFY(panel);
            QCOMPARE(panel->Heading(), names[j - 1]);
            if (!ips.isEmpty()) QCOMPARE(tiles.controls[j].caption->text(), ips[j - 1]);
            QCOMPARE(tiles.controls[j].image->Picture(), kovalt::ServerNumberPicture(j));
            const bool isRed = red.contains(j);
            QCOMPARE(panel->FrameColor(), isRed ? QColor(255, 0, 0) : QColor(0, 0, 0));
            QCOMPARE(panel->FrameWidth(), isRed ? 2 : 1);
            const bool shown = j >= first && j <= last;
            // Only the tiles in the window are children of the bar; the others have no parent and
            // top 0.
            QCOMPARE(panel->parentWidget(), shown ? bar.get() : nullptr);
            // Shown tiles are placed from the window's first tile: with first 4, tile 4 is at 20
            // and tile 13 at 20 + 47 * 9 = 443.
            QCOMPARE(tiles.data[j].top, shown ? 20 + 47 * (j - first) : 0);
            if (shown) QCOMPARE(panel->y(), tiles.data[j].top);
        }
        QCOMPARE(tiles.data[count + 1].top, -1);
        // Ten shown tiles give 47 * 10 + 35 = 505.
        QCOMPARE(bar->height(), 47 * (last - first + 1) + 35);
        // JvImage3 is hidden exactly when the window starts at tile 1, and JvImage4 exactly when
        // it ends at the last tile.
        QCOMPARE(barcontrols::JvImage3(bar)->isHidden(), first == 1);
        QCOMPARE(barcontrols::JvImage4(bar)->isHidden(), last == count);
    }

    void noServerBlock_noTilesAndTheFormKeepsItsHeight() {
        auto bar = serverBar(ansi(settingsWith({";Poznamka"})), 60000);
        QVERIFY(bar);
        QCOMPARE(bar->Tiles.data.view.Count, 0);
        QCOMPARE(bar->Tiles.data.view.Last, 0);
        QCOMPARE(bar->Tiles.data.view.First, 1);
        QVERIFY(!bar->Tiles.controls[1].panel);
        // The form stays 47 high instead of the 35 the tile formula gives for no tiles.
        QCOMPARE(bar->height(), 47);
        QVERIFY(barcontrols::JvImage3(bar)->isHidden());
        QVERIFY(barcontrols::JvImage4(bar)->isHidden());
        QVERIFY(barcontrols::Timer1(bar)->isActive());
    }

    void unreadableSettingsFile_reachesTheErrorReportWithoutTilesOrUpdateCheck() {
        // A null array leaves no settings file in the directory.
        auto bar = unshownBar(QByteArray(), 1);
        QVERIFY(bar);
        // Showing the bar throws kovalt::Error; the checks below show it got as far as server mode
        // but built no tiles and did not start the timer.
        QVERIFY_THROWS_EXCEPTION(kovalt::Error, bar->show());
        QVERIFY(bar->Tiles.data.view.ServerMode);
        QCOMPARE(bar->Tiles.data.view.Count, 0);
        QVERIFY(!bar->Tiles.controls[1].panel);
        QVERIFY(!barcontrols::Timer1(bar)->isActive());
        QVERIFY(barcontrols::JvProgressBar1(bar)->isHidden());
    }

    void doubleClickBeforeReady_andSingleClicks_doNothing() {
        const QByteArray settings = ansi(settingsWith(block("Alfa", 1, true) + block("Beta", 2, false)));
        // With the 60000 ms interval, the bar is not ready when the double click arrives.
        auto bar = serverBar(settings, 60000);
        QVERIFY(bar);
        QVERIFY(!bar->Ready());
        doubleClickTile(*bar, 2);
        // The file is byte for byte unchanged and no box is shown.
        QCOMPARE(readBytes(settingsPath()), settings);
        QVERIFY(bar->Tiles.data.view.ServerMode);
        QVERIFY(MessageBox::shown().isEmpty());

        // A 1 ms interval lets the timer fire soon, so the bar becomes Ready.
        barcontrols::Timer1(bar)->setInterval(1);
        barcontrols::Timer1(bar)->start();
        QTRY_VERIFY(bar->Ready());
        // Single clicks on the panel, the caption and the picture all leave the file and the mode
        // as they were.
        QTest::mouseClick(bar->Tiles.controls[2].panel, Qt::LeftButton);
        QTest::mouseClick(bar->Tiles.controls[2].caption, Qt::LeftButton);
        QTest::mouseClick(bar->Tiles.controls[2].image, Qt::LeftButton);
        QCOMPARE(readBytes(settingsPath()), settings);
        QVERIFY(bar->Tiles.data.view.ServerMode);
        QVERIFY(MessageBox::shown().isEmpty());
    }

    void doubleClickOnAnyPartOfTheTile_activates_data() {
        QTest::addColumn<QString>("part");
        QTest::newRow("panel") << "panel";
        QTest::newRow("heading") << "heading";
        QTest::newRow("caption label") << "caption";
        QTest::newRow("number picture") << "number";
    }

    void doubleClickOnAnyPartOfTheTile_activates() {
        QFETCH(QString, part);
        const MariaDbInfo db = fixture();
        QVERIFY(db.valid());
        // Alfa is active but points at a closed port; Beta is inactive and points at the fixture
        // server's real port.
        const QStringList alfa = dbBlock("Alfa", true, db, closedPort());
        const QStringList beta = dbBlock("Beta", false, db, db.port);
        auto bar = readyServerBar(ansi(settingsWith(alfa + beta)));
        QVERIFY(bar);
        const auto& tiles = bar->Tiles;
        // (150, 38) lies in the panel's lower part and (15, 10) near its heading; the other two
        // rows click the caption label and the number picture.
        if (part == "panel")
            QTest::mouseDClick(tiles.controls[2].panel, Qt::LeftButton, {}, QPoint(150, 38));
        else if (part == "heading")
            QTest::mouseDClick(tiles.controls[2].panel, Qt::LeftButton, {}, QPoint(15, 10));
        else if (part == "caption")
            QTest::mouseDClick(tiles.controls[2].caption, Qt::LeftButton);
        else
            QTest::mouseDClick(tiles.controls[2].image, Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&bar] { return !bar->Testing() && !bar->Building(); }, 15000));
        // Whichever part was clicked, Alfa's key lines end up commented and Beta's uncommented.
        const QStringList after = settingsWith(toggled(alfa, false) + toggled(beta, true));
        QCOMPARE(kovalt::ReadTextFile(settingsPath()).lines, after);
        verifyModuleMode(bar.get());
    }

    void failedConnection_showsTheNoticeAndServerModeStaysWithTheRewrittenFile() {
        const MariaDbInfo db = fixture();
        QVERIFY(db.valid());
        // This time Alfa is the reachable one and Beta's port is closed.
        const QStringList alfa = dbBlock("Alfa", true, db, db.port);
        const QStringList beta = dbBlock("Beta", false, db, closedPort());
        const QStringList original = settingsWith(alfa + beta);
        auto bar = readyServerBar(ansi(original));
        QVERIFY(bar);
        auto& tiles = bar->Tiles;
        const QPointer<kovalt::GradientPanel> alfaTile = tiles.controls[1].panel;
        doubleClickTile(*bar, 2);

        QCOMPARE(MessageBox::shown().size(), 1);
        const MessageBox::Shown& notice = MessageBox::shown().first();
        QCOMPARE(notice.title, QString("Kovalt05"));
        // The notice puts Beta's name in capitals.
        QCOMPARE(notice.text, QString("Se serverem SQL (BETA) se nelze spojit!"));
        QCOMPARE(notice.buttons, QStringList{"OK"});
        QCOMPARE(notice.icon, MessageBox::Icon::Error);
        // The file names Beta now, and so do the red frame and the checked state.
        const QStringList rewritten = kovalt::ReadTextFile(settingsPath()).lines;
        // Beta stays active in the file even though the connection failed.
        QCOMPARE(rewritten, settingsWith(toggled(alfa, false) + toggled(beta, true)));
        QCOMPARE(bar->SettingsLines, rewritten);
        // The logon lines are the twelve lines after "[LogON]", which are the two six-line blocks.
        QCOMPARE(bar->LogonLines, rewritten.mid(1, 12));
        QVERIFY(tiles.data.view.ServerMode);
        QVERIFY(!tiles.data.view.Connected);
        // Tile 1 is still the same widget, not a rebuilt one.
        QCOMPARE(tiles.controls[1].panel.data(), alfaTile.data());
        QCOMPARE(alfaTile->FrameColor(), QColor(0, 0, 0));
        QCOMPARE(alfaTile->FrameWidth(), 1);
        QCOMPARE(tiles.controls[2].panel->FrameColor(), QColor(255, 0, 0));
        QCOMPARE(tiles.controls[2].panel->FrameWidth(), 2);
        QVERIFY(!tiles.data[1].server.aktivni);
        QVERIFY(tiles.data[2].server.aktivni);
        // Accessibility reports a tile as checked exactly when its server is active.
        QAccessibleInterface* alfaAccessible = QAccessible::queryAccessibleInterface(alfaTile.data());
        QAccessibleInterface* betaAccessible = QAccessible::queryAccessibleInterface(tiles.controls[2].panel.data());
        QVERIFY(alfaAccessible && betaAccessible);
        QVERIFY(!alfaAccessible->state().checked);
        QVERIFY(betaAccessible->state().checked);
        QVERIFY(bar->isVisible());

        // The next activation works on the file as it is now written.
        doubleClickTile(*bar, 1);
        // Still one box: activating Alfa connects and shows no new notice, and the file matches
        // the original again.
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(kovalt::ReadTextFile(settingsPath()).lines, original);
        verifyModuleMode(bar.get());
    }

    // Between opening server mode and the double click another program (kovalt05-admin activate,
    // another user's bar on the shared folder) changed the file: the activation keeps that change.
    void activation_appliesToTheFileAsItIsNow() {
        const MariaDbInfo db = fixture();
        QVERIFY(db.valid());
        const QStringList alfa = dbBlock("Alfa", false, db, db.port);
        const QStringList beta = dbBlock("Beta", true, db, closedPort());
        auto bar = readyServerBar(ansi(settingsWith(alfa + beta)));
        QVERIFY(bar);
        const QStringList gama = {";Gama", "IP=10.0.0.3", "SQLport=3308"};
        // Since the bar opened, Beta has been commented out, a Gama block with uncommented keys
        // has been added, and a [TForm3] section has appeared after it.
        const QStringList since = settingsWith(alfa + toggled(beta, false) + gama) +
                                  QStringList{"[TForm3]", "Left=77"} + QStringList{"Top=5"};
        QVERIFY(QFile(settingsPath()).remove());
        kovalt::WriteTextFile(settingsPath(), since);

        doubleClickTile(*bar, 1);
        QVERIFY(MessageBox::shown().isEmpty());
        // Activating Alfa comments out every other active block, Gama included, even though Gama
        // has no tile; the [TForm3] section is left unchanged.
        const QStringList wanted = settingsWith(toggled(alfa, true) + toggled(beta, false) + toggled(gama, false)) +
                                   QStringList{"[TForm3]", "Left=77", "Top=5"};
        QCOMPARE(kovalt::ReadTextFile(settingsPath()).lines, wanted);
        verifyModuleMode(bar.get());
    }

    void activation_ofAServerRemovedSinceOpening_isReportedAndChangesNothing() {
        const MariaDbInfo db = fixture();
        QVERIFY(db.valid());
        const QStringList alfa = dbBlock("Alfa", true, db, db.port);
        const QStringList beta = dbBlock("Beta", false, db, closedPort());
        auto bar = readyServerBar(ansi(settingsWith(alfa + beta)));
        QVERIFY(bar);
        // The file now holds only Alfa, while Beta's tile is still shown.
        const QByteArray since = ansi(settingsWith(alfa));
        QVERIFY(QFile(settingsPath()).remove());
        QFile out(settingsPath());
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(since);
        out.close();

        doubleClickTile(*bar, 2);
        // The general error report names the server and the file; no connection test, no notice.
        QCOMPARE(MessageBox::shown().size(), 1);
        const MessageBox::Shown& report = MessageBox::shown().first();
        QCOMPARE(report.icon, MessageBox::Icon::Error);
        // The report quotes the server's name and gives the file's path in native separators.
        QVERIFY2(report.text.contains("\"Beta\"") && report.text.contains(QDir::toNativeSeparators(settingsPath())),
                 qPrintable(report.text));
        // The file is unchanged and the frames still show Alfa as active.
        QCOMPARE(readBytes(settingsPath()), since);
        QVERIFY(bar->Tiles.data.view.ServerMode);
        QVERIFY(!bar->Tiles.data.view.Connected);
        QCOMPARE(bar->Tiles.controls[1].panel->FrameColor(), QColor(255, 0, 0));
        QCOMPARE(bar->Tiles.controls[2].panel->FrameColor(), QColor(0, 0, 0));
    }

    void activatingTheActiveServer_rewritesTheFileAndTestsAgain() {
        const MariaDbInfo db = fixture();
        QVERIFY(db.valid());
        const QStringList alfa = dbBlock("Alfa", true, db, db.port);
        const QStringList beta = dbBlock("Beta", false, db, closedPort());
        // Empty lines before Alfa, between the blocks and after Beta.
        auto bar =
            readyServerBar(ansi(settingsWith(QStringList{""} + alfa + QStringList{""} + beta + QStringList{""})));
        QVERIFY(bar);
        // Alfa is already active, yet the click still rewrites the file, tests the connection and
        // switches to modules.
        doubleClickTile(*bar, 1);
        // The empty line that ends Alfa's block stays; the ones outside it become ";".
        QCOMPARE(kovalt::ReadTextFile(settingsPath()).lines,
                 settingsWith(QStringList{";"} + alfa + QStringList{""} + beta + QStringList{";"}));
        QVERIFY(MessageBox::shown().isEmpty());
        verifyModuleMode(bar.get());
    }

    void unwritableSettingsFile_isReportedAndNothingElseHappens() {
        const MariaDbInfo db = fixture();
        QVERIFY(db.valid());
        const QByteArray settings =
            ansi(settingsWith(dbBlock("Alfa", true, db, db.port) + dbBlock("Beta", false, db, closedPort())));
        auto bar = readyServerBar(settings);
        QVERIFY(bar);
        const QStringList lines = bar->SettingsLines;
        const QStringList logon = bar->LogonLines;
        // Read-only, as the read-only attribute makes it.
        QVERIFY(QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        doubleClickTile(*bar, 2);

        // One general error report naming the file, and no connection notice.
        QCOMPARE(MessageBox::shown().size(), 1);
        const MessageBox::Shown& report = MessageBox::shown().first();
        QCOMPARE(report.icon, MessageBox::Icon::Error);
        // The report's title is "Tst_servermode", not the "Kovalt05" title the connection notice
        // carries.
        QCOMPARE(report.title, QString("Tst_servermode"));
        QVERIFY2(report.text.contains(QDir::toNativeSeparators(settingsPath())), qPrintable(report.text));
        QVERIFY(report.text.endsWith('.'));
        // Neither the file nor the bar's copies of its lines change.
        QCOMPARE(readBytes(settingsPath()), settings);
        QCOMPARE(bar->SettingsLines, lines);
        QCOMPARE(bar->LogonLines, logon);
        QVERIFY(bar->Tiles.data.view.ServerMode);
        QVERIFY(!bar->Tiles.data.view.Connected);
        // The bar stays in server mode and Beta's tile still exists.
        QVERIFY(bar->Tiles.controls[2].panel);

        // Writable again: the same double click activates Beta, whose port is closed.
        QVERIFY(QFile::setPermissions(settingsPath(), QFile::ReadOwner | QFile::WriteOwner));
        doubleClickTile(*bar, 2);
        // The second click writes the file and reaches the connection test, whose notice becomes
        // the second box.
        QCOMPARE(MessageBox::shown().size(), 2);
        QCOMPARE(MessageBox::shown().last().text, QString("Se serverem SQL (BETA) se nelze spojit!"));
        QVERIFY(bar->Tiles.data.view.ServerMode);
    }
};

QTEST_MAIN(TestServerMode)
#include "tst_servermode.moc"
