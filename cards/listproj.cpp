#include "cards/listproj.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "cards/billprint.h"
#include "cards/cardedit.h"
#include "cards/cardselect.h"
#include "cards/docdriver.h"
#include "cards/docrun.h"
#include "cards/listpages.h"
#include "core/cards.h"
#include "core/clvdlg.h"
#include "core/cfgstore.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/reportparams.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "core/windowplace.h"
#include "events/eventtypes.h"
#include "events/schdedit.h"
#include "events/writer.h"
#include "platform/clipboard.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/printer.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/reportfile.h"

namespace calvenor {

using namespace platform;

namespace {

constexpr int kRangeLines = 450;


std::string UserPart() { return SafeNamePart(State.CurrentUserInitials.view()); }

// Makes `path` anew for this user: whatever stands there (a file, or a link
// planted in its place) is removed, and the new file is created without
// following a link, readable by its owner only.
IoStatus CreateFresh(std::string_view path, File& file) {
  (void)DeleteFile(path);  // a missing file is fine
  return file.Create(path, 0600);
}

IoStatus WriteSavedCards(std::string_view path, const std::vector<TSavedCard>& cards) {
  File file;
  IoStatus st = CreateFresh(path, file);
  std::string bytes;
  bytes.reserve(cards.size() * kSavedCardRecordSize);
  for (const TSavedCard& c : cards) bytes += EncodeSavedCard(c);
  if (st.ok() && !bytes.empty()) st = file.WriteAt(0, bytes.data(), bytes.size());
  if (file.IsOpen()) {
    const IoStatus closed = file.Close();
    if (st.ok()) st = closed;
  }
  return st;
}

}  // namespace

std::string ProjListPath() { return JoinUpperPath(Paths.DataDir.view(), "PROJLIST." + UserPart()); }
std::string ReportListPath() { return JoinUpperPath(Paths.DataDir.view(), "RPRTLIST." + UserPart()); }

bool ReadProjList(int32_t first, int32_t count, std::vector<TProjListRecord>& records) {
  records.clear();
  File file;
  if (!file.Open(ProjListPath(), OpenMode::kRead).ok()) return false;
  std::vector<uint8_t> buf(size_t(std::max(count, 0)) * kProjListRecordSize);
  size_t got = 0;
  const IoStatus st = file.ReadAt(int64_t(first) * int64_t(kProjListRecordSize), buf.data(), buf.size(), &got);
  (void)file.Close();  // read only
  if (!st.ok() && st.code != kIoReadPastEnd) return false;
  for (size_t at = 0; at + kProjListRecordSize <= got; at += kProjListRecordSize) records.push_back(DecodeProjListRecord(&buf[at]));
  return true;
}

bool WriteProjListRecord(int32_t n, const TProjListRecord& record) {
  File file;
  if (!file.Open(ProjListPath(), OpenMode::kReadWrite).ok()) return false;
  const std::string rec = EncodeProjListRecord(record);
  const IoStatus st = file.WriteAt(int64_t(n) * int64_t(kProjListRecordSize), rec.data(), rec.size());
  (void)file.Close();  // the mark is a convenience: a failed close changes nothing
  return st.ok();
}

int32_t ProjListCount() {
  File file;
  if (!file.Open(ProjListPath(), OpenMode::kRead).ok()) return 0;
  int64_t size = 0;
  const IoStatus st = file.Size(size);
  (void)file.Close();
  return st.ok() ? int32_t(size / int64_t(kProjListRecordSize)) : 0;
}

std::vector<TProjLine> ProjectListFooter(int kind) {
  const auto total = [](size_t i) { return FormatReal(2, Tables.ListingTotals[i].value()); };
  std::vector<TProjLine> lines(3, TotalsLine(""));
  if (kind == crCardList) {
    lines.push_back(TotalsLine(calvenor::GetText(956)));
    lines.push_back(TotalsLine(calvenor::GetText(957)));
    lines.push_back(TotalsLine(calvenor::GetText(956)));
    lines.push_back(TotalsLine(PadCut(RightAlign(total(12), 86) + RightAlign(total(0), 15), 118)));
  } else {
    lines.push_back(TotalsLine(calvenor::GetText(956)));
    std::string t = PadCut(calvenor::GetText(967), 14) + RightAlign(total(12), 12) + RightAlign(total(0), 16) +
                    RightAlign(total(1), 14) + RightAlign(total(2), 15) + RightAlign(total(3), 15) +
                    RightAlign(total(6), 16);
    lines.push_back(TotalsLine(t));
    lines.push_back(TotalsLine(calvenor::GetText(956)));
  }
  return lines;
}

std::vector<TSavedCard> SaveReportList() {
  std::vector<TProjListRecord> all;
  const int32_t count = ProjListCount();
  std::vector<std::pair<std::string, int32_t>> marked;
  if (ReadProjList(0, count, all)) {
    for (int32_t i = 0; i < int32_t(all.size()); ++i) {
      const TProjLine& l = all[size_t(i)].Line;
      if (IsCardLine(l) && l.Mark == '*') marked.emplace_back(PadCut(l.MasterId, 12), i);
    }
  }
  std::stable_sort(marked.begin(), marked.end());
  std::vector<TSavedCard> saved;
  for (const auto& [master, pos] : marked) {
    // The card id and the card's own record number, as the list line holds
    // them: every card-by-card run takes the card the line stands for.
    const TProjLine& l = all[size_t(pos)].Line;
    saved.push_back({l.CardId.substr(0, 12), l.RecNum});
  }
  const IoStatus st = WriteSavedCards(ReportListPath(), saved);
  if (!st.ok()) ReportIOError(st, "ELP8");
  return saved;
}

std::vector<TSavedCard> ReadReportList() {
  std::vector<TSavedCard> out;
  std::string content;
  if (!ReadWholeFile(ReportListPath(), content).ok()) return out;
  for (size_t at = 0; at + kSavedCardRecordSize <= content.size(); at += kSavedCardRecordSize)
    out.push_back(DecodeSavedCard(reinterpret_cast<const uint8_t*>(content.data()) + at));
  return out;
}

THeaderColumnClick HeaderColumnAt(int x, int cardFileKind, int previous) {
  const bool projects = cardFileKind == kProjectCards;
  const int nameEnd = projects ? 352 : 307;
  const int caseEnd = projects ? 562 : 522;
  const int column = x < 92 ? 1 : x < nameEnd ? 2 : x < caseEnd ? 3 : 4;
  return {column, column != (previous == 0 ? 2 : previous)};
}

std::vector<int> ReportEmployeeSlots(int first, const std::array<ShortString<3>, 50>& employees) {
  std::vector<int> slots;
  for (int k = std::max(first, 1); k <= 50; ++k)
    if (!employees[size_t(k - 1)].empty()) slots.push_back(k);
  return slots;
}

// ---------------------------------------------------------------------------
// The window

TListProject::TListProject(TComponent* AOwner) : TForm(AOwner) {
  SetName("ListProject");
  SetClientWidth(900);
  SetClientHeight(420);
  // The header lies under the list (made first): a list placed higher than
  // the header's bottom covers its lower part.
  ProjectInfo = new TImage(this);
  ProjectInfo->SetName("ProjectInfo");
  ProjectInfo->SetBounds(0, 0, 900, 81);
  ClearHeader();
  HuntList = new TListBox(this);
  HuntList->SetName("HuntList");
  HuntList->SetBounds(4, 4, 892, 370);
  HuntList->SetMultiSelect(true);
  HuntList->Font()->SetName("courier new");
  HuntList->Font()->SetSize(8);
  HuntList->SetStyle(lbOwnerDrawFixed);
  HuntList->SetItemHeight(17);
  OKbtn = new TButton(this);
  OKbtn->SetName("OKbtn");
  OKbtn->SetBounds(726, 384, 80, 27);
  CancelBtn = new TButton(this);
  CancelBtn->SetName("CancelBtn");
  CancelBtn->SetBounds(814, 384, 80, 27);
  NewBtn = new TButton(this);
  NewBtn->SetName("NewBtn");
  NewBtn->SetBounds(4, 384, 80, 27);
  BackBtn = new TButton(this);
  BackBtn->SetName("BackBtn");
  BackBtn->SetBounds(200, 384, 110, 27);
  NextBtn = new TButton(this);
  NextBtn->SetName("NextBtn");
  NextBtn->SetBounds(316, 384, 110, 27);
  ExitBtn = new TSpeedButton(this);
  ExitBtn->SetName("ExitBtn");
  ExitBtn->SetBounds(870, 2, 24, 20);
  ExitBtn->Hide();
  ProjDetailBox = new TGroupBox(this);
  ProjDetailBox->SetName("ProjDetailBox");
  ProjDetailBox->SetBounds(660, 4, 226, 100);
  ProjDetailBox->Hide();
  ProjDetail = new TMemo(ProjDetailBox);
  ProjDetail->SetName("ProjDetail");
  ProjDetail->SetReadOnly(true);
  ProjDetail->SetBounds(3, 16, 219, 80);
  MenuBar = new TMainMenu(this);
  ListPrint = new TMenuItem(MenuBar);
  ProjCopy = new TMenuItem(MenuBar);
  HelpItem = new TMenuItem(MenuBar);
  MenuBar->Items()->Add(ListPrint);
  MenuBar->Items()->Add(ProjCopy);
  MenuBar->Items()->Add(HelpItem);
  SetMenu(MenuBar);
  Timer1 = new TTimer(this);
  Timer1->SetInterval(500);
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  PrintDialog1 = new TPrintDialog(this);

  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OKbtn->OnClick = [this](TObject* s) { OKbtnClick(s); };
  CancelBtn->OnClick = [this](TObject*) {
    ListCancelled = true;
    SetModalResult(mrCancel);
  };
  ExitBtn->OnClick = [this](TObject*) {
    if (DataFilesReachable()) SetModalResult(mrCancel);
  };
  BackBtn->OnClick = [this](TObject* s) { BackBtnClick(s); };
  NextBtn->OnClick = [this](TObject* s) { NextBtnClick(s); };
  NewBtn->OnClick = [this](TObject* s) { NewBtnClick(s); };
  HuntList->OnDblClick = [this](TObject* s) { HuntListDblClick(s); };
  // The detail box comes up over the right of the line under the mouse: a
  // click on it, or the second click of a double-click on the line that
  // lands on it, opens that line's card.
  ProjDetail->OnClick = [this](TObject* s) { ProjDetailClick(s); };
  for (TControl* box : std::initializer_list<TControl*>{ProjDetailBox, ProjDetail})
    box->OnDblClick = [this](TObject* s) { ProjDetailClick(s); };
  HuntList->OnDrawItem = [this](TWinControl* c, int i, const TRect& r, TOwnerDrawState st) {
    HuntListDrawItem(c, i, r, st);
  };
  HuntList->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { HuntListMouseMove(s, sh, x, y); };
  ProjectInfo->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    ProjectInfoMouseDown(s, b, sh, x, y);
  };
  ProjectInfo->OnClick = [this](TObject* s) { ProjectInfoClick(s); };
  ListPrint->OnClick = [this](TObject* s) { ListPrintClick(s); };
  ProjCopy->OnClick = [this](TObject* s) { ProjCopyClick(s); };
  for (TWinControl* c : std::initializer_list<TWinControl*>{HuntList, BackBtn, NextBtn, OKbtn})
    c->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { KeyDown(s, k, sh); };
}

std::vector<std::string> TListProject::Lines() const {
  std::vector<std::string> out;
  for (int i = 0; i < HuntList->Items()->Count(); ++i) out.push_back(HuntList->Items()->Strings(i));
  return out;
}

TProjLine* TListProject::RowAt(int i) {
  if (i < 0 || size_t(i) >= rows_.size() || int(rows_.size()) != HuntList->Count()) return nullptr;
  return &rows_[size_t(i)];
}

std::string TListProject::LineText(int i) {
  const TProjLine* row = RowAt(i);
  return row != nullptr ? ProjLineText(*row) : HuntList->Items()->Strings(i);
}

void TListProject::ShowRows(std::vector<TProjLine> rows) {
  std::vector<std::string> shown;
  shown.reserve(rows.size());
  for (const TProjLine& r : rows) shown.push_back(ProjLineShown(r));
  rows_ = std::move(rows);
  HuntList->SetLines(std::move(shown), {});
}

void TListProject::ClearList() {
  rows_.clear();
  HuntList->Clear();
}

void TListProject::FormShow(TObject*) {
  TProjReportParams& p = Records.ProjReportParams;
  for (Real48& t : Tables.CategoryAmountTotals) t = Real48();
  for (Real48& t : Tables.CategoryHourTotals) t = Real48();
  for (Real48& t : Tables.ListingTotals) t = Real48();
  SetScaled(State.FormsScaled);
  DocRun.NoteContinues = false;
  DocRun.EmailSubject.clear();
  savedProjDest_ = p.Destination;
  savedHuntDest_ = HuntParams.Destination;
  savedEmployees_ = HuntParams.Employees.str();
  Kind = p.ReportType;
  Destination = Kind == crUserReport ? HuntParams.Destination : p.Destination;
  if (Destination < 1 || Destination > 3) Destination = 1;
  DocRun.RetainerText = calvenor::GetText(1196);
  DocRun.InterestText = calvenor::GetText(1136);
  DocRun.UpliftText = calvenor::GetText(1588);
  savedLogMode_ = State.LogMode;
  if (Kind != crUserReport) State.LogMode = true;
  ListWindowReady = false;
  ReportListWritten = false;
  RunStarted = RunFinished = RunPaused = AutoOkDone = CloseRequested = false;
  SavedListPos = 0;
  savedList_.clear();
  DocRun.MasterSummary.Clear();
  CompactListWindow = State.CompactMode && PersonalConfig.ScreenWidthLimit < 620;
  // The window's place: the one the listing windows share, unless none is
  // stored or the main window is compact.
  const TPlaceKeeper place(PersonalConfig.ListWindow, kLeftTopWidthHeight);
  if (place.Height() != 0 && !State.CompactMode) SetBounds(place.Left(), place.Top(), place.Width(), place.Height());
  else SetBounds(EditorOpener.FormAreaLeft, EditorOpener.FormAreaTop, Width(), Height());
  // Captions.
  OKbtn->SetCaption(calvenor::GetText(343));
  OKbtn->SetHint(calvenor::GetText(1925));
  CancelBtn->SetCaption(calvenor::GetText(30));
  CancelBtn->SetHint(calvenor::GetText(1924));
  NewBtn->SetHint(calvenor::GetText(1198));
  NewBtn->SetCaption(calvenor::GetText(1198));
  NewBtn->SetVisible(Kind == crBills && !Switches.ReadOnlyUser);
  BackBtn->SetCaption(calvenor::GetText(1202));
  NextBtn->SetCaption(calvenor::GetText(1203));
  BackBtn->Hide();
  NextBtn->Hide();
  HelpItem->SetCaption(calvenor::GetText(43));
  ProjCopy->SetCaption(calvenor::GetText(86));
  ListPrint->SetCaption(calvenor::GetText(721));
  // Laid out once the menu bar has its titles: without them it is only a few
  // pixels high, and the list and its buttons would sit that much too low
  // until the window's first timer tick moved them up under the mouse.
  LayOutList();
  const std::string name = Paths.CardTemplateName.str();
  runCaption_ = Kind == crCardList || Kind == crCardSummary ? name : calvenor::GetText(968) + " \"" + name + "\"";
  SetCaption(runCaption_);
  OKbtn->SetVisible(Kind != crCardList && Kind != crCardSummary);
  ListPages.ListPrintFontSize = 11;
  PageLineLimit = 56;
  PrintLineNo = 1;
  // A run starts from the page layout of its own: what the commands of an
  // earlier run's template switched (no form feed at the end, no page
  // breaks, columns, a label sheet) and the page an earlier document left
  // pending do not carry over to it.
  DocRun.FormFeedAtEnd = true;
  DocRun.PageBreaks = true;
  DocRun.ColumnMode = false;
  DocRun.LabelsAcross = DocRun.LabelsDown = 0;
  DocRun.LabelCounter = 99;
  DocRun.PrintLineNo = 1;
  ListPages.PendingNewPage = false;
  TPrinter* printer = Printer();
  LineHeight = std::max(printer->PageHeight() / 54, 1);
  // Lists and documents are printed in a fixed-pitch font: the columns a
  // template or a list lines up with blanks stay lined up on the page.
  platform::TFont* printerFont = printer->Canvas()->Font();
  printerFont->SetName("courier new");
  printerFont->SetPitch(platform::fpFixed);
  printerFont->SetStyle(platform::TFontStyles{});
  printerFont->SetSize(ListPages.ListPrintFontSize);
  // A document run (templates, report 99) prints through the run's own
  // layout: it starts from the report type's line height and lines per page,
  // not from a fixed pixel count that stacks the lines of a fine printer on
  // one another.
  DocRun.LineHeight = LineHeight;
  DocRun.LinesPerPage = PageLineLimit;
  ShowDialog("*" + calvenor::GetText(736), 2, {}, {}, {});
  try {
    switch (Kind) {
      case 0: case 3: case 9:
        // Bills, invoices and documents: 10 points, 60 lines a page, and
        // their own margins until a template's commands change them.
        printerFont->SetSize(10);
        PageLineLimit = 60;
        LineHeight = std::max(printer->PageHeight() / 65, 1);
        DocRun.LineHeight = LineHeight;
        DocRun.LinesPerPage = PageLineLimit;
        DocRun.LeftMargin = 170;
        DocRun.TopMargin = printer->PageHeight() / 14;
        BuildProjectList();
        break;
      case 1: case 2:
        ListPages.ListPrintFontSize = 9;
        LineHeight = std::max(printer->PageHeight() / 60, 1);
        PageLineLimit = 54;
        if (Destination == 2 && !printer->Printing()) {
          if (printer->BeginDoc()) {
            FixPrinterFont(printer);
            printer->Canvas()->Font()->SetName("courier new");
            printer->Canvas()->Font()->SetSize(ListPages.ListPrintFontSize);
            printer->FitCanvasFont();
          }
        }
        BuildProjectList();
        if (Destination == 2 && printer->Printing()) printer->EndDoc();
        break;
      case 6: case 7: case 8:
        BuildProjectList();
        break;
      case 99:
        RunHuntUserReport();
        break;
      default:
        break;  // kinds 4 and 5 build nothing
    }
  } catch (const std::exception& e) {
    ShowExceptionError(e, "FSRD4");
  }
  // The compact window: the list alone, at most 350 wide, in the middle of
  // the main window's area, with a small button to close it.
  if (CompactListWindow) {
    SetMenu(nullptr);
    OKbtn->Hide();
    CancelBtn->Hide();
    NewBtn->Hide();
    const int width = std::min(ClientWidth(), 350);
    SetClientWidth(width);
    SetLeft(EditorOpener.FormAreaLeft + std::max((EditorOpener.FormAreaWidth - Width()) / 2, 0));
    HuntList->SetBounds(0, 0, width, ClientHeight());
    ExitBtn->SetBounds(width - 26, 2, 24, 20);
    ExitBtn->SetCaption("X");
    ExitBtn->Show();
    ExitBtn->BringToFront();
  }
  CloseDialogNotice();
  ListWindowReady = true;
  // Printed and filed lists are done once built: the window closes.
  if (!OnScreen() && (Kind == crCardList || Kind == crCardSummary || Kind == crUserReport || Kind == crLabels || Kind == crEnvelopes)) SetModalResult(mrOk);
}

std::string ContactHeadingLine() {
  // The column names, in the order the texts hold them.
  std::vector<std::string> names;
  for (int t : {1948, 1949, 1959, 1960, 1961, 1962}) {
    const std::string text = calvenor::GetText(t);
    size_t at = 0;
    while (at < text.size()) {
      const size_t comma = text.find(',', at);
      std::string name = TrimStr(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
      if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
      if (!name.empty()) names.push_back(name);
      if (comma == std::string::npos) break;
      at = comma + 1;
    }
  }
  // Where each named column stands in a card's line (0: the line has no
  // such column, and the name is left out).
  static constexpr int kColumnOfName[] = {1,  2,  3,  4,  5,  6,  7, 8, 9, 10, 12,
                                          13, 14, 15, 31, 32, 41, 0, 58, 0, 0, 72};
  std::array<std::string, 93> heading;  // [1] .. [92]
  for (size_t i = 0; i < names.size() && i < std::size(kColumnOfName); ++i)
    if (kColumnOfName[i] != 0) heading[size_t(kColumnOfName[i])] = names[i];
  heading[77] = calvenor::GetText(2837);
  std::string line;
  for (size_t c = 1; c <= 92; ++c) {
    if (c > 1) line += ',';
    line += '"' + heading[c] + '"';
  }
  return line;
}

void TListProject::BuildProjectList() {
  TProjReportParams& p = Records.ProjReportParams;
  Screen()->SetCursor(crHourGlass);
  // A list printed or filed as it is made begins with its heading, as the
  // print command's pages do.
  const bool runKind = Kind == crBills || Kind == crInvoices || (Kind >= crCsvExport && Kind <= crDocument);
  if (Destination == 2 && Kind != crBills && Kind != crInvoices && Kind != crDocument) PrintListPageHeader();
  if (Destination == 3 && !runKind && ReportTextFile.IsOpen()) WriteListFileHeader();
  PaintHeader();
  const std::vector<TSortedCard> kept = SelectReportProjects(p, CurrentSelectContext());
  File file;
  IoStatus st = CreateFresh(ProjListPath(), file);
  if (!st.ok()) ReportIOError(st, "FSRD0");
  if (Kind == crCsvExport && ReportTextFile.IsOpen()) ReportTextFile.WriteLine(ContactHeadingLine());
  std::string bytes;
  for (const TSortedCard& s : kept) {
    TCardRecord card;
    if (!ReadCardInto(s.RecNum, card, "FSRD1").ok()) continue;
    bytes += EncodeProjListRecord(
        {s.SortLine, BuildProjectListLine(card, s.RecNum, p, Cards.CardFileKind, Destination, State.Today)});
    if (bytes.size() >= (size_t(1) << 20) && st.ok()) {
      st = file.Append(bytes.data(), bytes.size());
      bytes.clear();
    }
  }
  if (st.ok() && !bytes.empty()) st = file.Append(bytes.data(), bytes.size());
  if (file.IsOpen()) {
    const IoStatus closed = file.Close();
    if (st.ok()) st = closed;
  }
  if (!st.ok()) ReportIOError(st, "FSRD2");
  ListFilePos = 0;
  ListRangeCount = 0;
  ListLineTotal = int32_t(kept.size());
  ListRangeStart = 0;
  if (ListLineTotal > 0) {
    FillProjectListPage();
    if (OnScreen() && (Kind == crBills || Kind == crInvoices || Kind == crDocument) && HuntList->Count() > 0) {
      HuntList->SetItemIndex(0);
      HuntList->SetSelected(0, true);
    }
    if (HuntList->Count() < ListLineTotal && OnScreen()) {
      BackBtn->Show();
      NextBtn->Show();
      UpdateScrollButtons();
    }
  }
  // The totals footer of printed and filed lists goes out after the lines.
  if (HuntList->Count() > 0 && (!OnScreen() || Kind == crCsvExport) && !runKind) {
    std::vector<std::string> footer;
    for (int i = 0; i < HuntList->Count(); ++i) footer.push_back(LineText(i));
    if (FormEntries.PrintListPages.Wired()) {
      // The totals go on from the line and the page where the list's lines
      // ended, in their spacing.
      DocRun.PrintLineNo = PrintLineNo;
      DocRun.LineHeight = LineHeight;
      DocRun.LinesPerPage = PageLineLimit;
      FormEntries.PrintListPages(footer, 105);
    } else {
      for (const std::string& line : footer) OutputLine(line);
    }
    ClearList();
  }
  Screen()->SetCursor(crDefault);
}

void TListProject::OutputLine(const std::string& line) {
  const std::string text = line.substr(0, 103);
  if (Destination == 3) {
    if (PrintLineNo <= PageLineLimit) ReportTextFile.WriteLine(text);
    ++PrintLineNo;
    if (PrintLineNo >= PageLineLimit && DocRun.EmailSubject.empty()) {
      ReportTextFile.Write("\r\n\f");
      PrintLineNo = 1;
    }
    return;
  }
  TPrinter* printer = Printer();
  if (!printer->Printing()) return;
  if (PrintLineNo <= PageLineLimit) {
    const int x = printer->PageWidth() * 10 / 2454;
    const int y = int(printer->PageHeight() / 7.53) + (PrintLineNo - 1) * LineHeight;
    printer->Canvas()->TextOut(x, y, text);
  }
  ++PrintLineNo;
  const int pen = int(printer->PageHeight() / 7.53) + (PrintLineNo - 1) * LineHeight;
  if (PrintLineNo >= PageLineLimit || pen + 2 * LineHeight > printer->PageHeight()) EndPrinterPage();
}

void TListProject::EndPrinterPage() {
  TPrinter* printer = Printer();
  printer->NewPage();
  PrintLineNo = 1;
  PrintListPageHeader();
}

void TListProject::FillProjectListPage() {
  Screen()->SetCursor(crHourGlass);
  ClearList();
  const bool direct = !OnScreen() && Kind != crBills && Kind != crInvoices && !(Kind >= crCsvExport && Kind <= crDocument);
  const bool all = !OnScreen() || Kind == crCsvExport;
  const int32_t want = all ? ListLineTotal - ListFilePos : std::min(ListLineTotal - ListFilePos, kRangeLines + 1);
  std::vector<TProjListRecord> records;
  if (!ReadProjList(ListFilePos, want, records)) records.clear();
  std::vector<TProjLine> rows;
  for (TProjListRecord& r : records) {
    if (direct) OutputLine(ProjLineText(r.Line));
    else rows.push_back(std::move(r.Line));
    ++ListFilePos;
    ++ListRangeCount;
  }
  if (ListFilePos >= ListLineTotal && !(Kind >= crCsvExport && Kind <= crCardExport)) {
    if (direct) rows.clear();
    if ((Kind == crCardList && Cards.CardFileKind == kProjectCards && !CompactListWindow) || Kind == crCardSummary)
      for (TProjLine& f : ProjectListFooter(Kind)) rows.push_back(std::move(f));
  }
  ShowRows(std::move(rows));
  Screen()->SetCursor(crDefault);
}

void TListProject::UpdateScrollButtons() {
  BackBtn->SetEnabled(ListRangeStart != 0);
  NextBtn->SetEnabled(ListRangeStart + 430 <= ListLineTotal);
}

void TListProject::BackBtnClick(TObject*) {
  ListRangeStart = std::max(ListRangeStart - kRangeLines, 0);
  ListFilePos = ListRangeStart;
  ListRangeCount = 0;
  FillProjectListPage();
  if (HuntList->Count() > 0) HuntList->SetItemIndex(HuntList->Count() - 1);
  UpdateScrollButtons();
}

void TListProject::NextBtnClick(TObject*) {
  if (ListRangeStart + kRangeLines >= ListLineTotal) return;
  ListRangeStart += kRangeLines;
  ListFilePos = ListRangeStart;
  ListRangeCount = 0;
  FillProjectListPage();
  if (HuntList->Count() > 0) HuntList->SetItemIndex(0);
  UpdateScrollButtons();
}

size_t ShownLength(const std::string& line) {
  bool cardLine = line.size() >= 112;
  for (size_t i = 106; cardLine && i < 112; ++i) cardLine = line[i] >= '0' && line[i] <= '9';
  return std::min<size_t>(line.size(), cardLine ? 106 : 124);
}

void TListProject::HuntListDrawItem(TWinControl*, int Index, const TRect& Rect, TOwnerDrawState DrawState) {
  TCanvas* c = HuntList->Canvas();
  c->FillRect(Rect);
  // A project card's line is drawn in the colour of its card's letter.
  char letter = ' ';
  std::string text;
  if (const TProjLine* row = RowAt(Index)) {
    if (Cards.CardFileKind == kProjectCards && IsCardLine(*row)) letter = row->ColorLetter;
    text = ProjLineShown(*row);
  } else {
    // A line of a document, a bill or a report: its column 125 (113 in the
    // aged balances) may hold a letter too.
    const std::string line = HuntList->Items()->Strings(Index);
    const size_t at = Kind == crCardSummary ? 112 : 124;
    if (Cards.CardFileKind == kProjectCards && line.size() > at) letter = line[at];
    text = line.substr(0, ShownLength(line));
  }
  c->Font()->SetColor(letter >= 'A' && letter <= 'P' ? LetterColor(letter, clBlack) : clBlack);
  if (DrawState.Contains(odSelected) && Index != HotItemIndex) c->Font()->SetColor(clHighlightText);
  c->TextOut(Rect.Left + 2, Rect.Top, text);
  if (DrawState.Contains(odFocused) && DrawState.Contains(odSelected)) c->DrawFocusRect(Rect);
}

void TListProject::HuntListMouseMove(TObject*, TShiftState, int, int Y) {
  // The detail box follows the mouse over the card lines.
  const int row = HuntList->TopIndex() + Y / std::max(HuntList->ItemHeight(), 1);
  if (row < 0 || row >= HuntList->Count()) return HideProjectDetail();
  if (row == HotItemIndex && !DetailHidden) return;
  const TProjLine* line = RowAt(row);
  const int32_t rec = line != nullptr ? ProjLineCardNum(*line) : 0;
  if (rec <= 0) return HideProjectDetail();
  HoverRecNum = rec;
  ShowProjectDetail(HuntList->Top() + (row - HuntList->TopIndex()) * HuntList->ItemHeight());
  HotItemIndex = row;
}

void TListProject::HideProjectDetail() {
  HotItemIndex = -99;
  DetailHidden = true;
  ProjDetailBox->Hide();
}

void TListProject::ShowProjectDetail(int y) {
  ProjDetail->Lines()->Clear();
  TCardRecord c;
  if (!ReadCardInto(HoverRecNum, c, "PrED1").ok()) {
    HideProjectDetail();
    return;
  }
  std::vector<std::string> lines;
  try {
      auto add = [&](const std::string& first, const std::string& line) {
        if (!TrimStr(first).empty()) lines.push_back(line);
      };
      add(c.Name.str(), (c.Name.str() + " " + c.FirstName.str()).substr(0, 51));
      add(c.CaseName.str(), c.CaseName.str());
      add(c.Company.str(), c.Company.str());
      add(c.Address1.str(), c.Address1.str());
      add(c.Address2.str(), c.Address2.str());
      add(c.Address3.str(), (c.Address3.str() + " " + c.Zip.str()).substr(0, 43));
      add(c.Phone.str(), c.Phone.str());
      for (size_t i = 0; i < 8; ++i) add(c.Misc[i].str(), (c.Misc[i].str() + c.MiscTail[i].str()).substr(0, 60));
      if (Cards.CardFileKind == kProjectCards) lines.push_back(calvenor::GetText(822) + ": $" + FormatReal(2, c.Balance.value()));
  } catch (const std::exception& e) {
    ShowExceptionError(e, "PrED2");
  }
  if (lines.empty()) {
    HideProjectDetail();
    return;
  }
  const int n = int(lines.size());
  for (const std::string& l : lines) ProjDetail->Lines()->Add(l);
  ProjDetailBox->SetCaption(c.CardId.str() + calvenor::GetText(1917));
  const int w = std::min(HuntList->Width() - 40, 226);
  const int h = std::min(HuntList->Height() - 2, 14 * n + 26);
  const int top = std::max(HuntList->Top(), std::min(y, HuntList->Top() + HuntList->Height() - 14 * n - 26));
  ProjDetailBox->SetBounds(HuntList->Width() - w, top, w, h);
  ProjDetail->SetBounds(3, 16, w - 7, h - 20);
  ProjDetail->SetScrollBars(14 * n + 26 > HuntList->Height() - 2 ? ssVertical : ssNone);
  ProjDetail->SetColor(PersonalConfig.DailyDetailColor);
  ProjDetail->Font()->SetColor(EventColor(Records.EventRec));
  ProjDetailBox->Show();
  // A box pushed far to the left has little room: a smaller font.
  if (ProjDetailBox->Left() < 226) {
    ProjDetail->Font()->SetName("arial");
    ProjDetail->Font()->SetSize(7);
  }
  DetailHidden = false;
}

void TListProject::KeyDown(TObject* Sender, uint16_t& Key, TShiftState Shift) {
  // Keys typed while a run works through its cards are the run's: Esc
  // pauses it.
  if (runStepActive_) return;
  HideProjectDetail();
  DetailHidden = false;
  const bool ctrl = Shift.Contains(ssCtrl), alt = Shift.Contains(ssAlt), shift = Shift.Contains(ssShift);
  if ((ctrl || alt) && !DataFilesReachable()) return;
  HotItemIndex = -1;
  if (Sender == HuntList) {
    SavedItemIndex = HuntList->ItemIndex();
    const int index = SavedItemIndex;
    const int last = HuntList->Count() - 1;
    const bool markKind = ListMarkFor(Kind) == '*';
    if (Key == VK_MULTIPLY || (shift && Key == '8' && markKind)) {
      // Only a card's line has a mark.
      TProjLine* line = index >= 0 && index <= last && HuntList->SelCount() == 1 ? RowAt(index) : nullptr;
      if (line != nullptr && IsCardLine(*line)) {
        const char mark = line->Mark == '*' ? ' ' : '*';
        line->Mark = mark;
        HuntList->Items()->SetStrings(index, ProjLineShown(*line));
        HuntList->SetItemIndex(index);
        HuntList->SetSelected(index, true);
        std::vector<TProjListRecord> rec;
        if (ReadProjList(ListRangeStart + index, 1, rec) && rec.size() == 1 && IsCardLine(rec[0].Line)) {
          rec[0].Line.Mark = mark;
          (void)WriteProjListRecord(ListRangeStart + index, rec[0]);
        }
      }
      Key = 0;
    } else if (ctrl && Key == UpperCaseStr(calvenor::GetText(1499)).front()) {
      FormEntries.Calculator();
      Key = 0;
    } else if (Key == VK_RETURN) {
      HuntListDblClick(Sender);
      Key = 0;
    } else if (((Key == VK_UP && index == 0) || (Key == VK_PRIOR && index < 42)) && ListRangeStart > 0) {
      BackBtnClick(Sender);
      HotItemIndex = HuntList->ItemIndex();
      Key = 0;
    } else if (Key == VK_UP || Key == VK_DOWN) {
      HotItemIndex = index;
      const int target = std::clamp(index + (Key == VK_DOWN ? 1 : -1), 0, std::max(last, 0));
      if (target <= last && target >= 0) {
        const TProjLine* line = RowAt(target);
        const int32_t rec = line != nullptr ? ProjLineCardNum(*line) : 0;
        if (rec > 0) {
          HoverRecNum = rec;
          ShowProjectDetail(17 * index + HuntList->Top());
        }
      }
    } else if (Key == VK_NEXT && last - index < 42 && HuntList->Count() + ListRangeStart < ListLineTotal) {
      NextBtnClick(Sender);
      Key = 0;
    } else if (ctrl && Key == VK_INSERT) {
      ProjCopyClick(Sender);
      Key = 0;
    }
  }
  if (Key == VK_SNAPSHOT || (ctrl && calvenor::GetText(721).size() > 1 && Key == UpperCaseStr(calvenor::GetText(721))[1])) {
    ListPrintClick(Sender);
    Key = 0;
  } else if (Key == VK_ESCAPE) {
    ListCancelled = true;
    Cards.CurrentCardNum = -1;
    Key = 0;
    SetModalResult(mrCancel);
  }
  if (Key != 0 && Key == UpperCaseStr(calvenor::GetText(261)).front() && Kind == crBills && !Switches.ReadOnlyUser && !ctrl && !alt)
    NewBtn->Click();
  if (Sender == HuntList && SavedItemIndex >= 0 && SavedItemIndex < HuntList->Count())
    HuntList->SetItemIndex(SavedItemIndex);
}

void TListProject::HuntListDblClick(TObject*) {
  const int index = HuntList->ItemIndex();
  if (index < 0 || index >= HuntList->Count()) return;
  if (Kind == crUserReport) {
    // A user report's transaction line names its month's log and record
    // (the screen tail): the entry opens in the event editor.
    if (!DataFilesReachable() || HuntList->SelCount() > 1) return;
    OpenReportEntry(HuntList->Items()->Strings(index));
    return;
  }
  const TProjLine* line = RowAt(index);
  const int32_t rec = line != nullptr ? ProjLineCardNum(*line) : 0;
  if (rec <= 0) return;
  Cards.CurrentCardNum = rec;
  (void)FormEntries.CardEditor({TrimStr(line->CardId.substr(0, 12)), TCardEditMode::kEdit});
}

void TListProject::ProjDetailClick(TObject* Sender) {
  // The second click of a double-click on the box, arriving while the card
  // its first click opened is shown, opens nothing more.
  if (DetailOpening) return;
  ScopedRestore opening(DetailOpening, true);
  // The box shows the card of the line the mouse is over, which need not be
  // the line selected: that line is selected first.
  if (HotItemIndex >= 0 && HotItemIndex < HuntList->Count()) {
    HuntList->SetItemIndex(-1);
    HuntList->SetItemIndex(HotItemIndex);
    HuntList->SetSelected(HotItemIndex, true);
  }
  HuntListDblClick(Sender);
}

void TListProject::OpenReportEntry(const std::string& line) {
  if (line.size() <= 135 || line[125] == ' ' || Switches.ReadOnlyUser) return;
  const int32_t n = std::atoi(line.substr(130, 6).c_str());
  const int month = MonthFromAbbrev(line.substr(125, 3));
  const std::string yy = line.substr(128, 2);
  if (n <= 0 || month < 1 || !std::isdigit(static_cast<unsigned char>(yy[0])) ||
      !std::isdigit(static_cast<unsigned char>(yy[1])))
    return;
  const int y = std::atoi(yy.c_str());
  SetLogFileNames(DayNumberOfDate(y < 73 ? 2000 + y : 1900 + y, month, 1));
  SelectCalendarFiles();
  TEditorRequest request;
  request.CommandKey = EditLetter() != 0 ? EditLetter() : 'E';
  request.RecNum = n;
  TEditorResult result;
  try {
    result = RunEventEditor(request);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "LPEDIT");
    if (SchedEdit != nullptr && SchedEdit->Visible()) SchedEdit->Close();
  }
  // A saved entry changes the report: it is made again.
  if (result.Saved) {
    ClearList();
    FormShow(this);
  }
}

void TListProject::OKbtnClick(TObject* Sender) {
  if (!DataFilesReachable()) return;
  if (Sender == CancelBtn || RunFinished || CloseRequested) {
    if (ReportListWritten) (void)DeleteFile(ReportListPath());
    Cards.CurrentCardNum = -1;
    SetModalResult(Sender == CancelBtn ? mrCancel : mrOk);
    return;
  }
  CloseRequested = false;
  if (!(Kind == crBills || Kind == crInvoices || (Kind >= crCsvExport && Kind <= crDocument))) return;
  try {
    RunCardByCard();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "ELP9");
  }
}

namespace {

// The billing run's request from the card report criteria.
TBillRequest BillRequestOf(const TProjReportParams& p, int kind) {
  TBillRequest r;
  r.ReportType = kind == crInvoices ? crInvoices : crBills;
  r.Mode = p.BillMode == 3 ? kReprintBill : p.BillMode == 2 ? kNewBill : kDraftBill;
  r.PeriodIndex = p.PeriodIndex;
  r.BillThrough = p.BillThrough;
  r.StatementDate = p.StatementDate;
  r.CardId = p.CardId.str();  // the card the criteria name, not every card of the run
  r.Destination = p.Destination == 0 ? 1 : p.Destination;
  r.ItemSortKeys = p.ItemSortKeys;
  return r;
}

}  // namespace

bool TListProject::PrinterOutput() const {
  return Kind == crUserReport ? HuntParams.Destination == 2 : Records.ProjReportParams.Destination == 2;
}

void TListProject::RunCardByCard() {
  ScopedRestore stepActive(runStepActive_, true);
  RunPaused = false;
  while (true) {
    for (TButton* b : {BackBtn, NextBtn, OKbtn, CancelBtn}) b->Hide();
    Screen()->SetCursor(crHourGlass);
    if (!RunStarted) {
      // The first step: the marked cards are saved in master order.
      (void)SaveReportList();
      ReportListWritten = true;
      savedList_ = ReadReportList();
      SavedListPos = 0;
      DocRun.MasterSummary.Clear();
      ClearHeader();
      HuntList->SetTop(31);
      // Bills and invoices are posted one by one; any other run goes on to
      // the next card.
      const bool bills = Kind == crBills || Kind == crInvoices;
      OKbtn->SetCaption(calvenor::GetText(bills ? 1017 : 1203));
      OKbtn->SetHint(bills ? calvenor::GetText(1928) : std::string());
      RunStarted = true;
      RunFinished = false;
    }
    if (SavedListPos >= savedList_.size()) RunFinished = true;
    if (PrinterOutput() && !RunFinished && !Printer()->Printing()) {
      // Without a print job (no printer, and no file taken instead) the run
      // ends here: it makes, and posts, no bill that nobody would see.
      if (Printer()->BeginDoc()) FixPrinterFont(Printer());
      else RunFinished = true;
    }
    bool shown = true;
    if (!RunFinished) {
      // The list shows the step's card alone (its letter or bill).
      ClearList();
      const int32_t rec = savedList_[SavedListPos++].RecNum;
      shown = rec > 0 && RunOneCard(rec);
    }
    Screen()->SetCursor(crDefault);
    if (RunFinished) {
      FinishRun();
      return;
    }
    OKbtn->Show();
    CancelBtn->Show();
    // On the screen one card a step; to the printer or a file all of them,
    // unless Esc pauses the run (the next OK goes on with the next card). A
    // card that made no bill is passed over at once, so the step shows the
    // next card's bill.
    if (OnScreen() && Kind != crCsvExport && shown) return;
    if (PumpMessages() && LastKeyChar == kEscKey) {
      LastKeyChar = kNoKeyChar;
      RunPaused = true;
      return;
    }
  }
}

bool TListProject::RunOneCard(int32_t rec) {
  if (!ReadCard(rec, "SI2").ok()) return false;
  if (Kind >= crCsvExport && Kind <= crCardExport) {
    FormEntries.CardRecordText(Records.CardRec, rec);
  } else if (Kind == crDocument) {
    // The window says whose document it shows.
    SetCaption(runCaption_ + " " + calvenor::GetText(32) + " " + Records.CardRec.CardId.str());
    DocRun.List.clear();
    RunDocumentTemplate();
    if (OnScreen()) for (const std::string& l : DocRun.List) HuntList->Items()->Add(l);
  } else if (Kind == crBills || Kind == crInvoices) {
    // The bill or invoice of the card, made and posted by the billing run;
    // a card of another master group ends the group before it.
    const TCardRecord card = Records.CardRec;
    billRequest_ = BillRequestOf(Records.ProjReportParams, Kind);
    if (card.MasterId.str() != DocRun.MasterSummary.MasterId) PrintSummaryBill();
    static constexpr int kBillModeTexts[3] = {911, 912, 913};
    static constexpr int kInvoiceModeTexts[3] = {1889, 1528, 1529};
    const int mode = std::clamp(billRequest_.Mode, 1, 3) - 1;
    SetCaption(calvenor::GetText(Kind == crInvoices ? kInvoiceModeTexts[mode] : kBillModeTexts[mode]) + " " +
               calvenor::GetText(32) + " " + card.CardId.str());
    ClearList();
    const TBillOutcome out = RunCardBill(rec, billRequest_);
    if (OnScreen()) for (const std::string& l : out.Lines) HuntList->Items()->Add(l);
    if (out.Status == TBillStatus::kPrinted) (void)AddMasterMember(DocRun.MasterSummary, card, out);
    return out.Status == TBillStatus::kPrinted;
  }
  return true;
}

void TListProject::PrintSummaryBill() {
  TMasterSummary& summary = DocRun.MasterSummary;
  // Summaries of groups of two cards or more, for bills that are posted.
  if (billRequest_.Mode > kDraftBill && summary.Members.size() > 1) {
    SetCaption(calvenor::GetText(32) + " " + summary.MasterId);
    (void)PrintMasterBill(summary, billRequest_);
  }
  summary.Clear();
}

void TListProject::FinishRun() {
  for (Real48& t : Tables.ListingTotals) t = Real48();
  if (Kind == crBills || Kind == crInvoices) {
    PrintSummaryBill();
    EndListPrintJob();
  }
  if (Kind == crDocument && PrinterOutput()) EndListPrintJob();
  (void)DeleteFile(ReportListPath());
  ReportListWritten = false;
  SetModalResult(mrOk);
}

void TListProject::Timer1Timer(TObject*) {
  const bool runKind = Kind == crBills || Kind == crInvoices || (Kind >= crCsvExport && Kind <= crDocument);
  if (ListWindowReady && !AutoOkDone && Records.ProjReportParams.PreList == 0 && runKind) {
    SetCaption(calvenor::GetText(736));
    AutoOkDone = true;
    if (HuntList->Count() > 0) {
      OKbtnClick(Timer1);
    } else {
      // Nothing to run: said for five seconds, then the window closes.
      RunFinished = true;
      Beep();
      ShowDialog("*" + calvenor::GetText(1789), 2, {}, {}, {});
      Delay(5000);
      CloseDialogNotice();
      SetModalResult(mrOk);
      return;
    }
  }
  if (CompactListWindow || !ListWindowReady || ModalResult() != mrNone) return;
  TPlaceKeeper place(PersonalConfig.ListWindow, kLeftTopWidthHeight);
  if (place.Left() == int16_t(Left()) && place.Top() == int16_t(Top()) && place.Width() == int16_t(Width()) &&
      place.Height() == int16_t(Height()))
    return;
  place.Keep({Left(), Top(), Width(), Height()});
  (void)WritePersonalConfig();
  LayOutList();
}

void TListProject::LayOutList() {
  const int w = ClientWidth(), h = ClientHeight();
  // Below the header: runs card by card show only its top band, a user
  // report a little more, a card list the title, the sort order and the
  // column headings.
  const int top = Kind == crBills || Kind == crInvoices || (Kind >= crCsvExport && Kind <= crDocument) ? 31
                  : Kind == crUserReport                                                              ? 41
                                                                                                      : 81;
  ProjectInfo->SetBounds(0, 0, w, top);
  HuntList->SetBounds(4, top, std::max(w - 8, 100), std::max(h - top - 66, 60));
  for (TButton* b : {NewBtn, BackBtn, NextBtn, OKbtn, CancelBtn}) b->SetTop(std::max(h - 58, 64));
  CancelBtn->SetLeft(std::max(w - 86, 0));
  OKbtn->SetLeft(std::max(w - 174, 0));
}

void TListProject::PaintHeader() {
  // The picture keeps its size while the window is made smaller or larger;
  // it grows when the header became wider than it.
  TBitmap* picture = ProjectInfo->Bitmap();
  const int width = ProjectInfo->Width();
  if (picture->Width() < width + 16 || picture->Height() < 81)
    picture->SetSize(std::max(picture->Width(), width + 16), std::max(picture->Height(), 181));
  DrawCardListHeader(*ProjectInfo->Canvas(), width);
  ProjectInfo->Invalidate();
}

void TListProject::ClearHeader() {
  TBitmap* picture = ProjectInfo->Bitmap();
  const int width = ProjectInfo->Width();
  if (picture->Width() < width + 16 || picture->Height() < 81)
    picture->SetSize(std::max(picture->Width(), width + 16), std::max(picture->Height(), 181));
  TCanvas* canvas = ProjectInfo->Canvas();
  canvas->Brush()->SetColor(clBtnFace);
  canvas->FillRect(TRect{0, 0, picture->Width(), picture->Height()});
  ProjectInfo->Invalidate();
}

void TListProject::ProjectInfoMouseDown(TObject*, TMouseButton, TShiftState, int X, int Y) {
  HideProjectDetail();
  InfoClickX = X;
  InfoClickY = Y;
}

void TListProject::ProjectInfoClick(TObject* Sender) {
  // Only a card list has column headings to sort by; they lie in the band
  // below y 60.
  if (Kind != crCardList || InfoClickY <= 60) return;
  const THeaderColumnClick click = HeaderColumnAt(InfoClickX, Cards.CardFileKind, CardSelect.ProjectListColumn);
  if (!click.Changed) return;
  CardSelect.ProjectListColumn = click.Column;
  ListPages.ProjectListColumn = click.Column;
  FormShow(Sender);
}

void TListProject::NewBtnClick(TObject*) {
  if (Kind != crBills || Switches.ReadOnlyUser || !DataFilesReachable()) return;
  const TProjLine* line = RowAt(HuntList->ItemIndex());
  const int32_t rec = line != nullptr ? ProjLineCardNum(*line) : 0;
  TCardRecord card;
  TEditorRequest request;
  // The new item is the card's; the views keep their own project filter.
  request.PresetProjectId = rec > 0 && ReadCardInto(rec, card, "LPNEW").ok() ? card.CardId.str()
                                                                              : Records.CardRec.CardId.str();
  request.CommandKey = MakeLetter() != 0 ? MakeLetter() : 'M';
  request.KeepEntryPreset = true;
  TEditorResult result;
  try {
    result = RunEventEditor(request);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "LPNEW");
  }
  // A new item saved changes what the bills list: the request is run again.
  if (result.Saved) FormShow(this);
}

void TListProject::ListPrintClick(TObject*) {
  if (!DataFilesReachable()) return;
  TPrinter* printer = Printer();
  printer->SetOrientation(poPortrait);
  if (!PrintDialog1->Execute()) return;
  try {
    Screen()->SetCursor(crHourGlass);
    // Bills, documents and user reports print their lines as they stand;
    // card lists under the list's page heading.
    const bool plain = Kind == crBills || Kind == crInvoices || Kind == crDocument || Kind == crUserReport;
    if (!printer->Printing() && printer->BeginDoc()) FixPrinterFont(printer);
    const int lineHeight = std::max(printer->PageHeight() / (plain ? 65 : 54), 1);
    printer->Canvas()->Font()->SetName("courier new");
    printer->Canvas()->Font()->SetSize(ListPages.ListPrintFontSize);
    printer->FitCanvasFont();
    if (!plain) PrintListPageHeader();
    bool anySelected = false;
    for (int i = 0; i < HuntList->Count() && !anySelected; ++i) anySelected = HuntList->Selected(i);
    const int x = printer->PageWidth() * 4 / 2454;
    const int top = plain ? 0 : int(printer->PageHeight() / 7.53);
    PrintLineNo = 1;
    for (int i = 0; i < HuntList->Count() && printer->Printing(); ++i) {
      if (anySelected && !HuntList->Selected(i)) continue;
      const std::string line = LineText(i);
      printer->Canvas()->TextOut(x, top + (PrintLineNo - 1) * lineHeight, line.substr(0, plain ? 80 : 104));
      if (++PrintLineNo >= PageLineLimit) {
        printer->NewPage();
        PrintLineNo = 1;
        if (!plain) PrintListPageHeader();
      }
    }
    if (printer->Printing()) printer->EndDoc();
  } catch (const std::exception& e) {
    ShowExceptionError(e, "LPPRSC");
  }
  Screen()->SetCursor(crDefault);
}

void TListProject::ProjCopyClick(TObject*) {
  std::string text;
  for (int i = 0; i < HuntList->Count(); ++i) {
    if (!HuntList->Selected(i)) continue;
    const std::string line = LineText(i).substr(0, 105) + "\r\n";
    if (text.size() + line.size() >= kClipboardBufferSize) break;  // the 8 KB a copy holds
    text += line;
  }
  SetClipboardText(text);
}

void TListProject::RunHuntUserReport() {
  HuntList->SetTop(41);
  OKbtn->Hide();
  DocRun.BillPeriodBegin = int16_t(HuntBeginDate);
  DocRun.BillPeriodEnd = int16_t(HuntEndDate);
  SetCaption(Paths.HuntTemplateName.str());
  TPrinter* printer = Printer();
  if (Destination == 2 && !printer->Printing() && printer->BeginDoc()) FixPrinterFont(printer);
  DocRun.ReportEmployeeIndex = HuntParams.FirstEmployee;
  auto runOnce = [&] {
    for (Real48& t : Tables.ListingTotals) t = Real48();
    for (Real48& t : Tables.CategoryAmountTotals) t = Real48();
    for (Real48& t : Tables.CategoryHourTotals) t = Real48();
    RunDocumentTemplate();
    if (OnScreen()) for (const std::string& l : DocRun.List) HuntList->Items()->Add(l);
  };
  const std::string savedProject = HuntParams.ProjectId.str();
  if (HuntParams.HuntMethod == 1) {
    // One pass per project card the project filter passes; a file of no
    // cards has no pass.
    int32_t count = 0;
    {
      File f;
      int64_t size = 0;
      if (f.Open(CardFilePath("DAF"), OpenMode::kRead).ok() && f.Size(size).ok()) count = int32_t(size / 2048);
      if (f.IsOpen()) (void)f.Close();
    }
    for (int32_t r = 1; r < count; ++r) {
      ClearCardRec();
      if (!ReadCard(r, "LPS1").ok()) continue;
      HuntParams.ProjectId = Records.CardRec.CardId;
      if (ProjectFilterMatch(Records.CardRec)) runOnce();
    }
  } else if (HuntParams.HuntMethod == 2) {
    // Every employee slot with initials, from the first one named to 50.
    for (int k : ReportEmployeeSlots(HuntParams.FirstEmployee, MainConfig.EmployeeInitials)) {
      ClearCardRec();
      DocRun.ReportEmployeeIndex = k;
      HuntParams.Employees = MainConfig.EmployeeInitials[size_t(k - 1)];
      runOnce();
    }
  } else {
    ClearCardRec();
    if (!HuntParams.ProjectId.empty()) {
      const int32_t n = FindCardForward(HuntParams.ProjectId.view(), 0, 1);
      if (IsCardNumber(n) && ReadCard(n, "LPS2").ok()) HuntParams.ProjectId = Records.CardRec.CardId;
    }
    runOnce();
  }
  HuntParams.ProjectId = savedProject;
  if (Destination == 2 && printer->Printing()) printer->EndDoc();
}

void TListProject::FormClose(TObject*, TCloseAction&) {
  Records.ProjReportParams.Destination = savedProjDest_;
  HuntParams.Destination = savedHuntDest_;
  HuntParams.Employees = savedEmployees_;
  State.LogMode = savedLogMode_;
  (void)DeleteFile(ProjListPath());
  (void)DeleteFile(ReportListPath());
}

void ShowCardListWindow() {
  TModalForm<TListProject> window(nullptr);
  window->ShowModal();
}

}  // namespace calvenor
