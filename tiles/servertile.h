#pragma once

#include "colours.h"
#include "modules/layout.h"
#include "tilecolumn.h"

#include <QColor>
#include <QImage>

namespace kovalt {

class GradientPanel;
class TileCaption;
class TileImage;

/// Server tiles are as high as module tiles of 32-pixel icons.
constexpr int ServerTileHeight = 42;

/// The number picture of server tile j: 32 x 32, transparent, j in dark green at 20 points,
/// drawn at x 15 when it has one digit and at x 0 when it has two; drawn for the device pixel ratio
/// ratio (32 x 32 logical pixels, that many device pixels each).
QImage ServerNumberPicture(int j, qreal ratio = 1.0);

/// Makes server tile j: the panel "butNN" (on the form when placement.shown, else without parent)
/// at placement.top, the form's width, 42 high, the slot's name as heading, framed 2 px red when
/// its server is aktivni, else 1 px black; the caption label with its description as text and hint at
/// 40, 25; the number picture at the right end. Sets the controls and the top of slot j and
/// every control's tag to j. A double click on the caption or the picture is the panel's double
/// click; the caller connects the panel's doubleClicked.
TileControls MakeServerTile(TileColumn& column, QWidget* form, int j, const TilePlacement& placement,
                            const QColor& textColor = FromColorRef(Colours::White));

} // namespace kovalt
