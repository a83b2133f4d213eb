/*
 * Shows a modal dialog about one calendar event and turns the user's reply into a letter: T, D or
 * I. AskDragForward creates the form, whose OnCreate handler runs it modally, so Choice is already
 * settled when creation returns. Button clicks and letter keys both go through ButtonClick to
 * Answer, which records the letter and ends the modal run. Closing without an answer, an exception
 * or an unexpected letter all come out as I.
 */
#include "events/dragdl.h"

#include <exception>

#include "core/clvdlg.h"
#include "core/dates.h"
#include "core/shared.h"
#include "core/texts.h"
#include "platform/keys.h"

namespace calvenor {

using platform::TObject;

namespace {

// The key of a button: the second character of its text ("(T)ag" gives T).
uint16_t ButtonKey(int text) {
  // A lower-case letter is raised to upper case because key codes for letters are the capitals:
  // "(t)ag" gives 84, the code of T. A text shorter than two characters gives 0, which FormKeyDown
  // never matches.
  const std::string caption = GetText(text);
  if (caption.size() < 2) return 0;
  const char c = caption[1];
  return uint16_t(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : uint8_t(c));
}

}  // namespace

// Project P1 and employee AB give the date, then " (P1) " and " (AB) ", three blanks and the
// quoted first description line; an empty project or employee drops out with its brackets.
std::string DragItemText(const TEventRecord& rec) {
  std::string text = TrimStr(FormatDate(rec.BeginDate, false, false));
  if (!rec.ProjectNum.empty()) text += " (" + rec.ProjectNum.str() + ") ";
  if (!rec.Employees[0].empty()) text += " (" + rec.Employees[0].str() + ") ";
  return text + "   \"" + rec.Description[0].str() + "\"";
}

TDragDL::TDragDL(platform::TComponent* AOwner, const TEventRecord& item) : TForm(AOwner), Item(item) {
  using namespace platform;
  SetName("DragDL");
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, 470, 250);  // client 462 x 219
  // The form must see keys before the focused button does, or FormKeyDown would miss the letters.
  SetKeyPreview(true);

  GroupBox1 = new TGroupBox(this);
  GroupBox1->SetBounds(8, 4, 446, 168);
  Label1 = new TLabel(GroupBox1);
  Label1->SetBounds(12, 36, 0, 0);
  Label2 = new TLabel(GroupBox1);
  Label2->SetBounds(12, 16, 0, 0);
  Label3 = new TLabel(GroupBox1);
  Label3->SetBounds(12, 64, 0, 0);
  Label4 = new TLabel(GroupBox1);
  Label4->SetBounds(12, 84, 0, 0);
  Label5 = new TLabel(GroupBox1);
  Label5->SetBounds(12, 104, 0, 0);
  Label6 = new TLabel(GroupBox1);
  Label6->SetBounds(12, 124, 0, 0);
  Label7 = new TLabel(GroupBox1);
  Label7->SetBounds(12, 144, 0, 0);

  TagBtn = new TButton(this);
  TagBtn->SetBounds(8, 182, 140, 27);
  DragBtn = new TButton(this);
  DragBtn->SetBounds(161, 182, 140, 27);
  IgnoreBtn = new TButton(this);
  IgnoreBtn->SetBounds(314, 182, 140, 27);
  // Enter on the initially focused button and Esc both click this one, so a hasty key press leaves
  // the answer at I.
  IgnoreBtn->SetDefault(true);
  IgnoreBtn->SetCancel(true);

  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
  OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { FormKeyDown(Sender, Key, Shift); };
  IgnoreBtn->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
  TagBtn->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
  DragBtn->OnClick = [this](TObject* Sender) { ButtonClick(Sender); };
}

void TDragDL::FormCreate(TObject*) { ShowModal(); }

void TDragDL::FormShow(TObject*) {
  try {
    answered_ = false;
    const TEventRecord& rec = Item;
    SetCaption(calvenor::GetText(593));
    Label1->SetCaption(DragItemText(rec));
    // The first match wins: a plan name hides any reminder. The date test is strict, so an item
    // with a reminder that begins today gets text 581.
    if (!rec.PlanName.empty())
      Label2->SetCaption(calvenor::GetText(583));
    else if (rec.RemindDate != 0 && State.Today < rec.BeginDate)
      Label2->SetCaption(calvenor::GetText(582));
    else
      Label2->SetCaption(calvenor::GetText(581));
    Label3->SetCaption(calvenor::GetText(585));
    Label4->SetCaption(calvenor::GetText(586));
    Label5->SetCaption(calvenor::GetText(587));
    Label6->SetCaption(calvenor::GetText(588));
    Label7->SetCaption(calvenor::GetText(589));
    TagBtn->SetCaption(calvenor::GetText(590));
    DragBtn->SetCaption(calvenor::GetText(591));
    IgnoreBtn->SetCaption(calvenor::GetText(592));
    IgnoreBtn->SetFocus();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"DDFS\"");
  }
}

void TDragDL::Answer(char key) {
  // FormClose looks at this flag to tell an answer from a plain close.
  answered_ = true;
  Choice = key;
  SetModalResult(platform::mrOk);
}

void TDragDL::ButtonClick(TObject* Sender) {
  if (Sender == TagBtn)
    Answer('T');
  else if (Sender == DragBtn)
    Answer('D');
  else
    Answer('I');
}

void TDragDL::FormKeyDown(TObject*, uint16_t& Key, platform::TShiftState) {
  if (Key == 0) return;
  // If translated captions share a letter, the first test here takes it. Key is zeroed so the
  // focused control does not handle it again.
  if (Key == ButtonKey(592)) {
    Key = 0;
    ButtonClick(IgnoreBtn);
  } else if (Key == ButtonKey(591)) {
    Key = 0;
    ButtonClick(DragBtn);
  } else if (Key == ButtonKey(590)) {
    Key = 0;
    ButtonClick(TagBtn);
  }
}

void TDragDL::FormClose(TObject*, platform::TCloseAction& Action) {
  // Closed by the frame: the item stays as it is, whatever the answer to
  // the item before was.
  if (!answered_) Choice = 'I';
  // Hiding keeps the form alive, since AskDragForward still has to read Choice before it frees it.
  Action = platform::caHide;
}

char AskDragForward(const TEventRecord& item) {
  char answer = 'I';
  try {
    auto* form = platform::CreateForm<TDragDL>(nullptr, item);
    answer = form->Choice;
    form->Free();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"DDAsk\"");
    answer = 'I';
  }
  return answer == 'T' || answer == 'D' ? answer : 'I';
}

}  // namespace calvenor
