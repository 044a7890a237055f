#include "tilelist.h"

namespace kovalt {

TileSlot TileList::Slot(int j) {
    return TileSlot{Panels[j], Icons[j], Captions[j], Commands[j], Tops[j], Servers[j], Names[j], Descriptions[j]};
}

TileList& Tiles() {
    static TileList list;
    return list;
}

} // namespace kovalt
