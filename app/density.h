#pragma once

namespace kovalt {

/// How the bar follows the screen's pixel density; called before the application object exists.
/// The bar is laid out in pixels of a 96-dpi screen. On Windows, which the program tells that it
/// draws for each monitor's scale itself (its manifest), Qt enlarges the whole bar by the monitor's
/// scale: the layout stays that of 100 %, and text, pictures and icons are drawn for the monitor's
/// pixels. Elsewhere the desktop's density does not scale it; a factor given to Qt
/// (QT_SCALE_FACTOR, QT_SCREEN_SCALE_FACTORS) does.
void ConfigureDensity();

} // namespace kovalt
