// Windows: the bar's side of the process start; the start itself is in process.cpp.
#include "../runcommand.h"
#include "process.h"

#include <QDir>

namespace kovalt {

// Passes only the command line and the two flags; the result reports whether the process started,
// not how it ended.
bool RunCommand(const QString& commandLine, bool hidden, bool wait) {
    return win32::StartProcess(commandLine.toStdWString(), hidden, wait).started;
}

// Starts the process visible and without waiting. The empty string fills the program-path argument
// so the working directory, converted to backslashes, can be passed.
bool RunCommandIn(const QString& commandLine, const QString& workDir) {
    return win32::StartProcess(commandLine.toStdWString(), false, false, std::wstring(),
                               QDir::toNativeSeparators(workDir).toStdWString())
        .started;
}

bool StartProgramFile(const QString& programPath, const QString& commandLine, const QString& workDir) {
    // Empty or relative program paths are refused before any start is attempted.
    if (programPath.isEmpty() || QDir::isRelativePath(programPath)) return false;
    // The command line is passed separately from the program path.
    return win32::StartProcess(commandLine.toStdWString(), false, false,
                               QDir::toNativeSeparators(programPath).toStdWString(),
                               QDir::toNativeSeparators(workDir).toStdWString())
        .started;
}

} // namespace kovalt
