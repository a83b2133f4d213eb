#pragma once
// The question the carry-forward asks about each unfinished item when the
// office wants every move confirmed: TDragDL names the item and offers to
// leave it as it is (the default), tag it for deletion or drag it forward to
// today. Its answer: 'I' leave, 'T' tag, 'D' drag. Closing the window by its
// frame, or Esc, leaves the item as it is.
//
// The form shows itself modally while it is being created; the caller frees
// it (AskDragForward does both).

#include <cstdint>
#include <string>

#include "core/calfiles.h"
#include "platform/forms.h"
#include "platform/stdcontrols.h"

namespace calvenor {

class TDragDL : public platform::TForm {
 public:
  // The form asks about `item`.
  TDragDL(platform::TComponent* AOwner, const TEventRecord& item);

  platform::TGroupBox* GroupBox1;
  platform::TLabel* Label1;  // the item: date, card or person, first description line
  platform::TLabel* Label2;  // the kind of item
  platform::TLabel* Label3;  // explanation lines
  platform::TLabel* Label4;
  platform::TLabel* Label5;
  platform::TLabel* Label6;
  platform::TLabel* Label7;
  platform::TButton* IgnoreBtn;  // leave as is: default and focused; Esc
  platform::TButton* TagBtn;     // tag for deletion
  platform::TButton* DragBtn;    // drag forward

  // Shows the form modally.
  void FormCreate(platform::TObject* Sender);
  // Fills the texts for the item and focuses IgnoreBtn.
  void FormShow(platform::TObject* Sender);
  // The three buttons: the answer, and the form closes.
  void ButtonClick(platform::TObject* Sender);
  // The key named by the second character of a button's text acts as that
  // button.
  void FormKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  // A close without an answer leaves the item as it is.
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);

  const TEventRecord Item;  // the item asked about
  char Choice = 'I';        // the answer: 'I', 'T' or 'D'

 private:
  void Answer(char key);
  bool answered_ = false;
};

// The text of Label1 for an item: its begin date, " (" card ") " when a card
// is linked, " (" first person ") " when a person is given, three blanks and
// the first description line in double quotes.
std::string DragItemText(const TEventRecord& rec);

// Asks about `item`; returns the answer ('I', 'T' or 'D').
char AskDragForward(const TEventRecord& item);

}  // namespace calvenor
