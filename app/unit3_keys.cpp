// The bar from the keyboard: a focused tile that moves, starts, activates and reorders.
#include "app/unit3.h"

#include "tiles/gradientpanel.h"
#include "tiles/tilewidgets.h"

#include <QApplication>
#include <QKeyEvent>

#include <algorithm>

namespace {

// The digit of Ctrl+1 to Ctrl+9 and Ctrl+0 as a count of shown tiles (1 to 10); 0 for other keys.
int ShownTileOfDigit(int key) {
    if (key >= Qt::Key_1 && key <= Qt::Key_9) return key - Qt::Key_0;
    return key == Qt::Key_0 ? 10 : 0;
}

bool Shown(const kovalt::TileColumn& tiles, int j) {
    return j >= 1 && j <= tiles.data.view.Count && tiles.data[j].top > 0;
}

} // namespace

void TForm3::keyPressEvent(QKeyEvent* event) {
    if (FormKeyDown(event->key(), event->modifiers()))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

// Tab and Shift+Tab arrive here; so does Qt's own move when the focused tile leaves the form.
bool TForm3::focusNextPrevChild(bool next) {
    const auto& tiles = Tiles;
    const auto* panel = qobject_cast<const kovalt::GradientPanel*>(QApplication::focusWidget());
    if (panel && (!panel->isVisible() || !Shown(tiles, kovalt::TagOf(panel)))) {
        // The scroll step or the rebuild that hides it is still under way.
        QMetaObject::invokeMethod(this, &TForm3::KeepFocusShown, Qt::QueuedConnection);
        return true;
    }
    return FormKeyDown(next ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
}

bool TForm3::FormKeyDown(int key, Qt::KeyboardModifiers modifiers) {
    // The keypad's digits and arrows count as the others.
    modifiers &= ~Qt::KeypadModifier;
    const bool plain = modifiers == Qt::NoModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    const bool ctrlShift = modifiers == (Qt::ControlModifier | Qt::ShiftModifier);
    const bool tileKey =
        (plain && (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Home || key == Qt::Key_End ||
                   key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) ||
        (ctrl && ShownTileOfDigit(key) > 0) || (ctrlShift && (key == Qt::Key_Up || key == Qt::Key_Down));
    if (plain && key == Qt::Key_Escape) {
        JvImage5Click();
        return true;
    }
    if (!tileKey) return false;
    // The column is being built or the run is ending: its slots are not settled.
    if (Building() || Ending()) return true;
    auto& tiles = Tiles;
    if (tiles.data.view.Count < 1) return true;
    KeepFocusShown();
    if (ctrl) {
        const int j = tiles.data.view.First + ShownTileOfDigit(key) - 1;
        if (j > tiles.data.view.Last) return true;
        FocusTile(j);
        ActivateTile(j);
        return true;
    }
    if (ctrlShift) {
        MoveModule(key == Qt::Key_Up ? -1 : 1);
        return true;
    }
    switch (key) {
    case Qt::Key_Down:
        FocusTile(std::min(m_keyTile + 1, int(tiles.data.view.Count)));
        break;
    case Qt::Key_Up:
        FocusTile(std::max(m_keyTile - 1, 1));
        break;
    case Qt::Key_Home:
        FocusTile(1);
        break;
    case Qt::Key_End:
        FocusTile(tiles.data.view.Count);
        break;
    default:
        ActivateTile(m_keyTile);
        break;
    }
    return true;
}

void TForm3::FocusTile(int j) {
    auto& tiles = Tiles;
    if (tiles.data.view.Count < 1 || Building()) {
        m_keyTile = 0;
        return;
    }
    j = std::clamp(j, 1, int(tiles.data.view.Count));
    // The same steps as the arrows, one tile at a time; a step that moves nothing ends the walk.
    for (int i = 0; i < kovalt::MaxTiles && j > tiles.data.view.Last; ++i) {
        const int last = tiles.data.view.Last;
        PosunDolu();
        if (tiles.data.view.Last == last) break;
    }
    for (int i = 0; i < kovalt::MaxTiles && j < tiles.data.view.First; ++i) {
        const int first = tiles.data.view.First;
        PosunNahoru();
        if (tiles.data.view.First == first) break;
    }
    m_keyTile = j;
    if (kovalt::GradientPanel* panel = tiles.controls[j].panel; panel && Shown(tiles, j))
        panel->setFocus(Qt::TabFocusReason);
}

void TForm3::FocusFirstTile() {
    m_keyTile = 0;
    // The first shown tile: server mode may have scrolled to the active server.
    FocusTile(Tiles.data.view.First);
}

// The focus stays on a shown tile when the mouse scrolls it away: the nearest shown one takes it.
void TForm3::KeepFocusShown() {
    const auto& tiles = Tiles;
    if (Building() || Ending() || tiles.data.view.Count < 1 || tiles.data.view.Last < 1) return;
    if (m_keyTile >= tiles.data.view.First && m_keyTile <= tiles.data.view.Last) {
        // Qt moved its focus while the tile was off the form.
        if (kovalt::GradientPanel* panel = tiles.controls[m_keyTile].panel;
            panel && !panel->hasFocus() && isActiveWindow())
            panel->setFocus(Qt::TabFocusReason);
        return;
    }
    FocusTile(std::clamp(m_keyTile, int(tiles.data.view.First), int(tiles.data.view.Last)));
}

void TForm3::ActivateTile(int j) {
    const auto& tiles = Tiles;
    if (j < 1 || j > tiles.data.view.Count) return;
    kovalt::GradientPanel* panel = tiles.controls[j].panel;
    if (!panel) return;
    if (tiles.data.view.ServerMode)
        JvGradient2Click(panel);
    else
        JvGradient1Click(panel);
}

// As a right-button drag of the focused tile's caption onto its neighbour; the focus follows the module.
void TForm3::MoveModule(int delta) {
    const auto& tiles = Tiles;
    const int s = m_keyTile;
    const int d = s + delta;
    if (tiles.data.view.ServerMode || s < 1 || d < 1 || d > tiles.data.view.Count) return;
    struct Follow {
        TForm3* bar;
        int d;
        // Also when the list could not be written: the tiles hold the new order all the same.
        ~Follow() { bar->FocusTile(d); }
    } follow{this, d};
    Panel1DragDrop(tiles.controls[d].caption, tiles.controls[s].caption);
}
