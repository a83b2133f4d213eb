/*
 * Turns program text into percent-encoded addresses and passes them, or a program to start, to the
 * desktop through Qt. The address builders share one byte encoder but differ in which characters
 * they leave plain. Opening a document builds its file address and then takes the same route as
 * any other address. Both that route and program starts check their input first, then look at one
 * shared record pointer: while it is set, the request is stored there and reported as done.
 */
#include "platform/desktop.h"

#include <unistd.h>

#include <QDesktopServices>
#include <QProcess>
#include <QStringList>
#include <QUrl>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/internal/qtbridge.h"
#include "platform/ospath.h"

namespace calvenor::platform {

namespace {

// Not owned: the record must stay alive until another pointer or nullptr is set.
DesktopRecord* g_record = nullptr;

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Appends a byte of a URL as it is when `plain`, else as %XX.
void AppendUrlByte(std::string& out, unsigned char c, bool plain) {
  static const char kHex[] = "0123456789ABCDEF";
  if (plain) {
    out += char(c);
  } else {
    out += '%';
    // The high four bits give the first digit, the low four the second: byte 0xE9 becomes %E9.
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
}

// Percent-encodes the UTF-8 form of Windows-1252 text, keeping the unreserved
// characters and those in `keep`.
// Percent-encodes bytes that are already UTF-8 (a system path).
std::string EncodeBytes(std::string_view utf8, std::string_view keep) {
  // A byte of 0x80 or above is encoded whatever `keep` holds, so the result is ASCII.
  std::string out;
  for (unsigned char c : utf8)
    AppendUrlByte(out, c, Unreserved(c) || (c < 0x80 && keep.find(char(c)) != std::string_view::npos));
  return out;
}

std::string Encode(std::string_view text, std::string_view keep) { return EncodeBytes(Cp1252ToUtf8(text), keep); }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (UpperCp1252(text[i]) != UpperCp1252(prefix[i])) return false;
  return true;
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }

}  // namespace

std::string FileUrl(std::string_view path) {
  std::string abs(path);
  if (abs.empty() || abs[0] != '/') {
    char buf[4096];
    // If the current directory cannot be read, a relative path is taken from the root.
    const std::string cwd = getcwd(buf, sizeof buf) != nullptr ? OsPath::FromSystem(std::string(buf)).ToProgramText()
                                                              : std::string("/");
    abs = JoinPath(cwd, abs);
  }
  return "file://" + EncodeBytes(OsPath::FromProgramText(abs).Bytes(), "/");
}

std::string MailtoUrl(std::string_view address, std::string_view subject, std::string_view body) {
  // The address keeps the characters an address list may hold unencoded;
  // '?', '&', '#' and '%' are encoded so that it cannot add header fields.
  return "mailto:" + Encode(address, "@!$'()*+,;:") + "?Subject=" + Encode(subject, "") + "&Body=" + Encode(body, "");
}

std::string WebUrl(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string prefix;
  if (StartsWithNoCase(text, "www.")) {
    prefix = "http://";
  } else if (!StartsWithNoCase(text, "http://") && !StartsWithNoCase(text, "https://")) {
    return {};
  }
  // Converted before encoding, so that é (one byte, E9) becomes %C3%A9.
  const std::string utf8 = Cp1252ToUtf8(text);
  std::string out = prefix;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const unsigned char c = utf8[i];
    // An escape already in the text is kept, not encoded twice: "%20" stays, while the '%' ending
    // "100%" becomes "%25". The length test keeps both digit reads inside the text.
    const bool escape_ok = c == '%' && i + 2 < utf8.size() && IsHexDigit(utf8[i + 1]) && IsHexDigit(utf8[i + 2]);
    const bool plain = c > 0x20 && c < 0x7F && std::string_view("\"<>\\^`{|}").find(char(c)) == std::string_view::npos &&
                       (c != '%' || escape_ok);
    AppendUrlByte(out, c, plain);
  }
  return out;
}

bool OpenUrl(std::string_view url) {
  const QUrl u = QUrl::fromEncoded(QByteArray(url.data(), qsizetype(url.size())), QUrl::StrictMode);
  // Runs before the recording branch, so a refused address, such as the empty result of WebUrl,
  // returns false and is not recorded.
  if (!u.isValid() || u.scheme().isEmpty()) return false;
  if (g_record != nullptr) {
    g_record->urls.emplace_back(url);
    return true;
  }
  return QDesktopServices::openUrl(u);
}

bool OpenDocument(std::string_view path) { return OpenUrl(FileUrl(path)); }

bool StartProgram(std::string_view program, const std::vector<std::string>& args, std::string_view working_dir) {
  if (program.empty()) return false;
  if (g_record != nullptr) {
    std::vector<std::string> call{std::string(program)};
    call.insert(call.end(), args.begin(), args.end());
    g_record->programs.push_back(std::move(call));
    return true;
  }
  QStringList list;
  for (const std::string& a : args) list << internal::FromCp1252(a);
  return QProcess::startDetached(internal::QtPathOf(program), list, internal::QtPathOf(working_dir));
}

void RecordDesktopActions(DesktopRecord* record) { g_record = record; }

DesktopRecord* DesktopRecording() { return g_record; }

}  // namespace calvenor::platform
