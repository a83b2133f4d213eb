#pragma once

namespace calvenor::platform {

// Creates the one GUI application object of the process (idempotent).
// argc and argv must outlive the application.
void InitApplication(int& argc, char** argv);

// Runs the event loop until the application quits; returns its exit code.
int RunEventLoop();

}  // namespace calvenor::platform
