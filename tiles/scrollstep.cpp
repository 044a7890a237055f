/*
 * Carries out, on the live panels, one scroll step that was computed elsewhere. The leaving panel
 * is hidden and taken off the form, the panels that stay move to their new tops, and the entering
 * panel is put back on the form, framed and shown.
 */
#include "scrollstep.h"
#include "colours.h"
#include "gradientpanel.h"

#include <QWidget>

namespace kovalt {

void ApplyScrollStep(TileColumn& column, QWidget* form, const ScrollStep& step) {
    // Entering slot 0 means that no tile comes in, so the panels are left untouched.
    if (step.entering == 0) return;
    if (GradientPanel* leaving = column.controls[step.leaving].panel) {
        leaving->hide();
        leaving->setParent(nullptr);
    }
    for (const auto& [slot, top] : step.moves) {
        if (GradientPanel* panel = column.controls[slot].panel) panel->move(panel->x(), top);
    }
    if (GradientPanel* entering = column.controls[step.entering].panel) {
        entering->setParent(form);
        entering->SetFrameColor(FromColorRef(step.enteringRed ? Colours::Red : Colours::Black));
        entering->move(entering->x(), step.enteringTop);
        entering->show();
    }
}

} // namespace kovalt
