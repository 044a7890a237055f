/*
 * Builds the three controls of one module tile and records them in slot j of the column: a
 * gradient panel sized from the icon width w, then a caption label and an empty picture widget,
 * both children of the panel. The panel goes onto the form only when the placement is shown.
 * Otherwise it is created without a parent, and the slot's top is stored as 0. The caller fills
 * the picture afterwards.
 */
#include "moduletile.h"
#include "gradientpanel.h"
#include "tilewidgets.h"

#include "util/strutil.h"

namespace kovalt {

TileControls MakeModuleTile(TileColumn& column, QWidget* form, int j, int w, const TilePlacement& placement,
                            const QColor& textColor) {
    TileControls tile;
    tile.panel = new GradientPanel(placement.shown ? form : nullptr);
    GradientPanel* panel = tile.panel;
    panel->setObjectName(QStringLiteral("but") + PadLeftWith(QString::number(j), u'0', 2));
    panel->setCursor(Qt::PointingHandCursor);
    panel->SetStartColor(FromColorRef(Colours::DarkGreen));
    panel->SetFrameWidth(1);
    panel->SetFrameColor(FromColorRef(Colours::Black));
    // Without a form, the width comes from ModuleFormWidth(w), so a tile made without a form still
    // gets a width derived from w.
    panel->setGeometry(0, placement.top, form ? form->width() : ModuleFormWidth(w), ModuleTileHeight(w));
    panel->SetTag(j);
    // The name ends where the icon begins.
    panel->SetHeadingRightMargin(panel->height());
    panel->SetHeading(column.data[j].name);
    panel->SetHeadingColor(textColor);
    column.controls[j].panel = panel;
    column.data[j].top = placement.shown ? placement.top : 0;

    tile.caption = new TileCaption(panel);
    TileCaption* caption = tile.caption;
    caption->setObjectName(QStringLiteral("caption") + PadLeftWith(QString::number(j), u'0', 2));
    // The caption fills the space between x 40 and the picture, 10 px above the panel's bottom
    // edge; for example, with w 32 on a 300-wide panel it is 218 wide at y 22.
    caption->setGeometry(40, w - 10, panel->width() - w - 50, caption->fontMetrics().height());
    caption->setText(column.data[j].description);
    caption->SetTextColor(FromColorRef(Colours::White));
    caption->setToolTip(column.data[j].description);
    SetTag(caption, j);
    column.controls[j].caption = caption;

    tile.image = new TileImage(panel);
    TileImage* image = tile.image;
    image->setObjectName(QStringLiteral("icon") + PadLeftWith(QString::number(j), u'0', 2));
    // The picture is a square set 5 px inside the panel's right end; for example, with w 32 the
    // panel is 42 high and the picture is 32 x 32 at x = width - 42, y 5.
    image->setGeometry(panel->width() - panel->height(), 5, panel->height() - 10, panel->height() - 10);
    SetTag(image, j);
    column.controls[j].image = image;

    if (placement.shown) panel->show();
    return tile;
}

} // namespace kovalt
