/*
 * Tests the blocking message box call Hlaseni by answering its dialog from a polling timer while
 * the call waits. Each test then checks the returned code, the dialog's title, text, icon and
 * buttons, and the record MessageBox keeps of every box shown. init clears that record before each
 * test, so one call gives exactly one entry. Two tests set a MessageBox hook before the call: one
 * makes the next show fail, and the other supplies the next answer so no dialog opens.
 */
#include "app/notice.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

using kovalt::MessageBox;

class TestNotice : public QObject {
    Q_OBJECT

private:
    // Acts on the modal dialog as soon as it is open; the call under test blocks until then.
    void whenOpen(std::function<void(QDialog*)> act) {
        // The timer is a child of the test object, so it is freed even if no modal dialog ever
        // appears. Once a dialog appears, deleteLater removes the timer after the slot returns.
        auto* timer = new QTimer(this);
        timer->setInterval(10);
        connect(timer, &QTimer::timeout, this, [timer, act] {
            // Polls every 10 ms because Hlaseni runs its own event loop, and activeModalWidget
            // returns the dialog only while that loop runs. Stopping before act keeps a later tick
            // from acting on the same dialog a second time.
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                act(d);
            }
        });
        timer->start();
    }

private slots:
    // Each test sees only the boxes it showed itself, which the size checks of 1 rely on.
    void init() { MessageBox::clearShown(); }

    void buttons_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QStringList>("shownButtons");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");

        // In this table the first button and Enter give 6, the second button gives 7, and Escape
        // or the close box give 2. An empty caption leaves that button out of the dialog.
        QTest::newRow("OK only, pressed") << "OK"
                                          << "" << QStringList{"OK"} << "button1" << 6;
        QTest::newRow("OK only, Escape") << "OK"
                                         << "" << QStringList{"OK"} << "escape" << 2;
        QTest::newRow("OK only, close box") << "OK"
                                            << "" << QStringList{"OK"} << "close" << 2;
        QTest::newRow("two, second pressed") << "Ano"
                                             << "Ne" << QStringList{"Ano", "Ne"} << "button2" << 7;
        QTest::newRow("two, Enter takes the first") << "Ano"
                                                    << "Ne" << QStringList{"Ano", "Ne"} << "enter" << 6;
        QTest::newRow("two, Escape") << "Ano"
                                     << "Ne" << QStringList{"Ano", "Ne"} << "escape" << 2;
        QTest::newRow("empty first, second only") << ""
                                                  << "Ne" << QStringList{"Ne"} << "button2" << 7;
    }

    void buttons() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QStringList, shownButtons);
        QFETCH(QString, action);
        QFETCH(int, result);

        QString title;
        QString text;
        QStringList captions;
        bool firstIsDefault = false;
        bool hasIcon = false;
        // Everything is read inside the callback because the dialog is gone once Hlaseni returns.
        // The captured locals are read only after that return.
        whenOpen([&](QDialog* d) {
            title = d->windowTitle();
            text = d->findChild<QLabel*>("text")->text();
            hasIcon = !d->findChild<QLabel*>("icon")->pixmap().isNull();
            const auto buttons = d->findChildren<QPushButton*>();
            for (QPushButton* b : buttons)
                captions << b->text();
            // The first button in child order must be the default, so Enter picks it. In the last
            // row that button is the only one shown.
            firstIsDefault = !buttons.isEmpty() && buttons.first()->isDefault();
            // Any action other than escape, enter or close is a button's object name, such as
            // button1 or button2. Enter goes to the focused widget when there is one, since a key
            // press lands there.
            if (action == "escape")
                QTest::keyClick(d, Qt::Key_Escape);
            else if (action == "enter")
                QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return);
            else if (action == "close")
                d->close();
            else
                QTest::mouseClick(d->findChild<QPushButton*>(action), Qt::LeftButton);
        });

        const QString message = QStringLiteral("Se serverem SQL Čáslav se nelze spojit!");
        // The call blocks until the callback above has answered the dialog.
        QCOMPARE(Hlaseni("Kovalt05", message, first, second), result);
        QCOMPARE(title, QString("Kovalt05"));
        QCOMPARE(text, message);
        QVERIFY(hasIcon);
        QCOMPARE(captions, shownButtons);
        QVERIFY(firstIsDefault);
        QCOMPARE(MessageBox::shown().size(), 1);
        QCOMPARE(MessageBox::shown().first().icon, MessageBox::Icon::Error);
        QCOMPARE(MessageBox::shown().first().result, result);
    }

    void failureToShow_givesCancel() {
        MessageBox::setNextShowFails();
        // A box that cannot be shown still returns 2, as Escape does, and is still recorded.
        QCOMPARE(Hlaseni("Kovalt05", "text", "OK", ""), 2);
        QCOMPARE(MessageBox::shown().size(), 1);
    }

    void answeredInAdvance_showsNothingAndRecords() {
        MessageBox::setNextAnswer(7);
        QCOMPARE(Hlaseni("Kovalt05", "text", "Ano", "Ne"), 7);
        // No modal dialog may be open: the answer set in advance is returned without one, yet the
        // call still records the title and both captions.
        QVERIFY(QApplication::topLevelWidgets().isEmpty() ||
                !qobject_cast<QDialog*>(QApplication::activeModalWidget()));
        QCOMPARE(MessageBox::shown().first().buttons, (QStringList{"Ano", "Ne"}));
        QCOMPARE(MessageBox::shown().first().title, QString("Kovalt05"));
    }
};

QTEST_MAIN(TestNotice)
#include "tst_notice.moc"
