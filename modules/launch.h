#pragma once

#include <QString>

namespace kovalt {

/// Everything up to and including the last path separator or drive colon; empty when none.
QString DirectoryPart(const QString& path);
/// The command line of a module command: the command in one pair of double quotes. Every quote
/// after the program name that closes an argument has the backslashes before it doubled, so that
/// an argument ending in a separator (as {path} does) keeps it by Windows' rules instead of
/// escaping the quote.
QString LaunchCommandLine(const QString& command);
/// Starts the quoted command without waiting, in the folder of the command's program (the new
/// process's current folder; the caller's own is left alone). True when the process was started.
bool StartModule(const QString& command);
/// A program folder whose name holds a double quote cannot be passed in a command line: {path}
/// would split the arguments there. The bar refuses to start modules from such a folder.
bool FolderNameHasQuote(const QString& programDir);

} // namespace kovalt
