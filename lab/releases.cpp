#include "lab/lab.h"

namespace ombrel {

// Planting and the release of newborn blocks are not built yet: a due
// planting or release does nothing.
void Lab::trees() {}

void Lab::rain() {}

} // namespace ombrel
