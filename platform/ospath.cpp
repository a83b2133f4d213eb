/*
 * Converts paths between Windows-1252 program text and the system bytes an OsPath holds; bytes
 * from the system are stored unchanged.
 */
#include "platform/ospath.h"

#include <utility>

#include "platform/codepage.h"

namespace calvenor::platform {

OsPath OsPath::FromProgramText(std::string_view path) { return OsPath(Cp1252ToUtf8(path)); }

OsPath OsPath::FromSystem(std::string bytes) { return OsPath(std::move(bytes)); }

OsPath OsPath::FromSystem(const std::filesystem::path& path) { return OsPath(path.string()); }

std::string OsPath::ToProgramText() const { return Utf8ToCp1252(bytes_); }

bool OsPath::ToProgramTextExact(std::string& text) const {
  text = Utf8ToCp1252(bytes_);
  // An unstorable character has become '?', so converting back gives other bytes and the result is
  // false.
  return Cp1252ToUtf8(text) == bytes_;
}

OsPath OsPath::ChildFromSystem(std::string_view name) const {
  std::string out = bytes_;
  // An empty path gets no slash, which would make the name absolute.
  if (!out.empty() && out.back() != '/') out += '/';
  out += name;
  return OsPath(std::move(out));
}

}  // namespace calvenor::platform
