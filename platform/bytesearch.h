#pragma once
// Finding a run of bytes in a long text with the C library's search, which
// looks at far fewer bytes than a character-by-character scan.

#include <cstddef>
#include <string_view>

namespace calvenor::platform {

// Where `needle` first occurs in `hay` at or after `from`; npos when it
// does not. An empty needle occurs at `from` (when within the text).
size_t FindBytes(std::string_view hay, std::string_view needle, size_t from = 0);

}  // namespace calvenor::platform
