#include "tilelist.h"

#include <algorithm>

namespace kovalt {

void TileList::Rotate(int s, int d) {
    if (s < 1 || s > MaxTiles || d < 1 || d > MaxTiles) return;
    // The texts move; top and server stay with their place.
    const int low = std::min(s, d);
    const int high = std::max(s, d);
    std::array<std::pair<qint32, tserver>, MaxTiles> places;
    for (int k = low; k <= high; ++k)
        places[std::size_t(k - low)] = {m_slots[k].top, m_slots[k].server};
    RotateDrop(m_slots.begin(), s, d);
    for (int k = low; k <= high; ++k)
        std::tie(m_slots[k].top, m_slots[k].server) = places[std::size_t(k - low)];
}

} // namespace kovalt
