#pragma once

#include "util/colorref.h"

#include <QList>
#include <QPoint>
#include <QRect>

#include <optional>

namespace kovalt {

inline constexpr int kSnapDistance = 15;
/// The height of `Label1`: the wheel fades the bar only over this strip.
inline constexpr int kTitleStripHeight = 16;
inline constexpr int kOpacityStep = 5;
inline constexpr int kOpacityFloor = 50;
inline constexpr int kOpacityCeiling = 245;
inline constexpr int kColourSwitchLevel = 190;
inline constexpr int kBlackText = Colours::Black;
inline constexpr int kWhiteText = Colours::White;
/// One notch of an ordinary mouse wheel in QWheelEvent::angleDelta units.
inline constexpr int kWheelNotchDelta = 120;

/// Where a move of the bar ends: the left and top edges snap to the primary screen's edges
/// within kSnapDistance, the right edge snaps to screenWidth; the bottom never snaps.
QPoint SnapToEdges(QPoint topLeft, int barWidth, int screenWidth);
/// The same on one monitor: its left, right and top edges (monitor in desktop coordinates).
QPoint SnapToEdges(QPoint topLeft, int barWidth, const QRect& monitor);

/// The index of the screen that holds the largest part of barRect; when none holds any of it, the
/// nearest one. Among equals the first (the primary screen comes first). -1 when there is none.
int MonitorOf(const QRect& barRect, const QList<QRect>& screens);
/// Where a move of the bar ends with several monitors: the edges of the monitor the bar is on.
/// With no screens known, the primary screen of screenWidth as SnapToEdges.
QPoint SnapToMonitorEdges(const QRect& barRect, const QList<QRect>& screens, int screenWidth);

/// The bar's title strip: its full width, kTitleStripHeight high, at its top. Whoever sees all of
/// it can move the bar, fade it and reach the close and minimise pictures.
QRect TitleStrip(const QRect& barRect);
/// True when the whole title strip of a bar at barRect lies on one of the screens.
bool TitleStripOnOneScreen(const QRect& barRect, const QList<QRect>& screens);
/// Where a bar at barRect can be reached: its own place when its whole title strip lies on one
/// screen; otherwise the nearest place (the least move) where the whole bar lies on one screen,
/// or, for a bar taller than every screen, where its title strip does. With no screens known, its
/// own place.
QPoint ReachablePlace(const QRect& barRect, const QList<QRect>& screens);

/// True when some part of the bar, placed at barRect, lies on one of the screens (their full
/// geometries, not only the work areas). A bar that fails this cannot be reached by anyone.
bool AnyScreenShows(const QRect& barRect, const QList<QRect>& screens);

enum class WheelNotch { TowardUser, AwayFromUser };
enum class WheelAction { ScrollDown, ScrollUp, Fade };

struct WheelResult {
    WheelAction action = WheelAction::Fade;
    int opacity = 255;
    /// The colour for `NastavBarvuPisma`, when the notch sets one.
    std::optional<int> textColour;
};

/// One wheel notch with the pointer at screen height pointerY over a bar whose top is barTop:
/// below the title strip it scrolls (`PosunDolu` toward the user, `PosunNahoru` away), over it
/// it steps the opacity and picks black or white text.
WheelResult WheelStep(int pointerY, int barTop, WheelNotch notch, int opacity);

/// Turns angleDelta().y() into whole notches (positive: away from the user), keeping what is
/// left of a high-resolution wheel's small steps in remainder.
int TakeWheelNotches(int& remainder, int angleDeltaY);

} // namespace kovalt
