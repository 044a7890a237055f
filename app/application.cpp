/*
 * Installs font substitutes when the application is built, and catches any std::exception that
 * escapes event delivery to show it through ReportError, whose caption comes from the running
 * program's file name.
 */
#include "app/application.h"

#include "app/fonts.h"
#include "app/notice.h"
#include "util/error.h"

#include <QFileInfo>

#include <exception>

namespace kovalt {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    InstallFontSubstitutes();
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportError(ErrorText(e));
    }
    // Reached only after a caught error, so that event counts as unhandled.
    return false;
}

QString Application::TitleFromProgramFile(const QString& fileName) {
    const qsizetype dot = fileName.indexOf(QLatin1Char('.'));
    const QString name = dot < 0 ? fileName : fileName.left(dot);
    if (name.isEmpty()) return name;
    return name.left(1).toUpper() + name.mid(1).toLower();
}

QString Application::ReportText(const QString& message) {
    // "Failed" becomes "Failed."; "Done!" stays as it is, since "!" comes before "." in code
    // order.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) return message + QLatin1Char('.');
    return message;
}

void ReportError(const QString& message) {
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    MessageBox::error(Application::TitleFromProgramFile(program), Application::ReportText(message));
}

} // namespace kovalt
