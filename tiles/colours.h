#pragma once

#include "util/colorref.h"

#include <QColor>

namespace kovalt {

/// The colour a Windows colour value stands for (red in the lowest byte).
inline QColor FromColorRef(int colour) {
    return QColor(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
}

} // namespace kovalt
