#include "launch.h"
#include "modulelist.h"

#include "util/runcommand.h"

#include <QDir>

namespace kovalt {

QString DirectoryPart(const QString& path) {
    qsizetype cut = qMax(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    cut = qMax(cut, path.lastIndexOf(u':'));
    return path.left(cut + 1);
}

QString LaunchCommandLine(const QString& command) {
    const QString line = u'"' + command + u'"';
    QString out;
    out.reserve(line.size() + 8);
    // Quotes alternate: the 1st opens the program name, the 2nd closes it (no escapes there), then
    // each even one closes an argument.
    int quotes = 0;
    qsizetype backslashes = 0;
    for (const QChar c : line) {
        if (c == u'"') {
            ++quotes;
            if (quotes > 2 && quotes % 2 == 0) out += QString(backslashes, u'\\');
        }
        backslashes = c == u'\\' ? backslashes + 1 : 0;
        out += c;
    }
    return out;
}

bool StartModule(const QString& command) {
    const QString dir = DirectoryPart(ProgramPathOf(command));
    return RunCommandIn(LaunchCommandLine(command), dir);
}

bool FolderNameHasQuote(const QString& programDir) {
    return programDir.contains(u'"');
}

} // namespace kovalt
