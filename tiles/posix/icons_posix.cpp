#include "../icons.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>

namespace kovalt {

namespace {
constexpr int Side = 32;

// A program window with a title bar: the picture of a program when no icon of the desktop's can be had.
QImage GenericProgramPicture(int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(pixels / qreal(Side), pixels / qreal(Side));
    const QRectF window(3.5, 5.5, 25, 21);
    painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
    painter.setBrush(Qt::white);
    painter.drawRect(window);
    painter.fillRect(QRectF(4, 6, 24, 5), QColor(0x1E, 0x5A, 0xC8));
    return image;
}

// The desktop's icon of the file, of its kind, then the style's file icon: the first that gives one.
QImage DesktopPicture(const QString& path, int pixels, qreal scale) {
    const QFileIconProvider provider;
    const QIcon candidates[] = {provider.icon(QFileInfo(path)),
                                QIcon::fromTheme(QStringLiteral("application-x-executable")),
                                provider.icon(QAbstractFileIconProvider::File)};
    for (const QIcon& icon : candidates) {
        if (icon.isNull()) continue;
        QImage image = icon.pixmap(QSize(Side, Side), scale).toImage();
        if (image.isNull()) continue;
        if (image.size() != QSize(pixels, pixels)) {
            // A theme may offer only other sizes; the tile needs the large-icon square.
            QImage square(pixels, pixels, QImage::Format_ARGB32);
            square.fill(Qt::transparent);
            QPainter painter(&square);
            const QImage scaled = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            painter.drawImage((pixels - scaled.width()) / 2, (pixels - scaled.height()) / 2, scaled);
            image = square;
        }
        return image;
    }
    return {};
}
} // namespace

std::optional<ShellIcon> PlatformLargeIcon(const QString& path, qreal scale) {
    if (!QFileInfo(path).exists()) return std::nullopt;
    const int pixels = qRound(Side * scale);
    QImage image = DesktopPicture(path, pixels, scale);
    if (image.isNull()) image = GenericProgramPicture(pixels);
    image = image.convertToFormat(QImage::Format_ARGB32);
    image.setDevicePixelRatio(qreal(pixels) / Side);
    QImage colour = image.convertToFormat(QImage::Format_RGB32);
    colour.setDevicePixelRatio(image.devicePixelRatio());
    return ShellIcon{image, colour};
}

} // namespace kovalt
