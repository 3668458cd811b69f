#include "ui_terminal.h"

#include "app.h"

namespace app {

// The header, the shell's view and the messages come with the terminal session; the frame
// already gives the panel its place and size.
void App::ui_terminal_corpo(gui::Ui&, gui::Rect, bool) {}

}  // namespace app
