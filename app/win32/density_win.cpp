#include "app/density.h"

#include <QGuiApplication>

namespace kovalt {

// Each monitor's own scale, 150 % included, rather than the nearest whole one.
void ConfigureDensity() {
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

} // namespace kovalt
