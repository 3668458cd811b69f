// What the program does with the errors the X server reports.
#pragma once

namespace platform {

// Xlib's own handler ends the program on any error. A request about a window fails when the
// window went away first: another program's (it asked for a paste, then quit before the
// answer) or this one's (a wake-up from another thread still on its way while it closes).
// Neither may take the notes with it: from this call on such errors are ignored, and every
// other error is left to Xlib's own handler as before.
//
// Called before the windowing library starts: it passes errors on to the handler it found,
// and puts that one back when it quits, when its last requests are answered.
void survive_x11_windows_gone();

}  // namespace platform
