// The main window's icon in the desktop's tray and its menu.

#include <stdexcept>
#include <string>

#include "core/clvdlg.h"
#include "core/entries.h"
#include "core/paths.h"
#include "core/switches.h"
#include "core/texts.h"
#include "office/calc.h"
#include "platform/application.h"
#include "platform/files.h"
#include "screens/mainscrn.h"

namespace calvenor {

bool TrayMode() { return Switches.TrayIconOn && Switches.StartInTray; }

namespace {

// Gives the tray icon the icon file of the program directory `programDir`.
void LoadTrayIcon(platform::TTrayIcon* tray, std::string_view programDir) {
  const std::string icon = platform::FindFileNoCase(programDir, "CALVENOR.ICO");
  if (icon.empty() || !tray->LoadIcon(icon))
    ShowExceptionError(std::runtime_error("Cannot read the icon file CALVENOR.ICO."), "\"RAICO\"");
}

}  // namespace

void TMonthScreen::AddTrayIcon() {
  if (!Switches.TrayIconOn) return;
  if (!platform::TTrayIcon::Available()) {
    // No tray on this desktop: without an icon a start in the tray would
    // leave the user without a window.
    Switches.TrayIconOn = false;
    Switches.StartInTray = false;
    return;
  }
  if (TrayIcon == nullptr) TrayIcon = new platform::TTrayIcon(this);
  LoadTrayIcon(TrayIcon, Paths.ProgramDir.view());
  TrayIcon->SetHint(platform::Application()->Title().substr(0, 63));
  TrayIcon->SetPopupMenu(TrayIconMenu);
  TrayIcon->OnDblClick = [this](platform::TObject*) { RestoreFromTray(); };
  if (!TrayIcon->Show()) {
    Switches.TrayIconOn = false;
    Switches.StartInTray = false;
  }
}

void TMonthScreen::RemoveTrayIcon() {
  if (TrayIcon != nullptr) TrayIcon->Hide();
}

void TMonthScreen::TrayIconMenuPopup(platform::TObject*) {
  const std::string title = Paths.ProgramTitle.str();
  IconExit->SetCaption(calvenor::GetText(1894) + title);
  iconExitMenu->SetCaption(calvenor::GetText(1895));
  iconRestore->SetCaption(calvenor::GetText(1893) + title);
  iconTabulator->SetCaption(calvenor::GetText(1896));
}

void TMonthScreen::RestoreFromTray() {
  platform::TApplication* app = platform::Application();
  if (!app->Active() && !Switches.StartInTray && iconTabulator->Enabled()) app->Minimize();
  app->BringToFront();
  app->Restore();
  if (!Visible()) Show();
  if (TrayMode() && TrayIcon != nullptr) LoadTrayIcon(TrayIcon, Paths.ProgramDir.view());
}

void TMonthScreen::TrayIconMenuClick(platform::TObject* Sender) {
  if (Sender == IconExit) {
    Close();
  } else if (Sender == iconRestore) {
    if (iconTabulator->Enabled()) {
      RestoreFromTray();
    } else {
      // The calculator runs on its own: the restore ends it.
      if (Calculator != nullptr) Calculator->CancelBtnClick(nullptr);
      iconTabulator->SetEnabled(true);
    }
  } else if (Sender == iconTabulator) {
    iconTabulator->SetEnabled(false);
    RestoreFromTray();
    Hide();
    // The calculator on its own; an error of it shows only the notice of
    // open windows, and the window comes back below in every case.
    RunGuarded([] { (void)ShowCalculator(true); });
    Show();
    if (!iconTabulator->Enabled()) platform::Application()->Minimize();
    iconTabulator->SetEnabled(true);
  }
}

}  // namespace calvenor
