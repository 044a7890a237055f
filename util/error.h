#pragma once

#include <QString>
#include <exception>

namespace kovalt {

/// An error whose message is meant for the user; the general error report shows it.
class Error : public std::exception {
public:
    explicit Error(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};

/// The text of an exception for the user: an Error's own message, else what() in the local encoding.
inline QString ErrorText(const std::exception& error) {
    if (const auto* own = dynamic_cast<const Error*>(&error)) return own->message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace kovalt
