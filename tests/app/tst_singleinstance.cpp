#include "app/singleinstance.h"

#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <atomic>

using kovalt::SingleInstance;

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void key_data()
    {
        QTest::addColumn<QString>("pathA");
        QTest::addColumn<QString>("userA");
        QTest::addColumn<QString>("pathB");
        QTest::addColumn<QString>("userB");
        QTest::addColumn<bool>("same");
        QTest::newRow("same file") << "/opt/kovalt/kovalt05.exe" << "1000" << "/opt/kovalt/kovalt05.exe" << "1000"
                                   << true;
        QTest::newRow("letter case differs") << "C:/Kovalt/KOVALT05.EXE" << "1000" << "c:/kovalt/kovalt05.exe"
                                             << "1000" << true;
        QTest::newRow("Czech letters in other case") << "/opt/Účetnictví/kovalt05.exe" << "1000"
                                                     << "/opt/účetnictví/KOVALT05.exe" << "1000" << true;
        QTest::newRow("copy in another folder") << "/opt/a/kovalt05.exe" << "1000" << "/opt/b/kovalt05.exe" << "1000"
                                                << false;
        QTest::newRow("another user") << "/opt/kovalt/kovalt05.exe" << "1000" << "/opt/kovalt/kovalt05.exe" << "1001"
                                      << false;
    }

    void key()
    {
        QFETCH(QString, pathA);
        QFETCH(QString, userA);
        QFETCH(QString, pathB);
        QFETCH(QString, userB);
        QFETCH(bool, same);
        QCOMPARE(SingleInstance::KeyFor(pathA, userA) == SingleInstance::KeyFor(pathB, userB), same);
    }

    void secondClaim_activatesFirstAndIsRefused()
    {
        const QString path = QCoreApplication::applicationFilePath() + QStringLiteral(".guard-test");
        // The first instance answers on a thread of its own, as another process would: a pipe may
        // hold back the second's message until the first has read it (Wine's pipes do).
        QThread owner;
        owner.start();
        QObject context;
        context.moveToThread(&owner);
        SingleInstance* first = nullptr;
        bool claimed = false;
        std::atomic<int> activations{0};
        QMetaObject::invokeMethod(&context, [&] {
            first = new SingleInstance(path);
            claimed = first->claim();
            QObject::connect(first, &SingleInstance::activateRequested, first, [&] { ++activations; });
        }, Qt::BlockingQueuedConnection);
        const auto endFirst = qScopeGuard([&] {
            QMetaObject::invokeMethod(&context, [&] { delete first; }, Qt::BlockingQueuedConnection);
            owner.quit();
            owner.wait();
        });
        QVERIFY(claimed);

        SingleInstance second(path.toUpper());
        QVERIFY(!second.claim());
        QTRY_COMPARE_WITH_TIMEOUT(activations.load(), 1, 5000);

        SingleInstance elsewhere(path + QStringLiteral("-copy"));
        QVERIFY(elsewhere.claim());
    }

    void endedInstance_leavesNothingBehind()
    {
        const QString path = QCoreApplication::applicationFilePath() + QStringLiteral(".guard-ended");
        {
            SingleInstance first(path);
            QVERIFY(first.claim());
        }
        SingleInstance next(path);
        QVERIFY(next.claim());
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
