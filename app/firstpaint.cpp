/*
 * When KOVALT_FIRST_PAINT is set, writes "first-paint" at the window's first paint, and "filled"
 * on request, to stderr, each with the current time in milliseconds since the epoch.
 */
#include "app/firstpaint.h"

#include <QDateTime>
#include <QEvent>
#include <QWidget>

#include <cstdio>

namespace kovalt {
namespace {

void Report(const char* what) {
    std::fprintf(stderr, "%s %lld\n", what, static_cast<long long>(QDateTime::currentMSecsSinceEpoch()));
    std::fflush(stderr);
}

class FirstPaint : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            Report("first-paint");
            // One report only: the filter detaches, then deletes itself later rather than inside
            // its own call.
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

} // namespace

void ReportFirstPaint(QWidget* window) {
    if (qEnvironmentVariableIsSet("KOVALT_FIRST_PAINT")) window->installEventFilter(new FirstPaint(window));
}

void ReportFilled() {
    if (qEnvironmentVariableIsSet("KOVALT_FIRST_PAINT")) Report("filled");
}

} // namespace kovalt
