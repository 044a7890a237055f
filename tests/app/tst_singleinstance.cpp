#include "app/singleinstance.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#else
#include <QLocalServer>
#include <windows.h>
#endif

using kovalt::SingleInstance;

namespace {
#ifdef Q_OS_WIN
constexpr bool pathsIgnoreCase = true;
#else
constexpr bool pathsIgnoreCase = false;

int OpenDescriptors() {
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size());
}

// A nonblocking connection to a socket file; -1 when refused or the backlog is full.
int ConnectTo(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), socklen_t(sizeof address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}
#endif

// The first instance, answering on a thread of its own as another process would: a pipe may hold
// back the second's message until the first has read it (Wine's pipes do).
struct FirstInstance {
    explicit FirstInstance(const QString& path) {
        owner.start();
        context.moveToThread(&owner);
        QMetaObject::invokeMethod(
            &context,
            [&] {
                instance = new SingleInstance(path);
                claimed = instance->claim();
                QObject::connect(instance, &SingleInstance::activateRequested, instance, [this] { ++activations; });
            },
            Qt::BlockingQueuedConnection);
    }
    ~FirstInstance() {
        QMetaObject::invokeMethod(
            &context, [this] { delete instance; }, Qt::BlockingQueuedConnection);
        owner.quit();
        owner.wait();
    }
    QThread owner;
    QObject context;
    SingleInstance* instance = nullptr;
    bool claimed = false;
    std::atomic<int> activations{0};
};

// The environment of one test: the temporary folder (and no runtime folder) as given.
class GuardFolders {
public:
    explicit GuardFolders(const QString& tmp)
        : m_tmp(qgetenv("TMPDIR")), m_runtime(qgetenv("XDG_RUNTIME_DIR")),
          m_hadRuntime(qEnvironmentVariableIsSet("XDG_RUNTIME_DIR")) {
        qputenv("TMPDIR", QFile::encodeName(tmp));
        qunsetenv("XDG_RUNTIME_DIR");
    }
    ~GuardFolders() {
        qputenv("TMPDIR", m_tmp);
        if (m_hadRuntime) qputenv("XDG_RUNTIME_DIR", m_runtime);
    }

private:
    QByteArray m_tmp;
    QByteArray m_runtime;
    bool m_hadRuntime;
};
} // namespace

class TestSingleInstance : public QObject {
    Q_OBJECT
private slots:
    void key_data() {
        QTest::addColumn<QString>("pathA");
        QTest::addColumn<QString>("userA");
        QTest::addColumn<QString>("pathB");
        QTest::addColumn<QString>("userB");
        QTest::addColumn<bool>("same");
        QTest::newRow("same file") << "/opt/kovalt/kovalt05.exe"
                                   << "1000"
                                   << "/opt/kovalt/kovalt05.exe"
                                   << "1000" << true;
        // Windows' file names ignore letter case, Linux's do not: /x/PA and /x/pA are two folders.
        QTest::newRow("letter case differs") << "C:/Kovalt/KOVALT05.EXE"
                                             << "1000"
                                             << "c:/kovalt/kovalt05.exe"
                                             << "1000" << pathsIgnoreCase;
        QTest::newRow("Czech letters in other case") << "/opt/Účetnictví/kovalt05.exe"
                                                     << "1000"
                                                     << "/opt/účetnictví/KOVALT05.exe"
                                                     << "1000" << pathsIgnoreCase;
        QTest::newRow("folder in other case") << "/x/PA/kovalt05.exe"
                                              << "1000"
                                              << "/x/pA/kovalt05.exe"
                                              << "1000" << pathsIgnoreCase;
        QTest::newRow("copy in another folder") << "/opt/a/kovalt05.exe"
                                                << "1000"
                                                << "/opt/b/kovalt05.exe"
                                                << "1000" << false;
        QTest::newRow("another user") << "/opt/kovalt/kovalt05.exe"
                                      << "1000"
                                      << "/opt/kovalt/kovalt05.exe"
                                      << "1001" << false;
    }

    void key() {
        QFETCH(QString, pathA);
        QFETCH(QString, userA);
        QFETCH(QString, pathB);
        QFETCH(QString, userB);
        QFETCH(bool, same);
        QCOMPARE(SingleInstance::KeyFor(pathA, userA) == SingleInstance::KeyFor(pathB, userB), same);
    }

    void secondClaim_activatesFirstAndIsRefused() {
        const QString path = QCoreApplication::applicationFilePath() + QStringLiteral(".guard-test");
        FirstInstance first(path);
        QVERIFY(first.claimed);

        SingleInstance second(pathsIgnoreCase ? path.toUpper() : path);
        QVERIFY(!second.claim());
        QTRY_COMPARE_WITH_TIMEOUT(first.activations.load(), 1, 5000);

        if (!pathsIgnoreCase) {
            SingleInstance otherCase(path.toUpper());
            QVERIFY(otherCase.claim());
        }

        SingleInstance elsewhere(path + QStringLiteral("-copy"));
        QVERIFY(elsewhere.claim());
    }

    void endedInstance_leavesNothingBehind() {
        const QString path = QCoreApplication::applicationFilePath() + QStringLiteral(".guard-ended");
        {
            SingleInstance first(path);
            QVERIFY(first.claim());
        }
        SingleInstance next(path);
        QVERIFY(next.claim());
    }

    // Something of this user already serves the name the guard's key once was (the abstract socket
    // on Linux, the pipe without session on Windows): the bar still claims, and a second start
    // still reaches the bar, not the squatter.
    void squatterOnTheBareKey_catchesNothing() {
        const QString path = QCoreApplication::applicationFilePath() + QStringLiteral(".guard-squat");
        const QString key = SingleInstance::KeyFor(path, kovalt::CurrentUserId());
#ifdef Q_OS_WIN
        QLocalServer squatter;
        QVERIFY(squatter.listen(key));
#else
        const int squatter = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const auto closeSquatter = qScopeGuard([&] { ::close(squatter); });
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = key.toUtf8();
        std::memcpy(address.sun_path + 1, name.constData(), size_t(name.size()));
        QVERIFY(::bind(squatter, reinterpret_cast<const sockaddr*>(&address),
                       socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()))) == 0);
        QVERIFY(::listen(squatter, 64) == 0);
#endif
        FirstInstance first(path);
        QVERIFY(first.claimed);
        QVERIFY(first.instance->serverName() != key);
        SingleInstance second(path);
        QVERIFY(!second.claim());
        QTRY_COMPARE_WITH_TIMEOUT(first.activations.load(), 1, 5000);
    }

    // Another local user takes every name it can compute first and then calls the bar 150 times:
    // the bar claims all the same, in a folder of its own, and none of the calls reaches it.
    void otherUser_cannotTakeTheGuardNorCallIt() {
#ifdef Q_OS_WIN
        QSKIP("Linux: another local user is made with runuser");
#else
        const QString runuser = QStandardPaths::findExecutable(QStringLiteral("runuser"));
        if (::geteuid() != 0 || runuser.isEmpty())
            QSKIP("needs root and runuser to act as another local user (nobody)");
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        QVERIFY(::chmod(QFile::encodeName(tmp.path()).constData(), 01777) == 0);
        const GuardFolders folders(tmp.path());
        const QString path = tmp.path() + QStringLiteral("/kovalt05.exe");
        const QString key = SingleInstance::KeyFor(path, kovalt::CurrentUserId());
        const QString taken = tmp.path() + QStringLiteral("/kovalt05-") + QString::number(::getuid());

        QProcess neighbour;
        neighbour.start(runuser, {QStringLiteral("-u"), QStringLiteral("nobody"), QStringLiteral("--"),
                                  QStringLiteral("/usr/bin/python3"), QFINDTESTDATA("guard_neighbour.py"),
                                  // The key as it is, and as it was when the path's case was folded.
                                  key + u',' + SingleInstance::KeyFor(path.toLower(), kovalt::CurrentUserId()), taken,
                                  key + QStringLiteral(".sock")});
        const auto endNeighbour = qScopeGuard([&] {
            neighbour.closeWriteChannel();
            if (!neighbour.waitForFinished(5000)) neighbour.kill();
            neighbour.waitForFinished(5000);
        });
        QVERIFY(neighbour.waitForStarted(5000));
        const auto lineFrom = [&neighbour] {
            for (int i = 0; i < 20 && !neighbour.canReadLine(); ++i)
                neighbour.waitForReadyRead(500);
            return neighbour.readLine().trimmed();
        };
        QCOMPARE(lineFrom(), QByteArray("ready"));

        SingleInstance guard(path);
        QVERIFY(guard.claim());
        QVERIFY(!guard.serverName().isEmpty());
        QVERIFY2(!guard.serverName().startsWith(taken + QLatin1Char('/')), qPrintable(guard.serverName()));

        const int before = OpenDescriptors();
        neighbour.write("flood " + QFile::encodeName(guard.serverName()) + "\n");
        QCOMPARE(lineFrom(), QByteArray("0"));
        QTest::qWait(100);
        QCOMPARE(OpenDescriptors(), before);
#endif
    }

    // 150 callers that connect and say nothing: the bar serves a few at a time, drops each after a
    // short while and keeps its descriptors; a real second start then still reaches it.
    void silentCallers_holdFewDescriptors() {
#ifdef Q_OS_WIN
        QSKIP("Linux: the descriptors of the process are counted in /proc");
#else
        QTemporaryDir tmp;
        QVERIFY(tmp.isValid());
        const GuardFolders folders(tmp.path());
        const QString path = tmp.path() + QStringLiteral("/kovalt05.exe");
        FirstInstance first(path);
        QVERIFY(first.claimed);

        const int before = OpenDescriptors();
        QList<int> callers;
        const auto hangUp = qScopeGuard([&] {
            for (int fd : callers)
                ::close(fd);
        });
        for (int i = 0; i < 150; ++i) {
            const int fd = ConnectTo(first.instance->serverName());
            if (fd >= 0) callers.append(fd);
            if (i % 10 == 0) QTest::qWait(10);
        }
        QTest::qWait(200);
        const int held = OpenDescriptors() - before - int(callers.size());
        QVERIFY2(held <= 6, qPrintable(QString::number(held)));

        for (int fd : callers)
            ::close(fd);
        callers.clear();
        SingleInstance second(path);
        QVERIFY(!second.claim());
        QTRY_COMPARE_WITH_TIMEOUT(first.activations.load(), 1, 8000);
        QTRY_VERIFY_WITH_TIMEOUT(OpenDescriptors() <= before, 5000);
#endif
    }

    // On a terminal server each session has its own bar: the pipe's name carries the session, the
    // key the user's SID and the session. (Under Wine there is one session and one user, so a
    // second session or user cannot be tried here; the peer check's own-user path runs in every
    // second start above.)
    void windowsPipe_namesSessionAndUser() {
#ifndef Q_OS_WIN
        QSKIP("Windows: sessions and SIDs");
#else
        DWORD session = 0;
        QVERIFY(ProcessIdToSessionId(GetCurrentProcessId(), &session));
        const QString user = kovalt::CurrentUserId();
        QVERIFY2(user.startsWith(QStringLiteral("S-1-")), qPrintable(user));
        QVERIFY2(user.endsWith(QStringLiteral("/session ") + QString::number(session)), qPrintable(user));
        SingleInstance guard(QCoreApplication::applicationFilePath() + QStringLiteral(".guard-session"));
        QCOMPARE(guard.serverName(), guard.key() + QStringLiteral("-s") + QString::number(session));
        QVERIFY(SingleInstance::KeyFor(QStringLiteral("C:/k/kovalt05.exe"), user) !=
                SingleInstance::KeyFor(QStringLiteral("C:/k/kovalt05.exe"), user + QStringLiteral("0")));
#endif
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
