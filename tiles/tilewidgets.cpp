/*
 * Implements the two child widgets of a tile and the tag that links any control back to its slot.
 * The caption draws its own text and turns presses, moves and releases into clicks or, once
 * BeginDrag has armed it, into a move drag whose MIME payload is the slot tag. Drag-over and drop
 * are answered through signals, so the bar decides what may land where. The picture paints its
 * stored image stretched over its rect and reports left clicks.
 */
#include "tilewidgets.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

namespace kovalt {

namespace {
const char* const TagProperty = "kovaltTag";
const QString CaptionMime = QStringLiteral("application/x-kovalt-tile-caption");
} // namespace

// A null control, or one whose tag was never set, reads as 0.
int TagOf(const QObject* control) {
    return control ? control->property(TagProperty).toInt() : 0;
}

void SetTag(QObject* control, int tag) {
    control->setProperty(TagProperty, tag);
}

TileCaption::TileCaption(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setAutoFillBackground(false);
    setAcceptDrops(true);
}

void TileCaption::SetTextColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

QColor TileCaption::TextColor() const {
    return palette().color(QPalette::WindowText);
}

bool TileCaption::PastThreshold(QPoint from, QPoint to, int threshold) {
    // Either axis alone reaching the threshold is enough; for example, with threshold 4 from
    // (10,10), the point (14,11) passes and (13,13) does not.
    return qAbs(to.x() - from.x()) >= threshold || qAbs(to.y() - from.y()) >= threshold;
}

void TileCaption::BeginDrag(int threshold) {
    // A drag can be armed only while a press is in progress, so a call after the release does
    // nothing.
    if (!m_pressed) return;
    m_armed = true;
    m_threshold = threshold;
}

void TileCaption::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine | Qt::TextShowMnemonic, text());
}

void TileCaption::mousePressEvent(QMouseEvent* event) {
    m_pressed = true;
    // A new press disarms any drag left armed by an earlier press.
    m_armed = false;
    m_button = event->button();
    m_pressPos = event->position().toPoint();
    emit mousePressed(event->button(), m_pressPos);
    event->accept();
}

void TileCaption::mouseMoveEvent(QMouseEvent* event) {
    if (!m_armed || !(event->buttons() & m_button) ||
        !PastThreshold(m_pressPos, event->position().toPoint(), m_threshold))
        return;
    // Both flags are cleared before exec starts the drag, so no click follows the drag.
    m_armed = false;
    m_pressed = false;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(CaptionMime, QByteArray::number(TagOf(this)));
    drag->setMimeData(mime);
    drag->exec(Qt::MoveAction);
}

void TileCaption::mouseReleaseEvent(QMouseEvent* event) {
    // A click needs a left press and a left release inside the label, with no drag started in
    // between.
    const bool click = m_pressed && event->button() == Qt::LeftButton && m_button == Qt::LeftButton &&
                       rect().contains(event->position().toPoint());
    m_pressed = false;
    m_armed = false;
    if (click) emit clicked();
}

QObject* TileCaption::DragSource(const QDropEvent* event) const {
    // Only a drag that carries the caption MIME type yields a source; any other drag reads as
    // none.
    return event->mimeData() && event->mimeData()->hasFormat(CaptionMime) ? event->source() : nullptr;
}

void TileCaption::dragEnterEvent(QDragEnterEvent* event) {
    // Enter is handled like a move, so the first answer also comes from the dragOver signal.
    dragMoveEvent(event);
}

void TileCaption::dragMoveEvent(QDragMoveEvent* event) {
    bool accept = false;
    // The connected handler decides; with no handler, accept stays false and the drag is ignored.
    emit dragOver(DragSource(event), &accept);
    if (accept)
        event->acceptProposedAction();
    else
        event->ignore();
}

void TileCaption::dropEvent(QDropEvent* event) {
    QObject* source = DragSource(event);
    // A drop of anything other than a tile caption is refused.
    if (!source) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    emit dropped(source);
}

TileImage::TileImage(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
}

void TileImage::SetPicture(const QImage& image) {
    m_picture = image;
    update();
}

void TileImage::paintEvent(QPaintEvent*) {
    if (m_picture.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawing into rect() scales the image to the widget, so an image with a high pixel ratio
    // fills the same logical square.
    painter.drawImage(rect(), m_picture);
}

void TileImage::mousePressEvent(QMouseEvent* event) {
    // Only a left press is remembered, so a right press followed by a left release is not a click.
    m_pressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TileImage::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = m_pressed && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    m_pressed = false;
    if (click) emit clicked();
}

} // namespace kovalt
