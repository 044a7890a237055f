// POSIX: no shell; the program is found as a Windows process start would find it.
#include "../runcommand.h"

#include <QFileInfo>
#include <QProcess>

namespace kovalt {

namespace {
bool Start(const QString& program, const QStringList& args, const QString& workDir) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(args);
    if (!workDir.isEmpty()) process.setWorkingDirectory(workDir);
    return process.startDetached();
}
} // namespace

bool RunCommand(const QString& commandLine, bool hidden, bool wait) {
    Q_UNUSED(hidden);
    QStringList args = SplitCommandLine(commandLine);
    if (args.isEmpty()) return false;
    const QString program = ResolveProgram(args.takeFirst());
    if (program.isEmpty()) return false;
    if (!wait) return QProcess::startDetached(program, args);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(program, args);
    if (!process.waitForStarted(-1)) return false;
    process.waitForFinished(-1);
    return true;
}

bool RunCommandIn(const QString& commandLine, const QString& workDir) {
    QStringList args = SplitCommandLine(commandLine);
    if (args.isEmpty()) return false;
    const QString program = ResolveProgram(args.takeFirst());
    return !program.isEmpty() && Start(program, args, workDir);
}

bool StartProgramFile(const QString& programPath, const QString& commandLine, const QString& workDir) {
    // Only a full path: a bare or relative name would be looked up, or taken from the current folder.
    if (!QFileInfo(programPath).isAbsolute()) return false;
    QStringList args = SplitCommandLine(commandLine);
    if (!args.isEmpty()) args.removeFirst();
    return Start(programPath, args, workDir);
}

} // namespace kovalt
