#pragma once

#include <QPixmap>
#include <QWidget>

namespace kovalt {

/// One of the bar's pictures ("ready.png", "close.png", "minimise.png", "up.png", "down.png") drawn
/// for the device pixel ratio ratio: its natural size in logical pixels, that many device pixels
/// per logical one. A null pixmap for any other name.
QPixmap DrawnPicture(const QString& name, qreal ratio);

/// A fixed picture of the bar: drawn centred, keeping its proportions, on a transparent
/// background; a left click released over it is a click.
class Picture : public QWidget {
    Q_OBJECT
public:
    explicit Picture(QWidget* parent = nullptr);

    void SetPixmap(const QPixmap& pixmap);
    /// The picture as stored for a ratio of 1; on a device of a higher ratio it is drawn anew
    /// for that ratio (as DrawnPicture) when name is one of the bar's pictures.
    void SetPixmap(const QPixmap& pixmap, const QString& name);
    const QPixmap& Pixmap() const { return m_pixmap; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QPixmap m_pixmap;
    QString m_name;
    bool m_pressed = false;
};

} // namespace kovalt
