// Second baseline for the start-up benchmark, the floor the bar's own dependencies set: a Qt
// Widgets window of the bar's size that loads the MariaDB client library, opens and closes one
// connection to the server named on its command line, and then shows one line of text in the
// bar's font.
//
//   bench_startup_floor_window HOST PORT USER PASSWORD DATABASE
#include "app/firstpaint.h"
#include "servers/mariadblib.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

class Floor : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.drawText(QPoint(20, 30), QStringLiteral("Kovalt05 – Účetnictví"));
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s HOST PORT USER PASSWORD DATABASE\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QString error;
    const kovalt::MariaDbLib* db = kovalt::DbClient(&error);
    if (!db) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    MYSQL* mysql = db->init(nullptr);
    db->options(mysql, MYSQL_SET_CHARSET_NAME, "cp1250");
    if (!db->real_connect(mysql, argv[1], argv[3], argv[4], argv[5], unsigned(std::atoi(argv[2])), nullptr, 0)) {
        std::fprintf(stderr, "no connection: %s\n", db->error_text(mysql));
        db->close(mysql);
        return 1;
    }
    db->close(mysql);

    Floor window;
    QFont font(QStringLiteral("Verdana"));
    font.setPixelSize(12);
    window.setFont(font);
    window.resize(280, 47);
    kovalt::ReportFirstPaint(&window);
    window.show();
    return app.exec();
}
