/*
 * Turns the server part of the settings file into entries and tiles. Parsing pairs each address
 * line with the name line above it. The tiles are those entries sorted by name, with the entries
 * that have no address removed afterwards. IsServerActive and ActiveServerNumber both go by the
 * aktivni flag, which parsing sets only for an uncommented address line.
 */
#include "serverlist.h"

#include "settingsfile.h"

#include <QCollator>

#include <algorithm>

namespace kovalt {

QList<tserver> ParseServerEntries(const QStringList& serverPart) {
    QList<tserver> servers;
    // Counts name lines past the table too, so the blocks beyond it keep their lines to themselves.
    int n = 0;
    for (const QString& line : serverPart) {
        const LineKind kind = ClassifyLine(line);
        if (kind == LineKind::Name) {
            ++n;
            if (n <= kMaxServers) servers.append(tserver{WithoutSemicolons(line), {}, false});
            continue;
        }
        // Lines before the first name line and the lines of blocks past the table are skipped; key
        // lines other than addresses set nothing.
        if (n < 1 || n > kMaxServers) continue;
        tserver& entry = servers[n - 1];
        if (kind == LineKind::AddressCommented) {
            entry.ip = WithoutSemicolons(line);
        } else if (kind == LineKind::AddressActive) {
            entry.ip = WithoutSemicolons(line);
            entry.aktivni = true;
        }
    }
    return servers;
}

void SortServers(QList<tserver>& servers, const QLocale& locale) {
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    bool swapped = true;
    while (swapped) {
        swapped = false;
        for (qsizetype i = 0; i + 1 < servers.size(); ++i) {
            // A pass stops at the first entry with an empty name, so that entry and every later
            // one keep their places.
            if (servers[i + 1].server.isEmpty()) break;
            if (collator.compare(servers[i].server, servers[i + 1].server) > 0) {
                servers.swapItemsAt(i, i + 1);
                swapped = true;
            }
        }
    }
}

void DropServersWithoutIp(QList<tserver>& servers) {
    servers.removeIf([](const tserver& entry) { return entry.ip.isEmpty(); });
}

QList<tserver> ServerTiles(const QStringList& serverPart, const QLocale& locale) {
    QList<tserver> servers = ParseServerEntries(serverPart);
    SortServers(servers, locale);
    DropServersWithoutIp(servers);
    return servers;
}

bool IsServerActive(const QStringList& serverPart, const QString& name) {
    const QList<tserver> entries = ParseServerEntries(serverPart);
    return std::any_of(entries.cbegin(), entries.cend(),
                       [&](const tserver& e) { return e.aktivni && e.server == name; });
}

int ActiveServerNumber(const QList<tserver>& servers) {
    int active = 0;
    for (qsizetype j = 0; j < servers.size(); ++j) {
        // A later active entry overwrites an earlier one: with active entries at indexes 1 and 3,
        // the result is 4.
        if (servers[j].aktivni) active = int(j) + 1;
    }
    return active;
}

} // namespace kovalt
