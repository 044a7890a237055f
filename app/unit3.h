#pragma once

#include "app/columnfill.h"
#include "app/placementstore.h"
#include "servers/connection.h"
#include "tiles/tilecolumn.h"
#include "update/idftp.h"
#include "update/updatecheckworker.h"
#include "util/colorref.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QProgressBar;
class QTimer;

namespace kovalt {
class Picture;
}

/// The bar: the program's only window.
class TForm3 : public QWidget {
    Q_OBJECT
public:
    /// Where the run stands; the one gate of every handler that must wait for the bar.
    enum class RunState {
        Creating,   ///< built, not shown yet
        Testing,    ///< module mode's start: the connection test runs, the bar is held back
        Filling,    ///< the column is being built at start-up
        Waiting,    ///< built; Timer1's second before the update check
        Checking,   ///< the update check runs (and stays so when it failed with an error)
        Ready,      ///< the ready indicator shows: every handler works
        Activating, ///< server mode: a chosen server's connection test runs
        Refilling,  ///< the module column is built after an activation
        Ending,     ///< closing, or handed over to the installer
    };

    explicit TForm3(QWidget* parent = nullptr);
    ~TForm3() override;

    kovalt::PlacementStore FormStorage1;
    /// The column of tiles: the data of every slot and the controls that show it.
    kovalt::TileColumn Tiles;

    // Start-up, mode selection and the close sequence.
    void FormCreate();
    void FormShow();
    void FormClose();
    void FormDestroy();
    void Timer1Timer();

    // Window behaviour.
    void Label1MouseDown();
    void Label1MouseMove();
    void FormMouseWheelDown(QPoint screenPos);
    void FormMouseWheelUp(QPoint screenPos);
    void JvImage5Click();
    void Panel1DblClick();
    void Panel1Resize();
    void WMExitSizeMove();
    void RestorePlacement();
    /// The stored place, or else `fallback`, reached by one move: two moves in a row can reach the
    /// window system out of order (under Wine the first one won now and then).
    void RestorePlacementOr(QPoint fallback);
    /// The window system asks whether the program may end (log off, shut down).
    void WMQueryEndSession();
    /// The placement store's session-end hook and the title's move watch; called while the bar is built.
    void ConnectWindowEvents();
    /// After a show: while the bar should show and the window system has not shown it, asks again.
    void WatchShown();
    /// Asks the window system again to show the bar.
    void MapAgain();
    /// What the placement store needs to know of the bar.
    kovalt::WindowSnapshot Snapshot() const;

    // Tiles: module mode, scrolling, launching, reordering.
    void NaplnExe();
    void UkazNahoruDolu();
    void JvImage3Click();
    void JvImage4Click();
    void JvGradient1Click(QObject* sender);
    void Jv2Click(QObject* sender);
    void Jv3Click(QObject* sender);
    int SirkaIkony();
    void NastavIkonu(int j);
    void Panel1MouseDown(QObject* sender, Qt::MouseButton button, QPoint pos);
    void Panel1DragOver(QObject* sender, QObject* source, bool* accept);
    void Panel1DragDrop(QObject* sender, QObject* source);
    /// True while a fill builds the column; scroll requests are ignored until it ends.
    bool Building() const { return m_state == RunState::Filling || m_state == RunState::Refilling; }

    // Keyboard and assistive technology (unit3_keys.cpp, unit3_access.cpp).
    /// One key press on the bar; true when it was one of the bar's keys.
    bool FormKeyDown(int key, Qt::KeyboardModifiers modifiers);
    /// The tile with the keyboard focus (0: none). It is always a shown tile once a key moved it.
    int KeyTile() const { return m_keyTile; }
    /// Moves the keyboard focus to tile j, scrolling one tile at a time until it is shown.
    void FocusTile(int j);
    /// After a fill: the first shown tile takes the focus.
    void FocusFirstTile();
    /// What Enter does on tile j: a click on a module tile's panel, a double click on a server tile.
    void ActivateTile(int j);
    /// Names the fixed controls for assistive technology and gives the tiles their roles and states.
    void AccessibleControls();
    /// Tells assistive technology that the texts of tiles from to to changed (a reorder).
    void AnnounceTileTexts(int from, int to);

    // Server mode and the connection test.
    void NabidkaServer();
    void NaplnServer();
    /// Writes the activation of server idx and starts its connection test; false when nothing
    /// was started. The test's outcome (a notice or a refill) follows when it ends.
    bool AktivujServer(int idx);
    void JvGradient2Click(QObject* sender);
    /// What a connection test was started for: the module mode's start, or a server's activation.
    enum class TestPurpose { Start, Activation };
    /// Starts the connection test of the active server block; ZConnection1 reports its outcome.
    void TestCon(TestPurpose purpose = TestPurpose::Start);
    /// True while the connection test runs.
    bool Testing() const { return m_state == RunState::Testing || m_state == RunState::Activating; }
    kovalt::ConnectionTest ZConnection1;
    QStringList SettingsLines;
    QStringList LogonLines;

    // Update check.
    /// Starts the update check and returns; its transfer runs on UpdateCheck1, and the finishing
    /// step runs when it reports.
    void KontrolaNV();
    void IdFTP1Work();
    kovalt::IdFtp IdFTP1;
    /// Destroyed before IdFTP1, which its thread uses.
    kovalt::UpdateCheckWorker UpdateCheck1;
    /// True from Timer1's check until its finishing step has run (and after a check that failed
    /// with an error, which leaves the bar not ready).
    bool Checking() const { return m_state == RunState::Checking; }

    /// The readiness gate: true while the ready indicator shows and nothing runs.
    bool Ready() const { return m_state == RunState::Ready; }
    RunState State() const { return m_state; }
    /// The update check has ended without handing over: the bar becomes ready.
    void ShowReadyIndicator();
    int Opacity() const { return m_opacity; }
    void SetOpacity(int opacity);
    int TextColor() const { return m_textColor; }
    /// The bar's font colour only; NastavBarvuPisma also gives it to the tiles.
    void SetFontColor(int colour);

    /// Ends the run with this exit code without the close sequence (a failed start after its
    /// close, the installer hand-off). The bar is not shown any more.
    void EndRun(int exitCode);
    bool Ending() const { return m_state == RunState::Ending; }
    int ExitCode() const { return m_exitCode; }

    /// Seams for tests: the command line (program name first) and the Control key at first show.
    void SetArguments(const QStringList& arguments) { m_arguments = arguments; }
    void SetControlKeyProbe(std::function<bool()> probe) { m_controlKeyDown = std::move(probe); }

    void setVisible(bool visible) override;

public slots:
    /// Scroll the column by one tile (ignored while the column is built); the arrows follow.
    void PosunDolu();
    void PosunNahoru();
    /// Gives the colour to every tile's texts and to the bar's font.
    void NastavBarvuPisma(int colour);

signals:
    /// The mode selection has run; serverMode tells which mode it chose.
    void modeSelected(bool serverMode);

protected:
    void closeEvent(QCloseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    friend class BarUpdateHost;

    // Fixed controls; their object names are these names (tests and assistive tools find them so).
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    kovalt::Picture* JvImage1 = nullptr; // ready indicator
    kovalt::Picture* JvImage2 = nullptr; // close
    kovalt::Picture* JvImage3 = nullptr; // scroll up
    kovalt::Picture* JvImage4 = nullptr; // scroll down
    kovalt::Picture* JvImage5 = nullptr; // minimise
    QProgressBar* JvProgressBar1 = nullptr;
    QTimer* Timer1 = nullptr;

    void BuildControls();
    void TestConEnded(bool connected);
    /// The update check's worker reports to the bar; a close makes its transfer end soon.
    void ConnectUpdateCheck();
    void UpdateCheckFinished(const kovalt::UpdateResult& result);
    /// Module mode after its connection test: the fill, the stored look and the held-back show.
    void FinishModuleStart();
    /// A server's activation after its connection test: the notice, or the module column.
    void FinishActivation();
    /// The one place the state changes; the ready indicator follows it.
    void SetState(RunState state);
    /// The end of the fills: the state that follows, arrows, focus, place, and what waited for it.
    void ModuleFillEnded();
    void ServerFillEnded();
    void KeepFocusShown();
    void MoveModule(int delta);
    void ApplyAnchors(QWidget* parent);

    RunState m_state = RunState::Creating;
    int m_opacity = 255;
    int m_textColor = kovalt::Colours::White;
    int m_exitCode = 0;
    int m_wheelRemainder = 0;
    bool m_shown = false;
    int m_keyTile = 0;
    /// One fill per mode, each adding a tile per turn of the event loop.
    kovalt::ColumnFill* m_moduleFill = nullptr;
    kovalt::ColumnFill* m_serverFill = nullptr;
    /// What the module fill's end goes on with (the start's stored look and held-back show).
    std::function<void()> m_afterModuleFill;
    kovalt::UpdatePlan m_updatePlan;
    QStringList m_arguments;
    std::function<bool()> m_controlKeyDown;
};

/// True when the command line (program name first) or the Control key selects server mode.
bool ServerModeSelected(const QStringList& arguments, bool controlKeyDown);

/// The primary screen's size; SetScreenSizeOverride lets tests pretend another (empty: the real one).
QSize ScreenSize();
void SetScreenSizeOverride(QSize size);
/// The attached screens' geometries; SetScreensOverride lets tests pretend others (empty: the real ones).
QList<QRect> ScreenRects();
void SetScreensOverride(const QList<QRect>& screens);

/// The title cursor, 32 x 32, hot spot top-left.
const QCursor& Cursor_1();
/// Drag-and-drop of tiles starts once the pointer moved this far from the press.
constexpr int DragThreshold = 10;
