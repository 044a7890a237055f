// A server activation against a MySQL peer that never completes a connection: the bar stays a
// window while the test waits (it paints, moves by its title, fades with the wheel), ignores the
// clicks that would start work, and ends with the notice within 10 s of the double click.

#include "hostile/hostile.h"

#include "app/notice.h"
#include "app/picture.h"
#include "app/unit3.h"
#include "modules/tilelist.h"
#include "tests/support/barcontrols.h"
#include "tiles/gradientpanel.h"
#include "util/fileutil.h"
#include "util/textfile.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <memory>

using kovalt::MessageBox;

namespace {

constexpr qint64 kBoundMs = 10000 + 1000;

bool WriteFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Alfa, the active block, points at the peer; Beta at a port where nothing listens.
QByteArray Settings(quint16 port) {
    return QStringLiteral("[LogON]\r\n;Alfa\r\nIP=127.0.0.1\r\nUser=ucetni\r\nPassword=heslo\r\nDatabase=kovalt\r\n"
                          "SQLport=%1\r\n\r\n;Beta\r\n;IP=127.0.0.1\r\n;SQLport=1\r\n")
        .arg(port)
        .toLatin1();
}

// The longest wait between two ticks of a 10 ms timer while busy() holds.
class GapWatch : public QObject {
public:
    explicit GapWatch(std::function<bool()> busy) : m_busy(std::move(busy)) {
        m_timer.setInterval(10);
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            if (!m_busy()) {
                m_clock.invalidate();
                return;
            }
            if (m_clock.isValid()) longestMs = std::max(longestMs, m_clock.elapsed());
            m_clock.start();
        });
        m_timer.start();
    }
    qint64 longestMs = 0;

private:
    std::function<bool()> m_busy;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

} // namespace

class TestHostileActivation : public QObject {
    Q_OBJECT

private:
    QTemporaryDir logs;

private slots:
    void initTestCase() { QVERIFY(logs.isValid()); }

    void cleanup() {
        MessageBox::clearShown();
        kovalt::SetProgramDirOverride(QString());
    }

    void activation_keepsTheWindowAliveAndEndsWithTheNotice_data() {
        QTest::addColumn<QString>("mode");
        QTest::newRow("silent after the accept") << "silent";
        QTest::newRow("one byte a second") << "trickle";
    }

    void activation_keepsTheWindowAliveAndEndsWithTheNotice() {
        QFETCH(QString, mode);
        hostile::MysqlPeer peer(mode, logs.filePath("activation-" + mode + ".log"));
        QVERIFY2(peer.ok(), qPrintable(peer.error()));

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir from(qEnvironmentVariable("KOVALT_TEST_DATA") + "/servermode");
        for (const QString& f : from.entryList(QDir::Files))
            QVERIFY(QFile::copy(from.filePath(f), dir.filePath(f)));
        QVERIFY(WriteFile(dir.filePath("kovalt05.ini"), Settings(peer.port())));
        kovalt::SetProgramDirOverride(dir.path() + "/");
        MessageBox::setNextAnswer(MessageBox::ResultOk);

        auto bar = std::make_unique<TForm3>();
        bar->FormStorage1 = kovalt::PlacementStore(dir.path() + "/", "kovalt05.exe");
        bar->SetArguments({"kovalt05.exe", "/V"});
        bar->SetControlKeyProbe([] { return false; });
        barcontrols::Timer1(bar)->setInterval(1);
        bar->show();
        QTRY_VERIFY_WITH_TIMEOUT(bar->Ready(), 5000);
        auto& tiles = bar->Tiles;
        QCOMPARE(tiles.data.view.Count, 2);
        bar->move(600, 300);

        // What happens while the test waits, each at its moment.
        bool testingSeen = false;
        QPoint dragged, afterDrag;
        int opacityBefore = -1, opacityAfter = -1;
        bool closedByClick = true;
        QTimer::singleShot(1000, bar.get(), [&] {
            testingSeen = bar->Testing();
            QTest::mousePress(barcontrols::Label1(bar), Qt::LeftButton, Qt::NoModifier, QPoint(40, 8));
            QTest::mouseMove(barcontrols::Label1(bar), QPoint(40, 8) + QPoint(-200, 150));
            dragged = bar->pos();
            QTest::mouseRelease(barcontrols::Label1(bar), Qt::LeftButton, Qt::NoModifier,
                                QPoint(40, 8) + QPoint(-200, 150));
            afterDrag = bar->pos();
        });
        QTimer::singleShot(2000, bar.get(), [&] {
            // The second server's tile and the close picture: both would start work.
            QTest::mouseDClick(tiles.controls[2].panel, Qt::LeftButton, {}, QPoint(100, 10));
            QTest::mouseClick(barcontrols::JvImage2(bar), Qt::LeftButton);
            closedByClick = !bar->isVisible() || bar->Ending();
        });
        QTimer::singleShot(3000, bar.get(), [&] {
            opacityBefore = bar->Opacity();
            const QPoint global(bar->x() + 100, bar->y() + 8);
            QWheelEvent ev(QPointF(100, 8), QPointF(global), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
            QApplication::sendEvent(bar.get(), &ev);
            opacityAfter = bar->Opacity();
        });
        hostile::BusyWatch watch(bar.get(), [&] { return bar->Testing(); });
        GapWatch gaps([&] { return bar->Testing(); });

        QElapsedTimer timer;
        timer.start();
        QTest::mouseDClick(tiles.controls[1].panel, Qt::LeftButton, {}, QPoint(100, 10));
        // The test runs on a thread of its own; the activation ends when it reports.
        QVERIFY(bar->Testing());
        QVERIFY(QTest::qWaitFor([&] { return !bar->Testing(); }, 30000));
        const qint64 ms = timer.elapsed();
        qInfo("%s: the activation ended after %lld ms; longest gap between 10 ms ticks %lld ms; %d paints",
              qPrintable(mode), static_cast<long long>(ms), static_cast<long long>(gaps.longestMs), watch.paints);

        QVERIFY(testingSeen);
        QVERIFY2(ms <= kBoundMs, qPrintable(QString::number(ms)));
        QVERIFY(!bar->Testing());
        // Not frozen: the loop ran and painted all along.
        QVERIFY(watch.ticks > 100);
        QVERIFY(watch.paints > 0);
        QVERIFY2(gaps.longestMs < 2000, qPrintable(QString::number(gaps.longestMs)));
        // The title moved the bar with the pointer.
        QCOMPARE(dragged, QPoint(400, 450));
        QCOMPARE(afterDrag, QPoint(400, 450));
        QVERIFY(opacityBefore == 255 && opacityAfter < 255);
        QVERIFY(!closedByClick);

        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().text, QStringLiteral("Se serverem SQL (ALFA) se nelze spojit!"));
        QVERIFY(!tiles.data.view.Connected);
        QVERIFY(tiles.data.view.ServerMode);
        QVERIFY(bar->isVisible());
        // Only the first activation ran: Alfa is active in the file, Beta is not.
        const QStringList lines = kovalt::ReadTextFile(dir.filePath("kovalt05.ini")).lines;
        QVERIFY2(lines.contains(QStringLiteral("SQLport=%1").arg(peer.port())), qPrintable(lines.join('|')));
        QVERIFY2(lines.contains(QStringLiteral(";SQLport=1")), qPrintable(lines.join('|')));
        QCOMPARE(peer.log().count("CONNECT"), 1);

        // The gate is open again: the close picture closes the bar.
        QTest::mouseClick(barcontrols::JvImage2(bar), Qt::LeftButton);
        QVERIFY(!bar->isVisible());
    }

    // The window system's close is not gated: it ends the waiting test at once, and no notice follows.
    void windowSystemClose_duringTheTest_endsItAtOnce() {
        hostile::MysqlPeer peer(QStringLiteral("silent"), logs.filePath("close.log"));
        QVERIFY2(peer.ok(), qPrintable(peer.error()));
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QDir from(qEnvironmentVariable("KOVALT_TEST_DATA") + "/servermode");
        for (const QString& f : from.entryList(QDir::Files))
            QVERIFY(QFile::copy(from.filePath(f), dir.filePath(f)));
        QVERIFY(WriteFile(dir.filePath("kovalt05.ini"), Settings(peer.port())));
        kovalt::SetProgramDirOverride(dir.path() + "/");

        auto bar = std::make_unique<TForm3>();
        bar->FormStorage1 = kovalt::PlacementStore(dir.path() + "/", "kovalt05.exe");
        bar->SetArguments({"kovalt05.exe", "/V"});
        bar->SetControlKeyProbe([] { return false; });
        barcontrols::Timer1(bar)->setInterval(1);
        bar->show();
        QTRY_VERIFY_WITH_TIMEOUT(bar->Ready(), 5000);

        QTimer::singleShot(1000, bar.get(), [&] { bar->close(); });
        QElapsedTimer timer;
        timer.start();
        QTest::mouseDClick(bar->Tiles.controls[1].panel, Qt::LeftButton, {}, QPoint(100, 10));
        QVERIFY(QTest::qWaitFor([&] { return !bar->Testing(); }, 30000));
        const qint64 ms = timer.elapsed();
        QVERIFY2(ms < 5000, qPrintable(QString::number(ms)));
        QVERIFY(bar->Ending());
        QVERIFY(!bar->Testing());
        QVERIFY(MessageBox::shown().isEmpty());
        QVERIFY(!bar->Tiles.data.view.Connected);
        QVERIFY(bar->Tiles.data.view.ServerMode);
    }
};

QTEST_MAIN(TestHostileActivation)
#include "tst_hostile_activation.moc"
