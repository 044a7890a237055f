#pragma once

#include "modules/tilelist.h"

#include <QPointer>

namespace kovalt {

class GradientPanel;
class TileCaption;
class TileImage;

/// The column as the window shows it: the data of every slot and the three controls of its tile
/// (panel, caption label, picture), which follow the data. Controls are held through QPointer, so a
/// control its parent already released reads as none.
struct TileColumn : TileList {
    SlotArray<QPointer<GradientPanel>> Panels;
    SlotArray<QPointer<TileImage>> Icons;
    SlotArray<QPointer<TileCaption>> Captions;

    /// Releases every slot's caption label, picture and panel (in that order, each once) and sets
    /// every Tops entry to -1; texts, Servers, First, Last and Count stay for the build that follows.
    /// The controls leave the form at once and are deleted when control returns to the event loop,
    /// so a tile's own click handler may start a rebuild.
    void ClearSlots();
    /// Deletes every control at once, for the end of the window (never from a tile's own handler).
    void ReleaseControlsNow();
};

/// The drop of slot s onto slot d (RotateSlots), shown: the tiles between take their slot's new
/// heading, caption text and hint, and the pictures move with the modules. Panels stay.
void RotateTiles(TileColumn& column, int s, int d);

} // namespace kovalt
