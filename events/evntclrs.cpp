/*
 * Builds a modal form whose palette is painted into a bitmap at construction and whose answer
 * travels through the one field Picked. A mouse press turns its coordinates into a letter and
 * stores it; the click that follows closes the form, and the caller reads Picked while the form
 * still exists. Painting and hit testing both work from kMargin and kCell, so the swatches and
 * their letters stay aligned.
 */
#include "events/evntclrs.h"

#include <exception>

#include "core/clvdlg.h"
#include "core/config.h"
#include "core/shared.h"
#include "core/texts.h"
#include "events/eventtypes.h"

namespace calvenor {

using platform::TObject;

namespace {
constexpr int kMargin = 8;
constexpr int kCell = 24;
}  // namespace

char PaletteLetterAt(int x, int y) {
  const int dx = x - kMargin;
  const int dy = y - kMargin;
  // The range is tested before the division because -1 / 24 truncates to 0 and would put a margin
  // pixel into the first column. At (32, 56) dx is 24 and dy is 48, which gives 'A' + 4 * 2 + 1 =
  // 'J'.
  if (dx < 0 || dx > 4 * kCell - 1 || dy < 0 || dy > 4 * kCell - 1) return 0;
  return char('A' + 4 * (dy / kCell) + dx / kCell);
}

TEventColors::TEventColors(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  SetName("EventColors");
  SetBorderStyle(bsDialog);
  SetClientWidth(180);
  SetClientHeight(214);
  Font()->SetName("Arial");
  Font()->SetHeight(-13);
  Label1 = new TLabel(this);
  Label1->SetBounds(8, 2, 164, 16);
  Colors = new TImage(this);
  Colors->SetBounds(34, 20, 112, 112);
  DefaultBtn = new TButton(this);
  DefaultBtn->SetBounds(34, 140, 112, 28);
  CancelBtn = new TButton(this);
  CancelBtn->SetBounds(34, 176, 112, 28);
  CancelBtn->SetCancel(true);
  PaintPalette();

  OnShow = [this](TObject* s) { FormShow(s); };
  // OnClick carries no position, so the press has to record the letter; the click then arrives
  // with Picked already set.
  Colors->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    ColorsMouseDown(s, b, sh, x, y);
  };
  Colors->OnClick = [this](TObject* s) { CancelBtnClick(s); };
  DefaultBtn->OnClick = [this](TObject* s) { CancelBtnClick(s); };
  CancelBtn->OnClick = [this](TObject* s) { CancelBtnClick(s); };
}

void TEventColors::PaintPalette() {
  platform::TBitmap* bmp = Colors->Bitmap();
  bmp->SetSize(112, 112);
  platform::TCanvas* c = bmp->Canvas();
  c->Brush()->SetColor(platform::clSilver);
  c->FillRect({0, 0, 112, 112});
  for (int i = 0; i < 16; ++i) {
    const int left = kMargin + (i % 4) * kCell;
    const int top = kMargin + (i / 4) * kCell;
    c->Brush()->SetColor(platform::TColor(LetterColor(char('A' + i), 0)));
    c->Pen()->SetColor(platform::clBlack);
    // The swatch sits one pixel inside its cell; the silver edge around it still counts as the
    // cell in PaletteLetterAt.
    c->Rectangle(left + 1, top + 1, left + kCell - 1, top + kCell - 1);
  }
}

void TEventColors::FormShow(TObject*) {
  int width = State.DeskWidth;
  int height = State.DeskHeight;
  if (State.CompactMode) {
    width = PersonalConfig.ScreenWidthLimit;
    height = PersonalConfig.ScreenHeightLimit;
  }
  SetLeft(State.DeskLeft + (width - Width()) / 2);
  SetTop(State.DeskTop + (height - Height()) / 2);
  SetCaption(calvenor::GetText(2014));
  Label1->SetCaption(calvenor::GetText(2015));
  DefaultBtn->SetCaption(calvenor::GetText(2016));
  CancelBtn->SetCaption(calvenor::GetText(344));
  CancelBtn->SetFocus();
}

void TEventColors::ColorsMouseDown(TObject*, platform::TMouseButton, platform::TShiftState, int X, int Y) {
  const char letter = PaletteLetterAt(X, Y);
  if (letter != 0) Picked = letter;
}

void TEventColors::CancelBtnClick(TObject* Sender) {
  // A stored 0 is an answer in its own right and differs from an empty Picked.
  if (Sender == DefaultBtn) Picked = char(0);
  SetModalResult(Sender == CancelBtn ? platform::mrCancel : platform::mrOk);
}

std::optional<char> ShowEventColors() {
  try {
    platform::TModalForm<TEventColors> picker(nullptr);
    (void)picker.ShowModal();
    return picker->Picked;
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"EVCLR\"");
  }
  return std::nullopt;
}

}  // namespace calvenor
