#include "platform/userdirs.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/codepage.h"
#include "platform/ospath.h"

namespace calvenor::platform {

namespace {

// An environment variable holding an absolute path; relative values are
// ignored, as the base directory rules ask.
std::string AbsoluteEnv(const char* name) {
  const char* v = std::getenv(name);
  if (v == nullptr || v[0] != '/') return {};
  return OsPath::FromSystem(std::string(v)).ToProgramText();
}

std::string Home() {
  std::string home = AbsoluteEnv("HOME");
  if (!home.empty()) return home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return OsPath::FromSystem(std::string(pw->pw_dir)).ToProgramText();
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
  const OsPath os = OsPath::FromProgramText(dir);
  ::mkdir(os.c_str(), 0700);
  struct stat st{};
  if (::lstat(os.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid()) {
    if ((st.st_mode & 0777) != 0700) ::chmod(os.c_str(), 0700);
    if (status != nullptr) *status = IoStatus::Ok();
    return dir;
  }
  return StateDir(status);
}

}  // namespace calvenor::platform
