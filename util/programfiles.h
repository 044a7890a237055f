#pragma once

#include <QString>

namespace kovalt {

/// The names of the files the bar and kovalt05-admin find in the program directory; every other
/// place spells them through these.
namespace ProgramFiles {
/// The program itself; its date is the local version, and the placement store is named after it.
inline QString Program() {
    return QStringLiteral("kovalt05.exe");
}
/// The settings file: servers, update server and, in section [TForm3], the bar's placement.
inline QString Settings() {
    return QStringLiteral("kovalt05.ini");
}
/// The module list and its backups: the first ever and the last before each write.
inline QString ModuleList() {
    return QStringLiteral("moduly.ini");
}
inline QString ModuleListFirstBackup() {
    return QStringLiteral("moduly.ori");
}
inline QString ModuleListLastBackup() {
    return QStringLiteral("moduly.old");
}
/// Present in a developer's program directory: the bar then skips the update check.
inline QString DeveloperMarker() {
    return QStringLiteral("unit3.cpp");
}
/// The versions the last update check compared.
inline QString VersionLog() {
    return QStringLiteral("verze.log");
}
/// The update log, "updlog/kovalt05.log".
inline QString UpdateLogFolder() {
    return QStringLiteral("updlog");
}
inline QString UpdateLog() {
    return QStringLiteral("kovalt05.log");
}
/// The update server's files.
inline QString VersionFile() {
    return QStringLiteral("setupkovalt05.ver");
}
inline QString Installer() {
    return QStringLiteral("setupkovalt05.exe");
}
inline QString SignatureFile() {
    return QStringLiteral("setupkovalt05.sig");
}
} // namespace ProgramFiles

} // namespace kovalt
