#pragma once
// Paths as the operating system takes them, kept apart from program text.
//
// Inside the program a path is program text (Windows-1252), like every other
// text; the file system names files in UTF-8. An OsPath holds the bytes the
// system takes, and it is made from program text in one place only,
// OsPath::FromProgramText. Every routine of this layer that hands a path to
// POSIX or Qt takes it from an OsPath (c_str() for POSIX, internal::QtPath
// for Qt), so a path of program text cannot reach the system unconverted: a
// folder with accented names works everywhere or nowhere.

#include <filesystem>
#include <string>
#include <string_view>

namespace calvenor::platform {

class OsPath {
 public:
  OsPath() = default;

  // The one conversion of program text to a system path.
  static OsPath FromProgramText(std::string_view path);
  // Bytes the system gave (a directory entry, a path from the system or a
  // file dialog), kept as they are.
  static OsPath FromSystem(std::string bytes);
  static OsPath FromSystem(const std::filesystem::path& path);

  // Program text of the path; a character the code page cannot hold comes
  // back as '?'.
  std::string ToProgramText() const;
  // Sets `text` to the program text of the path; true when that text names
  // this path again (every character fits the code page).
  bool ToProgramTextExact(std::string& text) const;

  // This path / a name the system gave (a directory entry).
  OsPath ChildFromSystem(std::string_view name) const;

  const char* c_str() const { return bytes_.c_str(); }
  const std::string& Bytes() const { return bytes_; }
  std::filesystem::path Fs() const { return std::filesystem::path(bytes_); }
  bool empty() const { return bytes_.empty(); }
  bool operator==(const OsPath&) const = default;

 private:
  explicit OsPath(std::string bytes) : bytes_(std::move(bytes)) {}
  std::string bytes_;
};

}  // namespace calvenor::platform
