/*
 * Chooses between a message box and a modal form by the byte length of the text; the form's
 * constructor creates the controls that SetReport then fills before ShowModal.
 */
#include "admin/importrpt.h"

#include "core/clvdlg.h"
#include "core/texts.h"

namespace calvenor {

using platform::TButton;
using platform::TComponent;
using platform::TMemo;

namespace {

constexpr int kReportWidth = 600;
constexpr int kReportHeight = 420;
constexpr int kOkWidth = 90;
constexpr int kOkHeight = 27;

}  // namespace

TImportReport::TImportReport(TComponent* AOwner) : TForm(AOwner) {
  SetName("ImportReport");
  SetBorderStyle(platform::bsDialog);
  SetPosition(platform::poMainFormCenter);
  Font()->SetName("Arial");
  Font()->SetHeight(-13);
  SetCaption(calvenor::GetText(2062));
  SetClientWidth(kReportWidth);
  SetClientHeight(kReportHeight);
  ReportLines = new TMemo(this);
  ReportLines->SetName("ReportLines");
  // The list spans 8 to 377 (420 - 27 - 24 = 369 high), leaving 8 pixels above the button, which
  // starts at 385.
  ReportLines->SetBounds(8, 8, kReportWidth - 16, kReportHeight - kOkHeight - 24);
  ReportLines->SetReadOnly(true);
  ReportLines->SetWordWrap(false);
  ReportLines->SetScrollBars(platform::ssBoth);
  OkBtn = new TButton(this);
  OkBtn->SetName("OkBtn");
  OkBtn->SetCaption(calvenor::GetText(29));
  OkBtn->SetBounds((kReportWidth - kOkWidth) / 2, kReportHeight - kOkHeight - 8, kOkWidth, kOkHeight);
  OkBtn->SetModalResult(platform::mrOk);
  OkBtn->SetDefault(true);
  // With both Default and Cancel set, Enter and Esc each close the window through this button.
  OkBtn->SetCancel(true);
  SetActiveControl(OkBtn);
}

void TImportReport::SetReport(const std::string& text) {
  ReportLines->SetText(text);
  ReportLines->SetSelStart(0);
}

void ShowImportSummary(const std::string& text) {
  // A text of exactly 254 bytes still goes to the message box; 255 opens the window.
  if (text.size() <= kMessageBoxTextCap) {
    ShowDialog(text, 2, GetText(29), {}, {}, 1);
    return;
  }
  // No owner is given, so the Free below must release the form.
  auto* report = platform::CreateForm<TImportReport>(nullptr);
  report->SetReport(text);
  report->ShowModal();
  report->Free();
}

}  // namespace calvenor
