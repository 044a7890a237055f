/*
 * Tests TileColumn::ClearSlots, which resets every slot's top to -1 and releases the controls
 * built for the tiles, while leaving the tile data and view counts alone. Each test fills data and
 * controls by hand. watch names an object and records its destruction, both as a count per name
 * and in order. flushDeletes makes deferred deletions happen before the checks, and init resets
 * both records between tests.
 */
#include "tiles/gradientpanel.h"
#include "tiles/tilecolumn.h"
#include "tiles/tilewidgets.h"

#include <QMap>
#include <QTest>
#include <QWidget>

using kovalt::TileColumn;

class TestTileSlots : public QObject {
    Q_OBJECT

private:
    // Each watched name must reach a count of exactly one, meaning the control was released once
    // and only once.
    QMap<QString, int> released;
    QStringList order;

    void watch(QObject* o, const QString& name) {
        o->setObjectName(name);
        connect(o, &QObject::destroyed, this, [this, name] {
            ++released[name];
            order << name;
        });
    }

    // Sending DeferredDelete events for all objects runs any pending deleteLater, so the destroyed
    // signals have fired before the checks run.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

private slots:
    void init() {
        released.clear();
        order.clear();
    }

    void clearEmptyList_onlyTopsChange() {
        TileColumn list;
        list.data[1].name = "Alfa";
        list.data.view.Count = 1;
        list.data.view.First = 1;
        list.data.view.Last = 1;
        list.data.view.ServerMode = true;
        list.data[1].server.server = "Alfa";
        // With no controls built, clearing changes only the tops; the name, server data, Count,
        // Last and ServerMode all stay.
        list.ClearSlots();
        for (int j = 1; j <= kovalt::MaxTiles; ++j) {
            QCOMPARE(list.data[j].top, -1);
            QVERIFY(!list.controls[j].panel && !list.controls[j].caption && !list.controls[j].image);
        }
        QCOMPARE(list.data[1].name, QString("Alfa"));
        QCOMPARE(list.data[1].server.server, QString("Alfa"));
        QCOMPARE(list.data.view.Count, 1);
        QCOMPARE(list.data.view.Last, 1);
        QVERIFY(list.data.view.ServerMode);
    }

    void clearAfterServerBuild_releasesEveryControlOnce() {
        QWidget form;
        TileColumn list;
        constexpr int built = 3;
        for (int j = 1; j <= built; ++j) {
            auto* panel = new kovalt::GradientPanel(&form);
            auto* caption = new kovalt::TileCaption(panel);
            auto* icon = new kovalt::TileImage(panel);
            watch(panel, QString("panel%1").arg(j));
            watch(caption, QString("caption%1").arg(j));
            watch(icon, QString("icon%1").arg(j));
            list.controls[j].panel = panel;
            list.controls[j].caption = caption;
            list.controls[j].image = icon;
            // Tops of 20 and 67 for the first two tiles, and 0 for the last.
            list.data[j].top = j == built ? 0 : 20 + (j - 1) * 47;
            list.data[j].name = QString("server %1").arg(j);
        }
        list.data.view.Count = built;
        // The last tile lies outside the window: its panel has no parent.
        list.controls[built].panel->setParent(nullptr);

        list.ClearSlots();
        flushDeletes();

        // Three tiles with three controls each give nine releases.
        QCOMPARE(released.size(), built * 3);
        for (auto it = released.cbegin(); it != released.cend(); ++it)
            QVERIFY2(it.value() == 1, qPrintable(it.key()));
        for (int j = 1; j <= built; ++j) {
            // Caption, then picture, then panel.
            const auto at = [this](const QString& n) { return order.indexOf(n); };
            QVERIFY(at(QString("caption%1").arg(j)) < at(QString("icon%1").arg(j)));
            QVERIFY(at(QString("icon%1").arg(j)) < at(QString("panel%1").arg(j)));
        }
        for (int j = 1; j <= kovalt::MaxTiles; ++j) {
            QCOMPARE(list.data[j].top, -1);
            QVERIFY(!list.controls[j].panel && !list.controls[j].caption && !list.controls[j].image);
        }
        // The tile data survives the clearing.
        QCOMPARE(list.data[2].name, QString("server 2"));
        QCOMPARE(list.data.view.Count, built);
        // No panel is left as a child of the form.
        QVERIFY(form.findChildren<kovalt::GradientPanel*>().isEmpty());

        // A second clearing finds nothing left to release.
        list.ClearSlots();
        flushDeletes();
        // Still nine: the second clearing destroyed nothing.
        QCOMPARE(order.size(), built * 3);
    }
};

QTEST_MAIN(TestTileSlots)
#include "tst_tileslots.moc"
