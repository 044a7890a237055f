#pragma once

#include <QStringList>

namespace kovalt {

/// The faces the bar names (Verdana, Tahoma, and Windows' dialog faces for the notices) with the
/// sans faces that stand in where one is missing, best first.
const QStringList& SansSubstitutes();

/// Makes every font that names a missing Windows face fall back to a sans face. Without it Qt
/// takes the first family it knows, which under Wine (no Verdana, no Tahoma, no Arial) is a serif
/// one. Where the face exists, as on Windows, nothing changes. Call once the application exists.
void InstallFontSubstitutes();

} // namespace kovalt
