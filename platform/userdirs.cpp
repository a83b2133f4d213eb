#include "platform/userdirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/codepage.h"

namespace calvenor::platform {

namespace {

// An environment variable holding an absolute path; relative values are
// ignored, as the base directory rules ask.
std::string AbsoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || v[0] != '/') return {};
  return Utf8ToCp1252(v);
}

std::string Home() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return Utf8ToCp1252(pw->pw_dir);
  return "/tmp";
}

std::string Ensure(std::string path, IoStatus* status) {
  const IoStatus s = EnsurePrivateDirectory(path);
  if (status != nullptr) *status = s;
  return path;
}

}  // namespace

IoStatus EnsurePrivateDirectory(std::string_view path) { return MakeDirectory(path, 0700); }

std::string StateDir(IoStatus* status) {
  std::string base = AbsoluteEnv("XDG_STATE_HOME");
  if (base.empty()) base = JoinPath(Home(), ".local/state");
  return Ensure(JoinPath(base, "calvenor"), status);
}

std::string UserDataDir(IoStatus* status) {
  std::string base = AbsoluteEnv("XDG_DATA_HOME");
  if (base.empty()) base = JoinPath(Home(), ".local/share");
  return Ensure(JoinPath(base, "calvenor"), status);
}

std::string RuntimeDir(IoStatus* status) {
  std::string dir = AbsoluteEnv("XDG_RUNTIME_DIR");
  if (!dir.empty()) return Ensure(dir, status);
  // A directory in the shared temporary directory is used only when it is
  // this user's own real directory (not a link someone else planted).
  dir = "/tmp/calvenor-" + std::to_string(getuid());
  ::mkdir(dir.c_str(), 0700);
  struct stat st{};
  if (::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) {
    if ((st.st_mode & 0777) != 0700) ::chmod(dir.c_str(), 0700);
    if (status != nullptr) *status = IoStatus::Ok();
    return dir;
  }
  return StateDir(status);
}

}  // namespace calvenor::platform
