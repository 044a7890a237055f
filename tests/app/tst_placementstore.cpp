/*
 * Tests PlacementStore, which keeps a window's position and appearance in an INI file chosen by
 * program name inside a given directory. Each test gets a fresh temporary directory.
 * RestorePosition reads the [TForm3] keys and returns the top-left to apply, or nothing. Saving is
 * refused until a restore has run. CloseSequence, SaveOnDestroy and SaveOnSessionEnd return a
 * CloseReport that says what was written and any failure text, and appearance is written on close
 * only after MarkAppearanceApplied. Other tests compare whole files byte for byte and cover file
 * name case, switching file and section, and an unwritable store.
 */
#include "app/placementstore.h"
#include "util/error.h"
#include "util/fileutil.h"

#include "support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kovalt;

namespace {

// Fixture files live under the placement folder of the test data.
QString DataFile(const QString& name) {
    return TestData(QStringLiteral("placement/") + name);
}

// INI text written with CR LF line ends.
void WriteIni(const QString& path, const QString& text) {
    // The texts here are ASCII, so toLatin1 gives one byte per character. Turning LF into CR LF
    // afterwards makes the input match the store's own line ends, so whole-file byte comparisons
    // hold.
    QByteArray bytes = text.toLatin1();
    bytes.replace("\n", "\r\n");
    WriteFileAtomic(path, bytes);
}

// Builds the window state that a restore or save sees: the screen size, its pixels per inch, the
// normal geometry and the show state. The screens list stays empty unless a test sets it.
WindowSnapshot Snapshot(QSize screen, int dpi, QRect geometry, Qt::WindowStates state = Qt::WindowNoState) {
    WindowSnapshot w;
    w.screenSize = screen;
    w.pixelsPerInch = dpi;
    w.normalGeometry = geometry;
    w.state = state;
    return w;
}

// kBar is the window's current geometry. It is saved as left,top,left+width,top+height, so 40,52
// with size 230x975 reads 40,52,270,1027.
const QSize kFullHd(1920, 1080);
const QRect kBar(40, 52, 230, 975);

} // namespace

class TestPlacementStore : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // A new directory for each test function and data row means no store file carries over.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
    }

    void restore_appliesStoredLeftAndTop_data();
    void restore_appliesStoredLeftAndTop();
    void restore_titleStripOffTheScreens_movedTheLeastDistance_data();
    void restore_titleStripOffTheScreens_movedTheLeastDistance();
    void restore_afterSaveOnOtherScreen_usesLastSavedPosition();
    void save_beforeRestore_writesNothing();
    void firstClose_appendsSectionAndKeepsEveryOtherByte();
    void save_writesShowStateOfWindow_data();
    void save_writesShowStateOfWindow();
    void saveOnDestroy_onlyWhenNotSavedSinceRestore_data();
    void saveOnDestroy_onlyWhenNotSavedSinceRestore();
    void readAppearance_takesLowByteOfOpacity_data();
    void readAppearance_takesLowByteOfOpacity();
    void storeFile_matchesProgramNameWithoutCase_data();
    void storeFile_matchesProgramNameWithoutCase();
    void switchedStore_readsSettingsSectionThenOwnAgain();
    void closeSequence_writesAppearanceOnlyOnceApplied_data();
    void closeSequence_writesAppearanceOnlyOnceApplied();
    void closeSequence_unwritableStore_reportsOnceAndCloses();

private:
    QString Path(const QString& name) const { return m_dir->path() + u'/' + name; }
    // Every store under test lives in the temporary directory, and the program name picks the
    // file: kovalt05.exe uses kovalt05.ini.
    PlacementStore Store(const QString& program = QStringLiteral("kovalt05.exe")) const {
        return PlacementStore(m_dir->path(), program);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestPlacementStore::restore_appliesStoredLeftAndTop_data() {
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QPoint>("topLeft");

    // Holds both a key with the screen size in its name and a plain one, so the rows can show
    // which key each screen picks.
    const QString twoScreens = QStringLiteral("[TForm3]\nFormVersion=0\nPixelsPerInch=96\n"
                                              "MinMaxPos(1920x1080)=-1,-1,-1,-1\nMinMaxPos=-1,-1,-1,-1\n"
                                              "NormPos(1920x1080)=700,52,930,1027\nNormPos=300,40,530,1015\n");
    // A size-suffixed NormPos applies only when its suffix matches the current screen size.
    // Otherwise, or when that key is empty, the plain NormPos is used.
    QTest::newRow("screen without own key: unsuffixed NormPos")
        << twoScreens << QSize(1280, 1024) << 96 << true << QPoint(300, 40);
    QTest::newRow("screen with own key: suffixed NormPos") << twoScreens << kFullHd << 96 << true << QPoint(700, 52);
    QTest::newRow("suffixed key empty: unsuffixed NormPos")
        << QStringLiteral("[TForm3]\nNormPos(1920x1080)=\nNormPos=300,40,530,1015\n") << kFullHd << 96 << true
        << QPoint(300, 40);
    // A stored PixelsPerInch that differs from the current one skips the restore; a missing one
    // counts as equal.
    QTest::newRow("PixelsPerInch 120 on a 96 screen: ignored")
        << QStringLiteral("[TForm3]\nPixelsPerInch=120\nNormPos=300,40,530,1015\n") << kFullHd << 96 << false
        << QPoint();
    QTest::newRow("PixelsPerInch missing: the current one counts")
        << QStringLiteral("[TForm3]\nNormPos=300,40,530,1015\n") << kFullHd << 120 << true << QPoint(300, 40);
    // Only the first two words, left and top, are used, and the words may be separated by commas
    // or blanks.
    QTest::newRow("NormPos 100,200: left 100, top 200")
        << QStringLiteral("[TForm3]\nNormPos=100,200\n") << kFullHd << 96 << true << QPoint(100, 200);
    QTest::newRow("words separated by blanks")
        << QStringLiteral("[TForm3]\nNormPos=100 200  330 1175\n") << kFullHd << 96 << true << QPoint(100, 200);
    // Each word is read on its own: an unreadable left keeps kBar's left of 40, while top 200
    // still applies.
    QTest::newRow("unreadable left keeps the current left")
        << QStringLiteral("[TForm3]\nNormPos=abc,200,0,0\n") << kFullHd << 96 << true << QPoint(kBar.left(), 200);
    // With only MinMaxPos stored, the restore still returns a point, namely the current one.
    QTest::newRow("MinMaxPos alone: the bar stays")
        << QStringLiteral("[TForm3]\nMinMaxPos=-1,-1,-1,-1\n") << kFullHd << 96 << true << kBar.topLeft();
    // FormVersion -1, or position keys found only in another section, return nothing. Section and
    // key names match regardless of case.
    QTest::newRow("FormVersion -1: nothing applied")
        << QStringLiteral("[TForm3]\nFormVersion=-1\nNormPos=300,40,530,1015\n") << kFullHd << 96 << false << QPoint();
    QTest::newRow("key names without regard to case")
        << QStringLiteral("[tform3]\nnormpos=300,40,530,1015\n") << kFullHd << 96 << true << QPoint(300, 40);
    QTest::newRow("position keys of another section")
        << QStringLiteral("[LogON]\nNormPos=300,40,530,1015\n") << kFullHd << 96 << false << QPoint();
    // A null ini means no file is written; the test then checks the defaults and that nothing was
    // created.
    QTest::newRow("no file: defaults") << QString() << kFullHd << 96 << false << QPoint();
}

void TestPlacementStore::restore_titleStripOffTheScreens_movedTheLeastDistance_data() {
    QTest::addColumn<QString>("normPos");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QPoint>("topLeft");
    const QList<QRect> one{QRect(QPoint(0, 0), kFullHd)};
    const QList<QRect> two{QRect(QPoint(0, 0), kFullHd), QRect(1920, 0, 1280, 1024)};
    // The window is 230 wide and 975 high. When its title strip is off every screen, the expected
    // point puts the whole window on a screen: left 3000 becomes 1920-230=1690, and top 1080
    // becomes 1080-975=105.
    QTest::newRow("wholly on it") << QStringLiteral("300,40,530,1015") << one << QPoint(300, 40);
    QTest::newRow("right of the only screen") << QStringLiteral("3000,100,3230,1075") << one << QPoint(1690, 100);
    QTest::newRow("above and left of it") << QStringLiteral("-500,-500,-270,475") << one << QPoint(0, 0);
    QTest::newRow("below it") << QStringLiteral("100,1080,330,2055") << one << QPoint(100, 105);
    QTest::newRow("partly on it") << QStringLiteral("1800,1050,2030,2025") << one << QPoint(1690, 105);
    // A 5-pixel-wide sliver on the screen does not count as the title being on it, so left -225
    // moves to 0, and top 300 moves to 105 so the bottom fits.
    QTest::newRow("-225,300: a sliver of icons, no title")
        << QStringLiteral("-225,300,5,1275") << one << QPoint(0, 105);
    // A title that lies on the screen keeps its place, even though the window ends at 1575, below
    // the 1080-high screen.
    QTest::newRow("title on it, column hanging below: stays")
        << QStringLiteral("300,600,530,1575") << one << QPoint(300, 600);
    QTest::newRow("on the second screen") << QStringLiteral("2500,100,2730,1075") << two << QPoint(2500, 100);
    QTest::newRow("second screen gone") << QStringLiteral("2500,100,2730,1075") << one << QPoint(1690, 100);
}

void TestPlacementStore::restore_titleStripOffTheScreens_movedTheLeastDistance() {
    QFETCH(QString, normPos);
    QFETCH(QList<QRect>, screens);
    QFETCH(QPoint, topLeft);
    // The file is rewritten for each row, and the rows give the screen rectangles explicitly
    // through window.screens.
    WriteIni(Path(QStringLiteral("kovalt05.ini")),
             QStringLiteral("[TForm3]\nPixelsPerInch=96\nNormPos=%1\n").arg(normPos));
    WindowSnapshot window = Snapshot(kFullHd, 96, kBar);
    window.screens = screens;
    PlacementStore store = Store();
    QCOMPARE(store.RestorePosition(window), std::optional<QPoint>(topLeft));
    // A restore that had to move the position still counts as restored, which later saves require.
    QVERIFY(store.IsRestored());
}

void TestPlacementStore::restore_appliesStoredLeftAndTop() {
    QFETCH(QString, ini);
    QFETCH(QSize, screen);
    QFETCH(int, dpi);
    QFETCH(bool, applied);
    QFETCH(QPoint, topLeft);

    if (!ini.isNull()) WriteIni(Path(QStringLiteral("kovalt05.ini")), ini);
    PlacementStore store = Store();
    const std::optional<QPoint> result = store.RestorePosition(Snapshot(screen, dpi, kBar));
    QCOMPARE(result.has_value(), applied);
    if (applied) QCOMPARE(*result, topLeft);
    // IsRestored is true after any restore call, including one that applied nothing.
    QVERIFY(store.IsRestored());
    if (ini.isNull()) {
        // With no file, the appearance falls back to opacity 255 and the default colour, and
        // neither restoring nor reading creates the file.
        QCOMPARE(store.ReadAppearance().opacity, 255);
        QCOMPARE(store.ReadAppearance().textColour, 16777215);
        QVERIFY(!QFileInfo::exists(Path(QStringLiteral("kovalt05.ini"))));
    }
}

void TestPlacementStore::restore_afterSaveOnOtherScreen_usesLastSavedPosition() {
    PlacementStore first = Store();
    first.RestorePosition(Snapshot(kFullHd, 96, kBar));
    // Saving at 600,30 on the 1920x1080 screen writes both the plain key and the 1920x1080 key.
    QVERIFY(first.SavePosition(Snapshot(kFullHd, 96, QRect(600, 30, 230, 975)), false));

    // A smaller screen, a bar of another height: the position comes back, the size stays.
    PlacementStore second = Store();
    // A 1280x1024 screen has no key of its own yet, so the plain NormPos written just before is
    // used.
    const auto result = second.RestorePosition(Snapshot(QSize(1280, 1024), 96, QRect(0, 24, 230, 940)));
    QCOMPARE(result, std::optional<QPoint>(QPoint(600, 30)));
    QVERIFY(second.SavePosition(Snapshot(QSize(1280, 1024), 96, QRect(600, 30, 230, 940)), false));
    // The save stores the current size: the 940-high window gives bottom 30+940=970. The 1920x1080
    // key keeps 1005 from the first save, and the plain key follows the latest save.
    QCOMPARE(second.ReadString(QStringLiteral("NormPos(1280x1024)"), {}), QStringLiteral("600,30,830,970"));
    QCOMPARE(second.ReadString(QStringLiteral("NormPos(1920x1080)"), {}), QStringLiteral("600,30,830,1005"));
    QCOMPARE(second.ReadString(QStringLiteral("NormPos"), {}), QStringLiteral("600,30,830,970"));
}

void TestPlacementStore::save_beforeRestore_writesNothing() {
    const QString path = Path(QStringLiteral("kovalt05.ini"));
    QVERIFY(QFile::copy(DataFile(QStringLiteral("kovalt05.ini")), path));
    PlacementStore store = Store();
    // Without a restore, both the explicit save and the save on destroy refuse, and the file stays
    // exactly as copied.
    QVERIFY(!store.SavePosition(Snapshot(kFullHd, 96, kBar), false));
    const CloseReport destroyed = store.SaveOnDestroy(Snapshot(kFullHd, 96, kBar));
    QVERIFY(!destroyed.positionSaved);
    QCOMPARE(ReadBytes(path), ReadBytes(DataFile(QStringLiteral("kovalt05.ini"))));
}

void TestPlacementStore::firstClose_appendsSectionAndKeepsEveryOtherByte() {
    const QString path = Path(QStringLiteral("kovalt05.ini"));
    QVERIFY(QFile::copy(DataFile(QStringLiteral("kovalt05.ini")), path));
    PlacementStore store = Store();
    // Nothing is applied from this fixture, yet the store still counts as restored, so the close
    // below may save.
    QVERIFY(!store.RestorePosition(Snapshot(kFullHd, 96, kBar)));
    store.MarkAppearanceApplied();
    // The close saves the position and, because the appearance was marked applied, also writes the
    // opacity 120 and colour 0 passed in.
    const CloseReport report = store.CloseSequence(Snapshot(kFullHd, 96, kBar), 120, 0);
    QVERIFY(report.failure.isEmpty());
    QVERIFY(report.positionSaved);
    QVERIFY(report.appearanceWritten);
    const QByteArray expected = ReadBytes(DataFile(QStringLiteral("kovalt05-closed.ini")));
    QVERIFY(!expected.isEmpty());
    // The whole file is compared so that every other line, line end and key order is shown to be
    // untouched.
    QCOMPARE(ReadBytes(path), expected);

    // The next run: the keys change in place, nothing is added.
    PlacementStore next = Store();
    // The 40,52 saved by the first close comes back.
    QCOMPARE(next.RestorePosition(Snapshot(kFullHd, 96, QRect(0, 52, 230, 975))),
             std::optional<QPoint>(QPoint(40, 52)));
    next.MarkAppearanceApplied();
    QVERIFY(next.CloseSequence(Snapshot(kFullHd, 96, QRect(0, 10, 230, 975)), 255, 16777215).failure.isEmpty());
    QByteArray moved = expected;
    // The second close changes values in place: geometry 0,10,230,975 is saved as 0,10,230,985,
    // and no key or section is added.
    moved.replace("40,52,270,1027", "0,10,230,985");
    moved.replace("AlphaBlendValue=120", "AlphaBlendValue=255");
    moved.replace("FontColor=0", "FontColor=16777215");
    QCOMPARE(ReadBytes(path), moved);
}

void TestPlacementStore::save_writesShowStateOfWindow_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("showCmd");
    // The rows give ShowCmd as 1 for normal, 2 for minimised and 3 for maximised; when both flags
    // are set, minimised wins.
    QTest::newRow("normal") << int(Qt::WindowNoState) << 1;
    QTest::newRow("minimised") << int(Qt::WindowMinimized) << 2;
    QTest::newRow("maximised") << int(Qt::WindowMaximized) << 3;
    QTest::newRow("minimised from maximised") << int(Qt::WindowMinimized | Qt::WindowMaximized) << 2;
}

void TestPlacementStore::save_writesShowStateOfWindow() {
    QFETCH(int, state);
    QFETCH(int, showCmd);
    PlacementStore store = Store();
    store.RestorePosition(Snapshot(kFullHd, 96, kBar));
    QVERIFY(store.SavePosition(Snapshot(kFullHd, 96, kBar, Qt::WindowStates(state)), false));
    QCOMPARE(store.ReadInteger(QStringLiteral("ShowCmd"), -5), showCmd);
    // NormPos comes from the normal geometry whatever the state, so a maximised or minimised
    // window keeps its restore size.
    QCOMPARE(store.ReadString(QStringLiteral("NormPos"), {}), QStringLiteral("40,52,270,1027"));
}

void TestPlacementStore::saveOnDestroy_onlyWhenNotSavedSinceRestore_data() {
    QTest::addColumn<bool>("closeFirst");
    QTest::addColumn<bool>("restoreAgain");
    QTest::addColumn<bool>("saved");
    // SaveOnDestroy writes only when nothing was saved since the last restore.
    QTest::newRow("installer hand-off: no close, saved at destruction") << false << false << true;
    QTest::newRow("closed before: not saved again") << true << false << false;
    QTest::newRow("restored after the close: saved again") << true << true << true;
}

void TestPlacementStore::saveOnDestroy_onlyWhenNotSavedSinceRestore() {
    QFETCH(bool, closeFirst);
    QFETCH(bool, restoreAgain);
    QFETCH(bool, saved);
    PlacementStore store = Store();
    store.RestorePosition(Snapshot(kFullHd, 96, kBar));
    if (closeFirst) QVERIFY(store.CloseSequence(Snapshot(kFullHd, 96, kBar), 255, 16777215).positionSaved);
    if (restoreAgain) store.RestorePosition(Snapshot(kFullHd, 96, kBar));
    // A geometry other than kBar shows whether this save ran: 5,6 with size 230x975 gives
    // 5,6,235,981.
    const CloseReport report = store.SaveOnDestroy(Snapshot(kFullHd, 96, QRect(5, 6, 230, 975)));
    QCOMPARE(report.positionSaved, saved);
    QVERIFY(report.failure.isEmpty());
    // By this check, CloseSequence leaves Visible at 0 and SaveOnDestroy writes 1.
    QCOMPARE(store.ReadInteger(QStringLiteral("Visible"), -1), saved ? 1 : 0);
    QCOMPARE(store.ReadString(QStringLiteral("NormPos"), {}),
             saved ? QStringLiteral("5,6,235,981") : QStringLiteral("40,52,270,1027"));
}

void TestPlacementStore::readAppearance_takesLowByteOfOpacity_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("opacity");
    QTest::addColumn<int>("colour");
    // Only the low byte of AlphaBlendValue is kept: 300 is 256+44 and gives 44, 256 gives 0, and
    // -1 gives 255. A value that is not a number, or a missing key, gives the defaults.
    QTest::newRow("300 gives 44") << QStringLiteral("AlphaBlendValue=300\nFontColor=0\n") << 44 << 0;
    QTest::newRow("-1 gives 255") << QStringLiteral("AlphaBlendValue=-1\n") << 255 << 16777215;
    QTest::newRow("256 gives 0") << QStringLiteral("AlphaBlendValue=256\n") << 0 << 16777215;
    QTest::newRow("0 stays 0, invisible") << QStringLiteral("AlphaBlendValue=0\n") << 0 << 16777215;
    QTest::newRow("not a number: defaults")
        << QStringLiteral("AlphaBlendValue=half\nFontColor=white\n") << 255 << 16777215;
    QTest::newRow("keys missing: defaults") << QStringLiteral("Flags=0\n") << 255 << 16777215;
}

void TestPlacementStore::readAppearance_takesLowByteOfOpacity() {
    QFETCH(QString, section);
    QFETCH(int, opacity);
    QFETCH(int, colour);
    // The [LogON] section's AlphaBlendValue of 7 must never come back, which shows that appearance
    // is read only from [TForm3].
    WriteIni(Path(QStringLiteral("kovalt05.ini")), QStringLiteral("[LogON]\nAlphaBlendValue=7\n[TForm3]\n") + section);
    const Appearance appearance = Store().ReadAppearance();
    QCOMPARE(appearance.opacity, opacity);
    QCOMPARE(appearance.textColour, colour);
}

void TestPlacementStore::storeFile_matchesProgramNameWithoutCase_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("used");
    // The store file is matched to the program name without regard to case. When both spellings
    // exist, the lower-case kovalt05.ini is used, and with neither it is created.
    QTest::newRow("kovalt05.INI exists") << QStringList{QStringLiteral("kovalt05.INI")}
                                         << QStringLiteral("kovalt05.INI");
    QTest::newRow("other spelling exists")
        << QStringList{QStringLiteral("KOVALT05.Ini")} << QStringLiteral("KOVALT05.Ini");
    QTest::newRow("both spellings: the settings file")
        << QStringList{QStringLiteral("kovalt05.INI"), QStringLiteral("kovalt05.ini")}
        << QStringLiteral("kovalt05.ini");
    QTest::newRow("neither: kovalt05.ini is made")
        << QStringList{QStringLiteral("kovalt05.exe")} << QStringLiteral("kovalt05.ini");
}

void TestPlacementStore::storeFile_matchesProgramNameWithoutCase() {
    QFETCH(QStringList, existing);
    QFETCH(QString, used);
    for (const QString& name : existing)
        WriteIni(Path(name), QStringLiteral("[LogON]\nIP=1.2.3.4\n"));
    PlacementStore store = Store();
#ifdef Q_OS_WIN
    // Windows' file names ignore case: every spelling names the one file, which the store uses.
    QCOMPARE(QDir::fromNativeSeparators(store.FilePath()).toLower(), Path(used).toLower());
#else
    QCOMPARE(store.FilePath(), Path(used));
#endif
    // A write shows which file receives it and that no other file appears beside the existing
    // ones.
    store.WriteInteger(QStringLiteral("FontColor"), 0);

    QStringList expectedNames = existing;
    if (!expectedNames.contains(used)) expectedNames.append(used);
    expectedNames.sort();
    QStringList names = QDir(m_dir->path()).entryList(QDir::Files, QDir::Name);
#ifdef Q_OS_WIN
    // Names are folded to lower case and merged, so that two spellings naming one file compare
    // equal.
    for (QStringList* list : {&expectedNames, &names}) {
        for (QString& name : *list)
            name = name.toLower();
        list->removeDuplicates();
    }
#endif
    QCOMPARE(names, expectedNames);
    // The key goes into a new [TForm3] section appended at the end of the chosen file.
    QVERIFY(ReadBytes(Path(used)).endsWith("[TForm3]\r\nFontColor=0\r\n"));
    QCOMPARE(store.ReadInteger(QStringLiteral("FontColor"), -1), 0);
}

void TestPlacementStore::switchedStore_readsSettingsSectionThenOwnAgain() {
    // A program of another name keeps its own store; the switch reaches the settings file.
    WriteIni(Path(QStringLiteral("kovalt05.ini")), QStringLiteral("[LogON]\nIP=10.0.0.5\nSQLport=3307\n"));
    WriteIni(Path(QStringLiteral("bar.ini")), QStringLiteral("[LogON]\nIP=wrong file\n[TForm3]\nIP=own\n"));
    PlacementStore store = Store(QStringLiteral("bar.exe"));
    // SetFileName and SetSectionName redirect reads to another file and section. A key missing
    // there gives the caller's default, as Database does below.
    store.SetFileName(Path(QStringLiteral("kovalt05.ini")));
    store.SetSectionName(QStringLiteral("LogON"));
    QCOMPARE(store.ReadString(QStringLiteral("IP"), {}), QStringLiteral("10.0.0.5"));
    QCOMPARE(store.ReadInteger(QStringLiteral("SQLport"), 3306), 3307);
    QCOMPARE(store.ReadString(QStringLiteral("Database"), QStringLiteral("kovalt")), QStringLiteral("kovalt"));
    // Clearing only the section returns to [TForm3] but stays in the switched file, which has no
    // [TForm3] IP, so the default comes back.
    store.SetSectionName(QString());
    QCOMPARE(store.ReadString(QStringLiteral("IP"), QStringLiteral("none")), QStringLiteral("none"));
    // Clearing the file name as well returns to the program's own bar.ini and its [TForm3]
    // section.
    store.SetFileName(QString());
    QCOMPARE(QDir::fromNativeSeparators(store.FilePath()), Path(QStringLiteral("bar.ini")));
    QCOMPARE(store.Section(), QStringLiteral("TForm3"));
    QCOMPARE(store.ReadString(QStringLiteral("IP"), {}), QStringLiteral("own"));

    // The settings file is the store itself for kovalt05.exe: only the section tells them apart.
    WriteIni(Path(QStringLiteral("kovalt05.ini")), QStringLiteral("[LogON]\nIP=10.0.0.5\n[TForm3]\nIP=own\n"));
    // Here the switched file is the store's own file, so only the section tells the two IP values
    // apart.
    PlacementStore own = Store();
    own.SetFileName(Path(QStringLiteral("kovalt05.ini")));
    own.SetSectionName(QStringLiteral("LogON"));
    QCOMPARE(own.ReadString(QStringLiteral("IP"), {}), QStringLiteral("10.0.0.5"));
    own.SetSectionName(QString());
    own.SetFileName(QString());
    QCOMPARE(own.ReadString(QStringLiteral("IP"), {}), QStringLiteral("own"));
}

void TestPlacementStore::closeSequence_writesAppearanceOnlyOnceApplied_data() {
    QTest::addColumn<bool>("applied");
    // After a failed start the stored appearance was never applied, so the close must not
    // overwrite it with the values passed in.
    QTest::newRow("failed start, stored values never applied: kept") << false;
    QTest::newRow("stored values applied: the bar's written") << true;
}

void TestPlacementStore::closeSequence_writesAppearanceOnlyOnceApplied() {
    QFETCH(bool, applied);
    WriteIni(
        Path(QStringLiteral("kovalt05.ini")),
        QStringLiteral("[LogON]\nIP=1.2.3.4\n[TForm3]\nNormPos=300,40,530,1015\nAlphaBlendValue=120\nFontColor=0\n"));
    PlacementStore store = Store();
    QCOMPARE(store.RestorePosition(Snapshot(kFullHd, 96, kBar)), std::optional<QPoint>(QPoint(300, 40)));
    if (applied) {
        const Appearance stored = store.ReadAppearance();
        QCOMPARE(stored.opacity, 120);
        store.MarkAppearanceApplied();
    }
    // The window still sits at 300,40, so the saved NormPos equals the stored one, and the
    // 1920x1080 key is filled as well.
    const CloseReport report = store.CloseSequence(Snapshot(kFullHd, 96, QRect(300, 40, 230, 975)), 255, 16777215);
    QVERIFY(report.failure.isEmpty());
    QVERIFY(report.positionSaved);
    QCOMPARE(report.appearanceWritten, applied);
    QCOMPARE(store.ReadString(QStringLiteral("NormPos"), {}), QStringLiteral("300,40,530,1015"));
    QCOMPARE(store.ReadString(QStringLiteral("NormPos(1920x1080)"), {}), QStringLiteral("300,40,530,1015"));
    QCOMPARE(store.ReadInteger(QStringLiteral("AlphaBlendValue"), -1), applied ? 255 : 120);
    QCOMPARE(store.ReadInteger(QStringLiteral("FontColor"), -1), applied ? 16777215 : 0);
}

void TestPlacementStore::closeSequence_unwritableStore_reportsOnceAndCloses() {
    // A directory in the store's place refuses every write, even to root.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("kovalt05.ini")));
    const QString message =
        QStringLiteral("Unable to write to %1").arg(QDir::toNativeSeparators(Path(QStringLiteral("kovalt05.ini"))));
    PlacementStore store = Store();
    QVERIFY(!store.RestorePosition(Snapshot(kFullHd, 96, kBar)));
    QCOMPARE(store.ReadAppearance().opacity, 255);
    store.MarkAppearanceApplied();

    // A direct write throws Error, and its message carries the path in native separators.
    try {
        store.WriteInteger(QStringLiteral("FontColor"), 0);
        QFAIL("the write did not fail");
    } catch (const Error& e) {
        QCOMPARE(e.message(), message);
    }

    // CloseSequence reports the same failure as text instead of throwing, and marks nothing as
    // written.
    const CloseReport closed = store.CloseSequence(Snapshot(kFullHd, 96, kBar), 120, 0);
    QCOMPARE(closed.failure, message);
    QVERIFY(!closed.positionSaved);
    QVERIFY(!closed.appearanceWritten);
    const CloseReport destroyed = store.SaveOnDestroy(Snapshot(kFullHd, 96, kBar));
    QVERIFY(!destroyed.positionSaved);
    // After the close has reported it, later saves return no failure text, so the failure is
    // reported only once.
    QVERIFY2(destroyed.failure.isEmpty(), "the failure is reported a second time");
    QVERIFY(store.SaveOnSessionEnd(Snapshot(kFullHd, 96, kBar)).failure.isEmpty());
    // Only the directory remains: not even a hidden temporary file is left beside it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("kovalt05.ini")});
}

// The tests run without a GUI application, because the store works only on snapshots and files.
QTEST_GUILESS_MAIN(TestPlacementStore)
#include "tst_placementstore.moc"
