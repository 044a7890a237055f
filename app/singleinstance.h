#pragma once

#include <QObject>
#include <QString>

namespace kovalt {

/// Lets one process per program file and logged-on user run (Windows compares the path without
/// regard to letter case, Linux exactly; on Windows also one per session). The first to claim the
/// name derived from them wins; a later process asks the winner to come to the front and leaves.
/// Only the same user can hold the name or call the one who holds it.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString& programFilePath, QObject* parent = nullptr);
    ~SingleInstance() override;

    /// True when this process may run; false after the running instance was asked to activate.
    bool claim();
    /// The name the guard's key is made of (for tests).
    QString key() const { return m_key; }
    /// Where a later start calls the running one: the socket file (Linux) or the pipe (Windows).
    QString serverName() const;
    static QString KeyFor(const QString& programFilePath, const QString& userId);

signals:
    /// A later start of the same program file asked this instance to come to the front.
    void activateRequested();

private:
    // Platform parts (posix/, win32/): start listening on the key, or ask the one listening.
    bool listen();
    bool askRunning();
    void announceActivation() { emit activateRequested(); }
    QString m_key;
    // The listening end, a child of this object; null while not claimed.
    QObject* m_listener = nullptr;
};

/// Platform seams (posix/, win32/).
/// The user (and on Windows the session) a guard belongs to.
QString CurrentUserId();
/// The program path as the platform compares file names (Windows folds letter case).
QString GuardPathForm(const QString& programFilePath);
/// Lets the running instance take the foreground when asked by this process.
void AllowOtherToForeground();

} // namespace kovalt
