#include "scrollstep.h"
#include "colours.h"
#include "gradientpanel.h"

#include <QWidget>

namespace kovalt {

void ApplyScrollStep(TileColumn& list, QWidget* form, const ScrollStep& step) {
    if (step.entering == 0) return;
    if (GradientPanel* leaving = list.Panels[step.leaving]) {
        leaving->hide();
        leaving->setParent(nullptr);
    }
    for (const auto& [slot, top] : step.moves) {
        if (GradientPanel* panel = list.Panels[slot]) panel->move(panel->x(), top);
    }
    if (GradientPanel* entering = list.Panels[step.entering]) {
        entering->setParent(form);
        entering->SetFrameColor(FromColorRef(step.enteringRed ? Colours::Red : Colours::Black));
        entering->move(entering->x(), step.enteringTop);
        entering->show();
    }
}

} // namespace kovalt
