/*
 * Turns off Qt's high-DPI scaling so the bar is laid out in device pixels; Qt reads this variable
 * only when its application object is created, so the call must come before that.
 */
#include "app/density.h"

#include <QByteArray>

namespace kovalt {

void ConfigureDensity() {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
}

} // namespace kovalt
