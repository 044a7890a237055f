#pragma once

#include "modules/tilelist.h"

#include <QPointer>

class QWidget;

namespace kovalt {

class GradientPanel;
class TileCaption;
class TileImage;

/// The three controls of one tile: the panel, its caption label and its picture. Held through
/// QPointer, so a control its parent already released reads as none.
struct TileControls {
    QPointer<GradientPanel> panel;
    QPointer<TileCaption> caption;
    QPointer<TileImage> image;
};

/// The column as the window shows it: the data of every slot and beside it the controls of its
/// tile, which follow the data.
class TileColumn {
public:
    /// The slots' data and the view state.
    TileList data;
    /// The controls of slot j, indexed from 1 like the data.
    SlotArray<TileControls> controls;

    /// Releases every slot's caption label, picture and panel (in that order, each once) and sets
    /// every slot's top to -1; texts, servers and the view state stay for the build that follows.
    /// The controls leave the form at once and are deleted when control returns to the event loop,
    /// so a tile's own click handler may start a rebuild.
    void ClearSlots();
    /// Deletes every control at once, for the end of the window (never from a tile's own handler).
    void ReleaseControlsNow();

    /// The drop of slot s onto slot d (TileList::Rotate), shown: the tiles between take their
    /// slot's new heading, caption text and hint, and the pictures move with the modules. Panels stay.
    void Rotate(int s, int d);

    /// Scrolls the column by one tile down (the next slot comes in at the bottom) or up, moving
    /// the panels on form; true when the arrows may have changed. Nothing happens while the column
    /// holds no laid-out tile.
    bool ScrollDown(QWidget* form);
    bool ScrollUp(QWidget* form);

    /// Gives every tile's heading and caption the colour (a COLORREF).
    void SetTextColor(int colour);
};

} // namespace kovalt
