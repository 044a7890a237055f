#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

namespace kovalt {

/// A tile panel: a horizontal gradient of 100 steps, a heading drawn by the panel itself (so its
/// mouse input is the panel's) and a frame of settable width and colour.
class GradientPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int GradientSteps = 100;

    explicit GradientPanel(QWidget* parent = nullptr);

    void SetStartColor(const QColor& color);
    QColor StartColor() const { return m_start; }
    void SetEndColor(const QColor& color);
    QColor EndColor() const { return m_end; }

    void SetHeading(const QString& text);
    QString Heading() const { return m_heading; }
    void SetHeadingPos(QPoint pos);
    QPoint HeadingPos() const { return m_headingPos; }
    void SetHeadingFont(const QFont& font);
    QFont HeadingFont() const { return m_headingFont; }
    void SetHeadingColor(const QColor& color);
    QColor HeadingColor() const { return m_headingColor; }
    /// Room kept free of the heading at the panel's right end (a module tile's icon). A heading
    /// longer than the room left ends with an ellipsis, and the whole of it is the panel's tooltip.
    void SetHeadingRightMargin(int margin);
    int HeadingRightMargin() const { return m_headingRightMargin; }
    /// The heading as painted: whole, or cut with an ellipsis to the room it has.
    QString ShownHeading() const;

    void SetFrameWidth(int width);
    int FrameWidth() const { return m_frameWidth; }
    void SetFrameColor(const QColor& color);
    QColor FrameColor() const { return m_frameColor; }

    void SetTag(int tag);
    int Tag() const;

    /// Colour of gradient band i (0 to GradientSteps - 1).
    QColor BandColor(int i) const;

    /// The keyboard focus frame: two one-pixel rings, white outside, black inside, just within the
    /// tile's own frame, so it shows on either end of the gradient and leaves that frame whole.
    QRect FocusRing() const;

signals:
    void clicked();
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect HeadingRect() const;
    /// The tooltip follows the heading: its whole text while it is cut, else none.
    void UpdateHeadingTip();

    QColor m_start{0, 128, 0};
    QColor m_end{255, 255, 255};
    QString m_heading;
    QPoint m_headingPos{10, 3};
    QFont m_headingFont;
    QColor m_headingColor{255, 255, 255};
    int m_headingRightMargin = 0;
    bool m_headingTip = false;
    int m_frameWidth = 1;
    QColor m_frameColor{0, 0, 0};
    bool m_pressed = false;
};

} // namespace kovalt
