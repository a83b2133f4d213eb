/*
 * Shows one dialog in two ways: as a notice that stays up while the program starts, and as a modal
 * box opened from a menu. Creating the form does the work: the constructor lays out the controls
 * and hooks the handlers, then FormCreate fills in the texts and shows the box as AboutFromMenu
 * tells it, so that flag needs its value before the form is created. The start-up reaches the
 * notice through functions placed in StartupServices, which share the AboutBox pointer.
 */
#include "office/about.h"

#include <string>

#include "core/backups.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/startup.h"
#include "core/switches.h"
#include "core/texts.h"
#include "platform/files.h"
#include "platform/keys.h"

namespace calvenor {

char AboutFromMenu = 0;
TAboutBox* AboutBox = nullptr;

namespace {

constexpr int kAboutWidth = 360;
constexpr int kAboutHeight = 340;

}  // namespace

// The order matters: ClientWidth and ClientHeight are read after SetBounds has sized the form, and
// the labels take their widths from a Panel1 that already has its own. Each label width is the
// panel's less the label's left edge and a right margin of 8.
TAboutBox::TAboutBox(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  SetBounds(0, 0, kAboutWidth, kAboutHeight);
  SetText("About");

  Panel1 = new TPanel(this);
  Panel1->SetBounds(8, 8, ClientWidth() - 16, 200);
  Panel1->SetBevelOuter(bvLowered);
  Panel1->SetText("");
  Panel1->Hide();

  k = new TImage(Panel1);
  k->SetParent(Panel1);
  k->SetBounds(12, 12, 48, 48);
  k->SetCenter(true);
  k->SetTransparent(true);

  SoftwareName = new TLabel(Panel1);
  SoftwareName->SetParent(Panel1);
  SoftwareName->SetAutoSize(false);
  SoftwareName->SetBounds(76, 16, Panel1->ClientWidth() - 76 - 8, 34);
  SoftwareName->Font()->SetSize(18);
  SoftwareName->Font()->SetStyle({fsBold});

  ProductQuote = new TLabel(Panel1);
  ProductQuote->SetParent(Panel1);
  ProductQuote->SetAutoSize(false);
  ProductQuote->SetBounds(76, 52, Panel1->ClientWidth() - 76 - 8, 18);
  ProductQuote->Font()->SetStyle({fsItalic});

  Version = new TLabel(Panel1);
  Version->SetParent(Panel1);
  Version->SetAutoSize(false);
  Version->SetBounds(12, 100, Panel1->ClientWidth() - 12 - 8, 18);

  Language = new TLabel(Panel1);
  Language->SetParent(Panel1);
  Language->SetAutoSize(false);
  Language->SetBounds(12, 124, Panel1->ClientWidth() - 12 - 8, 18);

  BackupNotice = new TEdit(this);
  BackupNotice->SetName("BackupNotice");
  BackupNotice->SetBounds(8, 218, ClientWidth() - 16, 24);
  BackupNotice->SetReadOnly(true);
  BackupNotice->SetTabStop(false);
  BackupNotice->Font()->SetColor(clRed);
  BackupNotice->SetText("Copying important files...  Please Wait...");
  BackupNotice->Hide();

  OKbtn = new TButton(this);
  // Centred across the form; the 37 is the button's height of 25 plus 12 left free below it.
  OKbtn->SetBounds((ClientWidth() - 75) / 2, ClientHeight() - 37, 75, 25);
  OKbtn->SetText("Continue");
  OKbtn->SetCancel(true);
  OKbtn->OnClick = [this](TObject* Sender) { AboutBoxOKClick(Sender); };
  OKbtn->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { OKbtnKeyDown(Sender, Key, Shift); };

  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { AboutBoxClose(Sender, Action); };
}

std::string AboutVersionLine(std::string_view programDir) {
  std::string line = calvenor::GetText(2) + " " + std::string(kProgramVersionText);
  const std::string program = platform::FindFileNoCase(programDir, kProgramFileName);
  if (!program.empty() && platform::FileExists(program))
    line += "      (" + FormatDate(FileDayNumber(program), false, false) + ")";
  return line;
}

void TAboutBox::FormCreate(platform::TObject*) {
  const bool fromMenu = AboutFromMenu != 0;
  SoftwareName->SetText(Paths.ProgramTitle.str());
  SoftwareName->Font()->SetColor(platform::clBlue);
  SetAutoScroll(false);
  SetText(fromMenu ? calvenor::GetText(12) : calvenor::GetText(778));
  SetHeight(kAboutHeight);
  ProductQuote->SetText(calvenor::GetText(818));
  OKbtn->SetText(calvenor::GetText(13));
  Version->SetText(AboutVersionLine(Paths.ProgramDir.view()));
  Language->SetText(calvenor::GetText(11));
  const std::string icon = platform::FindFileNoCase(Paths.ProgramDir.view(), kIconFileName);
  if (!icon.empty()) k->LoadFromFileWhenShown(icon);  // an icon that cannot be read leaves the picture empty
  Panel1->Show();

  if (fromMenu) {
    // ShowModal comes back once the box is closed, so whoever created the form from a menu gets it
    // back finished with.
    ShowModal();
    return;
  }
  // The start-up notice takes no input.
  OKbtn->Hide();
  // The backup is still to be made: the notice says so until the first
  // start of the day tells how it went (RefreshStartupSplash).
  ShowBackupNotice(PendingBackupNotice());
  // Show returns at once, and ShowStartupSplash stores AboutBox only after that.
  // RefreshStartupSplash would find no box yet, so the backup line is filled by a direct call.
  Show();
}

void TAboutBox::AboutBoxOKClick(platform::TObject*) {
  if (Modal())
    SetModalResult(platform::mrOk);
  else
    Close();
}

void TAboutBox::OKbtnKeyDown(platform::TObject*, uint16_t& Key, platform::TShiftState) {
  if (Key == platform::VK_ESCAPE && AboutFromMenu != 0) {
    // Key 0 marks Esc as dealt with, so that it does not act a second time.
    Key = 0;
    AboutBoxOKClick(this);
  }
}

void TAboutBox::AboutBoxClose(platform::TObject*, platform::TCloseAction&) { AboutFromMenu = 0; }

void ShowStartupSplash() {
  CloseStartupSplash();
  // A flag left set would make FormCreate open the notice modally and hold up the start until
  // somebody closed it.
  AboutFromMenu = 0;
  AboutBox = platform::CreateForm<TAboutBox>(nullptr);
}

void CloseStartupSplash() {
  if (AboutBox == nullptr) return;
  TAboutBox* box = AboutBox;
  // Cleared before the box is freed, so that a refresh or a second close arriving meanwhile finds
  // nullptr and not a form being destroyed.
  AboutBox = nullptr;
  box->Free();
}

void TAboutBox::ShowBackupNotice(const std::string& text) {
  BackupNotice->SetText(text);
  if (text.empty())
    BackupNotice->Hide();
  else
    BackupNotice->Show();
}

void RefreshStartupSplash(const std::string& backupNotice) {
  if (AboutBox == nullptr || AboutBox->Modal()) return;
  AboutBox->ShowBackupNotice(backupNotice);
}

void InstallAboutBoxSplash() {
  StartupServices.ShowSplash = &ShowStartupSplash;
  StartupServices.CloseSplash = &CloseStartupSplash;
  StartupServices.RefreshSplash = &RefreshStartupSplash;
}

}  // namespace calvenor
