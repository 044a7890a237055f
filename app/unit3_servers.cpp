// Server mode: the server tiles and the activation of a server.
#include "app/unit3.h"

#include "app/application.h"
#include "app/notice.h"
#include "modules/layout.h"
#include "servers/serverlist.h"
#include "servers/settingsfile.h"
#include "tiles/colours.h"
#include "tiles/gradientpanel.h"
#include "tiles/servertile.h"
#include "tiles/tilewidgets.h"
#include "util/error.h"
#include "util/textfile.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProgressBar>
#include <QTimer>

#include <memory>

namespace {

// The red frame and the "checked" state of each server tile as the settings file now has them:
// after an activation, whether its test succeeds or not.
void ShowActiveServers(kovalt::TileColumn& tiles, const QStringList& serverPart) {
    for (int j = 1; j <= tiles.data.view.Count; ++j) {
        kovalt::tserver& server = tiles.data[j].server;
        const bool active = kovalt::IsServerActive(serverPart, server.server);
        if (active == server.aktivni) continue;
        server.aktivni = active;
        kovalt::GradientPanel* panel = tiles.controls[j].panel;
        if (!panel) continue;
        panel->SetFrameWidth(active ? 2 : 1);
        panel->SetFrameColor(kovalt::FromColorRef(active ? kovalt::Colours::Red : kovalt::Colours::Black));
        if (QAccessible::isActive()) {
            QAccessible::State changed;
            changed.checked = true;
            QAccessibleStateChangeEvent event(panel, changed);
            QAccessible::updateAccessibility(&event);
        }
    }
}

} // namespace

void TForm3::NabidkaServer() {
    auto& tiles = Tiles;
    tiles.data.view.ServerMode = true;
    SettingsLines.clear();
    LogonLines.clear();
    // An unreadable file goes on to the general error report: no tiles, no update check.
    SettingsLines = kovalt::ReadTextFile(kovalt::SettingsFilePath()).lines;
    LogonLines = kovalt::ExtractServerPart(SettingsLines);
    const QList<kovalt::tserver> entries = kovalt::ServerTiles(LogonLines);
    for (int j = 1; j <= kovalt::MaxTiles; ++j)
        tiles.data[j].server = j <= entries.size() ? entries[j - 1] : kovalt::tserver{};
    // ServerFillEnded shows the progress bar and starts the timer once the column is built.
    NaplnServer();
}

void TForm3::NaplnServer() {
    auto& tiles = Tiles;
    tiles.data.view.Last = 0;
    tiles.ClearSlots();
    int n = 0;
    for (int j = 1; j <= kovalt::MaxTiles; ++j) {
        const kovalt::tserver& entry = tiles.data[j].server;
        if (entry.server.isEmpty()) continue;
        tiles.data[j].name = entry.server;
        tiles.data[j].description = entry.ip;
        tiles.data[j].command.clear();
        ++n;
    }
    move(0, 10);
    tiles.data.view.First = 1;
    tiles.data.view.Count = n;

    auto layout = std::make_shared<kovalt::ColumnLayout>(ScreenSize().height(), kovalt::ServerTileHeight);
    // The column paints tile by tile; double clicks meanwhile meet the closed gate.
    m_serverFill->Start(
        n,
        [this, layout](int j) {
            auto& tiles = Tiles;
            const kovalt::TilePlacement placement = layout->Place(j);
            if (placement.formHeight > 0) resize(width(), placement.formHeight);
            tiles.data.view.Last = layout->Last();
            const auto tile = kovalt::MakeServerTile(tiles, this, j, placement, kovalt::FromColorRef(TextColor()));
            connect(tile.panel, &kovalt::GradientPanel::doubleClicked, this,
                    [this, panel = tile.panel] { JvGradient2Click(panel); });
        },
        [this, layout, n] {
            Tiles.data.view.Last = layout->Finish(n);
            ServerFillEnded();
        });
}

void TForm3::ServerFillEnded() {
    auto& tiles = Tiles;
    SetState(RunState::Waiting);
    int active = 0;
    for (int j = 1; j <= kovalt::MaxTiles; ++j) {
        if (!tiles.data[j].server.server.isEmpty() && tiles.data[j].server.aktivni) active = j;
    }
    // One step more than needed: the extra one does nothing once the last tile shows.
    if (active > tiles.data.view.Last) {
        const int steps = active - tiles.data.view.Last + 1;
        for (int i = 0; i < steps; ++i)
            PosunDolu();
    }
    UkazNahoruDolu();
    if (!windowFlags().testFlag(Qt::WindowStaysOnTopHint)) setWindowFlag(Qt::WindowStaysOnTopHint, true);
    raise();
    activateWindow();
    FocusFirstTile();
    JvProgressBar1->show();
    Timer1->start();
    NastavBarvuPisma(m_textColor);
    emit modeSelected(true);
}

bool TForm3::AktivujServer(int idx) {
    auto& tiles = Tiles;
    if (idx < 1 || idx > kovalt::MaxTiles) return false;
    // A failed write leaves the file as it was; without the new block there is nothing to test.
    if (!kovalt::Reported([&] {
            kovalt::ActivateServerInFile(kovalt::SettingsFilePath(), SettingsLines, LogonLines,
                                         tiles.data[idx].server.server);
        }))
        return false;
    ShowActiveServers(tiles, LogonLines);
    // A close by the window system while the test runs gives it up: nothing more is told.
    TestCon(TestPurpose::Activation);
    return true;
}

void TForm3::JvGradient2Click(QObject* sender) {
    // A double click while an activation waits for its test would start a second one.
    if (!Ready()) return;
    AktivujServer(kovalt::TagOf(sender));
}

void TForm3::FinishActivation() {
    if (!Tiles.data.view.Connected) {
        // The server tiles stay; the bar is ready for another choice.
        SetState(RunState::Ready);
        Hlaseni(QStringLiteral("Kovalt05"), kovalt::ConnectionErrorText(kovalt::ServerLabel()), QStringLiteral("OK"),
                QString());
        return;
    }
    SettingsLines.clear();
    LogonLines.clear();
    NaplnExe();
}
