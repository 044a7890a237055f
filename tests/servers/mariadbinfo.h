/*
 * Describes the private MariaDB server of a test run and opens an administrator session on it.
 * MariaDbInfo::load reads KEY=VALUE lines from the file named by KOVALT_MARIADB_INFO, and valid()
 * should be checked before any field is used. RootSession takes that info, connects in its
 * constructor and keeps the failure text instead of throwing. Its exec and scalar send statements
 * as cp1250 bytes and decode answers the same way, so non-ASCII account names and passwords reach
 * the server as the bar would send them. Once set, error_ is never cleared, so ok() stays false
 * for the rest of the session's life.
 */
#pragma once

// The private MariaDB server of the test run, as the mariadb fixture describes it.

#include <QFile>
#include <QHash>
#include <QString>

#include <mysql.h>

#include "util/codepage.h"

struct MariaDbInfo {
    QString host;
    int port = 0;
    QString socket;
    QString user;
    QString password;
    QString database;
    QString rootUser;
    QString adminUser; // root's rights over TCP, for programs without the socket
    QString adminPassword;
    QString error;

    // Only an empty error means valid; load sets the error both for a missing file and for
    // incomplete contents.
    bool valid() const { return error.isEmpty(); }

    static MariaDbInfo load() {
        MariaDbInfo info;
        const QString path = qEnvironmentVariable("KOVALT_MARIADB_INFO");
        QFile file(path);
        // An unset variable gives an empty path, reported the same way as a file that cannot be
        // opened.
        if (path.isEmpty() || !file.open(QIODevice::ReadOnly)) {
            info.error = QStringLiteral("no MariaDB fixture info at '%1'").arg(path);
            return info;
        }
        QHash<QString, QString> values;
        // Lines without "=" or starting with "=" are skipped. Values are trimmed, which also drops
        // a Windows "\r", but keys are not. A repeated key keeps its last value, since insert
        // replaces.
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype eq = line.indexOf('=');
            if (eq > 0) values.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).trimmed());
        }
        info.host = values.value(QStringLiteral("HOST"));
        // A missing or non-numeric PORT reads as 0, which the check below rejects.
        info.port = values.value(QStringLiteral("PORT")).toInt();
        info.socket = values.value(QStringLiteral("SOCKET"));
        info.user = values.value(QStringLiteral("USER"));
        info.password = values.value(QStringLiteral("PASSWORD"));
        info.database = values.value(QStringLiteral("DATABASE"));
        info.rootUser = values.value(QStringLiteral("ROOT_USER"));
        info.adminUser = values.value(QStringLiteral("ADMIN_USER"));
        info.adminPassword = values.value(QStringLiteral("ADMIN_PASSWORD"));
        // Only port, socket and user are required; host, password, database and the root and admin
        // names may be empty.
        if (info.port <= 0 || info.socket.isEmpty() || info.user.isEmpty())
            info.error = QStringLiteral("incomplete MariaDB fixture info in '%1'").arg(path);
        return info;
    }
};

// An administrator session over the server's socket, speaking cp1250 like the bar.
class RootSession {
public:
    explicit RootSession(const MariaDbInfo& info) {
        mysql_ = mysql_init(nullptr);
        // The character set is chosen before connecting, so the session talks cp1250 from the
        // start.
        mysql_options(mysql_, MYSQL_SET_CHARSET_NAME, "cp1250");
        unsigned timeout = 10;
        // Connect timeout of 10 seconds, so a dead server fails the setup instead of hanging it.
        mysql_options(mysql_, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
#ifdef Q_OS_WIN
        // No Unix socket on Windows: the administrator account over TCP.
        if (!mysql_real_connect(mysql_, info.host.toUtf8().constData(), info.adminUser.toUtf8().constData(),
                                info.adminPassword.toUtf8().constData(), nullptr, static_cast<unsigned>(info.port),
                                nullptr, 0))
#else
        if (!mysql_real_connect(mysql_, "localhost", info.rootUser.toUtf8().constData(), "", nullptr, 0,
                                info.socket.toUtf8().constData(), 0))
#endif
            error_ = QString::fromUtf8(mysql_error(mysql_));
    }
    // Closed even after a failed connect, since mysql_init has already allocated the handle.
    ~RootSession() {
        mysql_close(mysql_);
    }
    // The object owns the MYSQL handle, so a copy would close the same handle twice.
    RootSession(const RootSession&) = delete;
    RootSession& operator=(const RootSession&) = delete;

    bool ok() const {
        return error_.isEmpty();
    }
    QString error() const {
        return error_;
    }

    // The statement goes as cp1250 bytes; false (and error()) when the server refuses it.
    bool exec(const QString& sql) {
        const QByteArray bytes = kovalt::EncodeCp1250(sql);
        // The length is passed explicitly, so the encoded bytes are sent as they are, NUL bytes
        // included.
        if (mysql_real_query(mysql_, bytes.constData(), static_cast<unsigned long>(bytes.size())) != 0) {
            error_ = QString::fromUtf8(mysql_error(mysql_));
            return false;
        }
        // The result set must be read and freed before the next query on this connection;
        // statements without one give null here.
        if (MYSQL_RES* result = mysql_store_result(mysql_)) mysql_free_result(result);
        return true;
    }

    // The first column of the first row, or an empty text.
    QString scalar(const QString& sql) {
        const QByteArray bytes = kovalt::EncodeCp1250(sql);
        if (mysql_real_query(mysql_, bytes.constData(), static_cast<unsigned long>(bytes.size())) != 0) {
            error_ = QString::fromUtf8(mysql_error(mysql_));
            return {};
        }
        MYSQL_RES* result = mysql_store_result(mysql_);
        // A query without a result set gives empty text and leaves error_ as it was.
        if (!result) return {};
        QString value;
        // A SQL NULL in the first column, like an empty result, gives empty text.
        if (MYSQL_ROW row = mysql_fetch_row(result); row && row[0]) value = kovalt::DecodeCp1250(QByteArray(row[0]));
        mysql_free_result(result);
        return value;
    }

private:
    MYSQL* mysql_ = nullptr;
    QString error_;
};
