// Module mode: the tiles, scrolling and launching.
#include "app/unit3.h"

#include "app/firstpaint.h"
#include "app/notice.h"
#include "app/picture.h"
#include "modules/launch.h"
#include "modules/layout.h"
#include "modules/modulelist.h"
#include "servers/settingsfile.h"
#include "tiles/colours.h"
#include "tiles/gradientpanel.h"
#include "tiles/icons.h"
#include "tiles/moduletile.h"
#include "tiles/tilewidgets.h"
#include "util/error.h"
#include "util/fileutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>
#include <memory>

namespace {
constexpr int EmptyColumnIconWidth = 32;
} // namespace

void TForm3::NaplnExe() {
    auto& tiles = Tiles;
    if (!tiles.data.view.Connected) {
        QString label;
        try {
            label = kovalt::ServerLabel();
        } catch (const kovalt::Error&) {
            // Without a settings file the notice still shows and the run still ends.
        }
        Hlaseni(QStringLiteral("Kovalt05"), kovalt::ConnectionErrorText(label), QStringLiteral("OK"), QString());
        close();
        EndRun(0);
        return;
    }
    // A refill after a server's activation keeps the ready indicator; at start-up the column is
    // followed by the update check.
    const bool refill = m_state == RunState::Ready || m_state == RunState::Activating || m_state == RunState::Refilling;
    // At start-up, after the connection test, the bar shows with its first tile and the column
    // then appears tile by tile. It shows where the finished column will stand and in the stored
    // look, which the start gives it after the fill, so the window does not jump or flash.
    const bool showWhileFilling = m_state == RunState::Testing && !isVisible();
    SetState(refill ? RunState::Refilling : RunState::Filling);
    // The fill shows the bar itself; that show does not choose the mode again.
    m_shown = true;
    struct Build {
        // Most tiles start the same program; its icon is taken once per build.
        kovalt::IconBuildCache iconCache;
        // The icons' scratch files live only while the column is built.
        kovalt::IconScratchCleanup iconScratch{kovalt::ProgramDir()};
        kovalt::ColumnLayout layout{0, 0};
        int iconWidth = 0;
        QColor text;
        bool sizedAhead = false;
    };
    const int screenHeight = ScreenSize().height();
    tiles.data.view.ServerMode = false;
    tiles.data.view.First = 0;
    tiles.data.view.Last = 0;
    tiles.ClearSlots();
    kovalt::ReadModuleSlots(Tiles.data, kovalt::ProgramDir());
    auto build = std::make_shared<Build>();
    const int w = SirkaIkony();
    build->iconWidth = w;
    move(x(), 10);
    // With no tile to take a width from, the bar is as wide as with the shell's usual 32-pixel
    // icons, so its title strip with the close and minimise pictures shows and the bar can be closed.
    resize(kovalt::ModuleFormWidth(w > 0 ? w : EmptyColumnIconWidth), height());
    tiles.data.view.First = 1;
    build->text = kovalt::FromColorRef(m_textColor);
    build->sizedAhead = showWhileFilling && tiles.data.view.Count > 0;
    if (build->sizedAhead) {
        const kovalt::ColumnLayoutResult column =
            kovalt::LayOutColumn(screenHeight, kovalt::ModuleTileHeight(w), tiles.data.view.Count, height());
        resize(width(), column.formHeight);
        RestorePlacementOr(QPoint(x(), column.formTop));
        const kovalt::Appearance look = FormStorage1.ReadAppearance();
        setWindowOpacity((look.opacity & 0xFF) / 255.0);
        build->text = kovalt::FromColorRef(look.textColour);
    }
    build->layout = kovalt::ColumnLayout(screenHeight, kovalt::ModuleTileHeight(w));
    // A refill is shown once whole; at start-up the column appears tile by tile while later icons
    // are still being taken.
    if (refill) setUpdatesEnabled(false);
    m_moduleFill->Start(
        tiles.data.view.Count,
        [this, build](int j) {
            auto& tiles = Tiles;
            const kovalt::TilePlacement placement = build->layout.Place(j);
            if (placement.formHeight > 0 && !build->sizedAhead) resize(width(), placement.formHeight);
            tiles.data.view.Last = build->layout.Last();
            const kovalt::TileControls tile =
                kovalt::MakeModuleTile(tiles, this, j, build->iconWidth, placement, build->text);
            if (build->sizedAhead) tile.caption->SetTextColor(build->text);
            connect(tile.panel, &kovalt::GradientPanel::clicked, this, [this, p = tile.panel] { JvGradient1Click(p); });
            kovalt::TileCaption* caption = tile.caption;
            connect(caption, &kovalt::TileCaption::clicked, this, [this, caption] { Jv2Click(caption); });
            connect(caption, &kovalt::TileCaption::mousePressed, this,
                    [this, caption](Qt::MouseButton button, QPoint pos) { Panel1MouseDown(caption, button, pos); });
            connect(caption, &kovalt::TileCaption::dragOver, this,
                    [this, caption](QObject* source, bool* accept) { Panel1DragOver(caption, source, accept); });
            connect(caption, &kovalt::TileCaption::dropped, this,
                    [this, caption](QObject* source) { Panel1DragDrop(caption, source); });
            connect(tile.image, &kovalt::TileImage::clicked, this, [this, i = tile.image] { Jv3Click(i); });
            NastavIkonu(j);
            if (build->sizedAhead && !isVisible()) show();
        },
        [this, build] {
            Tiles.data.view.Last = build->layout.Finish(Tiles.data.view.Count);
            ModuleFillEnded();
        });
}

void TForm3::ModuleFillEnded() {
    const bool refill = m_state == RunState::Refilling;
    SetState(refill ? RunState::Ready : RunState::Waiting);
    UkazNahoruDolu();
    FocusFirstTile();
    RestorePlacementOr(QPoint(x(), kovalt::CentredTop(ScreenSize().height(), height())));
    if (refill)
        setUpdatesEnabled(true);
    else
        Timer1->start();
    kovalt::ReportFilled();
    if (auto then = std::move(m_afterModuleFill)) {
        m_afterModuleFill = nullptr;
        then();
    }
}

void TForm3::UkazNahoruDolu() {
    const kovalt::ArrowState arrows = kovalt::ArrowsOf(Tiles.data);
    JvImage3->hide();
    JvImage4->hide();
    if (arrows.up) JvImage3->show();
    if (arrows.down) JvImage4->show();
}

void TForm3::JvImage3Click() {
    if (!Ready()) return;
    PosunNahoru();
}

void TForm3::JvImage4Click() {
    if (!Ready()) return;
    PosunDolu();
}

namespace {

void Launch(TForm3* bar, QObject* sender) {
    if (bar->Testing()) return;
    const int j = kovalt::TagOf(sender);
    if (j < 1 || j > kovalt::MaxTiles) return;
    const QString dir = kovalt::ProgramDir();
    if (kovalt::FolderNameHasQuote(dir)) {
        kovalt::MessageBox::error(
            QStringLiteral("Kovalt05"),
            QStringLiteral("Modul nelze spustit: název složky programu obsahuje uvozovky (\").\r") +
                QDir::toNativeSeparators(dir));
        return;
    }
    kovalt::StartModule(bar->Tiles.data[j].command);
    bar->showMinimized();
}

} // namespace

void TForm3::JvGradient1Click(QObject* sender) {
    if (!Ready()) return;
    const int j = kovalt::TagOf(sender);
    if (j < 1 || j > kovalt::MaxTiles || Tiles.data[j].command.isEmpty()) return;
    Launch(this, sender);
}

void TForm3::Jv2Click(QObject* sender) {
    Launch(this, sender);
}

void TForm3::Jv3Click(QObject* sender) {
    Launch(this, sender);
}

int TForm3::SirkaIkony() {
    return kovalt::FirstIconWidth(Tiles.data, kovalt::ProgramDir());
}

void TForm3::NastavIkonu(int j) {
    kovalt::SetTileIcon(Tiles, j, kovalt::ProgramDir());
}

// A step that the build is still laying out would start from a Last of 0.
void TForm3::PosunDolu() {
    if (!Building() && Tiles.ScrollDown(this)) UkazNahoruDolu();
}

void TForm3::PosunNahoru() {
    if (!Building() && Tiles.ScrollUp(this)) UkazNahoruDolu();
}
