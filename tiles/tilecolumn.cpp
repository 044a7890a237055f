// The controls of the tile column: released at a rebuild and at the end of the window.
#include "tilecolumn.h"
#include "gradientpanel.h"
#include "tilewidgets.h"

#include <QImage>
#include <QList>

#include <algorithm>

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

void TileColumn::ClearSlots() {
    for (int j = 1; j <= MaxTiles; ++j) {
        Release(Captions[j]);
        Release(Icons[j]);
        if (Panels[j]) Panels[j]->setParent(nullptr);
        Release(Panels[j]);
        Tops[j] = -1;
    }
}

void TileColumn::ReleaseControlsNow() {
    for (int j = 1; j <= MaxTiles; ++j) {
        delete Captions[j].data();
        delete Icons[j].data();
        delete Panels[j].data();
        Captions[j] = nullptr;
        Icons[j] = nullptr;
        Panels[j] = nullptr;
    }
}

void RotateTiles(TileColumn& column, int s, int d) {
    if (s < 1 || s > MaxTiles || d < 1 || d > MaxTiles) return;
    RotateSlots(column, s, d);
    const int low = std::min(s, d);
    const int high = std::max(s, d);
    QList<QImage> pictures;
    for (int k = low; k <= high; ++k) {
        const TileImage* image = column.Icons[k];
        pictures << (image ? image->Picture() : QImage());
    }
    if (s > d)
        std::rotate(pictures.begin(), pictures.end() - 1, pictures.end());
    else
        std::rotate(pictures.begin(), pictures.begin() + 1, pictures.end());
    for (int k = low; k <= high; ++k) {
        if (GradientPanel* panel = column.Panels[k]) panel->SetHeading(column.Names[k]);
        if (TileCaption* caption = column.Captions[k]) {
            caption->setText(column.Descriptions[k]);
            caption->setToolTip(column.Descriptions[k]);
        }
        if (TileImage* image = column.Icons[k]) image->SetPicture(pictures[k - low].copy());
    }
}

} // namespace kovalt
