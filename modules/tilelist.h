#pragma once

#include "servers/serverlist.h"
#include "servers/tserver.h"

#include <QString>

#include <array>

namespace kovalt {

/// Capacity of the tile column.
constexpr int MaxTiles = 50;
static_assert(kMaxServers == MaxTiles, "one server tile per entry");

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

/// One slot j taken across the column's data.
struct TileSlot {
    QString& Command;
    qint32& Top;
    tserver& Server;
    QString& Name;
    QString& Description;
};

/// The column of tiles as data. Tops: -1 slot unused, 0 tile exists off the form, > 0 its top on
/// the form. The tile widgets that show a slot are kept beside it by the window (tiles/tilecolumn.h).
struct TileList {
    SlotArray<QString> Commands;
    SlotArray<qint32> Tops;
    SlotArray<tserver> Servers;
    SlotArray<QString> Names;
    SlotArray<QString> Descriptions;
    /// The module command as read, kept for writing the list when the tile cleared Commands.
    SlotArray<QString> KeptCommands;
    /// The module list's section the module was read from ("03"), so a reorder writes it back whole.
    SlotArray<QString> Sections;
    qint32 First = 0;
    qint32 Last = 0;
    qint32 Count = 0;
    bool ServerMode = false;
    bool Connected = false;

    TileSlot Slot(int j);
};

/// Slot j offers no module for this run: its command is cleared; KeptCommands keeps it for the list.
void MarkUnlaunchable(TileList& list, int j);

/// The drop of slot s onto slot d: slot d takes the texts of s (Names, Descriptions, Commands,
/// KeptCommands, Sections), the slots between move by one towards s. Tops, First, Last and Count stay.
void RotateSlots(TileList& list, int s, int d);

} // namespace kovalt
