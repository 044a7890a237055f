#pragma once

#include "util/error.h"

#include <QApplication>
#include <QString>

#include <exception>

namespace kovalt {

/// The bar's application object. Handlers that can fail catch their errors themselves
/// (Reported below); notify() is the last guard for one that escapes all the same: it is shown
/// by the general error report, and the program goes on with the next event.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    /// "kovalt05.exe" gives "Kovalt05": the name up to its first ".", capitalised, every letter after the first
    /// in lower case.
    static QString TitleFromProgramFile(const QString& fileName);
    /// The message with a "." appended when its last character comes after "." in code order.
    static QString ReportText(const QString& message);
};

/// The general error report: a message box with the error's message (see ReportText), the
/// application's title as caption and the error icon. Also where the application object is a plain
/// QApplication (the window tests).
void ReportError(const QString& message);

/// Runs a handler's work and hands an error it raises to ReportError, so that no error leaves the
/// handler through Qt's event delivery. False when the work failed.
template <class Work> bool Reported(Work&& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        ReportError(ErrorText(e));
    }
    return false;
}

} // namespace kovalt
