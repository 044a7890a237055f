#pragma once

#include "modules/layout.h"
#include "tilecolumn.h"

class QWidget;

namespace kovalt {

/// Applies a step to the panels of list: parents, tops and the incoming tile's frame colour.
void ApplyScrollStep(TileColumn& column, QWidget* form, const ScrollStep& step);

} // namespace kovalt
