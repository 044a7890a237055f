#include "app/fonts.h"

#include <QFont>
#include <QGuiApplication>

namespace kovalt {

namespace {
// Faces the bar and Windows' dialogs ask for by name.
const QStringList kNamedFaces = {QStringLiteral("Verdana"),        QStringLiteral("Tahoma"),
                                 QStringLiteral("MS Shell Dlg 2"), QStringLiteral("MS Shell Dlg"),
                                 QStringLiteral("Segoe UI"),       QStringLiteral("Microsoft Sans Serif"),
                                 QStringLiteral("Arial")};
} // namespace

const QStringList& SansSubstitutes() {
    // Verdana's and Tahoma's own family first, then the sans faces of Linux systems (Wine shows
    // those to Windows programs), then Windows' own.
    static const QStringList faces = {QStringLiteral("Verdana"),     QStringLiteral("Tahoma"),
                                      QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                      QStringLiteral("Arial"),       QStringLiteral("Segoe UI")};
    return faces;
}

void InstallFontSubstitutes() {
    QStringList faces = kNamedFaces;
    // The application's default face (what pictures drawn without a face of their own use), by
    // whatever name the system gives it.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) faces.append(QGuiApplication::font().family());
    for (const QString& face : faces) {
        QStringList others = SansSubstitutes();
        others.removeAll(face);
        QFont::insertSubstitutions(face, others);
    }
}

} // namespace kovalt
