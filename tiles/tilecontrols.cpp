// The controls of the tile list: released at a rebuild and at the end of the program.
#include "gradientpanel.h"
#include "modules/tilelist.h"
#include "tilewidgets.h"

namespace kovalt {

namespace {
template <typename W> void Release(QPointer<W>& control) {
    if (control) {
        control->hide();
        control->deleteLater();
    }
    control = nullptr;
}
} // namespace

void TileList::ClearSlots() {
    for (int j = 1; j <= MaxTiles; ++j) {
        Release(Captions[j]);
        Release(Icons[j]);
        if (Panels[j]) Panels[j]->setParent(nullptr);
        Release(Panels[j]);
        Tops[j] = -1;
    }
}

void TileList::ReleaseControlsNow() {
    for (int j = 1; j <= MaxTiles; ++j) {
        delete Captions[j].data();
        delete Icons[j].data();
        delete Panels[j].data();
        Captions[j] = nullptr;
        Icons[j] = nullptr;
        Panels[j] = nullptr;
    }
}

} // namespace kovalt
