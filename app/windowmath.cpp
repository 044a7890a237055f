#include "app/windowmath.h"

namespace kovalt {

QPoint SnapToEdges(QPoint topLeft, int barWidth, int screenWidth) {
    int left = topLeft.x();
    int top = topLeft.y();
    if (left < kSnapDistance) left = 0;
    if (left > screenWidth - barWidth - kSnapDistance) left = screenWidth - barWidth;
    if (top < kSnapDistance) top = 0;
    return {left, top};
}

QPoint SnapToEdges(QPoint topLeft, int barWidth, const QRect& monitor) {
    // The rules of the primary screen, counted from the monitor's own corner.
    const QPoint snapped = SnapToEdges(topLeft - monitor.topLeft(), barWidth, monitor.width());
    return snapped + monitor.topLeft();
}

namespace {

qint64 SharedArea(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

// The squared distance from the rectangle's centre to the nearest point of the screen.
qint64 DistanceSquared(const QRect& rect, const QRect& screen) {
    const QPoint c = rect.center();
    const qint64 dx = c.x() < screen.left()    ? screen.left() - c.x()
                      : c.x() > screen.right() ? c.x() - screen.right()
                                               : 0;
    const qint64 dy = c.y() < screen.top()      ? screen.top() - c.y()
                      : c.y() > screen.bottom() ? c.y() - screen.bottom()
                                                : 0;
    return dx * dx + dy * dy;
}

// The nearest left (or top) at which a span of length extent lies within [low, low + room).
int Clamp(int pos, int extent, int low, int room) {
    if (pos + extent > low + room) pos = low + room - extent;
    if (pos < low) pos = low;
    return pos;
}

} // namespace

int MonitorOf(const QRect& barRect, const QList<QRect>& screens) {
    int best = -1;
    qint64 bestArea = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const qint64 area = SharedArea(barRect, screens[i]);
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (best >= 0) return best;
    qint64 bestDistance = 0;
    for (int i = 0; i < screens.size(); ++i) {
        const qint64 distance = DistanceSquared(barRect, screens[i]);
        if (best < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

QPoint SnapToMonitorEdges(const QRect& barRect, const QList<QRect>& screens, int screenWidth) {
    const int monitor = MonitorOf(barRect, screens);
    if (monitor < 0) return SnapToEdges(barRect.topLeft(), barRect.width(), screenWidth);
    return SnapToEdges(barRect.topLeft(), barRect.width(), screens[monitor]);
}

QRect TitleStrip(const QRect& barRect) {
    return QRect(barRect.topLeft(), QSize(barRect.width(), kTitleStripHeight));
}

bool TitleStripOnOneScreen(const QRect& barRect, const QList<QRect>& screens) {
    const QRect strip = TitleStrip(barRect);
    for (const QRect& screen : screens)
        if (screen.contains(strip)) return true;
    return false;
}

QPoint ReachablePlace(const QRect& barRect, const QList<QRect>& screens) {
    if (screens.isEmpty() || TitleStripOnOneScreen(barRect, screens)) return barRect.topLeft();
    QPoint best = barRect.topLeft();
    qint64 bestDistance = -1;
    for (const QRect& screen : screens) {
        // The bar has to move anyway: it moves onto the screen whole where it fits, so a column
        // restored on a smaller screen does not hang below it. One taller or wider than the screen
        // keeps its top-left corner, where the title starts, on it.
        const QPoint place(Clamp(barRect.x(), barRect.width(), screen.x(), screen.width()),
                           Clamp(barRect.y(), barRect.height(), screen.y(), screen.height()));
        const qint64 dx = place.x() - barRect.x();
        const qint64 dy = place.y() - barRect.y();
        const qint64 distance = dx * dx + dy * dy;
        if (bestDistance < 0 || distance < bestDistance) {
            bestDistance = distance;
            best = place;
        }
    }
    return best;
}

bool AnyScreenShows(const QRect& barRect, const QList<QRect>& screens) {
    for (const QRect& screen : screens)
        if (screen.intersects(barRect)) return true;
    return false;
}

WheelResult WheelStep(int pointerY, int barTop, WheelNotch notch, int opacity) {
    WheelResult result;
    result.opacity = opacity;
    if (pointerY >= barTop + kTitleStripHeight) {
        result.action = notch == WheelNotch::TowardUser ? WheelAction::ScrollDown : WheelAction::ScrollUp;
        return result;
    }
    result.action = WheelAction::Fade;
    if (notch == WheelNotch::TowardUser) {
        if (result.opacity > kOpacityFloor) result.opacity -= kOpacityStep;
        if (result.opacity < kColourSwitchLevel) result.textColour = kBlackText;
    } else {
        if (result.opacity < kOpacityCeiling) result.opacity += kOpacityStep;
        if (result.opacity >= kColourSwitchLevel) result.textColour = kWhiteText;
    }
    return result;
}

int TakeWheelNotches(int& remainder, int angleDeltaY) {
    // A reversed direction drops the part notch gathered the other way.
    if ((remainder > 0 && angleDeltaY < 0) || (remainder < 0 && angleDeltaY > 0)) remainder = 0;
    remainder += angleDeltaY;
    const int notches = remainder / kWheelNotchDelta;
    remainder -= notches * kWheelNotchDelta;
    return notches;
}

} // namespace kovalt
