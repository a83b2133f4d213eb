#pragma once
// The about box TAboutBox: the program's title, product line, version with
// the date of the program file, and language. It serves twice:
//
//   start-up notice  the start-up creates it while AboutFromMenu is clear;
//                    it shows itself without waiting and without buttons
//                    (on the first start of a day with a note on the daily
//                    backup) and the main window frees it once it is ready
//   Help/About       the command sets AboutFromMenu, creates the box (which
//                    shows itself modally and returns when closed) and
//                    frees it; Esc closes it
//
// The form shows itself from its creation, so an opener only creates it
// (CreateForm<TAboutBox>) and frees it afterwards.

#include <cstdint>

#include "platform/forms.h"
#include "platform/image.h"
#include "platform/stdcontrols.h"

namespace calvenor {

// Set to 1 by a Help/About command before it creates the box; clear at
// start-up. It decides the caption, whether the box is modal and whether
// Esc closes it. Closing the box clears it.
extern char AboutFromMenu;

class TAboutBox : public platform::TForm {
 public:
  explicit TAboutBox(platform::TComponent* AOwner);

  platform::TPanel* Panel1;
  platform::TImage* k;  // the program picture
  platform::TLabel* SoftwareName;
  platform::TLabel* ProductQuote;
  platform::TLabel* Version;
  platform::TLabel* Language;
  platform::TButton* OKbtn;
  platform::TEdit* BackupNotice;  // read-only, red; hidden unless a first start of a day

  // Fills the box and shows it: modally from a menu, without waiting at
  // start-up.
  void FormCreate(platform::TObject* Sender);
  void AboutBoxOKClick(platform::TObject* Sender);
  // Esc closes a box opened from a menu.
  void OKbtnKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void AboutBoxClose(platform::TObject* Sender, platform::TCloseAction& Action);
  // Shows `text` as the red backup line; an empty text hides the line.
  void ShowBackupNotice(const std::string& text);
};

// The box while it shows as the start-up notice (nullptr otherwise).
extern TAboutBox* AboutBox;

// The version line: text 2, a blank and the version, followed, when the
// program file exists in the program directory `programDir`, by six blanks
// and the file's date in parentheses.
std::string AboutVersionLine(std::string_view programDir);

// The start-up notice: creates AboutBox (which shows itself), and frees it
// again.
void ShowStartupSplash();
void CloseStartupSplash();
// Shows `backupNotice` as the start-up notice's line about today's backup
// (DailyBackupNotice); nothing while no start-up notice shows.
void RefreshStartupSplash(const std::string& backupNotice);

// Makes the start-up (core/startup.h) show the about box as its notice.
void InstallAboutBoxSplash();

}  // namespace calvenor
