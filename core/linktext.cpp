#include "core/linktext.h"

#include "core/desk.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "platform/desktop.h"
#include "platform/files.h"

namespace calvenor {

uint8_t RunAlarmMacro = 0;
uint8_t DialRequest = 0;
void (*ShowPhoneDialer)() = nullptr;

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

int DigitCount(std::string_view s) {
  int n = 0;
  for (char c : s)
    if (c >= '0' && c <= '9') ++n;
  return n;
}

}  // namespace

LinkTarget ClassifyLinkText(std::string_view text) {
  LinkTarget target;
  if (TrimStr(text).empty()) return target;
  const std::string s = CleanLinkText(text);
  target.Text = s;
  Work.WorkStr = s;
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
  ExtractURL();
  if (!Work.WorkResult.empty()) {
    // Only http and https addresses are followed.
    target.Address = platform::WebUrl(Work.WorkResult.view());
    if (!target.Address.empty()) target.Kind = LinkKind::kWebAddress;
    return target;
  }
  ExtractEMail();
  if (Work.WorkResult.size() > 6) {
    target.Kind = LinkKind::kEmail;
    target.Address = platform::MailtoUrl(Work.WorkResult.view(), " ", "");
    return target;
  }
  ExtractPhone();
  if (DigitCount(Work.WorkResult.view()) >= MinDialDigits) target.Kind = LinkKind::kPhone;
  return target;
}

void LaunchLinkText() {
  const LinkTarget target = ClassifyLinkText(Work.WorkStr.view());
  switch (target.Kind) {
    case LinkKind::kNothing:
      break;
    case LinkKind::kMacroFile:
      Work.WorkStr2 = target.File;
      RunAlarmMacro = 1;
      break;
    case LinkKind::kProgram:
    case LinkKind::kDocument:
    case LinkKind::kMissingFile:
      LaunchWithShell(target.File, target.Parameters, {});
      break;
    case LinkKind::kWebAddress:
    case LinkKind::kEmail:
      platform::OpenUrl(target.Address);
      break;
    case LinkKind::kPhone:
      DialRequest = 1;
      if (ShowPhoneDialer != nullptr) ShowPhoneDialer();
      DialRequest = 0;
      break;
  }
}

}  // namespace calvenor
