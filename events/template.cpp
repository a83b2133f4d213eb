/*
 * Fills a combo box with the plan templates found in the data directory and turns the user's pick,
 * or typed text, into a normalized name. ShowTemplateList builds the form and runs it modally.
 * FormShow then resets Choice and sets the texts for Mode. The OK, Cancel and no-template buttons,
 * the double click and the Return key all end in OKbtnClick, which fills Choice and sets the modal
 * result. The caller gets Choice itself, so the modal result only closes the dialog.
 */
#include "events/template.h"

#include <exception>

#include "core/clvdlg.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "events/plans.h"
#include "platform/files.h"
#include "platform/help.h"
#include "platform/keys.h"

namespace calvenor {

using platform::TObject;

std::vector<std::string> TemplateListNames(const std::string& dataDir) {
  std::vector<std::string> files;
  std::vector<std::string> names;
  // A directory that cannot be listed gives the same empty result as one without templates; a name
  // can still be typed.
  if (!platform::ListFiles(dataDir, "*.DAT", files).ok()) return names;
  for (const std::string& f : files) {
    // The four characters cut are the extension with its dot: "AUDIT.DAT" gives "AUDIT", while a
    // bare ".DAT" would leave no name and is skipped.
    if (f.size() <= 4) continue;
    names.push_back(f.substr(0, f.size() - 4));
  }
  return names;
}

std::string TemplateNameOf(std::string_view text) {
  // Trimming comes before the cut, so leading blanks don't use up the 8 characters: "
  // summary-plan" gives "SUMMARY-".
  std::string name = UpperCaseStr(TrimStr(text));
  if (name.size() > 8) name.resize(8);
  return name;
}

namespace {

void StyleButton(platform::TButton* b, platform::TColor color) {
  b->Font()->SetColor(color);
  b->Font()->SetStyle(platform::TFontStyles{platform::fsBold} | platform::fsItalic);
}

}  // namespace

TTemplateList::TTemplateList(platform::TComponent* AOwner, char mode) : TForm(AOwner), Mode(mode) {
  using namespace platform;
  SetName("TemplateList");
  SetBorderStyle(bsDialog);
  SetClientWidth(250);
  SetClientHeight(207);
  Font()->SetName("Arial");
  Font()->SetHeight(-15);
  SetKeyPreview(true);

  Label1 = new TLabel(this);
  Label1->SetWordWrap(true);
  Label1->SetBounds(7, 8, 236, 48);
  Label2 = new TLabel(this);
  Label2->SetBounds(7, 68, 80, 20);
  TemplateDir = new TComboBox(this);
  TemplateDir->SetBounds(90, 64, 146, 24);
  TemplateDir->SetSorted(true);
  TemplateDir->SetMaxLength(8);
  TemplateDir->SetDropDownCount(4);
  OKbtn = new TBitBtn(this);
  OKbtn->SetBounds(8, 130, 72, 30);
  OKbtn->SetDefault(true);
  StyleButton(OKbtn, clGreen);
  CancelBtn = new TBitBtn(this);
  CancelBtn->SetBounds(89, 130, 72, 30);
  CancelBtn->SetCancel(true);
  StyleButton(CancelBtn, clRed);
  HelpBtn = new TBitBtn(this);
  HelpBtn->SetBounds(170, 130, 72, 30);
  StyleButton(HelpBtn, clBlue);
  ScratchBtn = new TButton(this);
  ScratchBtn->SetBounds(8, 170, 234, 28);
  ScratchBtn->SetVisible(false);

  OnShow = [this](TObject* s) { FormShow(s); };
  OKbtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  // Cancel shares the OK handler, which tells the buttons apart by Sender.
  CancelBtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  ScratchBtn->OnClick = [this](TObject* s) { ScratchBtnClick(s); };
  HelpBtn->OnClick = [this](TObject* s) { HelpBtnClick(s); };
  TemplateDir->OnDblClick = [this](TObject* s) { TemplateDirDblClick(s); };
  TemplateDir->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { TemplateDirKeyDown(s, k, sh); };
}

void TTemplateList::FormShow(TObject*) {
  SetScaled(State.FormsScaled);
  SetAutoScroll(false);
  // Centred on the desktop area: with DeskLeft 0, DeskWidth 1000 and a form 256 wide, Left is 372.
  SetLeft(State.DeskLeft + (State.DeskWidth - Width()) / 2);
  SetTop(State.DeskTop + (State.DeskHeight - Height()) / 2);
  // Reset at each show, so a dialog closed without passing through OKbtnClick answers with nothing
  // picked.
  Choice = TTemplateChoice{};
  SetCaption(calvenor::GetText(535));
  ScratchBtn->SetCaption(calvenor::GetText(569));
  ScratchBtn->SetVisible(false);
  const char mode = Mode;
  if (mode == 'E') {
    Label1->SetCaption(calvenor::GetText(536));
  } else if (mode == 'A') {
    Label1->SetCaption(calvenor::GetText(1269));
  } else {
    Label1->SetCaption(calvenor::GetText(537) + "\r \"" + ProjectId + "\".");
    if (mode == 'P') ScratchBtn->SetVisible(true);
  }
  Label1->SetWidth(ClientWidth() - 14);
  Label2->SetCaption(calvenor::GetText(540));
  OKbtn->SetCaption(calvenor::GetText(29));
  CancelBtn->SetCaption(calvenor::GetText(344));
  HelpBtn->SetCaption(calvenor::GetText(43));
  TemplateDir->Clear();
  for (const std::string& name : TemplateListNames(Paths.DataDir.str())) {
    // The try sits inside the loop so that one name that fails is reported and the rest are still
    // added.
    try {
      TemplateDir->Items()->Add(name);
    } catch (const std::exception& e) {
      ShowExceptionError(e, "\"ETMPLT\"");
    }
  }
  TemplateDir->SetFocus();
}

void TTemplateList::OKbtnClick(TObject* Sender) {
  // While the data files can't be reached the dialog stays open, for Cancel too.
  if (!DataFilesReachable()) return;
  if (Sender == CancelBtn || Sender == ScratchBtn) {
    Choice.Name.clear();
  } else {
    const int i = TemplateDir->ItemIndex();
    // A selected list entry wins; the typed text counts only when ItemIndex is negative.
    const std::string text = i >= 0 ? TemplateDir->Items()->Strings(i) : TemplateDir->GetText();
    Choice.Name = TemplateNameOf(text);
  }
  SetModalResult(Sender == OKbtn || Sender == TemplateDir ? platform::mrOk : platform::mrCancel);
}

void TTemplateList::TemplateDirDblClick(TObject*) { OKbtnClick(OKbtn); }

void TTemplateList::TemplateDirKeyDown(TObject*, uint16_t& Key, platform::TShiftState) {
  if (Key == platform::VK_F1) {
    // Zeroing Key marks the key as handled, so the box does not act on it as well.
    Key = 0;
    HelpBtnClick(HelpBtn);
  } else if (Key == platform::VK_RETURN) {
    Key = 0;
    OKbtnClick(OKbtn);
  }
}

void TTemplateList::ScratchBtnClick(TObject*) {
  // Set before the shared handler runs, which clears only the name and leaves this flag standing.
  Choice.EmptyPlan = true;
  OKbtnClick(ScratchBtn);
}

void TTemplateList::HelpBtnClick(TObject*) {
  try {
    platform::ShowHelpContext(700);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"ETMPLHLP\"");
  }
}

TTemplateChoice ShowTemplateList(char mode, std::string_view projectId) {
  try {
    platform::TModalForm<TTemplateList> list(nullptr, mode);
    list->ProjectId = projectId;
    (void)list.ShowModal();
    // Choice is copied out before the form is destroyed at the end of the block.
    return list->Choice;
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"ETMPLT\"");
  }
  return {};
}

}  // namespace calvenor
