// Windows: the bar's side of the shell icon; the Windows calls are in shellicon.cpp.
#include "../icons.h"
#include "shellicon.h"

#include <QDir>

#include <cmath>

namespace kovalt {

void* IconColorBitmap(void* icon) {
    return win32::IconColorBitmap(static_cast<HICON>(icon));
}

namespace {
// The large icon's side at 96 dpi: the system's large icon is scaled with the system's DPI.
int LogicalLargeIconSide() {
    const int large = GetSystemMetrics(SM_CXICON);
    const HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen) ReleaseDC(nullptr, screen);
    return dpi > 0 ? qMax(1, MulDiv(large, 96, dpi)) : large;
}
} // namespace

std::optional<ShellIcon> PlatformLargeIcon(const QString& path, qreal scale) {
    const int logical = LogicalLargeIconSide();
    const int wanted = int(std::ceil(logical * scale - 0.01));
    const win32::ShellIconHandles shell(QDir::toNativeSeparators(path).toStdWString(), wanted);
    if (!shell.Icon()) return std::nullopt;
    ShellIcon icon;
    icon.icon = QImage::fromHICON(shell.Icon());
    if (shell.Colour()) icon.colour = QImage::fromHBITMAP(shell.Colour());
    if (icon.icon.isNull()) return std::nullopt;
    // However many pixels the shell gave, the icon stands for the large icon's logical size.
    const qreal ratio = qreal(icon.icon.width()) / logical;
    icon.icon.setDevicePixelRatio(ratio);
    if (!icon.colour.isNull()) icon.colour.setDevicePixelRatio(ratio);
    return icon;
}

} // namespace kovalt
