#pragma once

#include <QString>

namespace kovalt::admin {

// Each command works on the program directory dir (with its trailing separator), prints its items
// on standard output and returns the exit status; a file that cannot be read or written throws Error.

/// The tiles of server mode: number, name, address line, "active" or "inactive".
int Servers(const QString& dir);
/// The activation of server mode for the entry named exactly name; with test, the connection test
/// decides the exit status. An unknown name is a UsageError and leaves the file unchanged.
int Activate(const QString& dir, const QString& name, bool test);
/// The server label of the connection notice.
int Label(const QString& dir);
/// "OK", or the client library's error number and text (exit 1).
int TestConnection(const QString& dir);
/// The shown modules (slot, name, command, description) and the sections left out, with why.
int Modules(const QString& dir);
/// Local version, remote version and outcome of the update check (exit 1 for "E"); with FTPkey,
/// then the signature: "ok", "missing", "bad" or "not required", with the reason.
int CheckUpdate(const QString& dir);
/// Writes a new secret signing key to file (never over an existing one) and prints its FTPkey line.
int KeyGen(const QString& file);
/// Signs dir's setupkovalt05.exe for the version of dir's setupkovalt05.ver with the secret key of
/// keyFile, writing dir's setupkovalt05.sig.
int Sign(const QString& keyFile, const QString& dir);
/// Writes a release into outDir: installer as setupkovalt05.exe, setupkovalt05.ver announcing the
/// date of program by the bar's rule and, with keyFile, setupkovalt05.sig. Refuses a release that
/// is not newer than outDir's version file, and an installer that does not carry that release.
int Publish(const QString& keyFile, const QString& program, const QString& installer, const QString& outDir);

} // namespace kovalt::admin
