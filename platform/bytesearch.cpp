/*
 * Searches raw bytes with memmem and turns its pointer into an index.
 */
#include "platform/bytesearch.h"

#include <string.h>

namespace calvenor::platform {

size_t FindBytes(std::string_view hay, std::string_view needle, size_t from) {
  // Past this check, hay.size() - from below cannot wrap around.
  if (from > hay.size()) return std::string_view::npos;
  if (needle.empty()) return from;
  const void* at = ::memmem(hay.data() + from, hay.size() - from, needle.data(), needle.size());
  return at == nullptr ? std::string_view::npos : size_t(static_cast<const char*>(at) - hay.data());
}

}  // namespace calvenor::platform
