// The main window's File menu items that turn the window into paper or a
// picture: the window printed as it is seen, saved as a picture file, and a
// year or half year of month grids printed on one sheet.

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/calfiles.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/desk.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/scaling.h"
#include "screens/mainscrn.h"
#include "screens/mainscrn_commands.h"
#include "screens/screenmap.h"
#include "screens/winprint.h"

namespace calvenor {

void TMonthScreen::WirePrinting() {
  MenuItem("FilePrint")->OnClick = [this](platform::TObject* s) { FilePrintClick(s); };
  MenuItem("FilePrintYear")->OnClick = [this](platform::TObject* s) { FilePrintYearClick(s); };
  MenuItem("FilePrintHalfYear")->OnClick = [this](platform::TObject* s) { FilePrintYearClick(s); };
  MenuItem("FileScreenToFile")->OnClick = [this](platform::TObject* s) { FileScreenToFileClick(s); };
}

void TMonthScreen::FilePrintClick(platform::TObject*) {
  ScreenBitmap.reset(GetFormImage());
  PrintScreen(true);
}

void TMonthScreen::FileScreenToFileClick(platform::TObject*) {
  using namespace platform;
  if (!DataFilesReachable()) return;
  std::unique_ptr<TBitmap> image(GetFormImage());
  TSaveDialog dialog(this);
  dialog.SetInitialDir(Paths.DataDir.str());
  dialog.SetFilter(calvenor::GetText(1255) + " (*.BMP)|*.BMP|");
  dialog.SetDefaultExt("BMP");
  if (!dialog.Execute()) return;
  try {
    // The name as the user typed it: a name the user chooses keeps its case.
    std::filesystem::path chosen = ToOsPath(dialog.FileName());
    if (!chosen.has_extension()) chosen += ".BMP";
    const std::string name = FromOsPath(chosen.filename()).substr(0, 254);
    const std::string path = FromOsPath(chosen.parent_path() / ToOsPath(name));
    // An existing file is replaced only when the user says so.
    if (FileExists(path) && MessageDlg(calvenor::GetText(2680) + " " + name, mtConfirmation, mbYes | mbNo) != mrYes)
      return;
    if (!image || !SaveBitmapFile(*image, path)) throw std::runtime_error("The picture cannot be written to " + path);
    image.reset();
    MessageDlg(calvenor::GetText(1768) + " " + name + " file.", mtInformation, mbOK);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "\"FSCFC\"");
  }
}

void TMonthScreen::FilePrintYearClick(platform::TObject* Sender) {
  using namespace platform;
  if (!DataFilesReachable()) return;
  const bool wholeYear = Sender == MenuItem("FilePrintYear");
  TPrinter* printer = Printer();

  // What the print changes, kept in memory and put back on every path out.
  // The personal settings are never written while black and white are in
  // them (a tracking tick inside the print would store them for good).
  const TPersonalConfig savedConfig = PersonalConfig;
  const int32_t savedDay = State.SelectedDay;
  const TPrinterOrientation savedOrientation = printer->Orientation();
  const bool savedBatch = State.BatchRunActive;
  const bool savedMapWriting = MonthMapWriting;
  const bool savedWriteHeld = PersonalConfigWriteHeld;
  const TCursor savedCursor = Screen()->Cursor();
  static const char* const kHidden[] = {"GoToBtn", "UpBtn", "DownBtn", "smClndrBtn", "TimeBox", "TopTimeLbl",
                                        "DayBtn", "delBtn", "memoBtn", "ScheduleBtn", "logBtn", "GenLdgrBtn",
                                        "billBtn", "ProjBtn", "EmpFreeTimeBtn", "DetailBtn", "WatchBtn", "NewBtn",
                                        "HuntBtn", "WeekBtn", "FullScrnClndrBtn", "TodayBtn", "TopTodayBtn",
                                        "SpltScrnClndrBtn", "PhonBookClndrBtn", "SpeedBtnBox"};
  std::vector<std::pair<TControl*, bool>> shown;
  for (const char* name : kHidden) shown.emplace_back(Control(name), Control(name)->Visible());
  const auto selectFiles = [](int32_t day) {
    if (!State.LogMode) return;
    SetLogFileNames(day);
    SelectCalendarFiles();
  };
  const auto putBack = [&] {
    MonthMapWriting = savedMapWriting;
    State.SelectedDay = savedDay;
    PersonalConfig = savedConfig;
    State.BatchRunActive = savedBatch;
    Screen()->SetCursor(savedCursor);
    ResetCellMap();
    selectFiles(savedDay);
    printer->SetOrientation(savedOrientation);
    CalendarPrinting = false;
    DateReport->Hide();
    PersonalConfigWriteHeld = savedWriteHeld;
    PaintMonth();
    for (const auto& [control, visible] : shown) control->SetVisible(visible);
  };

  bool begunHere = false;
  try {
    PersonalConfigWriteHeld = true;
    Command.PrevSelectedDay = State.SelectedDay;
    State.BatchRunActive = true;
    CalendarPrinting = true;
    ApplyPrintColours(PersonalConfig);
    Screen()->SetCursor(crHourGlass);
    // A phone-list screen is printed as the split screen with the day list.
    if (PersonalConfig.ScreenState != 0) PersonalConfig.ScreenState = 1;
    printer->SetOrientation(wholeYear ? poPortrait : poLandscape);
    if (wholeYear) MonthMapWriting = false;

    // First pass: each month painted and pictured, the pictures kept in
    // memory (no picture file is left anywhere, none can be swapped).
    const std::vector<int32_t> days = YearPrintDays(savedDay, wholeYear);
    std::vector<std::unique_ptr<TBitmap>> pictures(days.size());
    for (size_t i = 0; i < days.size(); ++i) {
      State.SelectedDay = days[i];
      selectFiles(days[i]);
      ResetCellMap();
      PaintMonth();
      if (PersonalConfig.ScreenState != 0) FillDayList(days[i]);
      Screen()->SetCursor(crHourGlass);
      for (const char* name : kHidden) Control(name)->Hide();
      try {
        std::unique_ptr<TBitmap> picture(GetFormImage());
        if (!picture) throw std::runtime_error("The window cannot be pictured.");
        // The month grid without the day list beside it.
        if (PersonalConfig.ScreenState != 0) picture->SetWidth(RoundHalfEven(ScaleX * 285));
        pictures[i] = std::move(picture);
      } catch (const std::exception& e) {
        ShowExceptionError(e, "\"YPRSCRN1\"");
      }
    }

    // Second pass: the pictures stretched into their cells of the sheet.
    if (!printer->Printing()) {
      if (!printer->BeginDoc()) {
        // The user chose no PDF file for want of a printer: nothing to report.
        if (!printer->Declined()) throw std::runtime_error("The printer cannot begin the document.");
        pictures.clear();
      } else {
        begunHere = true;
        FixPrinterFont(printer);
      }
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
      try {
        if (!pictures[i]) continue;  // its cell stays blank
        printer->Canvas()->SetCopyMode(cmMergeCopy);
        printer->Canvas()->StretchDraw(
            YearPrintCell(int(i), wholeYear, printer->PageWidth(), printer->PageHeight()), *pictures[i]);
      } catch (const std::exception& e) {
        ShowExceptionError(e, "\"YPRSCRN2\"");
      }
    }
    pictures.clear();
    printer->Canvas()->SetCopyMode(cmSrcCopy);
    if (printer->Printing()) printer->EndDoc();
  } catch (const std::exception& e) {
    // A document this print began is dropped; one that was open before
    // keeps its pages.
    if (begunHere && printer->Printing()) printer->Abort();
    ShowExceptionError(e, "\"YPRSCRN\"");
  }
  putBack();
}

}  // namespace calvenor
