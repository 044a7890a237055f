/*
 * Runs TransferUpdate on a thread of its own and carries its progress and result back to the
 * worker's thread by queued calls. Each Start makes a fresh Job, shared by the FTP callbacks, the
 * thread and the queued lambdas. A queued call whose Job is no longer m_job does nothing, so an
 * event from an earlier transfer never reaches a later one. Deliver joins the thread and detaches
 * the callbacks from the client, and only then clears m_running and emits finished.
 */
#include "updatecheckworker.h"

#include "idftp.h"

#include <atomic>

namespace kovalt {

// These flags are shared with the transfer thread, hence atomic. aborted answers the client's
// ShouldAbort, and progressPending keeps at most one progress call queued at a time.
struct UpdateCheckWorker::Job {
    std::atomic<bool> aborted{false};
    std::atomic<bool> progressPending{false};
};

UpdateCheckWorker::UpdateCheckWorker(QObject* parent) : QObject(parent) {}

UpdateCheckWorker::~UpdateCheckWorker() {
    Abort();
    // The thread posts to this object only while it runs, so once it is joined nothing reaches a
    // deleted worker; QObject drops what is still queued.
    if (m_thread.joinable()) m_thread.join();
    if (m_ftp && m_running) {
        m_ftp->OnWork = nullptr;
        m_ftp->ShouldAbort = nullptr;
    }
}

bool UpdateCheckWorker::Start(IdFtp& ftp, const UpdatePlan& plan) {
    if (m_running) return false;
    if (m_thread.joinable()) m_thread.join();
    auto job = std::make_shared<Job>();
    m_job = job;
    m_ftp = &ftp;
    m_running = true;
    ftp.ShouldAbort = [job] { return job->aborted.load(); };
    ftp.OnWork = [this, job](WorkMode, qint64) {
        // exchange returns the old value, so only the first work event after the last delivered
        // progress queues a call; the events that follow merge into it.
        if (!job->progressPending.exchange(true))
            QMetaObject::invokeMethod(
                this,
                [this, job] {
                    job->progressPending = false;
                    if (job == m_job) emit progress();
                },
                Qt::QueuedConnection);
    };
    // plan is captured by copy, so the thread does not depend on the caller's plan living on.
    m_thread = std::thread([this, job, &ftp, plan] {
        UpdateResult result = TransferUpdate(ftp, plan);
        // Queued behind every progress event, so those come first.
        QMetaObject::invokeMethod(
            this, [this, job, result = std::move(result)] { Deliver(job, result); }, Qt::QueuedConnection);
    });
    return true;
}

void UpdateCheckWorker::Abort() {
    if (!m_running || !m_job) return;
    m_job->aborted = true;
    m_ftp->Abort();
}

void UpdateCheckWorker::Deliver(const std::shared_ptr<Job>& job, const UpdateResult& result) {
    if (job != m_job || !m_running) return;
    if (m_thread.joinable()) m_thread.join();
    m_ftp->OnWork = nullptr;
    m_ftp->ShouldAbort = nullptr;
    m_running = false;
    emit finished(result);
}

} // namespace kovalt
