#pragma once
// City times TCityTimes (form CityTimes): the time now in the cities of the
// CITIES file of the program directory, and the place where the office's
// time zone is chosen.
//
//   plain mode (PickMode 0)  every line shows the city's time now, with its
//                            date when that is not today
//   pick mode (PickMode 1)   the user picks a city; its offset and
//                            daylight-saving rules become
//                            TMainConfig.ZoneDifference, DstStartRule and
//                            DstEndRule in memory (the opener writes the
//                            configuration)
//
// The opener creates the form, shows it modally and frees it.
//
// CITIES is a text file of fixed columns (counted from 1); lines 1 and 2 are
// headings, every further line is one city:
//   1-34   the city's name
//   35-39  its standard time's offset from universal time in hours, east
//          positive ("-5", "5.5"); a fraction counts as half an hour
//   40-64  free (the file names the time zone there for its readers)
//   65-70  the daylight-saving start rule (as TMainConfig.DstStartRule)
//   74-79  the daylight-saving end rule
// A city has daylight saving when its line is longer than 76 characters and
// column 76 is not blank. The numbers in the file are read with "." as the
// decimal point whatever the user's separator is.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/forms.h"
#include "platform/listbox.h"
#include "platform/stdcontrols.h"

namespace calvenor {

// An offset in hours as the city list and the configuration hold it: whole
// hours and a half hour in the direction given.
struct ZoneOffset {
  int Hours = 0;    // the whole hours, with their sign
  int Half = 0;     // -1, 0 or +1 half hour
  double Value = 0; // the number as written
};

// Reads columns 35-39 of a city line (blanks around ignored; a text that is
// no number reads 0). A fraction counts as half an hour in the direction of
// the whole hours, backwards when they are 0.
ZoneOffset ParseCityOffset(std::string_view text);

// The office's zone difference (hours to add to the office's time to reach
// universal time): whole hours, and a fraction as a half hour in its own
// direction.
ZoneOffset OfficeZoneOffset(double zoneDifference);

// A city of the file.
struct CityEntry {
  std::string Line;  // the file line (its first 80 characters)
  ZoneOffset Offset;
  bool HasDst = false;
  std::string DstStart, DstEnd;  // columns 65-70 and 74-79
};
CityEntry ParseCityLine(std::string_view line);

// The time of a city: the office's local time (hhmm) moved by the office's
// zone difference, its daylight-saving correction (officeOnDst: the office
// is on daylight saving today) and the city's offset and daylight saving
// (on `today`, InDaylightTime). dayShift is -1 or +1 when the city's time
// lies before or after the office's day (exactly 24:00 stays on the day).
struct CityClock {
  int HHMM = 0;
  int DayShift = 0;
  bool OnDst = false;
};
CityClock CityTimeOf(const CityEntry& city, int officeHHMM, double zoneDifference, bool officeOnDst, int32_t today);

// A line of the plain list: the first 34 characters of the file line, the
// city's time right-aligned in 8, then two blanks and noDstNote in a slot
// of 10 (when the office is on daylight saving and the city is not) or 10
// blanks, then, when the city's
// day is not today, two blanks and its date in short numeric style.
std::string PlainCityLine(const CityEntry& city, int officeHHMM, double zoneDifference, bool officeOnDst,
                          int32_t today, std::string_view noDstNote);

// A line of the pick list: the first 34 characters, 30 blanks and the file
// line from column 35 on (the offset in columns 65-69, the rules in 95-100
// and 104-109).
std::string PickCityLine(std::string_view fileLine);

// The city of the list that stands for the office's zone: the first whose
// offset is the office's (its zone difference negated) with the same
// daylight-saving rules; while the office has no zone yet (-99), the first
// whose zone name (columns 40-64) is `systemZone`, else, when no city has
// that name ("UTC"), the first whose offset is `systemOffsetHours`. -1 when
// none is.
int OfficeZoneCity(const std::vector<CityEntry>& cities, double zoneDifference, std::string_view dstStart,
                   std::string_view dstEnd, std::string_view systemZone, double systemOffsetHours = -99);

// Takes the city of a pick line into MainConfig: ZoneDifference the negated
// offset (exact, fractions included), DstStartRule and DstEndRule the rules
// (empty for a city without daylight saving).
void TakeCityZone(std::string_view pickLine);

// The city lines of a CITIES file (headings skipped, line ends removed,
// each line cut to 80 characters). False when the file cannot be read.
[[nodiscard]] bool ReadCitiesFile(std::string_view path, std::vector<std::string>& lines);

// Opens the city times modally in `mode` (0 plain, 1 pick) and frees
// them. In pick mode the chosen zone is in MainConfig; writing it is the
// caller's.
void ShowCityTimes(uint8_t mode);

class TCityTimes : public platform::TForm {
 public:
  explicit TCityTimes(platform::TComponent* AOwner);

  // 0 plain mode, 1 pick mode; set by the opener before the window shows.
  uint8_t PickMode = 0;

  platform::TLabel* HeadingLabel;
  platform::TListBox* CityListBox;
  platform::TButton* OKbtn;
  platform::TButton* CancelBtn;

  void FormShow(platform::TObject* Sender);
  // Replaces line i of the list with its plain-mode line.
  void CityLine(int i);
  void CityListBoxDblClick(platform::TObject* Sender);
  void KeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift);
  void OKbtnClick(platform::TObject* Sender);
  void CancelBtnClick(platform::TObject* Sender);
  void FormClose(platform::TObject* Sender, platform::TCloseAction& Action);

  // -60 minutes while today lies in the office's daylight-saving period.
  int LocalDstCorrection() const { return localDstCorrection_; }

 private:
  int SelectedCity() const;  // the selected line, or -1
  void ChooseSelected();
  int localDstCorrection_ = 0;
  int officeHHMM_ = 0;  // the office's time when the window was shown
  std::string noDstNote_;
  std::vector<CityEntry> cities_;
};

}  // namespace calvenor
