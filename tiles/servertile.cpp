/*
 * Builds server tiles: a panel whose frame marks the active server, a caption, and a picture that
 * shows the tile's number instead of an icon. An event filter owned by the panel turns a left
 * double click on the caption or the picture into the panel's doubleClicked signal, so callers
 * connect only the panel. The number picture is drawn at the application's device pixel ratio.
 */
#include "servertile.h"
#include "gradientpanel.h"
#include "tilewidgets.h"

#include "util/strutil.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>

namespace kovalt {

namespace {

const QColor DarkGreen = FromColorRef(Colours::DarkGreen);

// Hands a left double click on a tile's caption or picture to its panel.
class DoubleClickToPanel : public QObject {
public:
    // Parenting the filter to the panel deletes it together with the panel; one filter serves both
    // the caption and the picture.
    DoubleClickToPanel(GradientPanel* panel) : QObject(panel), m_panel(panel) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonDblClick &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            emit m_panel->doubleClicked();
            // Returning true consumes the double click, so the child widget does not handle it as
            // well.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    GradientPanel* m_panel;
};

QString TwoDigits(int j) {
    return PadLeftWith(QString::number(j), u'0', 2);
}

} // namespace

QImage ServerNumberPicture(int j, qreal ratio) {
    // The pixel size is scaled by ratio; for example, at ratio 2 the image holds 64 x 64 pixels
    // but reports 32 x 32 logical pixels.
    QImage image(QSize(32, 32) * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QFont font = painter.font();
    // 20 points on the 96-dpi screens the bar is laid out for.
    font.setPixelSize(27);
    painter.setFont(font);
    painter.setPen(DarkGreen);
    const QString text = QString::number(j);
    // A single digit starts at x 15, so that one- and two-digit numbers end near the same right
    // edge; for example, j 7 is drawn in the rect from x 15 to 32, and j 12 from x 0.
    const int x = text.size() == 1 ? 15 : 0;
    painter.drawText(QRect(x, 0, 32 - x, 32), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
    return image;
}

TileControls MakeServerTile(TileColumn& column, QWidget* form, int j, const TilePlacement& placement,
                            const QColor& textColor) {
    TileControls tile;
    // Without a form, the tile assumes a width of 280 pixels.
    const int w = form ? form->width() : 280;
    tile.panel = new GradientPanel(placement.shown ? form : nullptr);
    GradientPanel* panel = tile.panel;
    panel->setObjectName(QStringLiteral("but") + TwoDigits(j));
    panel->SetStartColor(DarkGreen);
    panel->setCursor(Qt::PointingHandCursor);
    const bool active = column.data[j].server.aktivni;
    panel->SetFrameWidth(active ? 2 : 1);
    panel->SetFrameColor(FromColorRef(active ? Colours::Red : Colours::Black));
    panel->setGeometry(0, placement.top, w, ServerTileHeight);
    panel->SetTag(j);
    panel->SetHeading(column.data[j].name);
    panel->SetHeadingColor(textColor);
    column.controls[j].panel = panel;
    column.data[j].top = placement.shown ? placement.top : 0;
    // The filter is installed on the caption and the picture below, not on the panel itself.
    auto* forward = new DoubleClickToPanel(panel);

    tile.caption = new TileCaption(panel);
    TileCaption* caption = tile.caption;
    caption->setObjectName(QStringLiteral("caption") + TwoDigits(j));
    caption->setGeometry(40, 25, w - 82, caption->fontMetrics().height());
    caption->setText(column.data[j].description);
    caption->SetTextColor(FromColorRef(Colours::White));
    caption->setToolTip(column.data[j].description);
    SetTag(caption, j);
    caption->installEventFilter(forward);
    column.controls[j].caption = caption;

    tile.image = new TileImage(panel);
    TileImage* image = tile.image;
    image->setObjectName(QStringLiteral("icon") + TwoDigits(j));
    // The picture starts 42 px from the right end (32 wide plus a 10 px margin) and sits 2 px
    // below the top of the 42-high panel.
    image->setGeometry(w - 42, 2, 32, 32);
    // For the densest screen, so the number stays sharp wherever the bar is.
    image->SetPicture(ServerNumberPicture(j, qApp ? qMax(qreal(1), qApp->devicePixelRatio()) : qreal(1)));
    SetTag(image, j);
    image->installEventFilter(forward);
    column.controls[j].image = image;

    if (placement.shown) panel->show();
    return tile;
}

} // namespace kovalt
