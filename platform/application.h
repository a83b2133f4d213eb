#pragma once

#include <functional>

namespace calvenor::platform {

class TForm;  // platform/forms.h

// Creates the one GUI application object of the process (idempotent).
// argc and argv must outlive the application.
void InitApplication(int& argc, char** argv);

// Runs the event loop until the application quits; returns its exit code.
int RunEventLoop();

// Calls `handler` on the event loop whenever the program is asked to end
// from outside: the signal SIGTERM or SIGHUP (taken through a pipe that the
// signal handler writes a byte to, so that the handler itself does nothing
// but that), the desktop session asking the program to save its data as it
// ends, and the application being told to quit (called then before the
// event loop returns). The handler decides what closing means and must do
// nothing once the program is closed; an empty handler ignores the requests.
// Needs the application object (InitApplication).
void SetEndRequestHandler(std::function<void()> handler);

// Calls `then` once, from the event loop, after the window of `form` has
// been painted for the first time since this call: the paint is done and
// handed to the window system before `then` runs. A form that is freed
// before its window is painted never calls it. For work that the window's
// first picture does not show and that should not hold it back.
void AfterFirstPaint(TForm* form, std::function<void()> then);

}  // namespace calvenor::platform
