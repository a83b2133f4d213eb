#pragma once
// Test support for the desktop tests: a snapshot of what the program shows,
// written on request to a file. It is no user feature: nothing is watched
// unless the environment variable CALVENOR_UI_PROBE names the file.
//
// The desktop tests drive the program with real X input and need to know
// where a control is, which window is active and which control has the
// keyboard focus. With CALVENOR_UI_PROBE=<path> set, the signal SIGUSR1
// asks for a snapshot: the signal handler only writes a byte to a pipe, the
// event loop reads it and writes the snapshot to <path>.tmp, then renames
// it to <path> (a reader never sees half a file). On the X window system
// the snapshot is written once the program has handled every X event that
// the X server sent it before the request (keys typed, clicks): a test that
// makes a round trip to the X server after its input and then asks sees
// what that input did.
//
// The snapshot is UTF-8 text, one item per line, fields separated by tabs,
// each field key=value with the value escaped (\\ \t \n); the first field of
// a line says what it is:
//   snapshot  seq=<n>  active=<window id or -1>  focus=<control id or -1>
//             modal=<window id or -1>  popup=<window id or -1>
//   window    id  class  name  caption  title  x y w h (client area, screen
//             pixels)  fx fy fw fh (frame)  visible  enabled  xid (the
//             window's id in the window system, 0 when it has none yet)
//   control   id  window  parent (control id, -1 on the window)  class  name
//             text  x y w h (screen pixels)  visible (showing)  enabled
//             focused
//   cell      control  col  row  x y w h  text     (grids: the cells shown;
//             list boxes: the lines shown, col=0)
//   item      window  control (-1)  text  x y w h  enabled  checked  submenu
//             (menu bar titles and the items of an open menu)
// Windows of the program that are no form (a message box, a file dialog,
// an open menu) are listed with their Qt class, and their buttons, edits
// and labels as controls.

#include <string>

namespace calvenor::platform {

// Watches for snapshot requests when CALVENOR_UI_PROBE is set; nothing
// otherwise. Needs the application object; called by InitApplication.
void WatchUiProbeRequests();

// The snapshot as it would be written now (seq is the number of requests
// answered so far plus one).
std::string UiSnapshot();

}  // namespace calvenor::platform
