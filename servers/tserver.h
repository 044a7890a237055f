#pragma once

#include <QString>

namespace kovalt {

/// One database server entry of server mode.
struct tserver {
    QString server;
    QString ip;
    bool aktivni = false;
};

} // namespace kovalt
