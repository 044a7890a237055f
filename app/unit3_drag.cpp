// Reordering module tiles by dragging a caption onto another with the right mouse button.
#include "app/unit3.h"

#include "app/application.h"

#include "modules/modulelist.h"
#include "tiles/moduletile.h"
#include "tiles/tilewidgets.h"
#include "util/fileutil.h"

#include <QApplication>
#include <QDateTime>

namespace {

// The control as a caption label of a module tile in the column; null for anything else.
kovalt::TileCaption* ModuleCaption(const kovalt::TileColumn& tiles, QObject* control) {
    auto* caption = qobject_cast<kovalt::TileCaption*>(control);
    if (!caption || tiles.data.view.ServerMode) return nullptr;
    const int j = kovalt::TagOf(caption);
    if (j < 1 || j > tiles.data.view.Count || tiles.controls[j].caption != caption) return nullptr;
    return caption;
}

} // namespace

void TForm3::Panel1MouseDown(QObject* sender, Qt::MouseButton button, QPoint pos) {
    Q_UNUSED(pos);
    if (button != Qt::RightButton) return;
    // The threshold FormCreate set for the whole application.
    if (auto* caption = ModuleCaption(Tiles, sender)) caption->BeginDrag(QApplication::startDragDistance());
}

void TForm3::Panel1DragOver(QObject* sender, QObject* source, bool* accept) {
    Q_UNUSED(sender);
    *accept = ModuleCaption(Tiles, source) != nullptr;
}

void TForm3::Panel1DragDrop(QObject* sender, QObject* source) {
    const kovalt::TileCaption* from = ModuleCaption(Tiles, source);
    const kovalt::TileCaption* onto = ModuleCaption(Tiles, sender);
    if (!from || !onto) return;
    Tiles.Rotate(kovalt::TagOf(from), kovalt::TagOf(onto));
    AnnounceTileTexts(kovalt::TagOf(from), kovalt::TagOf(onto));
    // A failed write is reported here, inside the drag loop's event; the tiles keep their new order.
    kovalt::Reported(
        [this] { kovalt::WriteModuleSlots(Tiles.data, kovalt::ProgramDir(), QDateTime::currentDateTime()); });
}
