/*
 * Shows the colours of the personal configuration as clickable boxes and stores what the user
 * picks. Each round is a new TColorForm: a click goes to ButtonClicked, which stores the colour
 * through StoreScreenColor or StoreTypeColor and ends the round, and RunColorSettings reads
 * LastRound to decide whether another follows. Nothing is handed from one form to the next; the
 * choices live in PersonalConfig and the view modes in State.LogMode and GenLedgerMode. A grid
 * colour changes those modes, so RunColorSettings keeps them aside first and puts them back after
 * the last round.
 */
#include "events/colors.h"

#include <cstdlib>
#include <exception>

#include "core/calfiles.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/kinds.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "events/eventtypes.h"
#include "platform/dialogs.h"
#include "platform/help.h"

namespace calvenor {

using platform::TObject;

namespace {

// Slots counted from 1, by box. Slots 8, 12, 13 and 15 are skipped, so from box 8 on the two
// numbers part: box 8 sets slot 9, box 12 slot 16.
constexpr int kTypeSlots[12] = {1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 14, 16};
constexpr int kScreenTexts[8] = {937, 936, 944, 938, 939, 941, 942, 943};

// The field of the personal configuration `p` that holds screen colour `which`.
int32_t& ScreenField(TPersonalConfig& p, TScreenColor which) {
  switch (which) {
    case TScreenColor::kGrid: return p.GridColor;
    case TScreenColor::kBackground: return p.BackColor;
    case TScreenColor::kLogGrid: return p.LogGridColor;
    case TScreenColor::kLedgerGrid: return p.LedgerGridColor;
    case TScreenColor::kDailyDetail: return p.DailyDetailColor;
    case TScreenColor::kMemo: return p.MemoColor;
    case TScreenColor::kBorder: return p.BorderColor;
    case TScreenColor::kOddsEnds: return p.OddsEndsColor;
  }
  return p.GridColor;
}

// The calendar files of the view the modes name; a log that cannot be had
// leaves the schedule view.
void SelectViewFiles() {
  // The names are set first because the test reads Paths.LogPath. After the fall back to the
  // schedule they are set again under the changed modes, before the files are selected.
  SetLogFileNames(State.SelectedDay);
  if (State.LogMode && Paths.LogPath.empty()) {
    State.LogMode = false;
    GenLedgerMode = false;
    SetLogFileNames(State.SelectedDay);
  }
  SelectCalendarFiles();
}

// A negative value is drawn with its sign dropped: -255 shows as 255.
platform::TColor Shown(int32_t c) { return platform::TColor(c < 0 ? -c : c); }

}  // namespace

int ColorBoxTypeSlot(int k) { return k >= 1 && k <= 12 ? kTypeSlots[k - 1] : 0; }

bool StoreScreenColor(TScreenColor which, int32_t color) {
  const int32_t value = color < 0 ? -color : color;
  ScreenField(PersonalConfig, which) = value;
  if (which == TScreenColor::kBackground) PersonalConfig.DailyDetailColor = value;
  // A failed write shows only in the result: the colour stays in PersonalConfig and the view is
  // switched all the same.
  const bool written = WritePersonalConfig();
  bool switchView = true;
  if (which == TScreenColor::kGrid) {
    State.LogMode = false;
  } else if (which == TScreenColor::kLogGrid) {
    State.LogMode = true;
    GenLedgerMode = false;
  } else if (which == TScreenColor::kLedgerGrid) {
    State.LogMode = true;
    GenLedgerMode = true;
  } else {
    switchView = false;
  }
  if (switchView) SelectViewFiles();
  return written;
}

bool StoreTypeColor(int k, int32_t color) {
  const int slot = ColorBoxTypeSlot(k);
  if (slot == 0) return false;
  PersonalConfig.TypeColors[size_t(slot - 1)] = color < 0 ? -color : color;
  return WritePersonalConfig();
}

TColorForm::TColorForm(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  SetName("ColorForm");
  SetBorderStyle(bsDialog);
  SetClientWidth(229);
  SetClientHeight(370);
  Font()->SetName("Arial");
  Font()->SetHeight(-12);
  // Eight boxes 26 apart end at 4 + 7 * 26 + 22 = 208, just above the defaults button at 216; the
  // twelve of the other column end at 312, above the buttons at 334.
  for (size_t i = 0; i < ScreenBoxes.size(); ++i) {
    TEdit* e = new TEdit(this);
    e->SetReadOnly(true);
    e->SetBounds(4, 4 + int(i) * 26, 108, 22);
    e->OnClick = [this](TObject* s) { ButtonClicked(s); };
    ScreenBoxes[i] = e;
  }
  for (size_t i = 0; i < TypeBoxes.size(); ++i) {
    TEdit* e = new TEdit(this);
    e->SetReadOnly(true);
    e->SetBounds(117, 4 + int(i) * 26, 108, 22);
    e->OnClick = [this](TObject* s) { ButtonClicked(s); };
    TypeBoxes[i] = e;
  }
  ToolsColorsDefault = new TButton(this);
  ToolsColorsDefault->SetBounds(4, 216, 108, 26);
  ToolsColorsDefault->OnClick = [this](TObject* s) { ButtonClicked(s); };
  EventsBtn = new TRadioButton(this);
  EventsBtn->SetBounds(8, 250, 104, 20);
  EventsBtn->OnClick = [this](TObject* s) { RadioBtnClicked(s); };
  EmployeesBtn = new TRadioButton(this);
  EmployeesBtn->SetBounds(8, 274, 104, 20);
  EmployeesBtn->OnClick = [this](TObject* s) { RadioBtnClicked(s); };
  OKbtn = new TButton(this);
  OKbtn->SetBounds(20, 334, 88, 28);
  OKbtn->SetDefault(true);
  // The dialog has no Cancel: Esc presses OK, which leaves the colours.
  OKbtn->SetCancel(true);
  OKbtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  helpBtn = new TButton(this);
  helpBtn->SetBounds(121, 334, 88, 28);
  helpBtn->OnClick = [this](TObject* s) { HelpBtnClick(s); };
  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject*, TCloseAction& action) {
    // Closed without ending a round (Esc, the desktop): as OK, so that the
    // main window's loop ends.
    if (!roundEnded_) lastRound_ = true;
    // Hidden, not freed: RunColorSettings still asks the form for LastRound after ShowModal
    // returns.
    action = caHide;
  };
}

void TColorForm::ShowColors() {
  const TPersonalConfig& p = PersonalConfig;
  const int32_t contrast = p.FrameColor;
  struct Look {
    int32_t font, back;
  };
  // One entry per box, in TScreenColor order. A colour that is itself a ground (background, daily
  // detail, memo) lies behind text in the contrast colour; the others are the text colour on the
  // background.
  const Look looks[8] = {{p.GridColor, p.BackColor},         {contrast, p.BackColor},
                         {p.LogGridColor, p.BackColor},      {p.LedgerGridColor, p.BackColor},
                         {contrast, p.DailyDetailColor},     {contrast, p.MemoColor},
                         {p.BorderColor, p.BackColor},       {p.OddsEndsColor, p.BackColor}};
  for (size_t i = 0; i < ScreenBoxes.size(); ++i) {
    ScreenBoxes[i]->SetText(calvenor::GetText(kScreenTexts[i]));
    ScreenBoxes[i]->Font()->SetColor(Shown(looks[i].font));
    ScreenBoxes[i]->SetColor(Shown(looks[i].back));
    ScreenBoxes[i]->SetVisible(true);
  }
  ToolsColorsBorder->SetHint(calvenor::GetText(1929));
  ToolsColorsBorder->SetShowHint(true);
  const bool byEmployee = p.ColorByEmployee != 0;
  const std::string typeNames[12] = {
      MainConfig.EventTypeName1.str(), MainConfig.EventTypeName2.str(), MainConfig.EventTypeName3.str(),
      calvenor::GetText(130), calvenor::GetText(131), calvenor::GetText(132), calvenor::GetText(133),
      calvenor::GetText(204), calvenor::GetText(205), calvenor::GetText(206), calvenor::GetText(100),
      calvenor::GetText(102)};
  for (size_t i = 0; i < TypeBoxes.size(); ++i) {
    platform::TEdit* e = TypeBoxes[i];
    const int32_t colour = p.TypeColors[size_t(kTypeSlots[i] - 1)];
    e->Font()->SetColor(Shown(colour));
    e->SetColor(Shown(p.DailyDetailColor));
    if (byEmployee) {
      const std::string initials = MainConfig.EmployeeInitials[i].str();
      e->SetText(initials);
      e->SetVisible(!TrimStr(initials).empty());
    } else {
      e->SetText(typeNames[i]);
      e->SetVisible(true);
    }
  }
}

void TColorForm::FormShow(TObject*) {
  // Setting the radio buttons below may fire their click handlers. While ready_ is false
  // RadioBtnClicked drops such calls, which would otherwise write the configuration and end the
  // round at once.
  ready_ = false;
  roundEnded_ = false;
  SetScaled(State.FormsScaled);
  SetAutoScroll(false);
  SetTop(State.DeskTop + (State.DeskHeight - Height()) / 2);
  SetLeft(State.DeskLeft + int(State.DeskWidth * 0.61));
  // The contrast colour of the captions on the background.
  PersonalConfig.FrameColor = PersonalConfig.BackColor == 0 ? 0xFFFFFF : 0;
  SetCaption(calvenor::GetText(970));
  ToolsColorsDefault->SetCaption(calvenor::GetText(945));
  EventsBtn->SetCaption(calvenor::GetText(1683));
  EmployeesBtn->SetCaption(calvenor::GetText(1684));
  EventsBtn->SetChecked(PersonalConfig.ColorByEmployee == 0);
  EmployeesBtn->SetChecked(PersonalConfig.ColorByEmployee != 0);
  OKbtn->SetCaption(calvenor::GetText(29));
  helpBtn->SetCaption(calvenor::GetText(43));
  ShowColors();
  OKbtn->SetFocus();
  ready_ = true;
}

// A cancelled colour dialog also reaches OKbtnClick, so the round ends with nothing stored and a
// new one opens. Only a sender that is none of the boxes leaves the round open.
void TColorForm::ButtonClicked(TObject* Sender) {
  if (Sender == ToolsColorsDefault) {
    SetDefaultColors(int32_t(platform::ColorToRGB(platform::clBtnFace)));
    (void)WritePersonalConfig();
  } else {
    int32_t current = 0;
    // `screen` counts from 0 with -1 for none, as TScreenColor does; `typeBox` counts from 1 with
    // 0 for none, as ColorBoxTypeSlot expects.
    int screen = -1;
    int typeBox = 0;
    for (size_t i = 0; i < ScreenBoxes.size(); ++i)
      if (Sender == ScreenBoxes[i]) screen = int(i);
    for (size_t i = 0; i < TypeBoxes.size(); ++i)
      if (Sender == TypeBoxes[i]) typeBox = int(i) + 1;
    if (screen >= 0)
      current = ScreenField(PersonalConfig, TScreenColor(screen));
    else if (typeBox > 0)
      current = PersonalConfig.TypeColors[size_t(ColorBoxTypeSlot(typeBox) - 1)];
    else
      return;
    platform::TColorDialog dialog(this);
    dialog.SetColor(Shown(current));
    if (dialog.Execute()) {
      const int32_t chosen = int32_t(dialog.Color());
      if (screen >= 0)
        (void)StoreScreenColor(TScreenColor(screen), chosen);
      else
        (void)StoreTypeColor(typeBox, chosen);
    }
  }
  OKbtnClick(Sender);
}

void TColorForm::RadioBtnClicked(TObject*) {
  if (!ready_) return;
  PersonalConfig.ColorByEmployee = EventsBtn->Checked() ? 0 : 1;
  (void)WritePersonalConfig();
  // EventsBtn stands for either radio button here: any sender but OKbtn makes RunColorSettings
  // open the dialog again, now with the new colouring.
  OKbtnClick(EventsBtn);
}

void TColorForm::OKbtnClick(TObject* Sender) {
  lastRound_ = Sender == OKbtn;
  // Tells OnClose that lastRound_ is already decided; without it a close after a picked colour
  // would count as OK and end the loop.
  roundEnded_ = true;
  SetModalResult(platform::mrOk);
}

void TColorForm::HelpBtnClick(TObject*) {
  try {
    platform::ShowHelpContext(238);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"ECLRHLP\"");
  }
}

void RunColorSettings(const std::function<void()>& repaint) {
  const bool logMode = State.LogMode;
  const bool ledgerMode = GenLedgerMode;
  bool lastRound = false;
  while (!lastRound) {
    if (repaint) repaint();
    lastRound = true;  // a dialog that cannot be shown ends the loop
    try {
      platform::TModalForm<TColorForm> form(nullptr);
      (void)form.ShowModal();
      lastRound = form->LastRound();
    } catch (const std::exception& e) {
      ShowExceptionError(e, "\"ECLR\"");
    }
  }
  State.LogMode = logMode;
  GenLedgerMode = ledgerMode;
  // Needed after the modes are restored, since a picked grid colour may have selected another
  // view's files. It can still fall back to the schedule when the log is not to be had.
  SelectViewFiles();
  if (repaint) repaint();
}

}  // namespace calvenor
