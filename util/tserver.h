#pragma once

#include <QString>

namespace kovalt {

/// Capacity of the tile column: at most this many modules, and this many server entries, one
/// server per tile.
constexpr int MaxTiles = 50;

/// One database server entry of server mode.
struct tserver {
    QString server;
    QString ip;
    bool aktivni = false;
};

} // namespace kovalt
