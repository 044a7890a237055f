/*
 * Draws the bar's five named pictures from code with QPainter, in logical pixels. DrawnPicture
 * renders one into a pixmap for a device pixel ratio. Picture shows a stored pixmap centred and
 * fitted, but redraws the shape from its name when the painted device's ratio is above 1.
 * NaturalSize and DrawShape must know the same names; an unknown name has an empty size and draws
 * nothing.
 */
#include "app/picture.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>

namespace kovalt {

namespace {

const QColor Green(0, 128, 0);
const QColor DarkGreen(0, 90, 0);
const QColor Red(200, 0, 0);

// The shapes of app/resources/draw.sh in logical pixels; a pixel's centre lies at +0.5.
void DrawShape(QPainter& p, const QString& name) {
    p.setRenderHint(QPainter::Antialiasing);
    if (name == QLatin1String("ready.png")) {
        // A green pill with "OK".
        p.setPen(Qt::NoPen);
        p.setBrush(Green);
        // A radius of half the 15-pixel height makes the ends full semicircles.
        p.drawRoundedRect(QRectF(0, 0, 83, 15), 7.5, 7.5);
        p.setBrush(Qt::white);
        p.drawRoundedRect(QRectF(3, 3, 77, 9), 4.5, 4.5);
        p.fillRect(QRectF(37, 5, 9, 5), Green);
    } else if (name == QLatin1String("close.png")) {
        p.setPen(QPen(Red, 3, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
        p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
    } else if (name == QLatin1String("minimise.png")) {
        p.fillRect(QRectF(2, 10, 12, 4), DarkGreen);
    } else if (name == QLatin1String("up.png") || name == QLatin1String("down.png")) {
        const bool up = name == QLatin1String("up.png");
        const QPointF corners[] = {up ? QPointF(8.5, 2.5) : QPointF(2.5, 3.5),
                                   up ? QPointF(14.5, 12.5) : QPointF(14.5, 3.5),
                                   up ? QPointF(2.5, 12.5) : QPointF(8.5, 13.5)};
        p.setPen(Qt::NoPen);
        p.setBrush(DarkGreen);
        p.drawPolygon(corners, 3);
    }
}

QSize NaturalSize(const QString& name) {
    if (name == QLatin1String("ready.png")) return {83, 15};
    for (const char* square : {"close.png", "minimise.png", "up.png", "down.png"}) {
        if (name == QLatin1String(square)) return {16, 16};
    }
    return {};
}

} // namespace

QPixmap DrawnPicture(const QString& name, qreal ratio) {
    const QSize size = NaturalSize(name);
    // An unknown name or a ratio of 0 or less gives a null pixmap.
    if (size.isEmpty() || ratio <= 0) return {};
    // At ratio 1.5 a 16x16 picture gets 24x24 device pixels; the ratio set next keeps it 16x16
    // logical, so DrawShape's coordinates need no change.
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    DrawShape(painter, name);
    return pixmap;
}

Picture::Picture(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void Picture::SetPixmap(const QPixmap& pixmap) {
    SetPixmap(pixmap, QString());
}

void Picture::SetPixmap(const QPixmap& pixmap, const QString& name) {
    m_pixmap = pixmap;
    m_name = name;
    update();
}

void Picture::paintEvent(QPaintEvent*) {
    if (m_pixmap.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The 83x15 pill in a 40x40 widget fits as 40x7 and is placed at (0, 16).
    const QSize drawn = m_pixmap.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect place(QPoint((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn);
    // The ratio of the device really painted on (the window's backing store, or a picture the window
    // is rendered into), not the widget's own.
    const QPaintDevice* target =
        p.paintEngine() && p.paintEngine()->paintDevice() ? p.paintEngine()->paintDevice() : this;
    const QSize natural = NaturalSize(m_name);
    if (target->devicePixelRatioF() > 1 && !natural.isEmpty()) {
        // Above 100 % the picture is drawn for the screen's pixels, not the stored one enlarged.
        p.translate(place.topLeft());
        // Maps natural coordinates onto the fitted rectangle, e.g. 40/83 across for the pill in a
        // 40-pixel-wide widget.
        p.scale(qreal(drawn.width()) / natural.width(), qreal(drawn.height()) / natural.height());
        DrawShape(p, m_name);
        return;
    }
    // At ratio 1, or for a pixmap without a known name, the stored pixmap is drawn scaled.
    p.drawPixmap(place, m_pixmap);
}

void Picture::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void Picture::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left press followed by a left release inside the widget counts; any other press
    // clears the pending click.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    event->accept();
    if (click) emit clicked();
}

} // namespace kovalt
