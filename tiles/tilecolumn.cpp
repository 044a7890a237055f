// The controls of the tile column: released at a rebuild and at the end of the window, moved by a
// drop and a scroll step, coloured by the wheel.
#include "tilecolumn.h"
#include "gradientpanel.h"
#include "scrollstep.h"
#include "tilewidgets.h"

#include "colours.h"
#include "modules/layout.h"

#include <QImage>

#include <algorithm>

namespace kovalt {

namespace {
// Hides the control at once and leaves its deletion to the event loop, so a control whose own
// handler is still running is not deleted underneath it; the pointer is cleared either way.
template <typename W> void Release(QPointer<W>& control) {
    if (control) {
        control->hide();
        control->deleteLater();
    }
    control = nullptr;
}
} // namespace

void TileColumn::ClearSlots() {
    for (int j = 1; j <= MaxTiles; ++j) {
        TileControls& tile = controls[j];
        // The children go first; the panel is also detached from the form, so it leaves the form
        // now even though its deletion waits.
        Release(tile.caption);
        Release(tile.image);
        if (tile.panel) tile.panel->setParent(nullptr);
        Release(tile.panel);
        data[j].top = -1;
    }
}

void TileColumn::ReleaseControlsNow() {
    for (TileControls& tile : controls) {
        // A QPointer reads null once its widget is gone, and deleting a child removes it from the
        // panel, so deleting the panel last never deletes anything twice.
        delete tile.caption.data();
        delete tile.image.data();
        delete tile.panel.data();
        tile = TileControls{};
    }
}

void TileColumn::Rotate(int s, int d) {
    if (s < 1 || s > MaxTiles || d < 1 || d > MaxTiles) return;
    data.Rotate(s, d);
    // The pictures are not in the data: they take the same drop.
    SlotArray<QImage> pictures;
    for (int k = 1; k <= MaxTiles; ++k) {
        // Slots without a picture widget keep a null image, which moves with the drop like any
        // other image.
        if (const TileImage* image = controls[k].image) pictures[k] = image->Picture();
    }
    RotateDrop(pictures.begin(), s, d);
    // A drop changes only the slots between s and d, so only their controls are refreshed; for
    // example, s 5 and d 2 refresh slots 2 to 5.
    for (int k = std::min(s, d); k <= std::max(s, d); ++k) {
        const TileSlot& slot = data[k];
        TileControls& tile = controls[k];
        if (tile.panel) tile.panel->SetHeading(slot.name);
        if (tile.caption) {
            tile.caption->setText(slot.description);
            tile.caption->setToolTip(slot.description);
        }
        // copy() gives each widget an image of its own instead of one shared with the temporary
        // array.
        if (tile.image) tile.image->SetPicture(pictures[k].copy());
    }
}

bool TileColumn::ScrollDown(QWidget* form) {
    const ScrollStep step = ScrollDownStep(data);
    // When the step reports no arrow refresh, the panels are left as they are and false is
    // returned.
    if (!step.refreshArrows) return false;
    ApplyScrollStep(*this, form, step);
    return true;
}

bool TileColumn::ScrollUp(QWidget* form) {
    const ScrollStep step = ScrollUpStep(data);
    if (!step.refreshArrows) return false;
    ApplyScrollStep(*this, form, step);
    return true;
}

void TileColumn::SetTextColor(int colour) {
    const QColor c = FromColorRef(colour);
    for (TileControls& tile : controls) {
        if (tile.caption) tile.caption->SetTextColor(c);
        if (tile.panel) tile.panel->SetHeadingColor(c);
    }
}

} // namespace kovalt
