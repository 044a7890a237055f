// The faces the bar names resolve to a sans face wherever they are missing (under Wine the bar
// once came up in a serif face: Qt took the first family it knew).

#include "app/fonts.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>

using namespace kovalt;

class TestFonts : public QObject {
    Q_OBJECT

private slots:
    // Runs before any row resolves a font, so every QFontInfo below sees the substitutes.
    void initTestCase() { InstallFontSubstitutes(); }

    void namedFace_resolvesToItselfOrASansStandIn_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<bool>("bold");
        QTest::newRow("bar and tile headings") << QStringLiteral("Verdana") << 12 << false;
        QTest::newRow("title") << QStringLiteral("Tahoma") << 13 << true;
        QTest::newRow("Windows dialogs") << QStringLiteral("MS Shell Dlg 2") << 12 << false;
        QTest::newRow("Windows 10 dialogs") << QStringLiteral("Segoe UI") << 12 << false;
        QTest::newRow("Windows' old dialogs") << QStringLiteral("MS Shell Dlg") << 12 << false;
        // The application's own family is checked at 27 pixels as well, since a family the system
        // lacks would also fall back.
        QTest::newRow("server tile numbers: the application's face") << QGuiApplication::font().family() << 27 << false;
    }

    void namedFace_resolvesToItselfOrASansStandIn() {
        QFETCH(QString, face);
        QFETCH(int, pixels);
        QFETCH(bool, bold);
        QFont font(face);
        font.setPixelSize(pixels);
        font.setBold(bold);
        // QFontInfo reports the family actually matched, which must be the requested face
        // (case-insensitively) or one of SansSubstitutes().
        const QString got = QFontInfo(font).family();
        // On failure the message lists the first 12 installed families, to show what the system
        // offered instead.
        QVERIFY2(got.compare(face, Qt::CaseInsensitive) == 0 || SansSubstitutes().contains(got, Qt::CaseInsensitive),
                 qPrintable(QStringLiteral("%1 came out as %2; the system has %3")
                                .arg(face, got, QFontDatabase::families().mid(0, 12).join(u", "))));
    }
};

QTEST_MAIN(TestFonts)
#include "tst_fonts.moc"
