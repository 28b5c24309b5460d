// Stand-in until the controls arrive: no child controls yet, so there is
// nothing to fill, show or list.

#include "app/controls.h"

namespace ombrel {

void createControls() {}
void mode(bool) {}
void syncSettings() {}
void refreshList() {}

} // namespace ombrel
