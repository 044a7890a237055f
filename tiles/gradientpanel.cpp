/*
 * Paints a tile: a horizontal gradient of GradientSteps bands taken from a shared image cache, a
 * heading cut with an ellipsis to the room left of its right margin, a frame of nested one-pixel
 * rectangles and, while focused, a two-ring focus frame. Every setter stores its value and asks
 * for a repaint. Those that change the heading's text, position, font or margin, and every resize,
 * also work out again whether the heading is cut, and set or clear the tooltip to match. A left
 * press followed by a left release inside the panel emits clicked, and a left double click emits
 * doubleClicked.
 */
#include "gradientpanel.h"
#include "tilewidgets.h"

#include <QFontMetrics>
#include <QImage>
#include <QList>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>

namespace kovalt {

GradientPanel::GradientPanel(QWidget* parent) : QWidget(parent), m_headingFont(QStringLiteral("Verdana")) {
    // The bar moves the focus with its own keys; a click leaves it where it is.
    setFocusPolicy(Qt::TabFocus);
    m_headingFont.setPointSize(13);
    m_headingFont.setBold(false);
    m_headingFont.setItalic(false);
}

void GradientPanel::SetStartColor(const QColor& color) {
    m_start = color;
    update();
}

void GradientPanel::SetEndColor(const QColor& color) {
    m_end = color;
    update();
}

void GradientPanel::SetHeading(const QString& text) {
    m_heading = text;
    UpdateHeadingTip();
    update();
}

void GradientPanel::SetHeadingPos(QPoint pos) {
    m_headingPos = pos;
    UpdateHeadingTip();
    update();
}

void GradientPanel::SetHeadingFont(const QFont& font) {
    m_headingFont = font;
    UpdateHeadingTip();
    update();
}

void GradientPanel::SetHeadingRightMargin(int margin) {
    // A negative margin counts as 0.
    m_headingRightMargin = qMax(0, margin);
    UpdateHeadingTip();
    update();
}

QRect GradientPanel::HeadingRect() const {
    // For example, width 200, margin 40 and position (10,3) give a right edge of 159 and a width
    // of 150.
    return QRect(m_headingPos, QPoint(width() - 1 - m_headingRightMargin, height() - 1));
}

QString GradientPanel::ShownHeading() const {
    // A margin larger than the room makes the width negative; it is clamped to 0.
    return QFontMetrics(m_headingFont, this).elidedText(m_heading, Qt::ElideRight, qMax(0, HeadingRect().width()));
}

void GradientPanel::UpdateHeadingTip() {
    const bool cut = !m_heading.isEmpty() && ShownHeading() != m_heading;
    // A tooltip set by someone else is left alone.
    if (cut)
        setToolTip(m_heading);
    else if (m_headingTip)
        setToolTip(QString());
    // Remembers that the tooltip is this code's own, so only a tooltip set here is cleared later.
    m_headingTip = cut;
}

void GradientPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A resize changes the heading's room, so whether the heading is cut is worked out again.
    UpdateHeadingTip();
}

void GradientPanel::SetHeadingColor(const QColor& color) {
    m_headingColor = color;
    update();
}

void GradientPanel::SetFrameWidth(int width) {
    m_frameWidth = qMax(0, width);
    update();
}

void GradientPanel::SetFrameColor(const QColor& color) {
    m_frameColor = color;
    update();
}

void GradientPanel::SetTag(int tag) {
    kovalt::SetTag(this, tag);
}

int GradientPanel::Tag() const {
    return TagOf(this);
}

QColor GradientPanel::BandColor(int i) const {
    const int last = GradientSteps - 1;
    // Integer interpolation from band 0 at the start colour to band 99 at the end colour. For
    // example, red from 0 to 255 gives 255 * 50 / 99 = 128 at band 50.
    auto mix = [&](int a, int b) { return a + (b - a) * i / last; };
    return QColor(mix(m_start.red(), m_end.red()), mix(m_start.green(), m_end.green()),
                  mix(m_start.blue(), m_end.blue()));
}

namespace {

// The bands of one panel size and colour pair, drawn once and shared: a column holds up to 50
// panels of the same size and colours, each painted again whenever it scrolls or its text changes.
struct GradientImage {
    QSize size;
    qreal ratio = 1;
    QRgb start = 0;
    QRgb end = 0;
    QImage image;
};

// The result is a reference into a static list, valid until the next call adds an image.
// paintEvent draws it at once.
const QImage& Bands(const GradientPanel& panel, QSize size, qreal ratio) {
    // Server mode and module mode use a few pairs at most; the oldest goes when a new one comes.
    constexpr int kept = 4;
    static QList<GradientImage> images;
    const QRgb start = panel.StartColor().rgb();
    const QRgb end = panel.EndColor().rgb();
    for (const GradientImage& g : images) {
        // The key is the logical size, the pixel ratio and both colours.
        if (g.size == size && g.ratio == ratio && g.start == start && g.end == end) return g.image;
    }
    // The image is sized in device pixels, while its device pixel ratio lets the painter work in
    // logical ones.
    GradientImage g{size, ratio, start, end, QImage(size * ratio, QImage::Format_RGB32)};
    g.image.setDevicePixelRatio(ratio);
    g.image.fill(Qt::black);
    {
        QPainter painter(&g.image);
        const int w = size.width();
        for (int i = 0; i < GradientPanel::GradientSteps; ++i) {
            const int x0 = i * w / GradientPanel::GradientSteps;
            // Band edges are rounded down, so widths spread evenly. With w = 250 the bands are 2
            // or 3 pixels wide, and with w below 100 some bands have no width and are skipped.
            const int x1 = (i + 1) * w / GradientPanel::GradientSteps;
            if (x1 > x0) painter.fillRect(x0, 0, x1 - x0, size.height(), panel.BandColor(i));
        }
    }
    // At most kept images are held, and the oldest is dropped first.
    if (images.size() >= kept) images.removeFirst();
    images.append(std::move(g));
    return images.constLast().image;
}

} // namespace

void GradientPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int w = width();
    const int h = height();
    if (w > 0 && h > 0) painter.drawImage(0, 0, Bands(*this, size(), devicePixelRatio()));
    if (!m_heading.isEmpty()) {
        painter.setFont(m_headingFont);
        painter.setPen(m_headingColor);
        painter.drawText(HeadingRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, ShownHeading());
    }
    // The frame is drawn as nested one-pixel rectangles. It stops at the frame width, or before
    // the rectangles would pass the panel's centre.
    for (int k = 0; k < m_frameWidth && 2 * k < qMin(w, h); ++k) {
        painter.setPen(m_frameColor);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(k, k, w - 1 - 2 * k, h - 1 - 2 * k);
    }
    const QRect ring = FocusRing();
    // The ring is drawn only while the panel has focus and the ring is more than 2 pixels each
    // way, so the inner ring keeps some size.
    if (hasFocus() && ring.width() > 2 && ring.height() > 2) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(Qt::white);
        // drawRect with a one-pixel pen covers width + 1, hence the -1. The black ring sits one
        // pixel inside the white one.
        painter.drawRect(ring.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        painter.drawRect(ring.adjusted(1, 1, -2, -2));
    }
}

QRect GradientPanel::FocusRing() const {
    // One pixel of gradient between the tile's frame and the ring.
    const int inset = m_frameWidth + 1;
    return rect().adjusted(inset, inset, -inset, -inset);
}

void GradientPanel::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void GradientPanel::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void GradientPanel::mousePressEvent(QMouseEvent* event) {
    // Only a left press arms a click, and any other press disarms it.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void GradientPanel::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs an armed press and a left release inside the panel, so dragging out and
    // releasing makes none.
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click) emit clicked();
}

void GradientPanel::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click makes no click of its own.
    m_pressed = false;
    if (event->button() == Qt::LeftButton) emit doubleClicked();
}

} // namespace kovalt
