#include "core/linktext.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/clvdlg.h"
#include "core/paths.h"

#include "core/desk.h"
#include "core/entries.h"
#include "core/macrotext.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/keyqueue.h"
#include "platform/stdcontrols.h"

namespace calvenor {


namespace {

bool IsSign(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b > 32 && b < 127 && !((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z'));
}

std::string CleanLinkText(std::string_view text) {
  std::string s(text);
  while (!s.empty() && s.back() == '"') s.pop_back();
  size_t lead = 0;
  while (lead < s.size() && s[lead] == '"') ++lead;
  s.erase(0, lead);
  std::string t;
  for (char c : s)
    if (c != '\r' && c != '\n') t += c;
  while (t.size() > 1 && IsSign(t.back()) && t.back() != '/') t.pop_back();
  // A leading "/" starts a path here and stays.
  lead = 0;
  while (t.size() - lead > 1 && IsSign(t[lead]) && t[lead] != '/') ++lead;
  return t.substr(lead);
}

bool EndsWithMacroType(const std::string& s) {
  if (s.size() <= 4) return false;
  std::string end = s.substr(s.size() - 4);
  return UpperCaseStr(end) == ".DAM";
}

void Tell(const std::string& text, const std::string& what) { ShowDialog(text + "\r\n" + what, 0, GetText(29)); }

bool UserAgrees(const std::string& question, const std::string& what) {
  return ShowDialog(question + "\r\n" + what, 3, GetText(407), GetText(408), {}, 2) == 1;
}

// True when the macro file lies directly in the data directory.
bool InDataDirectory(const std::string& file) {
  namespace fs = std::filesystem;
  if (Paths.DataDir.empty()) return false;
  std::error_code ec;
  const fs::path path = fs::absolute(platform::ToOsPath(file), ec);
  if (ec) return false;
  const bool same = fs::equivalent(path.parent_path(), platform::ToOsPath(Paths.DataDir.view()), ec);
  return !ec && same;
}

bool IsAddressChar(char c) {
  const auto b = static_cast<unsigned char>(c);
  if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return true;
  return std::string_view("!#$'*+-/=^_`{|}~.").find(c) != std::string_view::npos;
}


}  // namespace

LinkTarget ClassifyLinkText(std::string_view text) {
  LinkTarget target;
  if (TrimStr(text).empty()) return target;
  const std::string s = CleanLinkText(text);
  target.Text = s;
  // The file part ends at the first blank after the first ".".
  size_t n = s.size();
  const size_t dot = s.find('.');
  if (dot != std::string::npos) {
    const size_t blank = s.find(' ', dot);
    if (blank != std::string::npos) n = blank;
  }
  const std::string filePart = s.substr(0, n);
  if ((dot != std::string::npos && platform::FileExists(filePart)) || s.find(":\\") != std::string::npos) {
    if (EndsWithMacroType(s)) {
      target.Kind = LinkKind::kMacroFile;
      target.File = s;
      return target;
    }
    if (n + 1 < s.size()) {
      target.File = filePart;
      target.Parameters = s.substr(n);
    } else {
      target.File = s;
    }
    switch (ClassifyLaunchFile(target.File)) {
      case LaunchKind::kProgram: target.Kind = LinkKind::kProgram; break;
      case LaunchKind::kDocument: target.Kind = LinkKind::kDocument; break;
      case LaunchKind::kMissing: target.Kind = LinkKind::kMissingFile; break;
    }
    return target;
  }
  const std::string url = ExtractURL(s);
  if (!url.empty()) {
    // Only http and https addresses are followed.
    target.Address = platform::WebUrl(url);
    if (!target.Address.empty()) target.Kind = LinkKind::kWebAddress;
    return target;
  }
  const std::string mail = ExtractEMail(s);
  if (mail.size() > 6) {
    // An address that is not one plain address gets no "mailto:" address:
    // the text could add recipients or header fields to the new e-mail.
    target.Kind = LinkKind::kEmail;
    target.File = mail;
    if (IsPlainEmailAddress(target.File)) target.Address = platform::MailtoUrl(target.File, " ", "");
    return target;
  }
  if (DigitCount(ExtractPhone(s)) >= MinDialDigits) target.Kind = LinkKind::kPhone;
  return target;
}

bool IsPlainEmailAddress(std::string_view address) {
  if (address.empty() || address.size() > 254) return false;
  const size_t at = address.find('@');
  if (at == std::string_view::npos || at == 0 || at + 1 >= address.size()) return false;
  if (address.find('@', at + 1) != std::string_view::npos) return false;
  const std::string_view local = address.substr(0, at);
  const std::string_view domain = address.substr(at + 1);
  if (local.size() > 64) return false;
  for (char c : local)
    if (!IsAddressChar(c) || c == '/' ) return false;
  if (local.front() == '.' || local.back() == '.' || local.find("..") != std::string_view::npos) return false;
  // The domain: labels of letters, digits and "-", separated by single dots.
  if (domain.front() == '.' || domain.back() == '.' || domain.find("..") != std::string_view::npos) return false;
  for (char c : domain) {
    const auto b = static_cast<unsigned char>(c);
    const bool ok = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

LinkAction LaunchLinkText(std::string_view text) {
  std::string macro;
  const LinkAction done = LaunchLinkText(text, macro);
  // A macro file is played once the handler that picked it has returned:
  // its keys go, in their turn, to the control that has the focus then.
  if (done == LinkAction::kQueued)
    platform::PostKeyAction([macro] {
      try {
        RunMacroFile(macro);
      } catch (const std::exception& e) {
        ShowExceptionError(e, "\"PLMCR\"");
      }
    });
  return done;
}

LinkAction LaunchLinkText(std::string_view text, std::string& macroFile) {
  const LinkTarget target = ClassifyLinkText(text.substr(0, std::min<size_t>(text.size(), 254)));
  switch (target.Kind) {
    case LinkKind::kNothing:
      return LinkAction::kNone;
    case LinkKind::kMacroFile:
      if (!InDataDirectory(target.File)) {
        Tell(GetText(3203), target.File);
        return LinkAction::kRefused;
      }
      macroFile = target.File;
      return LinkAction::kQueued;
    case LinkKind::kProgram:
    case LinkKind::kDocument:
    case LinkKind::kMissingFile:
      // LaunchWithShell asks first, showing exactly what it will do: a
      // program is started with the words after its name as its arguments,
      // each passed as it stands and never through a shell; a document is
      // opened with the desktop's program for its type, which takes the
      // file alone.
      LaunchWithShell(target.File, target.Parameters, {});
      if (target.Kind == LinkKind::kMissingFile) return LinkAction::kNone;
      return LastIOResult > 32 ? LinkAction::kOpened : LinkAction::kDeclined;
    case LinkKind::kWebAddress:
      if (!UserAgrees(GetText(3205), target.Address)) return LinkAction::kDeclined;
      return platform::OpenUrl(target.Address) ? LinkAction::kOpened : LinkAction::kDeclined;
    case LinkKind::kEmail:
      if (target.Address.empty()) {
        Tell(GetText(3204), target.File);
        return LinkAction::kRefused;
      }
      return platform::OpenUrl(target.Address) ? LinkAction::kOpened : LinkAction::kDeclined;
    case LinkKind::kPhone:
      FormEntries.Dialler({true, target.Text});
      return LinkAction::kDialled;
  }
  return LinkAction::kNone;
}

namespace {

bool IsLetterOrDigit(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b >= 0xC0;
}

}  // namespace

LinkPick PickLinkText(std::string_view text, int selStart, int selLength) {
  LinkPick pick;
  if (text.empty()) return pick;
  pick.Picked = true;
  const int size = int(text.size());
  int start = std::clamp(selStart, 0, size);
  int length = std::clamp(selLength, 0, size - start);
  // A double quote before the caret that opens a phrase (a letter, a digit
  // or the "/" of a path after it) starts the pick, unless the character
  // after the caret is itself a quote.
  bool phrase = false;
  if (!(start + 1 < size && text[size_t(start + 1)] == '"')) {
    for (int i = start - 1; i >= 0; --i) {
      if (text[size_t(i)] != '"') continue;
      if (i + 1 < size && (IsLetterOrDigit(text[size_t(i + 1)]) || text[size_t(i + 1)] == '/')) {
        length += start - i;
        start = i;
        phrase = true;
      }
      break;
    }
  }
  // A selected word (a double-click) starts where its run of characters
  // between blanks starts: the memo selects a word only up to a sign such
  // as the "/" of a path, which would leave the start of the path out.
  if (!phrase && length > 0)
    while (start > 0) {
      const char c = text[size_t(start - 1)];
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '"') break;
      --start;
      ++length;
    }
  std::string picked;
  for (int i = start; i < start + length; ++i)
    if (text[size_t(i)] != '\r' && text[size_t(i)] != '\n') picked += text[size_t(i)];
  picked = TrimStr(picked);
  const bool quoted = !picked.empty() && picked.front() == '"';
  int quotes = 0;
  for (char c : picked)
    if (c == '"') ++quotes;
  int end = start + length;
  while (end < size) {
    const char c = text[size_t(end)];
    if (!quoted) {
      if (c == ' ' || c == '\r' || c == '\n') break;
      picked += c;
    } else {
      if (quotes >= 2) break;
      if (c != '\r' && c != '\n') picked += c;
      if (c == '"') ++quotes;
    }
    ++end;
  }
  if (picked.size() > 254) picked.resize(254);
  pick.Start = start;
  pick.Length = end - start;
  pick.Text = picked;
  return pick;
}

std::string PickLinkTextFromMemo(platform::TMemo* memo) {
  const std::string text = memo->GetText();
  if (text.empty()) return {};
  const LinkPick pick = PickLinkText(text, memo->SelStart(), memo->SelLength());
  memo->SetSelStart(pick.Start);
  memo->SetSelLength(pick.Length);
  return pick.Text;
}

}  // namespace calvenor
