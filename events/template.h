#pragma once
// The template list TTemplateList: a small modal dialog that picks a plan
// template (a *.DAT file of the data directory) or takes a typed name for a
// new one. It answers with a TTemplateChoice (events/plans.h): the name in
// upper case without extension, at most 8 characters, or "" for Cancel and
// for the no-template button.
//
// The opener names one of three modes:
//   'E'  the template to edit (a new name makes a new template)
//   'A'  the template whose steps the plan window inserts
//   'P'  the template a project plan without a plan file starts from; the
//        no-template button is shown, and answers EmptyPlan (the user wants
//        an empty plan rather than no plan at all)
//
// The names a template may carry are checked where the name becomes a path
// (IsUsablePlanName): a typed name with path characters is refused there.

#include <string>
#include <string_view>
#include <vector>

#include "events/plans.h"
#include "platform/buttons.h"
#include "platform/forms.h"
#include "platform/stdcontrols.h"

namespace calvenor {

// The template names of the data directory `dataDir`: every *.DAT file (any
// case) without its extension, sorted.
std::vector<std::string> TemplateListNames(const std::string& dataDir);

// The name a choice or a typed text gives: trimmed, upper case, cut to 8.
std::string TemplateNameOf(std::string_view text);

class TTemplateList : public platform::TForm {
 public:
  TTemplateList(platform::TComponent* AOwner, char mode);

  platform::TLabel* Label1;         // the prompt of the mode
  platform::TLabel* Label2;         // text 540 beside the box
  platform::TComboBox* TemplateDir; // the names; a name may be typed
  platform::TBitBtn* OKbtn;
  platform::TBitBtn* CancelBtn;
  platform::TBitBtn* HelpBtn;
  platform::TButton* ScratchBtn;    // no template: an empty plan (mode 'P' only)

  void FormShow(platform::TObject* Sender);
  // OK, Cancel and the no-template button: the choice into Choice, and the
  // dialog closes.
  void OKbtnClick(platform::TObject* Sender);
  void TemplateDirDblClick(platform::TObject* Sender);
  void TemplateDirKeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void ScratchBtnClick(platform::TObject* Sender);
  void HelpBtnClick(platform::TObject* Sender);

  const char Mode;          // 'E', 'A' or 'P'
  std::string ProjectId;    // the project whose plan takes the template (mode 'P')
  TTemplateChoice Choice;   // the answer; nothing picked so far
};

// Shows the template list modally in `mode` ('E', 'A' or 'P'; 'P' for the
// plan of project `projectId`); the choice.
TTemplateChoice ShowTemplateList(char mode, std::string_view projectId = {});

}  // namespace calvenor
