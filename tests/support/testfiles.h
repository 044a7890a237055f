#pragma once

#include <QByteArray>
#include <QString>

/// The whole file, or nothing when it cannot be read (a missing file reads as empty).
QByteArray ReadBytes(const QString& path);
/// Writes the file with exactly these bytes, replacing any old content; a file that cannot be
/// written fails the running test.
void WriteBytes(const QString& path, const QByteArray& bytes);
/// A file or folder of the test data, tests/data: TestData("servers/example.ini").
QString TestData(const QString& relativePath);
