#pragma once

#include "updatecheck.h"

#include <QObject>

#include <memory>
#include <thread>

namespace kovalt {

class IdFtp;

/// Runs the update check's transfer (TransferUpdate) on a thread of its own and reports to the
/// thread that owns it by queued signals, so a window never waits for the server.
class UpdateCheckWorker : public QObject {
    Q_OBJECT
public:
    explicit UpdateCheckWorker(QObject* parent = nullptr);
    /// Aborts a running transfer and waits for its thread, which an aborted transfer ends at once.
    ~UpdateCheckWorker() override;

    /// Starts the transfer with ftp, which must outlive this object or the transfer; false when
    /// one is running. ftp's OnWork and ShouldAbort belong to the worker until finished.
    bool Start(IdFtp& ftp, const UpdatePlan& plan);
    /// Makes the running transfer end soon (it then fails); finished still comes.
    void Abort();
    /// From Start until finished is emitted.
    bool Running() const { return m_running; }

signals:
    /// The client moved bytes; merged while one is still on its way, so a busy window never holds
    /// up the transfer.
    void progress();
    /// The transfer's result; after every progress it caused.
    void finished(const kovalt::UpdateResult& result);

private:
    struct Job;
    void Deliver(const std::shared_ptr<Job>& job, const UpdateResult& result);

    std::shared_ptr<Job> m_job;
    std::thread m_thread;
    IdFtp* m_ftp = nullptr;
    bool m_running = false;
};

} // namespace kovalt
