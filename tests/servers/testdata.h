/*
 * Finds server test data under "servers/" and either copies a named file into a temporary
 * directory or reads its bytes.
 */
#pragma once

#include "support/testfiles.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtTest>

// Copies a file of tests/data/servers into dir and returns the copy's path.
inline QString CopyServersData(const QTemporaryDir& dir, const QString& name) {
    const QString source = TestData(QStringLiteral("servers/") + name);
    const QString target = dir.filePath(name);
    // QFile::copy refuses to overwrite, so a stale copy is removed first; the mode set below keeps
    // the copy writable by its owner.
    QFile::remove(target);
    if (!QFile::copy(source, target)) qFatal("cannot copy test data %s", qPrintable(source));
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return target;
}

inline QByteArray ServersDataBytes(const QString& name) {
    return ReadBytes(TestData(QStringLiteral("servers/") + name));
}
