/*
 * Test file helpers: reading a whole file, writing a file with exactly the given bytes or failing
 * the running test, and building paths under the folder named by KOVALT_TEST_DATA.
 */
#include "testfiles.h"

#include <QFile>
#include <QTest>

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        QTest::qFail(qPrintable(QStringLiteral("cannot write %1: %2").arg(path, file.errorString())), __FILE__,
                     __LINE__);
}

QString TestData(const QString& relativePath) {
    return qEnvironmentVariable("KOVALT_TEST_DATA") + u'/' + relativePath;
}
