#pragma once
// The user's own directories, apart from the shared data directory: where
// the trace log goes, where the data lives when the program directory cannot
// be written, and the session's run-time directory (single-instance lock).
// Each is created with its missing parents, mode 0700, when first asked for.
// Paths are Windows-1252 text, as everywhere in the program.

#include <string>
#include <string_view>

#include "platform/files.h"

namespace calvenor::platform {

// $XDG_STATE_HOME/calvenor, by default ~/.local/state/calvenor.
std::string StateDir(IoStatus* status = nullptr);

// $XDG_DATA_HOME/calvenor, by default ~/.local/share/calvenor.
std::string UserDataDir(IoStatus* status = nullptr);

// $XDG_RUNTIME_DIR; without it a directory of this user's own under the
// system's temporary directory, and failing that the state directory.
std::string RuntimeDir(IoStatus* status = nullptr);

// Creates the directory and its missing parents with mode 0700; an existing
// directory is left as it is.
IoStatus EnsurePrivateDirectory(std::string_view path);

}  // namespace calvenor::platform
