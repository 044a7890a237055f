// kovalt05-admin test-connection and activate --test against the private MariaDB server of the run.

#include "admin/adminrun.h"
#include "servers/mariadbinfo.h"

#include "servers/connection.h"
#include "util/textfile.h"

#include <QtTest>

// Each test writes a kovalt05.ini into a fresh temporary directory, runs the admin program on that
// directory through RunAdmin, and compares its exit code and output with what the library's own
// connection test reports for the same file.
class TestAdminDb : public QObject {
    Q_OBJECT

private:
    // Connection details of the MariaDB server for the run. They are loaded once in initTestCase,
    // and fill substitutes them into every settings text.
    MariaDbInfo info_;

    // kovalt05.ini with the blocks Dobry (the fixture's account) and Spatny (a wrong password),
    // active one first; placeholders of text filled in.
    QString fill(QString text) const {
        // Each placeholder is replaced everywhere it occurs. text is taken by value, so the
        // caller's string stays unchanged. Because %PASSWORD% is replaced in place,
        // "Password=%PASSWORD%x" becomes the real password with an extra x after it, which is how
        // the wrong-password rows are built.
        return text.replace(QLatin1String("%HOST%"), info_.host)
            .replace(QLatin1String("%PORT%"), QString::number(info_.port))
            .replace(QLatin1String("%USER%"), info_.user)
            .replace(QLatin1String("%PASSWORD%"), info_.password)
            .replace(QLatin1String("%DB%"), info_.database);
    }
    // The filled text is split on '\n' and written line by line with WriteTextFile. The path is
    // returned so that the same file can later be handed to libraryFailure.
    QString writeSettings(const QTemporaryDir& dir, const QString& text) const {
        const QString path = dir.filePath(QStringLiteral("kovalt05.ini"));
        kovalt::WriteTextFile(path, fill(text).split(u'\n'));
        return path;
    }
    // The line the admin program prints for a failed test: the library's own code and text.
    static QString libraryFailure(const QString& settingsPath) {
        // A fresh connection is made for each call, so LastErrorCode and LastError describe only
        // this attempt.
        kovalt::ZConnection connection;
        // The file is read with ReadDbSettingsFromFile and tried with TestConnection. On success
        // the result is "OK", the same word the admin program prints for a reachable server.
        if (kovalt::TestConnection(connection, kovalt::ReadDbSettingsFromFile(settingsPath)))
            return QStringLiteral("OK");
        // On failure the result is the error code, a space, and the library's text. The admin's
        // output line must equal this whole string, not just its first word.
        return QString::number(connection.LastErrorCode()) + u' ' + connection.LastError();
    }

    // The file has two blocks under [LogON]. Dobry's keys are uncommented and so active. Spatny's
    // keys are commented out with ';' and carry the password with an extra x, so activating Spatny
    // makes its wrong password the live one.
    static QString twoBlocks() {
        return QStringLiteral("[LogON]\n;Dobry\nIP=%HOST%\nUser=%USER%\nPassword=%PASSWORD%\nDatabase=%DB%\n"
                              "SQLport=%PORT%\n\n;Spatny\n;IP=%HOST%\n;User=%USER%\n;Password=%PASSWORD%x\n"
                              ";Database=%DB%\n;SQLport=%PORT%\nFTP=update.example.invalid");
    }

private slots:
    void initTestCase() {
        info_ = MariaDbInfo::load();
        // If no server is available, the whole case fails with the loader's error text, before any
        // test runs against empty connection details.
        QVERIFY2(info_.valid(), qPrintable(info_.error));
    }

    // Each row gives the keys of one block, the expected exit code (0 when the connection works, 1
    // when it fails), and the first space-separated word of the single output line.
    void testConnection_printsOkOrLibraryError_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("firstWord");

        QTest::newRow("right settings") << "IP=%HOST%\nUser=%USER%\nPassword=%PASSWORD%\nDatabase=%DB%\nSQLport=%PORT%"
                                        << 0 << "OK";
        QTest::newRow("wrong password") << "IP=%HOST%\nUser=%USER%\nPassword=%PASSWORD%x\nDatabase=%DB%\nSQLport=%PORT%"
                                        << 1 << "1045";
        QTest::newRow("unknown database")
            << "IP=%HOST%\nUser=%USER%\nPassword=%PASSWORD%\nDatabase=neexistuje\nSQLport=%PORT%" << 1 << "1044";
    }

    void testConnection_printsOkOrLibraryError() {
        QFETCH(QString, keys);
        QFETCH(int, exitCode);
        QFETCH(QString, firstWord);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The block's name comment is ";Hlavni server". On failure, stderr shows this name
        // upper-cased in parentheses.
        const QString path =
            writeSettings(dir, QStringLiteral("[LogON]\n;Hlavni server\n") + keys + QStringLiteral("\nFTP=x"));
        // Only --dir and the command are passed, so the program must find kovalt05.ini in that
        // directory by itself.
        const AdminRun run = RunAdmin({QStringLiteral("--dir"), dir.path(), QStringLiteral("test-connection")});
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out.size(), 1);
        // section(u' ', 0, 0) keeps the text before the first space: the code from "1045 …", or
        // the whole line when it is "OK".
        QCOMPARE(run.out.first().section(u' ', 0, 0), firstWord);
        if (exitCode == 0) {
            QCOMPARE(run.err, QString());
        } else {
            QCOMPARE(run.out.first(), libraryFailure(path));
            // This makes sure a message follows the code: the line must be longer than the code
            // plus the one space after it.
            QVERIFY(run.out.first().size() > firstWord.size() + 1);
            // trimmed drops the line end, so only the notice text itself is compared.
            QCOMPARE(run.err.trimmed(), QStringLiteral("Se serverem SQL (HLAVNI SERVER) se nelze spojit!"));
        }
    }

    void activateTest_connectionDecidesExit_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("testLine");

        // name is the block to activate, and testLine is the expected first word of the second
        // output line.
        QTest::newRow("reachable server") << "Dobry" << 0 << "OK";
        QTest::newRow("wrong password") << "Spatny" << 1 << "1045";
    }

    void activateTest_connectionDecidesExit() {
        QFETCH(QString, name);
        QFETCH(int, exitCode);
        QFETCH(QString, testLine);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // path is kept for libraryFailure. That call runs after activation, so it tests whichever
        // block the admin program made active.
        const QString path = writeSettings(dir, twoBlocks());
        // With --test the admin program prints two lines: the activation record, then the
        // connection test result.
        const AdminRun run =
            RunAdmin({QStringLiteral("--dir"), dir.path(), QStringLiteral("activate"), name, QStringLiteral("--test")});
        QCOMPARE(run.exitCode, exitCode);
        QCOMPARE(run.out.size(), 2);
        QCOMPARE(run.out[0], QStringLiteral("activated\t") + name);
        QCOMPARE(run.out[1].section(u' ', 0, 0), testLine);
        // The activation stays written when the test fails, as in server mode.
        const AdminRun label = RunAdmin({QStringLiteral("--dir"), dir.path(), QStringLiteral("label")});
        // label prints the active block's name upper-cased in parentheses. A second run therefore
        // shows the file was rewritten even when the exit code is 1.
        QCOMPARE(label.out, QStringList{u'(' + name.toUpper() + u')'});
        // Because this runs after activation, libraryFailure tests Spatny's settings and must
        // match the admin's second line exactly.
        if (exitCode != 0) QCOMPARE(run.out[1], libraryFailure(path));
    }
};

QTEST_GUILESS_MAIN(TestAdminDb)
#include "tst_admin_db.moc"
