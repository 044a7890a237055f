// The bar for assistive technology: every control with a role, a name and where useful a description.
#include "app/unit3.h"

#include "app/picture.h"
#include "tiles/gradientpanel.h"
#include "tiles/icons.h"
#include "tiles/tilewidgets.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QProgressBar>

#include <algorithm>

namespace {

// The bar whose column holds the panel: on the form, the panel's window; a tile scrolled off the
// form has no parent, and is looked for in the columns of the top-level bars.
TForm3* BarOf(const QWidget* panel) {
    if (auto* bar = qobject_cast<TForm3*>(panel->window())) return bar;
    const int j = kovalt::TagOf(panel);
    if (j < 1 || j > kovalt::MaxTiles) return nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* bar = qobject_cast<TForm3*>(window);
        if (bar && bar->Tiles.controls[j].panel == panel) return bar;
    }
    return nullptr;
}

// A tile panel as a button: named by its heading, described by its second line, pressed as Enter.
class TileAccessible : public QAccessibleWidget {
public:
    explicit TileAccessible(kovalt::GradientPanel* panel) : QAccessibleWidget(panel, QAccessible::Button) {}

    QString text(QAccessible::Text t) const override {
        const int j = Slot();
        if (j == 0) return QAccessibleWidget::text(t);
        const auto& tiles = Bar()->Tiles;
        if (t == QAccessible::Name) return tiles.data[j].name;
        if (t == QAccessible::Description)
            return Unlaunchable(j) ? kovalt::UnlaunchableCaption : tiles.data[j].description;
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        const int j = Slot();
        if (j == 0) return s;
        const auto& tiles = Bar()->Tiles;
        if (Unlaunchable(j)) s.disabled = true;
        if (tiles.data.view.ServerMode) {
            s.checkable = true;
            s.checked = tiles.data[j].server.aktivni;
        }
        // Off the shown window the tile exists without being on the form.
        if (tiles.data[j].top <= 0) {
            s.invisible = true;
            s.offscreen = true;
        }
        return s;
    }

    // Its caption and picture are told by the name and the description.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override { return {pressAction(), setFocusAction()}; }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        const int j = Slot();
        if (j == 0) return;
        if (name == pressAction())
            Bar()->ActivateTile(j);
        else if (name == setFocusAction())
            Bar()->FocusTile(j);
    }

private:
    // The slot of a panel that is in the bar's column; 0 for any other panel.
    int Slot() const {
        const TForm3* bar = Bar();
        if (!bar) return 0;
        const auto& tiles = bar->Tiles;
        const int j = kovalt::TagOf(object());
        return j >= 1 && j <= tiles.data.view.Count && tiles.controls[j].panel == object() ? j : 0;
    }

    TForm3* Bar() const { return BarOf(widget()); }

    // j is a slot that Slot() found, so there is a bar.
    bool Unlaunchable(int j) const {
        const auto& tiles = Bar()->Tiles;
        return !tiles.data.view.ServerMode && tiles.data[j].command.isEmpty();
    }
};

// The bar's pictures: the ready indicator is an image, the others are buttons that click.
class PictureAccessible : public QAccessibleWidget {
public:
    PictureAccessible(kovalt::Picture* picture, QAccessible::Role role) : QAccessibleWidget(picture, role) {}

    QStringList actionNames() const override {
        return role() == QAccessible::Button ? QStringList{pressAction()} : QStringList{};
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        // The click's own handler keeps its gate.
        if (role() == QAccessible::Button && name == pressAction())
            emit static_cast<kovalt::Picture*>(widget())->clicked();
    }
};

// The bar as a window whose tiles are read top to bottom: a scroll step puts the incoming tile
// last among the form's children, wherever it shows.
class BarWindowAccessible : public QAccessibleWidget {
public:
    explicit BarWindowAccessible(QWidget* bar) : QAccessibleWidget(bar, QAccessible::Window) {}

    int childCount() const override { return int(Children().size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = Children();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        return child ? int(Children().indexOf(child->object())) : -1;
    }

private:
    // The bar's own controls in their order, then the shown tiles in slot order.
    QList<QWidget*> Children() const {
        QList<QWidget*> children;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (w && !w->isWindow() && !qobject_cast<kovalt::GradientPanel*>(w)) children << w;
        }
        const auto& tiles = static_cast<const TForm3*>(widget())->Tiles;
        for (int j = 1; j <= tiles.data.view.Count; ++j) {
            if (kovalt::GradientPanel* panel = tiles.controls[j].panel; panel && panel->parentWidget() == widget())
                children << panel;
        }
        return children;
    }
};

QAccessibleInterface* BarAccessible(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    if (className == QLatin1String("kovalt::GradientPanel"))
        return new TileAccessible(static_cast<kovalt::GradientPanel*>(object));
    if (className == QLatin1String("kovalt::Picture")) {
        const bool indicator = object->objectName() == QLatin1String("JvImage1");
        return new PictureAccessible(static_cast<kovalt::Picture*>(object),
                                     indicator ? QAccessible::Graphic : QAccessible::Button);
    }
    // The bar's body holds its title and its pictures.
    if (object->objectName() == QLatin1String("Panel1") &&
        qobject_cast<TForm3*>(static_cast<QWidget*>(object)->window()) == object->parent())
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Pane);
    if (className == QLatin1String("TForm3")) return new BarWindowAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void TForm3::AccessibleControls() {
    static const bool installed = [] {
        QAccessible::installFactory(BarAccessible);
        return true;
    }();
    Q_UNUSED(installed);
    // The window's caption, also while it is minimised (a window is otherwise named by its icon text).
    setAccessibleName(windowTitle());
    Panel1->setAccessibleName(windowTitle());
    JvImage1->setAccessibleName(QStringLiteral("Připraveno"));
    JvImage2->setAccessibleName(QStringLiteral("Zavřít"));
    JvImage3->setAccessibleName(QStringLiteral("Posunout nahoru"));
    JvImage4->setAccessibleName(QStringLiteral("Posunout dolů"));
    JvImage5->setAccessibleName(QStringLiteral("Minimalizovat"));
    JvProgressBar1->setAccessibleName(QStringLiteral("Kontrola aktualizací"));
}

void TForm3::AnnounceTileTexts(int from, int to) {
    if (!QAccessible::isActive()) return;
    const auto& tiles = Tiles;
    QAccessible::State changed;
    changed.disabled = true;
    for (int k = std::max(1, std::min(from, to)); k <= std::min(int(tiles.data.view.Count), std::max(from, to)); ++k) {
        kovalt::GradientPanel* panel = tiles.controls[k].panel;
        if (!panel) continue;
        QAccessibleEvent name(panel, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&name);
        QAccessibleEvent description(panel, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&description);
        // An unlaunchable module takes its unavailability with it.
        QAccessibleStateChangeEvent state(panel, changed);
        QAccessible::updateAccessibility(&state);
    }
}
