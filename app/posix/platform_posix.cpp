#include "app/singleinstance.h"

namespace kovalt {

void AllowOtherToForeground() {}

} // namespace kovalt
