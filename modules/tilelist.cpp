#include "tilelist.h"

#include <algorithm>

namespace kovalt {

TileSlot TileList::Slot(int j) {
    return TileSlot{Commands[j], Tops[j], Servers[j], Names[j], Descriptions[j]};
}

void MarkUnlaunchable(TileList& list, int j) {
    list.Commands[j].clear();
}

void RotateSlots(TileList& list, int s, int d) {
    if (s < 1 || s > MaxTiles || d < 1 || d > MaxTiles) return;
    for (auto* texts : {&list.Names, &list.Descriptions, &list.Commands, &list.KeptCommands, &list.Sections}) {
        auto first = texts->begin() + (std::min(s, d) - 1);
        auto last = texts->begin() + std::max(s, d);
        if (s > d)
            std::rotate(first, last - 1, last);
        else
            std::rotate(first, first + 1, last);
    }
}

} // namespace kovalt
