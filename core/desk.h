#pragma once
// Desk services: what the screens call to act on the desktop.
//
//   PlayMacro          types a keyboard macro (its key codes) into the
//                      program's own focused control
//   StampToClipboard   the date-and-time stamp, kept and put on the clipboard
//   LaunchWithShell    opens a document or starts a program, once the user
//                      has agreed
//   ShadeColor         a colour moved towards white or black
//   DrawEventPicture   draws an event picture (<name>.BMP)
//   ShowButtonPicture  a tool button's picture
//   GetVolumeSerial    the identity of this station
//   FixPrinterFont     printer fonts at the printer's resolution
//   PrintScreen        prints the captured window image (ScreenBitmap)
//   AskForPrintFile    the PDF file a document goes to when no printer takes it
//   FindTextInMemo     the next place of the search text in a memo
//
// Macros and the files and programs they name come from the shared data
// directory, which every user of the office can write. So the keys of a
// macro go only to this program's own windows (never to another program:
// the keys that would act outside it, Ctrl+Esc and Alt+Tab, do nothing), and
// no program is started and no document opened before the user has seen the
// command and agreed; a program gets its parameters as a list of arguments,
// never through a shell.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics.h"
#include "platform/keys.h"

namespace calvenor {

namespace platform {
class TMemo;
class TPrinter;
class TSpeedButton;
enum class TPrintFileReason;
}  // namespace platform

// ---------------------------------------------------------------------------
// Shared state of the desk services

// The rectangle of the last event picture drawn.
extern platform::TRect IconRect;

// The window image a screen print prints: the screens that print a screen
// put their image here (ScreenBitmap.reset(form->GetFormImage())) before
// they call PrintScreen, which frees it.
extern std::unique_ptr<platform::TBitmap> ScreenBitmap;

// The painters' horizontal scale factor (at least 1.0), set by the main
// window's layout; event pictures are sized by it.
extern double ScaleX;

// ---------------------------------------------------------------------------
// Keyboard macros

// What the player does with one byte of a macro.
enum class MacroAction : uint8_t {
  kKey,            // presses VirtualKey with Shift
  kRunProgram,     // code 231: the program, its parameters and ")" follow
  kMessage,        // code 234: a message follows, up to the next double quote
  kResetCriteria,  // code 233: the report criteria go back to their defaults
  kRestoreWindow,  // code 251: the program's window is restored and brought to the front
  kPause,          // code 255: 500 ms
  kNone,           // a key that would act outside the program (Ctrl+Esc, Alt+Tab)
};

struct MacroKey {
  MacroAction Action = MacroAction::kNone;
  uint16_t VirtualKey = 0;
  platform::TShiftState Shift;
  friend bool operator==(const MacroKey&, const MacroKey&) = default;
};

// The action or key of a macro byte (the key table of the player).
MacroKey MacroKeyOf(uint8_t code);

// One step of a macro as the notation gives it: a key code that a pair of
// the notation made, or a character of the macro's own text. A character of
// the text is always typed as that character: one the keyboard has a key for
// as its key, any other (an accented letter, a control character) as text,
// never as a key code or a command.
struct TMacroStep {
  uint8_t Code = 0;
  bool Literal = false;
  friend bool operator==(const TMacroStep&, const TMacroStep&) = default;
};

// Plays the steps as PlayMacro plays its codes; the characters after a "run
// a program" or "message" code are read as its text, whatever their kind.
void PlayMacroSteps(const std::vector<TMacroStep>& steps);

// Plays the key codes `codes`. Keys are queued to the control of this program that
// has the focus when their turn comes (platform/keyqueue.h) and take effect
// when the program next handles its events; the commands of the macro run in
// turn with them. A "run a program" code asks the user first (see
// LaunchWithShell).
void PlayMacro(std::string_view codes);

// Resets the Hunt criteria for the macro code 233 (with the card report
// criteria, which the player resets itself). Set by the unit that owns the
// Hunt criteria; empty leaves them as they are.
extern void (*ResetHuntCriteria)();

// ---------------------------------------------------------------------------
// Stamps

// The date-and-time stamp of `kind` (cut to 120 characters):
//   'P'  "5Mar97, 8:30A: " and CR LF (the date and time in the user's styles,
//        without blanks)
//   'S'  "050397 0830" (day, month, two-digit year, hhmm)
// withInitials puts the user's initials and a blank in front, and wraps an
// 'S' stamp as " <" stamp "> ". Touches neither the clipboard nor the paths.
std::string BuildStamp(char kind, bool withInitials);

// Builds the stamp, keeps it in Paths.StampText and puts it on the clipboard.
void StampToClipboard(char kind, bool withInitials);

// ---------------------------------------------------------------------------
// Launching

// What a file is to the launcher.
enum class LaunchKind : uint8_t {
  kMissing,   // no such file (or a path the system cannot hold)
  kProgram,   // an executable file, or a script or program type the desktop would run
  kDocument,  // anything else: opened with the desktop's program for its type
};
LaunchKind ClassifyLaunchFile(std::string_view file);

// The parameters of a command line as a list of arguments: split at blanks,
// a double-quoted part kept together (without its quotes). Nothing else is
// interpreted.
std::vector<std::string> SplitParameters(std::string_view parameters);

// Opens the file with the desktop's program for its type, or starts it with
// the parameters as its arguments in `directory` (empty: the current one)
// when it is a program. First the user is asked, with the command shown
// (texts 1988 and 1989; the answer defaults to No). LastIOResult gets the
// result: above 32 success; 2 no such file, 5 the user said no, 31 the
// desktop or the system could not do it.
void LaunchWithShell(std::string_view file, std::string_view parameters, std::string_view directory);

// ---------------------------------------------------------------------------
// Colours and pictures

// A colour moved towards white (factor above 0) or black (below 0) by the
// factor's share of the way; a factor outside -1 to 1 keeps the colour.
// White made lighter and black made darker turn the other way at 30% of the
// factor. The top byte of the colour is kept.
platform::TColor ShadeColor(platform::TColor color, double factor);

// The first of Paths.PictureDir, Paths.DataDir and Paths.ProgramDir that
// holds <name>.BMP (name: its first 80 characters; the file's name in any
// case), cut to 120 characters; empty when none does.
std::string FindPictureDir(std::string_view name);

// While an object of this kind lives (a paint of a view), the picture
// files found (and not found) are remembered by name, so that a paint that
// draws the same pictures in many cells looks for each in the folders once.
// Each new paint looks again: a picture added between paints shows.
class TPaintPictureLookups {
 public:
  TPaintPictureLookups();
  ~TPaintPictureLookups();
  TPaintPictureLookups(const TPaintPictureLookups&) = delete;
  TPaintPictureLookups& operator=(const TPaintPictureLookups&) = delete;
};

// Draws <name>.BMP (name: its first 8 characters) at (left, top) into a
// rectangle (kept in IconRect): width x height with fixedSize; otherwise in
// the full-month layout (TPersonalConfig.ScreenState 0) a square of
// 12 x ScaleX (x FontScale with fontZoom), else width x height, scaled by
// ScaleX with screenScale. A picture that fits is centred unscaled, a larger
// one stretched; a white transparent colour is left out. No picture file:
// nothing drawn. Errors are reported ("MSSGLY") and drawing goes on.
void DrawEventPicture(std::string_view name, int left, int top, uint8_t width, uint8_t height, bool screenScale,
                      bool fontZoom, bool fixedSize, platform::TCanvas* canvas);

// Gives a tool button the picture toolbar/<name>.BMP of the program
// directory in place of its caption, and returns true; without that picture
// (or when it cannot be read) the button keeps its caption.
bool ShowButtonPicture(platform::TSpeedButton& button, std::string_view name);

// ---------------------------------------------------------------------------
// Station identity

// The identity this station's lock files carry (OwnLockIdentity: machine and
// process) when the volume holding `root` can be read; empty when it cannot.
// A drive root ("C:\") or an empty root stands for the system's root.
std::string GetVolumeSerial(std::string_view root);

// Puts this station's identity into Records.WorkstationInfo.MachineIdentity.
void SetMachineIdentity();

// ---------------------------------------------------------------------------
// Printing

// Sets the printer canvas font's pixels per inch to the printer's resolution,
// keeping the font's point size (the printer's FitCanvasFont).
void FixPrinterFont(platform::TPrinter* printer);

// Asks for the PDF file a document is written to, when the system has no
// printer (the user is told so first and may decline) or when "PDF file" is
// the chosen printer: a save dialog in the data directory that asks before
// replacing a file. Returns the file, or empty when the user declines.
// Installed as the printer's file chooser (InstallPrintFileChooser).
std::string AskForPrintFile(platform::TPrintFileReason reason);
void InstallPrintFileChooser();

// Prints an address label on the line printer ("/LP="): the line printer is
// chosen for the document and the printer in use is chosen again after it;
// the lines, in "courier new" of `pointSize` points, stand a sixty-first of
// the page apart from the top left corner. An error is shown with the
// location code `where`.
void PrintLinePrinterLabel(const std::vector<std::string>& lines, int pointSize, std::string_view where);

// Where PrintScreen puts a picture of the screen on the page: across the
// page's width (portrait) or down its height (landscape), in the screen's
// proportions, and never past the page's edges.
platform::TRect ScreenPrintRect(int screenWidth, int screenHeight, int pageWidth, int pageHeight, bool landscape);

// Prints ScreenBitmap on one page (beginning a document when none is open,
// stretched into the page unless "/NS"), from memory; ends the document
// after two seconds when endDocument is set. Frees ScreenBitmap. Errors are
// reported ("PRSCRN").
void PrintScreen(bool endDocument);

// ---------------------------------------------------------------------------
// Finding text in a memo

// The text position (from 0, a line end counting two characters, as memo
// positions count) of the first place of `search` (compared in upper case)
// in `text` that lies after `selStart`; -1 when there is none. The lines of
// `text` may end in LF or CR LF.
int FindTextPosition(std::string_view text, std::string_view search, int selStart);

// Set by a find command while it asks for the search text and searches a
// memo (leaving the memo then does not save it); FindTextInMemo clears it.
extern uint8_t FindWordActive;

// Selects the next place of the search text (Records.WorkstationInfo.
// SearchText) after the memo's caret; when there is none, says so (text
// 1976) and puts the caret at the start. Then the search is over:
// FindWordActive and PWDlgMode are cleared. Does nothing when the data
// directory cannot be reached.
void FindTextInMemo(platform::TMemo* memo);

}  // namespace calvenor
