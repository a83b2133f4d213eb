#pragma once
// The event-colour picker TEventColors: a 4 x 4 palette of the 16 colour
// letters 'A'..'P' for one item. It answers with the letter picked: a
// palette cell its letter, the default button 0 (the item takes its type's
// or employee's colour again); Cancel, Esc and a click on the palette's
// margin pick nothing.

#include <optional>

#include "platform/forms.h"
#include "platform/image.h"
#include "platform/stdcontrols.h"

namespace calvenor {

// The letter of the palette cell at (x, y) in the palette image's pixels:
// cells of 24 pixels behind an 8-pixel margin, 'A'..'D' in the top row and
// 'M'..'P' in the bottom row; 0 for the margin.
char PaletteLetterAt(int x, int y);

class TEventColors : public platform::TForm {
 public:
  explicit TEventColors(platform::TComponent* AOwner);

  platform::TImage* Colors;  // the palette, 112 x 112
  platform::TLabel* Label1;
  platform::TButton* DefaultBtn;
  platform::TButton* CancelBtn;

  // Centres the picker over the main window, captions it, focuses Cancel.
  void FormShow(platform::TObject* Sender);
  // A press on the palette picks the cell's letter.
  void ColorsMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState Shift, int X,
                       int Y);
  // Closes the picker; from DefaultBtn the letter becomes 0 first. Also the
  // click of the palette, so that a pick closes the picker.
  void CancelBtnClick(platform::TObject* Sender);

  std::optional<char> Picked;  // the letter picked, nothing so far

 private:
  void PaintPalette();
};

// Shows the picker modally (FormEntries.EventColors); the letter picked,
// nothing when given up.
std::optional<char> ShowEventColors();

}  // namespace calvenor
