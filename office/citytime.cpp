/*
 * Shows what time it is in the cities of the CITIES file or, when PickMode is 1, lets the user
 * pick a city whose zone becomes the office's. FormShow reads the file, keeps the parsed lines in
 * cities_ and fills the list in the same order, so one index serves both. The chosen zone is read
 * back from the text of the list line, so PickCityLine and TakeCityZone must agree on the columns.
 * The office's zone difference has the opposite sign of a city's offset: the zone of a +1 city is
 * stored as -1. The daylight tests rely on shared month and year values that SetDstDay must set
 * first.
 */
#include "office/citytime.h"

#include <algorithm>
#include <cmath>

#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/config.h"
#include "core/dates.h"
#include "core/paths.h"
#include "core/shared.h"
#include "core/suntimes.h"
#include "core/switches.h"
#include "core/texts.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/keys.h"

namespace calvenor {


namespace {

constexpr int kPlainWidth = 600;
// Wider because a pick line is a file line of up to 80 characters with 30 blanks put in, so up to
// 110.
constexpr int kPickWidth = 940;
constexpr int kCityTimeHeight = 420;

constexpr const char* kCitiesFileName = "CITIES";

// Columns count from 1, as in the layout of the file. A line that ends before the first column
// gives an empty string, and one that ends inside the range gives what is there.
std::string Columns(std::string_view line, size_t from, size_t count) {
  if (line.size() < from) return {};
  return std::string(line.substr(from - 1, count));
}

// Takes off blanks only; tabs and other white space stay.
std::string Trimmed(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] == ' ') ++a;
  while (b > a && s[b - 1] == ' ') --b;
  return std::string(s.substr(a, b - a));
}

// A number with an optional sign, digits and an optional "." with digits;
// false for anything else.
bool ReadOffsetNumber(std::string_view text, int& whole, bool& fraction, double& value) {
  const std::string t = Trimmed(text);
  size_t i = 0;
  bool negative = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) negative = t[i++] == '-';
  int digits = 0;
  long w = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
    w = w * 10 + (t[i++] - '0');
    // Stopping here keeps a long run of digits from overflowing w.
    if (w > 1000) return false;
    ++digits;
  }
  double frac = 0, scale = 0.1;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
      frac += (t[i++] - '0') * scale;
      scale /= 10;
      ++digits;
    }
  }
  // At least one digit is needed and nothing may follow the number, so "+", "." and "5 h" fail
  // while ".5" and "5." pass. The results are written only past this point, so a failed read
  // leaves the caller's values alone.
  if (digits == 0 || i != t.size()) return false;
  whole = int(negative ? -w : w);
  fraction = frac != 0;
  value = (double(w) + frac) * (negative ? -1 : 1);
  return true;
}

// The daylight-saving tests read the month and two-digit year of the day.
void SetDstDay(int32_t day) {
  // Adding 100 and dropping the first digit keeps the leading zero: year 5 becomes 105, then "05".
  DstYearText = std::to_string(YearOf2(day) + 100).substr(1);
  DstMonth = MonthOf(day);
}

}  // namespace

// Text that is not a number gives the default ZoneOffset, not an error, so a badly filled line
// still gets its place in the list.
ZoneOffset ParseCityOffset(std::string_view text) {
  ZoneOffset z;
  int whole = 0;
  bool fraction = false;
  double value = 0;
  if (!ReadOffsetNumber(text, whole, fraction, value)) return z;
  z.Hours = whole;
  z.Value = value;
  if (fraction) z.Half = whole > 0 ? 1 : -1;
  return z;
}

ZoneOffset OfficeZoneOffset(double zoneDifference) {
  ZoneOffset z;
  z.Value = zoneDifference;
  // Truncating toward zero lets Half carry the same sign as the hours: -5.5 gives Hours -5 and
  // Half -1, together -330 minutes. Rounding down would give -6 and break that sum.
  z.Hours = int(std::trunc(zoneDifference));
  if (zoneDifference != std::trunc(zoneDifference)) z.Half = zoneDifference > 0 ? 1 : -1;
  return z;
}

// Reads the fixed columns of a file line: the offset in 35 to 39, the daylight start rule in 65 to
// 70 and the end rule in 74 to 79. The rules stay empty unless column 76, inside the end rule, is
// filled.
CityEntry ParseCityLine(std::string_view line) {
  CityEntry c;
  c.Line = std::string(line.substr(0, 80));
  c.Offset = ParseCityOffset(Columns(c.Line, 35, 5));
  c.HasDst = c.Line.size() > 76 && c.Line[75] != ' ';
  if (c.HasDst) {
    c.DstStart = Columns(c.Line, 65, 6);
    c.DstEnd = Columns(c.Line, 74, 6);
  }
  return c;
}

CityClock CityTimeOf(const CityEntry& city, int officeHHMM, double zoneDifference, bool officeOnDst, int32_t today) {
  CityClock clock;
  // InDaylightTime works from this shared month and year, so they are set again for each city
  // before the test.
  SetDstDay(today);
  clock.OnDst = city.HasDst && InDaylightTime(today, city.DstStart, city.DstEnd);
  const ZoneOffset office = OfficeZoneOffset(zoneDifference);
  // The office time goes to standard time, then by the office's difference to the common zero,
  // then by the city's offset to city time. At 14:00 with a difference of 5 and a city at +1 that
  // is 840 + 360 = 1200 minutes, or 20:00. If only the office is on daylight time, it is 19:00.
  int minutes = HHMMToMinutes(officeHHMM) +
                60 * (office.Hours + (officeOnDst ? -1 : 0) + city.Offset.Hours + (clock.OnDst ? 1 : 0)) +
                30 * (office.Half + city.Offset.Half);
  // Each whole day taken off or added is counted in DayShift, from which PlainCityLine works out
  // the date. 2040 minutes become 600, 10:00 on the next day.
  while (minutes < 0) {
    minutes += 1440;
    --clock.DayShift;
  }
  while (minutes > 1440) {
    minutes -= 1440;
    ++clock.DayShift;
  }
  clock.HHMM = MinutesToHHMM(minutes);
  return clock;
}

std::string PlainCityLine(const CityEntry& city, int officeHHMM, double zoneDifference, bool officeOnDst,
                          int32_t today, std::string_view noDstNote) {
  const CityClock clock = CityTimeOf(city, officeHHMM, zoneDifference, officeOnDst, today);
  std::string line = PadStr(std::string_view(city.Line).substr(0, 34), 34);
  line += PadStr(FormatTime(clock.HHMM, true, false, true), -8);
  // The note explains a city that stays on standard time while the office does not. Other lines
  // get 10 blanks in its place.
  if (officeOnDst && !clock.OnDst)
    // Two blanks keep the note off the time; the slot is 10 wide.
    line += PadStr("  " + std::string(noDstNote), std::max(10, int(noDstNote.size()) + 2));
  else
    line += std::string(10, ' ');
  // The date appears only when the city's day differs from the office's.
  if (clock.DayShift != 0) {
    // The short numeric date.
    line += "  " + TrimStr(NumericDateAside(today + clock.DayShift));
  }
  return line;
}

// Puts 30 blanks after the 34 columns of the name, so everything behind the name moves right by
// 30: the offset from column 35 to 65, the daylight rules from 65 to 95 and from 74 to 104.
std::string PickCityLine(std::string_view fileLine) {
  std::string line = PadStr(fileLine.substr(0, 34), 34) + std::string(30, ' ');
  if (fileLine.size() > 34) line += fileLine.substr(34);
  return line;
}

// Expects a line in PickCityLine's layout; in a line of the plain view these columns hold
// something else. An offset that cannot be read counts as 0. Only MainConfig in memory is changed
// here.
void TakeCityZone(std::string_view pickLine) {
  int whole = 0;
  bool fraction = false;
  double value = 0;
  if (!ReadOffsetNumber(Columns(pickLine, 65, 5), whole, fraction, value)) value = 0;
  MainConfig.ZoneDifference = -value;
  MainConfig.DstStartRule = Trimmed(Columns(pickLine, 95, 6));
  MainConfig.DstEndRule = Trimmed(Columns(pickLine, 104, 6));
}

int OfficeZoneCity(const std::vector<CityEntry>& cities, double zoneDifference, std::string_view dstStart,
                   std::string_view dstEnd, std::string_view systemZone, double systemOffsetHours) {
  // A difference of -90 or less means that the office has no zone yet; the machine's own zone then
  // guides the search.
  const bool officeHasZone = zoneDifference > -90;
  int sameOffset = -1;
  for (size_t i = 0; i < cities.size(); ++i) {
    const CityEntry& c = cities[i];
    // A blank line must not take part: its empty offset and rules could pass for those of a real
    // city.
    if (TrimStr(c.Line).empty()) continue;
    if (officeHasZone) {
      // The offset alone is not enough, since cities that share it can change their clocks on
      // different days. The first city that agrees in all three wins.
      if (c.Offset.Value == -zoneDifference && Trimmed(c.DstStart) == Trimmed(dstStart) &&
          Trimmed(c.DstEnd) == Trimmed(dstEnd))
        return int(i);
    } else if (!systemZone.empty() && Trimmed(Columns(c.Line, 40, 25)) == systemZone) {
      // A zone name in columns 40 to 64 wins at once, even over an earlier city with the same
      // offset.
      return int(i);
    } else if (sameOffset < 0 && systemOffsetHours > -90 && c.Offset.Value == systemOffsetHours) {
      // Only the first city with the machine's offset is remembered, and the search goes on
      // because a later line may still match by name.
      sameOffset = int(i);
    }
  }
  return officeHasZone ? -1 : sameOffset;
}

// Fills lines with the records after the two heading lines, each cut to 80 characters. Blank lines
// are kept, and a last line without a line end counts too. On failure lines is left empty.
bool ReadCitiesFile(std::string_view path, std::vector<std::string>& lines) {
  lines.clear();
  std::string content;
  if (path.empty() || !platform::ReadWholeFile(path, content, size_t(4) << 20).ok()) return false;
  size_t pos = 0;
  int number = 0;
  while (pos < content.size()) {
    size_t end = content.find('\n', pos);
    if (end == std::string::npos) end = content.size();
    std::string line = content.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (++number > 2) lines.push_back(line.substr(0, 80));
    pos = end + 1;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The window

TCityTimes::TCityTimes(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  SetName("CityTimes");
  SetBorderStyle(bsDialog);
  SetBounds(0, 0, kPlainWidth, kCityTimeHeight);

  HeadingLabel = new TLabel(this);
  HeadingLabel->SetAutoSize(false);
  HeadingLabel->SetBounds(8, 8, kPlainWidth - 16, 20);

  CityListBox = new TListBox(this);
  CityListBox->SetBounds(8, 32, kPlainWidth - 16, kCityTimeHeight - 110);
  CityListBox->OnDblClick = [this](TObject* Sender) { CityListBoxDblClick(Sender); };
  CityListBox->OnKeyDown = [this](TObject* Sender, uint16_t& Key, TShiftState Shift) { KeyDown(Sender, Key, Shift); };

  OKbtn = new TButton(this);
  // Only the size matters here; FormShow places the buttons once it knows the window's width and
  // whether Cancel is shown.
  OKbtn->SetBounds(0, 0, 90, 28);
  OKbtn->OnClick = [this](TObject* Sender) { OKbtnClick(Sender); };
  CancelBtn = new TButton(this);
  CancelBtn->SetBounds(0, 0, 90, 28);
  CancelBtn->OnClick = [this](TObject* Sender) { CancelBtnClick(Sender); };

  OnShow = [this](TObject* Sender) { FormShow(Sender); };
  OnClose = [this](TObject* Sender, TCloseAction& Action) { FormClose(Sender, Action); };
}

void TCityTimes::FormShow(platform::TObject*) {
  using namespace platform;
  const bool pick = PickMode == 1;
  SetAutoScroll(false);
  const int width = pick ? kPickWidth : kPlainWidth;
  // The width comes first, as the centring and the client sizes below depend on it.
  SetWidth(width);
  SetLeft(State.DeskLeft + (State.DeskWidth - Width()) / 2);
  SetTop(State.DeskTop + (State.DeskHeight - Height()) / 2);
  const int fontSize = int(std::lround(Switches.FontScale * 10));
  for (TControl* c : std::initializer_list<TControl*>{CityListBox, HeadingLabel}) {
    // A fixed-pitch font is needed because the lines are aligned with blanks.
    c->Font()->SetName("courier new");
    c->Font()->SetSize(fontSize);
  }
  HeadingLabel->SetBounds(8, 8, ClientWidth() - 16, 20);
  CityListBox->SetBounds(8, 32, ClientWidth() - 16, ClientHeight() - 80);

  noDstNote_ = calvenor::GetText(517).substr(0, 15);
  HeadingLabel->SetAlignment(taLeftJustify);
  SetCaption(calvenor::GetText(513));
  HeadingLabel->SetCaption(calvenor::GetText(518));
  CancelBtn->SetCaption(calvenor::GetText(344));
  OKbtn->SetCaption(calvenor::GetText(74));

  // The time is read once, so all the lines show the same moment.
  officeHHMM_ = LocalTimeHHMM();
  const int32_t today = State.Today;
  // Must come before the InDaylightTime call below, which reads what it sets.
  SetDstDay(today);
  const bool officeDst =
      !MainConfig.DstStartRule.empty() &&
      InDaylightTime(today, MainConfig.DstStartRule.view(), MainConfig.DstEndRule.view());
  localDstCorrection_ = officeDst ? -60 : 0;

  if (pick) {
    SetCaption(calvenor::GetText(516));
    HeadingLabel->SetAlignment(taCenter);
    HeadingLabel->SetCaption(calvenor::GetText(514));
    CancelBtn->SetVisible(!SetupMode);
  } else {
    OKbtn->SetCaption(calvenor::GetText(29));
    CancelBtn->Hide();
  }
  // Without Cancel, OK is the button Esc presses.
  OKbtn->SetCancel(!CancelBtn->Visible());
  CancelBtn->SetCancel(CancelBtn->Visible());
  const int buttonTop = ClientHeight() - 40;
  if (CancelBtn->Visible()) {
    OKbtn->SetBounds(ClientWidth() / 2 - 100, buttonTop, 90, 28);
    CancelBtn->SetBounds(ClientWidth() / 2 + 10, buttonTop, 90, 28);
  } else {
    OKbtn->SetBounds((ClientWidth() - 90) / 2, buttonTop, 90, 28);
  }

  std::vector<std::string> lines;
  cities_.clear();
  CityListBox->Clear();
  const std::string file = platform::FindFileNoCase(Paths.ProgramDir.view(), kCitiesFileName);
  if (ReadCitiesFile(file, lines)) {
    for (const std::string& line : lines) {
      // A line that fails to parse is reported and left out of both cities_ and the list, so their
      // indexes still match, and the remaining lines are read.
      try {
        cities_.push_back(ParseCityLine(line));
        CityListBox->Items()->Add(line);
      } catch (const std::exception& e) {
        ShowExceptionError(e, "\"ECTYTM\"");
      }
    }
  }
  for (int i = 0; i < CityListBox->Count(); ++i) {
    if (pick)
      CityListBox->Items()->SetStrings(i, PickCityLine(cities_[size_t(i)].Line));
    else
      CityLine(i);
  }
  if (pick)
    CityListBox->SetFocus();
  else
    OKbtn->SetFocus();
  // Nothing selected (focusing the list must not pick its first city),
  // except in the pick, where the office's own zone (or, for a new office,
  // this machine's) is selected and shown, so that Save keeps it.
  CityListBox->SetItemIndex(-1);
  if (pick) {
    const int current = OfficeZoneCity(cities_, MainConfig.ZoneDifference.value(), MainConfig.DstStartRule.view(),
                                       MainConfig.DstEndRule.view(), platform::SystemTimeZoneName(),
                                       platform::SystemZoneStandardOffsetSeconds() / 3600.0);
    if (current >= 0) {
      CityListBox->SetItemIndex(current);
      CityListBox->SetSelected(current, true);
      // Leaves up to five lines visible above the selected city; near the top of the list the
      // index stops at 0.
      CityListBox->SetTopIndex(std::max(0, current - 5));
    }
  }
}

void TCityTimes::CityLine(int i) {
  if (i < 0 || size_t(i) >= cities_.size()) return;
  // The correction serves only as a flag here; the hour itself is taken off in CityTimeOf.
  const bool officeDst = localDstCorrection_ != 0;
  CityListBox->Items()->SetStrings(i, PlainCityLine(cities_[size_t(i)], officeHHMM_,
                                                    MainConfig.ZoneDifference.value(), officeDst, State.Today,
                                                    noDstNote_));
}

int TCityTimes::SelectedCity() const {
  // The line with the caret counts only when it is selected: the list
  // puts its caret on the first line when it takes the focus.
  const int i = CityListBox->ItemIndex();
  return i >= 0 && CityListBox->Selected(i) ? i : -1;
}

// Call this only in pick mode, since the plain view's lines lack the zone columns that
// TakeCityZone reads. Without a selection the window stays open.
void TCityTimes::ChooseSelected() {
  const int i = SelectedCity();
  if (i < 0) return;
  TakeCityZone(CityListBox->Items()->Strings(i));
  SetModalResult(platform::mrOk);
}

void TCityTimes::CityListBoxDblClick(platform::TObject*) {
  if (PickMode == 1) ChooseSelected();
}

void TCityTimes::KeyDown(platform::TObject*, uint16_t& Key, platform::TShiftState) {
  if (Key != platform::VK_RETURN || PickMode != 1) return;
  // Clearing the key marks Enter as handled. With no city selected it closes the window as Cancel
  // does and leaves the zone unchanged, whereas the OK button beeps, shows a message and stays.
  Key = 0;
  if (SelectedCity() < 0)
    SetModalResult(platform::mrCancel);
  else
    ChooseSelected();
}

void TCityTimes::OKbtnClick(platform::TObject*) {
  if (PickMode != 1) {
    SetModalResult(platform::mrOk);
    return;
  }
  if (SelectedCity() < 0) {
    Beep();
    ShowDialog(calvenor::GetText(2920), 0, calvenor::GetText(29));
    return;
  }
  ChooseSelected();
}

void TCityTimes::CancelBtnClick(platform::TObject*) { SetModalResult(platform::mrCancel); }

void TCityTimes::FormClose(platform::TObject*, platform::TCloseAction&) {}

void ShowCityTimes(uint8_t mode) {
  auto* form = platform::CreateForm<TCityTimes>(nullptr);
  // Must be set before ShowModal, because FormShow lays out the window and fills the list by it.
  // The caller gets no result; a picked zone is found in MainConfig.
  form->PickMode = mode;
  form->ShowModal();
  form->Free();
}

}  // namespace calvenor
