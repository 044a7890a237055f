#pragma once

#include "modules/layout.h"

class QWidget;

namespace kovalt {

/// Applies a step to the panels of list: parents, tops and the incoming tile's frame colour.
void ApplyScrollStep(TileList& list, QWidget* form, const ScrollStep& step);

} // namespace kovalt
