#include "app/application.h"
#include "app/density.h"
#include "app/firstpaint.h"
#include "app/singleinstance.h"
#include "app/startupwarmup.h"
#include "app/unit3.h"
#include "servers/connection.h"

#include <QMetaObject>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    kovalt::ConfigureDensity();
    // Before the application object, so that it runs while Qt starts.
    const kovalt::StartUpWarmUp warmUp;
    kovalt::Application app(argc, argv);

    kovalt::SingleInstance guard(QCoreApplication::applicationFilePath());
    if (!guard.claim()) return 0;

    auto* form = new TForm3;
    kovalt::ReportFirstPaint(form);
    QObject::connect(&guard, &kovalt::SingleInstance::activateRequested, form, [form] {
        if (form->isMinimized()) form->showNormal();
        form->raise();
        form->activateWindow();
    });
    // Shown from the message loop, so an error while filling reaches the general error report.
    QMetaObject::invokeMethod(
        form, [form] { form->show(); }, Qt::QueuedConnection);
    const int rc = app.exec();
    delete form;
    // A connection attempt given up on may still be inside the client library: its exit handlers
    // (the library's and its TLS library's clean-up) must not run under it.
    if (kovalt::ConnectionThreadInLibrary()) {
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    return rc;
}
