#pragma once
// The colour settings TColorForm: the user's screen colours and the colours
// of twelve event types (or, when events are coloured by employee, of the
// first twelve employees), kept in the personal configuration.
//
// Every choice is a read-only box showing its caption in the colour it sets
// (or on it); a click opens the colour dialog at the current colour. A
// confirmed colour is stored and the personal configuration written at
// once, and the round ends: RunColorSettings opens the dialog again with the
// new colours until the user leaves it with OK, so that every change is seen
// on the main window behind it. Changing one of the three grid colours
// switches the main window to that grid's view (schedule, log, ledger) for
// as long as the dialog is open.

#include <array>
#include <cstdint>
#include <functional>

#include "platform/forms.h"
#include "platform/stdcontrols.h"

namespace calvenor {

// The screen colours the dialog sets, in the order of its boxes.
enum class TScreenColor : uint8_t {
  kGrid,         // schedule grid
  kBackground,   // background; choosing it also sets the daily detail
  kLogGrid,
  kLedgerGrid,
  kDailyDetail,
  kMemo,
  kBorder,
  kOddsEnds,
};

// The TypeColors slot (1..17) that type box k (1..12) sets: 1-7, 9, 10,
// 11, 14, 16.
int ColorBoxTypeSlot(int k);

// Stores a confirmed colour (its absolute value) for a screen colour in
// PersonalConfig (the background also into the daily detail), switches the
// view for the three grid colours (State.LogMode, GenLedgerMode and the
// calendar files), and writes the personal configuration. False when it
// could not be written.
bool StoreScreenColor(TScreenColor which, int32_t color);
// The same for type box k (1..12).
bool StoreTypeColor(int k, int32_t color);

class TColorForm : public platform::TForm {
 public:
  explicit TColorForm(platform::TComponent* AOwner);

  std::array<platform::TEdit*, 8> ScreenBoxes;  // by TScreenColor
  platform::TEdit*& ToolsColorsGrid = ScreenBoxes[0];
  platform::TEdit*& ToolsColorsBackground = ScreenBoxes[1];
  platform::TEdit*& ToolsColorsLogGrid = ScreenBoxes[2];
  platform::TEdit*& ToolsColorsGenLdgrGrid = ScreenBoxes[3];
  platform::TEdit*& ToolsColorsDailyDetail = ScreenBoxes[4];
  platform::TEdit*& ToolsColorsMemo = ScreenBoxes[5];
  platform::TEdit*& ToolsColorsBorder = ScreenBoxes[6];
  platform::TEdit*& ToolsColorsOddsEnds = ScreenBoxes[7];
  std::array<platform::TEdit*, 12> TypeBoxes;   // Button1 .. Button12
  platform::TButton* ToolsColorsDefault;
  platform::TRadioButton* EventsBtn;
  platform::TRadioButton* EmployeesBtn;
  platform::TButton* OKbtn;
  platform::TButton* helpBtn;

  // Captions and colours of every box; the contrast colour is set first.
  void FormShow(platform::TObject* Sender);
  // One colour choice (the colour dialog), or the defaults; ends the round.
  void ButtonClicked(platform::TObject* Sender);
  // Type or employee colouring; ends the round once the dialog is shown.
  void RadioBtnClicked(platform::TObject* Sender);
  // Ends one round; the last one only from OKbtn (the loop ends).
  void OKbtnClick(platform::TObject* Sender);
  void HelpBtnClick(platform::TObject* Sender);

  bool Ready() const { return ready_; }
  // The round ended with OK or a close (not with a colour chosen): no round
  // follows.
  bool LastRound() const { return lastRound_; }

 private:
  void ShowColors();
  bool ready_ = false;
  bool roundEnded_ = false;
  bool lastRound_ = true;  // the round ended with OK or a close: the settings are done
};

// The main window's colour command: keeps the view modes aside, then shows
// the dialog again and again (repaint called before each showing) until the
// user leaves it with OK; then restores the modes, reselects the calendar
// files and repaints once more.
void RunColorSettings(const std::function<void()>& repaint);

}  // namespace calvenor
