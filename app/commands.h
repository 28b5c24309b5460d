#pragma once

namespace ombrel {

// Runs one command, named by its control id (the buttons, and the space and
// Home keys): its confirmation, its work and its status text. A failure
// shows "操作失败：" and the message in the status line and in a warning box;
// no error escapes. Unknown ids (the check boxes among them) do nothing.
void action(int id);

} // namespace ombrel
