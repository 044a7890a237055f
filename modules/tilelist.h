#pragma once

#include "util/tserver.h"

#include <QString>

#include <algorithm>
#include <array>

namespace kovalt {

/// A fixed array of MaxTiles entries indexed from 1.
template <typename T> class SlotArray {
public:
    T& operator[](int j) {
        Q_ASSERT(j >= 1 && j <= MaxTiles);
        return m_items[std::size_t(j - 1)];
    }
    const T& operator[](int j) const {
        Q_ASSERT(j >= 1 && j <= MaxTiles);
        return m_items[std::size_t(j - 1)];
    }
    auto begin() { return m_items.begin(); }
    auto end() { return m_items.end(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::array<T, MaxTiles> m_items{};
};

/// The drop of slot s onto slot d over any 1-based sequence: d takes the entry of s, the entries
/// between move by one towards s; the others stay. Out-of-range slots change nothing.
template <typename It> void RotateDrop(It slot1, int s, int d) {
    if (s < 1 || s > MaxTiles || d < 1 || d > MaxTiles || s == d) return;
    const It first = slot1 + (std::min(s, d) - 1);
    const It last = slot1 + std::max(s, d);
    if (s > d)
        std::rotate(first, last - 1, last);
    else
        std::rotate(first, first + 1, last);
}

/// One slot of the column. top: -1 slot unused, 0 tile exists off the form, > 0 its top on the form.
struct TileSlot {
    QString name;
    QString description;
    /// The module command; cleared when the tile cannot start it (DisableLaunch).
    QString command;
    /// The module command as read, kept for writing the list when the tile cleared command.
    QString keptCommand;
    /// The module list's section the module was read from ("03"), so a reorder writes it back whole.
    QString section;
    tserver server;
    qint32 top = 0;
};

/// Which slots show and what the column holds: First to Last are on the form, Count slots are
/// filled; ServerMode tells the kind of tiles, Connected whether the connection test passed.
struct ColumnView {
    qint32 First = 0;
    qint32 Last = 0;
    qint32 Count = 0;
    bool ServerMode = false;
    bool Connected = false;
};

/// The column of tiles as data: MaxTiles slots indexed from 1, and the view state apart. The tile
/// widgets that show a slot are kept beside it by the window (tiles/tilecolumn.h).
class TileList {
public:
    TileSlot& operator[](int j) { return m_slots[j]; }
    const TileSlot& operator[](int j) const { return m_slots[j]; }
    auto begin() { return m_slots.begin(); }
    auto end() { return m_slots.end(); }
    auto begin() const { return m_slots.begin(); }
    auto end() const { return m_slots.end(); }

    /// Slot j offers no module for this run: its command is cleared; keptCommand keeps it for the list.
    void DisableLaunch(int j) { m_slots[j].command.clear(); }
    /// The drop of slot s onto slot d (RotateDrop) of the module texts (name, description, command,
    /// kept command, section); top and server belong to the place and stay, as does the view.
    void Rotate(int s, int d);

    ColumnView view;

private:
    SlotArray<TileSlot> m_slots;
};

} // namespace kovalt
