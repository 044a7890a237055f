// The bar as a window: moving, snapping, fading, minimise and close, the placement store.
#include "app/unit3.h"

#include "app/application.h"
#include "app/notice.h"
#include "app/picture.h"
#include "app/windowmath.h"
#include "tiles/colours.h"
#include "tiles/gradientpanel.h"
#include "tiles/tilewidgets.h"

#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#ifdef Q_OS_WIN
#include "app/win32/window_win.h"
#endif

namespace {

const char* const moverName = "kovaltBarMover";
const char* const mapWatchName = "kovaltBarMapWatch";

// A save failure, when there was one, in the general error report.
void ReportFailure(const QString& message) {
    if (!message.isEmpty()) kovalt::ReportError(message);
}

// Follows one move of the bar to its end. Where the window system refuses to move the bar
// (X11 without a window manager) it moves the bar with the pointer itself.
class BarMover : public QObject {
public:
    BarMover(TForm3* bar, QLabel* label) : QObject(bar), m_bar(bar), m_label(label) {
        setObjectName(QLatin1String(moverName));
        m_settle.setSingleShot(true);
        m_settle.setInterval(SettleMs);
        connect(&m_settle, &QTimer::timeout, this, &BarMover::Settled);
    }

    void NotePress(QPoint global) {
        m_pressGlobal = global;
        m_pressPos = m_bar->pos();
    }

    void Begin(bool manual) {
        if (m_active) return;
        m_active = true;
        m_manual = manual;
        QCoreApplication::instance()->installEventFilter(this);
    }

    bool Active() const { return m_active; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!m_active) {
            // Compared with the pointers taken at construction: events still arrive while the bar is
            // being destroyed, when its members must not be read any more.
            if (watched == m_label && event->type() == QEvent::MouseButtonPress)
                NotePress(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            else if (watched == m_bar && event->type() == QEvent::Move && m_settle.isActive())
                m_settle.start();
            return false;
        }
        // The window and each widget on the way see the same event; moving to an absolute place
        // makes the repeats harmless.
        if (!watched->isWidgetType()) return false;
        switch (event->type()) {
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (m_manual && mouse->buttons() != Qt::NoButton)
                m_bar->move(m_pressPos + mouse->globalPosition().toPoint() - m_pressGlobal);
            else if (!m_manual && mouse->buttons() == Qt::NoButton)
                End();
            return m_manual;
        }
        case QEvent::MouseButtonRelease:
            End();
            return m_manual;
        case QEvent::Enter:
            // The window manager gives the pointer back when its move ends.
            if (!m_manual) End();
            return false;
        default:
            return false;
        }
    }

private:
    void End() {
        m_active = false;
        QCoreApplication::instance()->removeEventFilter(this);
        if (m_manual) {
            m_bar->WMExitSizeMove();
            return;
        }
        // The window manager's last placement may arrive after the pointer came back (openbox
        // sends it after the button's release): snap once the bar has stopped moving.
        m_bar->installEventFilter(this);
        m_settle.start();
    }

    void Settled() {
        m_bar->removeEventFilter(this);
        m_bar->WMExitSizeMove();
    }

    static constexpr int SettleMs = 250;

    TForm3* m_bar;
    const QObject* m_label;
    QPoint m_pressGlobal;
    QPoint m_pressPos;
    bool m_active = false;
    bool m_manual = false;
    QTimer m_settle;
};

// Sees that a shown bar reaches the screen. A window manager that starts at the same moment as the
// bar can take the bar's request to be shown and drop it (openbox does, while it starts): the bar
// would stay unmapped, invisible and out of reach until it is started again. While the bar should
// show and the window system does not show it, the request is made again.
class MapWatch : public QObject {
public:
    explicit MapWatch(TForm3* bar) : QObject(bar), m_bar(bar) {
        setObjectName(QLatin1String(mapWatchName));
        m_timer.setInterval(IntervalMs);
        connect(&m_timer, &QTimer::timeout, this, &MapWatch::Check);
    }

    void Start() {
        m_tries = 0;
        m_timer.start();
    }

private:
    void Check() {
        const QWindow* w = m_bar->windowHandle();
        if (!w || !m_bar->isVisible() || m_bar->isMinimized() || w->isExposed() || m_tries >= MaxTries) {
            m_timer.stop();
            return;
        }
        ++m_tries;
        m_bar->MapAgain();
    }

    static constexpr int IntervalMs = 1000;
    static constexpr int MaxTries = 30;

    TForm3* m_bar;
    QTimer m_timer;
    int m_tries = 0;
};

MapWatch* MapWatchOf(TForm3* bar) {
    return static_cast<MapWatch*>(bar->findChild<QObject*>(QLatin1String(mapWatchName)));
}

BarMover* MoverOf(TForm3* bar) {
    return static_cast<BarMover*>(bar->findChild<QObject*>(QLatin1String(moverName)));
}

// Asks the window system to move the bar; follows the move to its end, where snapping happens.
void StartMove(TForm3* bar) {
    BarMover* mover = MoverOf(bar);
    if (!mover || mover->Active()) return;
    QWindow* w = bar->windowHandle();
    const bool bySystem = w && w->startSystemMove();
#ifdef Q_OS_WIN
    // Windows reports the end of its move with WM_EXITSIZEMOVE.
    if (bySystem) return;
#endif
    mover->Begin(!bySystem);
}

} // namespace

void TForm3::ConnectWindowEvents() {
    auto* mover = new BarMover(this, Label1);
    Label1->installEventFilter(mover);
    new MapWatch(this);
#ifndef QT_NO_SESSIONMANAGER
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        connect(app, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { WMQueryEndSession(); });
#endif
}

kovalt::WindowSnapshot TForm3::Snapshot() const {
    kovalt::WindowSnapshot s;
    s.screenSize = ScreenSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        s.pixelsPerInch = qRound(screen->logicalDotsPerInch());
    s.normalGeometry = isMinimized() ? normalGeometry() : geometry();
    if (s.normalGeometry.isEmpty()) s.normalGeometry = geometry();
    s.state = windowState();
    s.screens = ScreenRects();
    return s;
}

void TForm3::RestorePlacement() {
    if (const auto place = FormStorage1.RestorePosition(Snapshot())) move(*place);
}

void TForm3::RestorePlacementOr(QPoint fallback) {
    kovalt::WindowSnapshot s = Snapshot();
    s.normalGeometry.moveTopLeft(fallback);
    move(FormStorage1.RestorePosition(s).value_or(fallback));
}

void TForm3::WatchShown() {
    // Only an X11 window manager can drop the request; elsewhere (Windows) a withdraw and show
    // would only disturb a window that is simply not exposed yet, one that is fading in say.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    if (MapWatch* watch = MapWatchOf(this)) watch->Start();
}

// Withdraws the bar and shows it anew: the window system gets a new request to show it, which a
// window manager that is up by now handles. The bar's own show logic has run already.
void TForm3::MapAgain() {
    QWidget::setVisible(false);
    QWidget::setVisible(true);
}

// The position save goes with FormClose's writes, so a store that cannot be written is reported
// once and the bar closes all the same.
void TForm3::FormClose() {
    ReportFailure(FormStorage1.CloseSequence(Snapshot(), m_opacity, m_textColor).failure);
}

void TForm3::WMQueryEndSession() {
    ReportFailure(FormStorage1.SaveOnSessionEnd(Snapshot()).failure);
}

void TForm3::FormDestroy() {
    ReportFailure(FormStorage1.SaveOnDestroy(Snapshot()).failure);
}

void TForm3::Label1MouseDown() {
    StartMove(this);
}

void TForm3::Label1MouseMove() {
    Label1->setCursor(Cursor_1());
}

// A press on the bar's own surface moves it, as a press on a title bar would.
void TForm3::mousePressEvent(QMouseEvent* event) {
    if (BarMover* mover = MoverOf(this); mover && !mover->Active()) mover->NotePress(event->globalPosition().toPoint());
    StartMove(this);
    event->accept();
}

bool TForm3::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#ifdef Q_OS_WIN
    if (kovalt::win32::IsExitSizeMove(eventType, message)) WMExitSizeMove();
#endif
    return QWidget::nativeEvent(eventType, message, result);
}

// The edges of the monitor that holds most of the bar, so a bar left on a second monitor stays there.
void TForm3::WMExitSizeMove() {
    move(kovalt::SnapToMonitorEdges(geometry(), ScreenRects(), ScreenSize().width()));
}

void TForm3::FormMouseWheelDown(QPoint screenPos) {
    const auto r = kovalt::WheelStep(screenPos.y(), y(), kovalt::WheelNotch::TowardUser, m_opacity);
    if (r.action == kovalt::WheelAction::ScrollDown) {
        PosunDolu();
        return;
    }
    SetOpacity(r.opacity);
    if (r.textColour) NastavBarvuPisma(*r.textColour);
}

void TForm3::FormMouseWheelUp(QPoint screenPos) {
    const auto r = kovalt::WheelStep(screenPos.y(), y(), kovalt::WheelNotch::AwayFromUser, m_opacity);
    if (r.action == kovalt::WheelAction::ScrollUp) {
        PosunNahoru();
        return;
    }
    SetOpacity(r.opacity);
    if (r.textColour) NastavBarvuPisma(*r.textColour);
}

void TForm3::JvImage5Click() {
    if (!Ready()) return;
    showMinimized();
}

void TForm3::Panel1DblClick() {
    if (!Ready()) return;
    close();
}

void TForm3::Panel1Resize() {
    // Tops count from inside the panel's border.
    const int top = Panel1->height() - 20 + 1;
    JvImage1->move(JvImage1->x(), top);
    JvImage4->move(JvImage4->x(), top);
    // The ready indicator keeps to the right edge, the down arrow to the left: on a bar as narrow
    // as a module column the indicator would lie under the arrow, so it starts right of it.
    const int clear = JvImage4->x() + JvImage4->width() + 2;
    if (JvImage1->x() < clear) JvImage1->move(clear, top);
}

void TForm3::NastavBarvuPisma(int colour) {
    Tiles.SetTextColor(colour);
    SetFontColor(colour);
}
