#pragma once

#include "colours.h"
#include "modules/layout.h"
#include "tilecolumn.h"

#include <QColor>
#include <QString>

namespace kovalt {

class GradientPanel;
class TileCaption;
class TileImage;

/// Makes the tile of slot j for icon width w: the panel "butNN" (on the form when placement.shown,
/// else without parent) at placement.top, full form width, w + 10 high, with the slot's name as heading;
/// the caption label with its description as text and hint at 40, w - 10; the empty picture at its
/// right end. Sets the controls and the top of slot j and every control's tag to j.
/// The caller connects the events and fills the picture (SetTileIcon).
TileControls MakeModuleTile(TileColumn& column, QWidget* form, int j, int w, const TilePlacement& placement,
                            const QColor& textColor = FromColorRef(Colours::White));

} // namespace kovalt
