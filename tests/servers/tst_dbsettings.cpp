// Reading the database keys of the active server block.

#include "servers/connection.h"
#include "util/textfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace kovalt;

// Checks the order and defaults of ReadDbSettings' lookups, and that ReadDbSettingsFromFile takes
// only uncommented LogON keys and otherwise the defaults.
class TestDbSettings : public QObject {
    Q_OBJECT

private slots:
    // Both callbacks log each request as "key|default". The string one echoes the key in angle
    // brackets and the int one returns 4406 instead of its default, so each field shows which
    // lookup filled it.
    void readDbSettings_readsKeysInOrderWithDefaults() {
        QStringList calls;
        const DbSettings s = ReadDbSettings(
            [&](const QString& key, const QString& def) {
                calls << key + QLatin1Char('|') + def;
                return QStringLiteral("<%1>").arg(key);
            },
            [&](const QString& key, int def) {
                calls << key + QLatin1Char('|') + QString::number(def);
                return 4406;
            });
        // IP, Password and User are asked for with empty defaults and Database with "kovalt".
        // SQLport comes last, through the int callback, with 3306.
        QCOMPARE(calls, (QStringList{QStringLiteral("IP|"), QStringLiteral("Password|"), QStringLiteral("User|"),
                                     QStringLiteral("Database|kovalt"), QStringLiteral("SQLport|3306")}));
        QCOMPARE(s.host, QStringLiteral("<IP>"));
        QCOMPARE(s.password, QStringLiteral("<Password>"));
        QCOMPARE(s.user, QStringLiteral("<User>"));
        QCOMPARE(s.database, QStringLiteral("<Database>"));
        QCOMPARE(s.port, 4406);
    }

    void readDbSettingsFromFile_takesActiveBlock_data() {
        QTest::addColumn<QString>("ini"); // empty: no file at all
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::addColumn<int>("port");

        const QString ftp = QStringLiteral("FTP=update.example.invalid\n");
        // Block A's keys are uncommented, so each field takes its written value, including port
        // 3310.
        QTest::newRow("active block")
            << QStringLiteral("[LogON]\n;A\nIP=10.0.0.1\nUser=u\nPassword=p\nDatabase=d\nSQLport=3310\n") + ftp
            << "10.0.0.1"
            << "u"
            << "p"
            << "d" << 3310;
        // A leading semicolon makes each key a comment, so every field falls back to its default.
        QTest::newRow("no active block")
            << QStringLiteral("[LogON]\n;A\n;IP=10.0.0.1\n;User=u\n;Password=p\n;Database=d\n;SQLport=3310\n") + ftp
            << ""
            << ""
            << ""
            << "kovalt" << 3306;
        // No file is written for this row, and the reader returns the defaults instead of failing.
        QTest::newRow("missing file") << ""
                                      << ""
                                      << ""
                                      << ""
                                      << "kovalt" << 3306;
        // An empty SQLport, like the non-numeric one below, gives 3306 rather than zero.
        QTest::newRow("empty SQLport") << QStringLiteral("[LogON]\n;A\nIP=h\nSQLport=\n") + ftp << "h"
                                       << ""
                                       << ""
                                       << "kovalt" << 3306;
        QTest::newRow("non-numeric SQLport") << QStringLiteral("[LogON]\n;A\nIP=h\nSQLport=port\n") + ftp << "h"
                                             << ""
                                             << ""
                                             << "kovalt" << 3306;
        // 0x0CEB is 12·256 + 14·16 + 11 = 3307, so the port parser accepts hexadecimal.
        QTest::newRow("hexadecimal SQLport 0x0CEB")
            << QStringLiteral("[LogON]\n;A\nIP=h\nSQLport=0x0CEB\n") + ftp << "h"
            << ""
            << ""
            << "kovalt" << 3307;
        // A Database key that is present but empty stays empty; "kovalt" applies only when the key
        // is absent.
        QTest::newRow("empty Database stays empty") << QStringLiteral("[LogON]\n;A\nIP=h\nDatabase=\n") + ftp << "h"
                                                    << ""
                                                    << ""
                                                    << "" << 3306;
        // Both blocks have uncommented IP and User lines, and the first of each in the section
        // wins.
        QTest::newRow("two uncommented IP lines, first used")
            << QStringLiteral("[LogON]\n;A\nIP=10.0.0.1\nUser=u\n;\n;B\nIP=10.0.0.2\nUser=v\n") + ftp << "10.0.0.1"
            << "u"
            << ""
            << "kovalt" << 3306;
        QTest::newRow("section name in other case")
            << QStringLiteral("[logon]\n;A\nip=10.0.0.1\nUSER=u\npassword=p\nDATABASE=d\nsqlPORT=3310\n") + ftp
            << "10.0.0.1"
            << "u"
            << "p"
            << "d" << 3310;
        // Keys under [Other] and [TForm3] are not read, so User stays empty although TForm3 sets
        // it.
        QTest::newRow("same keys in another section ignored")
            << QStringLiteral("[Other]\nIP=10.9.9.9\nSQLport=1\n[LogON]\n;A\nIP=10.0.0.1\n") + ftp +
                   QStringLiteral("[TForm3]\nUser=x\n")
            << "10.0.0.1"
            << ""
            << ""
            << "kovalt" << 3306;
    }

    // Writes the row's text as the lines of a fresh kovalt05.ini. QTEST then compares each field
    // with the row's column of that name.
    void readDbSettingsFromFile_takesActiveBlock() {
        QFETCH(QString, ini);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("kovalt05.ini"));
        if (!ini.isEmpty()) WriteTextFile(path, ini.split(QLatin1Char('\n')));

        const DbSettings s = ReadDbSettingsFromFile(path);
        QTEST(s.host, "host");
        QTEST(s.user, "user");
        QTEST(s.password, "password");
        QTEST(s.database, "database");
        QTEST(s.port, "port");
    }

    // Reads a copy of a prepared file. The accented letters in the expected user and password
    // match only if the file's encoding is decoded correctly.
    void readDbSettingsFromFile_realFileInCp1250() {
        // Prelude, a commented block, the active block with Czech texts, update keys and the
        // placement section, as the suite's files hold them.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("kovalt05.ini"));
        QVERIFY(QFile::copy(qEnvironmentVariable("KOVALT_TEST_DATA") + QStringLiteral("/db/kovalt05.ini"), path));

        const DbSettings s = ReadDbSettingsFromFile(path);
        QCOMPARE(s.host, QStringLiteral("192.168.7.20"));
        QCOMPARE(s.user, QStringLiteral("skladník"));
        QCOMPARE(s.password, QStringLiteral("heslo čř"));
        QCOMPARE(s.database, QStringLiteral("sklad"));
        QCOMPARE(s.port, 3307);
    }
};

// The moc include supplies the meta-object code for a Q_OBJECT class declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDbSettings)
#include "tst_dbsettings.moc"
