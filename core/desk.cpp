/*
 * Turns stored macro codes into queued keystrokes and commands, builds date stamps, starts
 * programs and documents, and draws or prints pictures, labels and screens. A macro goes from
 * PlayMacro through PlayMacroSteps, which asks MacroKeyOf what a code means and posts a key, a
 * text or a command for it. A program named in a macro ends in LaunchWithShell, which classifies
 * the file, asks the user and leaves the outcome in LastIOResult. Event pictures are looked up
 * through a cache that lives only while a TPaintPictureLookups object exists. PrintScreen uses up
 * ScreenBitmap, so the bitmap must be filled again before each call.
 */
#include "core/desk.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "core/bytes.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/buttons.h"
#include "platform/clipboard.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/forms.h"
#include "platform/keyqueue.h"
#include "platform/printer.h"
#include "platform/stdcontrols.h"

namespace calvenor {

using platform::TShiftState;

// The area of the picture DrawEventPicture handled last. It is set before the file is loaded, so
// it holds the new area even when loading fails.
platform::TRect IconRect;
std::unique_ptr<platform::TBitmap> ScreenBitmap;
// Horizontal scale of the screen; DrawEventPicture applies it to heights too, so pictures keep
// their proportions.
double ScaleX = 1.0;
// May stay null: the macro command that uses it tests it at the moment it runs, not when the macro
// is queued.
void (*ResetHuntCriteria)() = nullptr;
uint8_t FindWordActive = 0;

namespace {

// Results of a launch as the shell gives them: above 32 is success.
constexpr int32_t kLaunchDone = 42;
// The three failures differ by cause: nothing found under the name, the user said no, or the
// platform could not start or open the file.
constexpr int32_t kLaunchNoFile = 2;
constexpr int32_t kLaunchRefused = 5;
constexpr int32_t kLaunchFailed = 31;

MacroKey Key(uint16_t vk, TShiftState shift = {}) { return {MacroAction::kKey, vk, shift}; }
MacroKey Act(MacroAction action) { return {action, 0, {}}; }

// The punctuation keys of a US keyboard: the character typed without Shift,
// the one typed with it, and the key's virtual-key code.
struct PunctuationKey {
  char plain;
  char shifted;
  uint16_t vk;
};
// No character appears twice here or among the shifted digits, so the order of the tests in
// MacroKeyOf does not matter for them.
constexpr PunctuationKey kPunctuation[] = {
    {'-', '_', platform::VK_OEM_MINUS}, {'=', '+', platform::VK_OEM_PLUS},  {'[', '{', platform::VK_OEM_4},
    {']', '}', platform::VK_OEM_6},     {'\\', '|', platform::VK_OEM_5},    {';', ':', platform::VK_OEM_1},
    {'\'', '"', platform::VK_OEM_7},    {',', '<', platform::VK_OEM_COMMA}, {'.', '>', platform::VK_OEM_PERIOD},
    {'/', '?', platform::VK_OEM_2},     {'`', '~', platform::VK_OEM_3}};

// Runs a command of a macro in its turn; nothing it raises leaves the
// event handler that runs it.
void QueueCommand(std::function<void()> command) {
  // The command is moved into the posted action because it runs after the caller's own variables
  // are gone.
  platform::PostKeyAction([command = std::move(command)] {
    try {
      command();
    } catch (const std::exception& e) {
      ShowExceptionError(e, "\"PLMCR\"");
    }
  });
}

// "Run a program" in a macro: code 231, the program's path up to ")" or
// ";", parameters after a ";" up to ")". Returns the index of the last step
// it took (the closing ")", or the end).
size_t QueueRunProgram(const std::vector<TMacroStep>& macro, size_t at) {
  auto ch = [&](size_t k) { return char(macro[k].Code); };
  // The path starts right after code 231. For 231 followed by "/a/b;x y)" the path is "/a/b", the
  // parameters are "x y" and the result is the index of the ")".
  size_t i = at + 1;
  std::string path;
  while (i < macro.size() && ch(i) != ')' && ch(i) != ';') path += ch(i++);
  std::string parameters;
  // A ";" among the last two characters of the macro starts no parameters.
  if (i < macro.size() && ch(i) == ';' && i + 2 < macro.size()) {
    ++i;
    while (i < macro.size() && ch(i) != ')') parameters += ch(i++);
  }
  while (i < macro.size() && ch(i) != ')') ++i;
  // Both texts are captured by value, and the file is looked for only when the command's turn
  // comes, so an earlier step may still create it.
  QueueCommand([path, parameters] {
    // A program that does not exist is passed over without a word.
    if (path.empty() || !platform::FileExists(path)) return;
    LaunchWithShell(path, parameters, {});
  });
  // Without a ")" this is macro.size(), which ends the loop in PlayMacroSteps.
  return i;
}

// The command a confirmation shows: the program and its arguments, an
// argument with blanks in double quotes.
std::string CommandText(const std::string& program, const std::vector<std::string>& args) {
  // For display and the trace log only; the program itself gets the argument list. The arguments
  // "a b", "" and "c" show as "a b" "" c, so an empty one stays visible.
  std::string text = program;
  for (const std::string& arg : args) {
    text += ' ';
    if (arg.empty() || arg.find(' ') != std::string::npos) text += '"' + arg + '"';
    else text += arg;
  }
  return text;
}

// Any dialog result other than 1 counts as a refusal.
bool UserAgrees(const std::string& question, const std::string& what) {
  const std::string text = question + "\r\n" + what;
  return ShowDialog(text, 3, GetText(407), GetText(408), {}, 2) == 1;
}

}  // namespace

// ---------------------------------------------------------------------------
// Keyboard macros

MacroKey MacroKeyOf(uint8_t code) {
  using namespace platform;
  if (code >= 1 && code <= 26) return Key(uint16_t('A' + code - 1), {ssCtrl});
  // Virtual-key codes of letters are those of the capitals: 'a' (97) becomes 65, without Shift.
  if (code >= 'a' && code <= 'z') return Key(uint16_t(code - 32));
  // Capitals are typed as capitals, with Shift.
  if (code >= 'A' && code <= 'Z') return Key(code, {ssShift});
  // The position in the string is the digit whose key carries the sign: '!' is at 1, so it becomes
  // Shift+1, and ')' at 0 becomes Shift+0.
  static constexpr char kShiftedDigits[] = ")!@#$%^&*(";
  for (int d = 0; d < 10; ++d)
    if (code == uint8_t(kShiftedDigits[d])) return Key(uint16_t('0' + d), {ssShift});
  for (const PunctuationKey& p : kPunctuation) {
    if (code == uint8_t(p.shifted)) return Key(p.vk, {ssShift});
    if (code == uint8_t(p.plain)) return Key(p.vk);
  }
  // Alt with the key 80 below the code: 128 is Alt+0, 145 is Alt+A (65) and 170 is Alt+Z.
  if (code >= 128 && code <= 174) return Key(uint16_t(code - 80), {ssAlt});
  // Ctrl+Alt with the key 128 below the code: 193 is Ctrl+Alt+A (65).
  if (code >= 175 && code <= 223) return Key(uint16_t(code - 128), {ssCtrl, ssAlt});
  switch (code) {
    case 0: return Act(MacroAction::kNone);
    case 231: return Act(MacroAction::kRunProgram);
    case 232: return Act(MacroAction::kNone);  // Ctrl+Esc acts outside the program
    case 233: return Act(MacroAction::kResetCriteria);
    case 234: return Act(MacroAction::kMessage);
    case 235: return Key(VK_TAB);
    case 236: return Key(VK_ESCAPE);
    case 237: return Key(VK_RETURN);
    case 238: return Key(VK_DELETE);
    case 239: return Key(VK_END, {ssShift});
    case 240: return Act(MacroAction::kNone);  // Alt+Tab acts outside the program
    case 242: return Key(VK_SPACE);
    case 243: return Key(VK_PRIOR);
    case 244: return Key(VK_NEXT);
    case 245: return Key(VK_END);
    case 246: return Key(VK_HOME);
    case 247: return Key(VK_LEFT);
    case 248: return Key(VK_UP);
    case 249: return Key(VK_RIGHT);
    case 250: return Key(VK_DOWN);
    case 251: return Act(MacroAction::kRestoreWindow);
    case 252: return Key(VK_INSERT, {ssShift});
    case 253: return Key(VK_INSERT, {ssCtrl});
    case 254: return Key(VK_TAB, {ssShift});
    case 255: return Act(MacroAction::kPause);
    // Digits and the blank end here; their virtual-key codes equal their character codes, so '5'
    // is 53 both ways.
    default: return Key(code);
  }
}

// Steps are posted in order and not carried out here, so a command falls between the keys before
// and after it. Steps that take following codes as their text move `i` forward themselves.
void PlayMacroSteps(const std::vector<TMacroStep>& macro) {
  for (size_t i = 0; i < macro.size(); ++i) {
    const TMacroStep step = macro[i];
    // A literal code outside the printable range goes out as text and never reaches MacroKeyOf. A
    // literal 231 therefore starts no program, and a literal 13 is not Ctrl+M. Printable literals
    // are typed as ordinary keys.
    if (step.Literal && (step.Code < 32 || step.Code > 126)) {
      platform::PostText(std::string(1, char(step.Code)));
      continue;
    }
    const MacroKey key = MacroKeyOf(step.Code);
    switch (key.Action) {
      case MacroAction::kKey:
        platform::PostKey(key.VirtualKey, key.Shift);
        break;
      case MacroAction::kRunProgram:
        // The index returned is the last step taken; the loop's own increment moves past it.
        i = QueueRunProgram(macro, i);
        break;
      case MacroAction::kMessage: {
        // The message starts right after code 234 and runs to the next double quote or the end of
        // the macro: 234, H, i, " shows "Hi". Leaving `i` on the quote keeps it from being typed.
        size_t end = i + 1;
        std::string text;
        while (end < macro.size() && macro[end].Code != '"') text += char(macro[end++].Code);
        QueueCommand([text] { ShowDialog(text, 0, GetText(29), {}, {}, 1); });
        i = end;
        break;
      }
      case MacroAction::kResetCriteria:
        QueueCommand([] {
          // The report parameters are reset below even when no criteria handler is set.
          if (ResetHuntCriteria != nullptr) ResetHuntCriteria();
          InitProjReportParams();
        });
        break;
      case MacroAction::kRestoreWindow:
        QueueCommand([] {
          platform::Application()->Restore();
          platform::Application()->BringToFront();
        });
        break;
      case MacroAction::kPause:
        // Queued like the keys, so the half second passes between the steps around it. Delay
        // processes no events meanwhile.
        QueueCommand([] { Delay(500); });
        break;
      case MacroAction::kNone:
        break;
    }
  }
}

void PlayMacro(std::string_view codes) {
  std::vector<TMacroStep> steps;
  // No step is marked literal, so each code keeps its macro meaning.
  for (char c : codes) steps.push_back({uint8_t(c), false});
  PlayMacroSteps(steps);
}

// ---------------------------------------------------------------------------
// Stamps

std::string BuildStamp(char kind, bool withInitials) {
  const int now = LocalTimeHHMM();  // may move Today across midnight first
  const int32_t today = State.Today;
  const std::string initials = State.CurrentUserInitials.str();
  std::string stamp;
  if (kind == 'P') {
    // With dotted dates and 12-hour times this gives "5.3.97, 1:30P: " and a line break.
    // FormatDate also sets LastYearText, so a 'P' stamp decides the year ParseDate gives to a day
    // and month typed next.
    stamp = RemoveSpaces(FormatDate(today, false, false)) + ", " + RemoveSpaces(FormatTime(now, true, true, false)) +
            ": \r\n";
    if (withInitials) stamp = initials + " " + stamp;
  } else {
    // Fixed order of day, month, year and time, whatever the user's date style: 12 November 1997
    // at 13:30 gives "121197 1330", or " <AB 121197 1330> " with the initials AB.
    stamp = ZeroPad(std::to_string(DayOf(today)), -2) + ZeroPad(std::to_string(MonthOf(today)), -2) +
            ZeroPad(std::to_string(YearOf2(today)), -2) + " " + ZeroPad(std::to_string(now), -4);
    if (withInitials) stamp = " <" + initials + " " + stamp + "> ";
  }
  if (stamp.size() > 120) stamp.resize(120);
  return stamp;
}

void StampToClipboard(char kind, bool withInitials) {
  // Built once, so the kept text and the clipboard agree even if the minute changes in between.
  const std::string stamp = BuildStamp(kind, withInitials);
  Paths.StampText = stamp;
  platform::SetClipboardText(stamp);
}

// ---------------------------------------------------------------------------
// Launching

LaunchKind ClassifyLaunchFile(std::string_view file) {
  namespace fs = std::filesystem;
  if (file.empty()) return LaunchKind::kMissing;
  std::error_code ec;
  const fs::path path = platform::ToOsPath(file);
  const fs::file_status status = fs::status(path, ec);
  // A status that cannot be read counts as a missing file, so LaunchWithShell stops before asking
  // the user.
  if (ec || !fs::exists(status)) return LaunchKind::kMissing;
  // Must come before the permission test: folders normally carry execute bits and would otherwise
  // count as programs.
  if (fs::is_directory(status)) return LaunchKind::kDocument;
  // One execute bit of the three is enough, even when it does not apply to the current user.
  const fs::perms exec = fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
  if ((status.permissions() & exec) != fs::perms::none) return LaunchKind::kProgram;
  // Types the desktop would run rather than show: scripts, launchers and
  // programs of other systems. They are never handed to the desktop.
  static const char* const kRunTypes[] = {".DESKTOP", ".SH",  ".BASH", ".CSH", ".KSH", ".ZSH",      ".PY",
                                          ".PL",      ".RB",  ".JAR",  ".EXE", ".COM", ".BAT",      ".CMD",
                                          ".MSI",     ".RUN", ".BIN",  ".PS1", ".VBS", ".APPIMAGE", ".SCR",
                                          ".PIF",     ".LNK", ".WSF",  ".JSE", ".VBE", ".HTA"};
  // Upper case on both sides makes the endings match in any case, so "run.Sh" is a program even
  // without an execute bit.
  const std::string upper = UpperCaseStr(file);
  for (const char* type : kRunTypes) {
    const std::string_view t(type);
    if (upper.size() > t.size() && upper.compare(upper.size() - t.size(), t.size(), t) == 0)
      return LaunchKind::kProgram;
  }
  return LaunchKind::kDocument;
}

// Splits at blanks outside double quotes; the quotes themselves are dropped and may stand inside
// an argument. The text a "b c" "" x"y z" gives four arguments: a, b c, an empty one and xy z. An
// unclosed quote runs to the end of the text.
std::vector<std::string> SplitParameters(std::string_view parameters) {
  std::vector<std::string> args;
  std::string arg;
  // Tells an empty quoted argument, which is kept, from a run of blanks, which adds nothing.
  bool inArg = false;
  bool quoted = false;
  for (char c : parameters) {
    if (c == '"') {
      quoted = !quoted;
      inArg = true;
    } else if (c == ' ' && !quoted) {
      if (inArg) args.push_back(arg);
      arg.clear();
      inArg = false;
    } else {
      arg += c;
      inArg = true;
    }
  }
  if (inArg) args.push_back(arg);
  return args;
}

void LaunchWithShell(std::string_view file, std::string_view parameters, std::string_view directory) {
  // Every way out from here sets LastIOResult, which is how callers learn the outcome.
  const LaunchKind kind = ClassifyLaunchFile(file);
  if (kind == LaunchKind::kMissing) {
    LastIOResult = kLaunchNoFile;
    return;
  }
  // The full path: a program named without a directory is never looked up
  // on the search path.
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(platform::ToOsPath(file), ec);
  // Normalising drops "." and ".." from the text of the path: "../a/x.pdf" in /home/u becomes
  // "/home/a/x.pdf". If no full path can be made, the name is used as given.
  const std::string path = ec ? std::string(file) : platform::FromOsPath(full.lexically_normal());
  bool done = false;
  if (kind == LaunchKind::kProgram) {
    // The same list feeds the question, the trace line and the start, so the user agrees to the
    // arguments the program really gets.
    const std::vector<std::string> args = SplitParameters(parameters);
    // Every program a macro, a template or a link asks to start is noted in
    // the trace log with its command, started or refused.
    const std::string command = CommandText(path, args);
    if (!UserAgrees(GetText(1988), command)) {
      WriteTraceLine(TraceLine("Refused", command, TraceSubject::kFile));
      LastIOResult = kLaunchRefused;
      return;
    }
    WriteTraceLine(TraceLine("Starting", command, TraceSubject::kFile));
    done = platform::StartProgram(path, args, directory);
  } else {
    // For a document the parameters and the directory play no part, and no trace line is written.
    if (!UserAgrees(GetText(1989), path)) {
      LastIOResult = kLaunchRefused;
      return;
    }
    done = platform::OpenDocument(path);
  }
  LastIOResult = done ? kLaunchDone : kLaunchFailed;
}

// ---------------------------------------------------------------------------
// Colours and pictures

platform::TColor ShadeColor(platform::TColor color, double factor) {
  // The factor as the stored 6-byte real holds it, worked in extended
  // precision as the stored shades were made.
  long double f = Real48(factor).value();
  // A factor outside -1 to 1 leaves the colour as it is.
  if (f < -1.0L || f > 1.0L) return color;
  const uint32_t c = uint32_t(color);
  // White cannot get lighter nor black darker, so the shade turns the other way at 30 percent
  // strength. White with 0.5 uses -0.15, and each channel becomes trunc(0.85 * 255) = 216; black
  // with -0.5 becomes 38.
  if ((c == 0xFFFFFFu && f > 0) || (c == 0 && f < 0)) f = -f * 0.3L;
  // The top byte is not a colour channel and passes through unchanged.
  uint32_t result = c & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const long double channel = (c >> shift) & 0xFF;
    long double shaded;
    // A positive factor moves the channel towards 255, a negative one towards 0: 100 becomes 100 +
    // trunc(77.5) = 177 with 0.5, and 50 with -0.5. Factor 0 takes the second branch and changes
    // nothing.
    if (f > 0) shaded = channel + std::trunc(f * (255.0L - channel));
    else shaded = std::trunc((1.0L - std::fabs(f)) * channel);
    result |= (uint32_t(shaded) & 0xFF) << shift;
  }
  return platform::TColor(result);
}

namespace {

// The lookups of the paints that run (nested paints share them).
struct PictureLookups {
  // The number of live TPaintPictureLookups objects; at 0 nothing is read from or added to the
  // maps.
  int paints = 0;
  std::map<std::string, std::string, std::less<>> dirs;   // name: its folder, "" = none
  std::map<std::string, std::string, std::less<>> files;  // folder + name: the file found, "" = none
};
PictureLookups& Lookups() {
  static PictureLookups l;
  return l;
}

// The first folder that holds the picture wins, in the order picture, data, program folder; unset
// folders are skipped. Empty when none has it.
std::string FindPictureDirNow(std::string_view name) {
  const std::string file = std::string(name.substr(0, 80)) + ".BMP";
  for (const DirSlot* dir : {&Paths.PictureDir, &Paths.DataDir, &Paths.ProgramDir}) {
    if (dir->empty()) continue;
    if (!platform::FindFileNoCase(dir->view(), file).empty()) {
      std::string found = dir->str();
      if (found.size() > 120) found.resize(120);
      return found;
    }
  }
  return {};
}

// The picture file <name>.BMP in `dir` in any case, remembered while a
// paint runs.
std::string PictureFile(const std::string& dir, const std::string& name) {
  PictureLookups& l = Lookups();
  if (l.paints == 0) return platform::FindFileNoCase(dir, name + ".BMP");
  // The line break keeps folder and name apart, so "a" with "bc" and "ab" with "c" get different
  // keys.
  const std::string key = dir + '\n' + name;
  auto it = l.files.find(key);
  // A failed search is stored too, as an empty path, so a missing picture costs one search per
  // paint.
  if (it == l.files.end()) it = l.files.emplace(key, platform::FindFileNoCase(dir, name + ".BMP")).first;
  return it->second;
}

}  // namespace

TPaintPictureLookups::TPaintPictureLookups() { ++Lookups().paints; }
TPaintPictureLookups::~TPaintPictureLookups() {
  PictureLookups& l = Lookups();
  // Only the end of the outermost paint empties the maps; the next paint then sees files added or
  // removed since.
  if (--l.paints > 0) return;
  l.dirs.clear();
  l.files.clear();
}

std::string FindPictureDir(std::string_view name) {
  PictureLookups& l = Lookups();
  if (l.paints == 0) return FindPictureDirNow(name);
  auto it = l.dirs.find(name);
  if (it == l.dirs.end()) it = l.dirs.emplace(std::string(name), FindPictureDirNow(name)).first;
  return it->second;
}

void DrawEventPicture(std::string_view name, int left, int top, uint8_t width, uint8_t height, bool screenScale,
                      bool fontZoom, bool fixedSize, platform::TCanvas* canvas) {
  const std::string shortName(name.substr(0, 8));
  const std::string dir = FindPictureDir(shortName);
  // Leaves IconRect as it was, since nothing is drawn.
  if (dir.empty() || canvas == nullptr) return;
  // Put back after the catch block, so the canvas gets its brush colour again even when drawing
  // fails.
  const platform::TColor brushColor = canvas->Brush()->Color();
  try {
    int w = width;
    int h = height;
    if (!fixedSize) {
      if (PersonalConfig.ScreenState == 0) {
        // In this state the picture is a square and `width` and `height` are ignored: with ScaleX
        // 1.5 and FontScale 1.2 the side is 21.6, rounded to 22.
        w = h = int(std::lround(12.0 * ScaleX * (fontZoom ? Switches.FontScale : 1.0)));
      } else if (screenScale) {
        w = int(std::lround(ScaleX * width));
        h = int(std::lround(ScaleX * height));
      }
    }
    IconRect = platform::Bounds(left, top, w, h);
    const std::string path = PictureFile(dir, shortName);
    platform::TBitmap picture;
    if (path.empty() || !picture.LoadFromFile(path)) throw std::runtime_error("Cannot read the picture " + shortName);
    // The mask drops the top byte; only a picture whose transparent colour is white is drawn with
    // transparency.
    if ((picture.TransparentColor() & 0xFFFFFF) == 0xFFFFFF) picture.SetTransparent(true);
    const int spanX = IconRect.Right - IconRect.Left;
    const int spanY = IconRect.Bottom - IconRect.Top;
    // A picture up to one pixel larger than the area is still drawn unscaled and centred: 16 wide
    // in 20 starts 2 pixels in, 33 in 32 starts at the left edge because -1 / 2 is 0. A larger one
    // is stretched to the area, which may change its proportions.
    if (picture.Width() <= spanX + 1 && picture.Height() <= spanY + 1) {
      canvas->Draw(IconRect.Left + (spanX - picture.Width()) / 2, IconRect.Top + (spanY - picture.Height()) / 2,
                   picture);
    } else {
      canvas->StretchDraw(IconRect, picture);
    }
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"MSSGLY\"");
  }
  canvas->Brush()->SetColor(brushColor);
}

bool ShowButtonPicture(platform::TSpeedButton& button, std::string_view name) {
  const std::string dir = platform::JoinPath(Paths.ProgramDir.view(), "toolbar");
  const std::string path = platform::FindFileNoCase(dir, std::string(name) + ".BMP");
  if (path.empty() || !button.Glyph()->LoadFromFile(path)) return false;
  // The caption goes only after the picture has loaded, so a button without one keeps its text.
  button.SetText("");
  return true;
}

// ---------------------------------------------------------------------------
// Station identity

std::string GetVolumeSerial(std::string_view root) {
  std::string dir(root);
  // An empty root or a drive such as "C:" stands for "/". The root only decides whether there is
  // an answer: every folder that exists gives the same OwnLockIdentity.
  if (dir.empty() || (dir.size() >= 2 && dir[1] == ':')) dir = "/";
  if (!platform::DirectoryExists(dir)) return {};
  return OwnLockIdentity();
}

void SetMachineIdentity() { Records.WorkstationInfo.MachineIdentity = GetVolumeSerial("/"); }

// ---------------------------------------------------------------------------
// Printing

void FixPrinterFont(platform::TPrinter* printer) {
  // Both callers here do this after BeginDoc has succeeded and before they draw.
  if (printer != nullptr) printer->FitCanvasFont();
}

std::string AskForPrintFile(platform::TPrintFileReason reason) {
  using namespace platform;
  // The question is asked only for want of a printer; other reasons go straight to the file
  // dialog. An empty result means no file, whether the user declined or cancelled.
  if (reason == TPrintFileReason::NoPrinter && MessageDlg(GetText(2811), mtConfirmation, mbYes | mbNo) != mrYes)
    return {};
  TSaveDialog dialog(nullptr);
  dialog.SetTitle(GetText(2812));
  dialog.SetInitialDir(Paths.DataDir.str());
  dialog.SetFilter(GetText(2813) + "|*.pdf|");
  dialog.SetDefaultExt("pdf");
  dialog.SetOptions(dialog.Options() | ofOverwritePrompt);
  if (!dialog.Execute()) return {};
  return dialog.FileName();
}

void InstallPrintFileChooser() { platform::SetPrintFileChooser(&AskForPrintFile); }

void PrintLinePrinterLabel(const std::vector<std::string>& lines, int pointSize, std::string_view where) {
  try {
    platform::TPrinter* p = platform::Printer();
    // Kept so that the chosen printer comes back after the label, or when BeginDoc fails.
    const int previous = p->PrinterIndex();
    p->SetPrinterIndex(Switches.LinePrinterIndex);
    p->Canvas()->Font()->SetName("courier new");
    p->Canvas()->Font()->SetSize(pointSize);
    if (!p->BeginDoc()) {
      p->SetPrinterIndex(previous);
      return;
    }
    FixPrinterFont(p);
    // The page is divided into 61 line steps whatever the point size: a height of 3300 gives 54,
    // so the third line starts at 108. No second page is begun.
    const int step = p->PageHeight() / 61;
    for (size_t k = 0; k < lines.size(); ++k) p->Canvas()->TextOut(0, int(k) * step, lines[k]);
    p->EndDoc();
    p->SetPrinterIndex(previous);
  } catch (const std::exception& e) {
    ShowExceptionError(e, std::string(where));
  }
}

platform::TRect ScreenPrintRect(int screenWidth, int screenHeight, int pageWidth, int pageHeight, bool landscape) {
  // A size of 0 or less counts as 1, so the divisions below cannot be by zero.
  const double sw = screenWidth > 0 ? screenWidth : 1;
  const double sh = screenHeight > 0 ? screenHeight : 1;
  int width = 0, height = 0;
  if (landscape) {
    // Landscape fills the height and derives the width. A 1500x1000 screen on a 3200x2400 page
    // gives 3600 - 140 = 3460 by 2380, which the width limit below turns into 3200 by 2201.
    width = int(std::trunc(sw / sh * pageHeight)) - 140;
    height = pageHeight - 20;
  } else {
    // Portrait fills the width and derives the height: a 1600x1200 screen on a 2400x3200 page
    // gives 2380 by 1780.
    width = pageWidth - 20;
    height = int(std::trunc(sh / sw * pageWidth)) - 20;
  }
  // A screen wider (or taller) than the page keeps its proportions inside
  // the page instead of running off its edge.
  if (width > pageWidth) {
    height = int(std::trunc(double(height) * pageWidth / width));
    width = pageWidth;
  }
  if (height > pageHeight) {
    width = int(std::trunc(double(width) * pageHeight / height));
    height = pageHeight;
  }
  // On a page smaller than the margins taken off above, the sides would be negative; they become
  // 0.
  return platform::Rect(0, 0, std::max(width, 0), std::max(height, 0));
}

void PrintScreen(bool endDocument) {
  platform::TScreen* screen = platform::Screen();
  const platform::TCursor cursor = screen->Cursor();
  screen->SetCursor(platform::crHourGlass);
  try {
    platform::TPrinter* printer = platform::Printer();
    // If a document is already printing, the image joins it and neither BeginDoc nor the font
    // fitting is repeated.
    bool begun = printer->Printing();
    if (!begun) {
      begun = printer->BeginDoc();
      // The user chose no PDF file for want of a printer: nothing to report.
      if (!begun && !printer->Declined()) throw std::runtime_error("The printer cannot begin the document.");
      if (begun) FixPrinterFont(printer);
    }
    const platform::TRect rect = ScreenPrintRect(screen->Width(), screen->Height(), printer->PageWidth(),
                                                 printer->PageHeight(), printer->Orientation() == platform::poLandscape);
    // Printed from memory: no copy of the image is written anywhere.
    if (begun && ScreenBitmap) {
      // Without stretching, the image is drawn unscaled from the top left corner.
      if (Switches.ScreenPrintStretch) printer->Canvas()->StretchDraw(rect, *ScreenBitmap);
      else printer->Canvas()->Draw(0, 0, *ScreenBitmap);
    }
    if (begun) Delay(2000);
    // With `endDocument` false the document stays open, so the next call adds to it. Printing is
    // asked again because nothing may have begun.
    if (endDocument && printer->Printing()) printer->EndDoc();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"PRSCRN\"");
  }
  // Outside the try block, so the bitmap is freed and the cursor restored after a failure too.
  ScreenBitmap.reset();
  screen->SetCursor(cursor);
}

// ---------------------------------------------------------------------------
// Finding text in a memo

int FindTextPosition(std::string_view text, std::string_view search, int selStart) {
  if (search.empty()) return -1;
  const std::string wanted = UpperCaseStr(search);
  int lineStart = 0;
  // Searching line by line means a match cannot span a line break. Positions found in the
  // upper-case line are used for the original, so UpperCaseStr must keep the length.
  for (const std::string& line : SplitTextLines(text)) {
    const std::string upper = UpperCaseStr(line);
    // Only a match beyond `selStart` counts, so a repeated search moves on from the one selected.
    // Going on at k + 1 also finds overlapping matches.
    for (size_t k = upper.find(wanted); k != std::string::npos; k = upper.find(wanted, k + 1))
      if (lineStart + int(k) > selStart) return lineStart + int(k);
    // The 2 stands for the line break's two characters. In "ab", break, "cab" the second line
    // starts at 4, so a search for "ab" from 0 gives 5.
    lineStart += int(line.size()) + 2;
  }
  return -1;
}

void FindTextInMemo(platform::TMemo* memo) {
  // This early return leaves FindWordActive and PWDlgMode as they are.
  if (memo == nullptr || !DataFilesReachable()) return;
  const std::string search = Records.WorkstationInfo.SearchText.str();
  if (!search.empty()) {
    const int at = FindTextPosition(memo->GetText(), search, memo->SelStart());
    if (at >= 0) {
      // The selection marks the match and is also where the next search starts from.
      memo->SetSelStart(at);
      memo->SetSelLength(int(search.size()));
    } else {
      ShowDialog("\"" + search + GetText(1976), 2, GetText(29), {}, {}, 1);
      // Back to the top, so that the next search covers the memo from its beginning.
      memo->SetSelStart(0);
    }
  }
  // The search is over.
  FindWordActive = 0;
  PWDlgMode = 0;
}

}  // namespace calvenor
