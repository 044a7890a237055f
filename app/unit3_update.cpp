// The update check: the bar as the check's host, its three steps, and IdFTP1's progress.
#include "app/unit3.h"

#include "app/application.h"
#include "app/notice.h"
#include "app/picture.h"
#include "update/updatecheck.h"

#include <QEvent>
#include <QPointer>
#include <QProgressBar>

// What the check does to the bar. Once the bar is closing, nothing more is shown or started.
class BarUpdateHost : public kovalt::UpdateHost {
public:
    explicit BarUpdateHost(TForm3* bar) : m_bar(bar) {}

    void SetProgressVisible(bool visible) override { m_bar->JvProgressBar1->setVisible(visible); }
    int ProgressPosition() const override { return m_bar->JvProgressBar1->value(); }
    void SetProgressPosition(int position) override { m_bar->JvProgressBar1->setValue(position); }
    void ShowReadyIndicator() override { m_bar->ShowReadyIndicator(); }
    void ShowInformation(const QString& caption, const QString& text) override {
        if (!m_bar->Ending()) kovalt::MessageBox::information(caption, text);
    }
    void ShowWarning(const QString& caption, const QString& text) override {
        if (!m_bar->Ending()) kovalt::MessageBox::warning(caption, text);
    }
    bool StartInstaller(const QString& programPath, const QString& commandLine) override {
        return !m_bar->Ending() && UpdateHost::StartInstaller(programPath, commandLine);
    }
    void Terminate() override {
        if (!m_bar->Ending()) m_bar->EndRun(0);
    }

private:
    TForm3* m_bar;
};

namespace {

// A close request while the check waits for the server makes its transfer end soon.
class CloseWatch : public QObject {
public:
    CloseWatch(TForm3* bar, kovalt::UpdateCheckWorker& worker) : QObject(bar), m_bar(bar), m_worker(&worker) {
        bar->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_bar && event->type() == QEvent::Close && m_worker) m_worker->Abort();
        return false;
    }

private:
    TForm3* m_bar;
    // The worker, a member of the bar, goes before the bar's children.
    QPointer<kovalt::UpdateCheckWorker> m_worker;
};

} // namespace

void TForm3::KontrolaNV() {
    // Timer1 is stopped before this runs; a check that is running is not started again.
    if (Ending() || UpdateCheck1.Running()) return;
    BarUpdateHost host(this);
    m_updatePlan = kovalt::PrepareUpdateCheck(host);
    if (m_updatePlan.skip) {
        UpdateCheckFinished(kovalt::UpdateResult{});
        return;
    }
    UpdateCheck1.Start(IdFTP1, m_updatePlan);
}

void TForm3::ConnectUpdateCheck() {
    new CloseWatch(this, UpdateCheck1);
    connect(&UpdateCheck1, &kovalt::UpdateCheckWorker::progress, this, &TForm3::IdFTP1Work);
    connect(&UpdateCheck1, &kovalt::UpdateCheckWorker::finished, this,
            [this](const kovalt::UpdateResult& result) { kovalt::Reported([&] { UpdateCheckFinished(result); }); });
}

void TForm3::UpdateCheckFinished(const kovalt::UpdateResult& result) {
    // The finishing step shows the ready indicator (the state becomes Ready) or hands over to the
    // installer (the run ends).
    BarUpdateHost host(this);
    kovalt::FinishUpdateCheck(host, m_updatePlan, result);
}

void TForm3::IdFTP1Work() {
    BarUpdateHost host(this);
    kovalt::StepUpdateProgress(host);
}
