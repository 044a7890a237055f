#include "moduletile.h"
#include "gradientpanel.h"
#include "tilewidgets.h"

#include "util/strutil.h"

namespace kovalt {

ModuleTileControls MakeModuleTile(TileColumn& list, QWidget* form, int j, int w, const TilePlacement& placement,
                                  const QColor& textColor) {
    ModuleTileControls tile;
    tile.panel = new GradientPanel(placement.shown ? form : nullptr);
    GradientPanel* panel = tile.panel;
    panel->setObjectName(QStringLiteral("but") + PadLeftWith(QString::number(j), u'0', 2));
    panel->setCursor(Qt::PointingHandCursor);
    panel->SetStartColor(FromColorRef(Colours::DarkGreen));
    panel->SetFrameWidth(1);
    panel->SetFrameColor(FromColorRef(Colours::Black));
    panel->setGeometry(0, placement.top, form ? form->width() : ModuleFormWidth(w), ModuleTileHeight(w));
    panel->SetTag(j);
    // The name ends where the icon begins.
    panel->SetHeadingRightMargin(panel->height());
    panel->SetHeading(list.Names[j]);
    panel->SetHeadingColor(textColor);
    list.Panels[j] = panel;
    list.Tops[j] = placement.shown ? placement.top : 0;

    tile.caption = new TileCaption(panel);
    TileCaption* caption = tile.caption;
    caption->setObjectName(QStringLiteral("caption") + PadLeftWith(QString::number(j), u'0', 2));
    caption->setGeometry(40, w - 10, panel->width() - w - 50, caption->fontMetrics().height());
    caption->setText(list.Descriptions[j]);
    caption->SetTextColor(FromColorRef(Colours::White));
    caption->setToolTip(list.Descriptions[j]);
    SetTag(caption, j);
    list.Captions[j] = caption;

    tile.image = new TileImage(panel);
    TileImage* image = tile.image;
    image->setObjectName(QStringLiteral("icon") + PadLeftWith(QString::number(j), u'0', 2));
    image->setGeometry(panel->width() - panel->height(), 5, panel->height() - 10, panel->height() - 10);
    SetTag(image, j);
    list.Icons[j] = image;

    if (placement.shown) panel->show();
    return tile;
}

} // namespace kovalt
