/*
 * Turns macro notation into steps, each a code with a flag telling typed text from a key code, and
 * passes them to PlayMacroSteps. A macro file is read whole, then split into lines that are
 * translated and played one after another, so no pair or "~:" spans two lines. The start macro
 * takes the same path once its file has been chosen from the data directory and the users'
 * initials.
 */
#include "core/macrotext.h"

#include <algorithm>
#include <cstdint>

#include "core/config.h"
#include "core/desk.h"
#include "core/paths.h"
#include "core/switches.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/files.h"

namespace calvenor {

namespace {

bool IsDigitOrLetter(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

// The code of "~" and a character; 0 when the pair means nothing.
uint8_t TildeCode(char c) {
  // These codes lie between 231 and 255, clear of the other leads: "^" gives 1-26, "#" 128-170 and
  // 240, "`" 176-218. A new code must keep out of those ranges.
  switch (c) {
    case '"': return 234;
    case '&': return 252;
    case '(': return 231;
    case '*': return 253;
    case ',': return 255;
    case '/': return 237;
    case '0': return 233;
    case '<': return 254;
    case '>': return 235;
    case '@': return 232;
    case 'D': return 250;
    case 'E': return 245;
    case 'H': return 246;
    case 'L': return 247;
    case 'N': return 244;
    case 'P': return 243;
    case 'R': return 249;
    case 'S': return 242;
    case 'U': return 248;
    case 'X': return 238;
    case 'Z': return 236;
    case '^': return 251;
    case '_': return 239;
    default: return 0;
  }
}

}  // namespace

std::vector<TMacroStep> MacroSteps(std::string_view notation, std::string_view extraKeys) {
  std::vector<TMacroStep> steps;
  auto text = [&steps](char c) { steps.push_back({uint8_t(c), true}); };
  size_t i = 0;
  while (i < notation.size()) {
    const char lead = notation[i];
    if (lead != '#' && lead != '^' && lead != '`' && lead != '~') {
      text(lead);
      ++i;
      continue;
    }
    if (i + 1 == notation.size()) break;  // a lead at the end is dropped
    char next = notation[i + 1];
    // Only this copy is upper-cased; if the pair means nothing, the character is read again from
    // the notation in its own case.
    if (next >= 'a' && next <= 'z') next = char(next - 32);
    int code = 0;
    bool extra = false;
    switch (lead) {
      case '#':
        // "#a" becomes 65 + 80 = 145, and "`a" below 65 + 128 = 193.
        if (IsDigitOrLetter(next)) code = next + 80;
        else if (next == '>') code = 240;
        break;
      case '^':
        if (next >= 'A' && next <= 'Z') code = next - 64;
        break;
      case '`':
        if (IsDigitOrLetter(next)) code = next + 128;
        break;
      default:
        if (next == ':') extra = true;
        else code = TildeCode(next);
        break;
    }
    if (extra) {
      // The extra keys go in as plain text, so a lead character among them starts no pair.
      for (char c : extraKeys) text(c);
      i += 2;
    } else if (code != 0) {
      steps.push_back({uint8_t(code), false});
      i += 2;
    } else {
      // In "##A" the first "#" is typed, then "#A" gives 145.
      text(lead);  // the lead is typed and the next character read again
      ++i;
    }
  }
  // The cut comes last because "~:" can make the steps outnumber the characters of the notation.
  if (steps.size() > 254) steps.resize(254);
  return steps;
}

std::string MacroCodes(std::string_view notation, std::string_view extraKeys) {
  std::string codes;
  // The flag is lost here: a text character numbered 233 and "~0" give the same byte.
  for (const TMacroStep& step : MacroSteps(notation, extraKeys)) codes += char(step.Code);
  return codes;
}

void EncodeMacroText(std::string_view notation, std::string_view extraKeys) {
  // The cut counts characters, not pairs, so a lead left as character 254 loses its partner and is
  // dropped.
  PlayMacroSteps(MacroSteps(notation.substr(0, std::min<size_t>(notation.size(), 254)), extraKeys));
}

void RunMacroFile(const std::string& path) {
  if (path.empty() || !platform::FileExists(path)) return;
  std::string content;
  const platform::IoStatus read = platform::ReadWholeFile(path, content);
  // Set before the check, so a failed read leaves its code here too.
  LastIOResult = read.code;
  if (!read.ok()) return;
  // A macro file is no document: "~:" has no e-mail keys to type.
  for (const std::string& line : SplitTextLines(content)) EncodeMacroText(line, {});
}

std::string StartMacroFile(std::string_view dataDir, std::string_view initials, std::string_view mainUser) {
  const std::string own = TrimStr(initials);
  if (!own.empty()) {
    const std::string file = platform::FindFileNoCase(dataDir, "START" + platform::SafeNamePart(UpperCaseStr(own)) + ".DAM");
    if (!file.empty() && platform::FileExists(file)) return file;
  }
  const std::string main = TrimStr(mainUser);
  if (main.empty()) return {};
  const std::string startup = platform::FindFileNoCase(dataDir, "STARTUP.DAM");
  const std::string mainConfig =
      platform::FindFileNoCase(dataDir, "CFG" + platform::SafeNamePart(UpperCaseStr(main)) + ".DAF");
  if (startup.empty() || mainConfig.empty()) return {};
  platform::FileInfo macro, config;
  if (!platform::GetFileInfo(startup, macro).ok() || !macro.is_regular) return {};
  if (!platform::GetFileInfo(mainConfig, config).ok() || !config.exists) return {};
  // A negative owner is refused first, since two equal negative values would otherwise pass as the
  // same account.
  if (macro.owner < 0 || macro.owner != config.owner) return {};
  return startup;
}

void RunStartMacro() {
  if (!Switches.MacroAtStart) return;
  const std::string file =
      StartMacroFile(Paths.DataDir.view(), State.CurrentUserInitials.view(), MainConfig.MainUserInitials.view());
  if (file.empty()) return;
  RunMacroFile(file);
}

}  // namespace calvenor
