#include "app/fonts.h"

#include <QFont>

namespace kovalt {

namespace {
// Faces the bar and Windows' dialogs ask for by name.
const QStringList kNamedFaces = {QStringLiteral("Verdana"), QStringLiteral("Tahoma"),
                                 QStringLiteral("MS Shell Dlg 2"), QStringLiteral("Segoe UI")};
} // namespace

const QStringList& SansSubstitutes() {
    // Verdana's and Tahoma's own family first, then the sans faces of Linux systems (Wine shows
    // those to Windows programs), then Windows' own.
    static const QStringList faces = {QStringLiteral("Verdana"), QStringLiteral("Tahoma"),
                                      QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans"),
                                      QStringLiteral("Arial"), QStringLiteral("Segoe UI")};
    return faces;
}

void InstallFontSubstitutes() {
    for (const QString& face : kNamedFaces) {
        QStringList others = SansSubstitutes();
        others.removeAll(face);
        QFont::insertSubstitutions(face, others);
    }
}

} // namespace kovalt
