/*
 * Resets the two in-memory configuration records to their defaults; no file is read or written
 * here. Both initialisers first overwrite the whole record, so earlier settings other than
 * TraceLog are lost, and then set the fields whose default is not zero. The office record takes
 * its creation day from State and its words from GetText, so both must be ready before the call.
 * The colour and window defaults change only their own fields, so they can also be applied to a
 * record in use.
 */
#include "core/config.h"

#include <algorithm>
#include <string>

#include "core/shared.h"
#include "core/texts.h"

namespace calvenor {

TMainConfig MainConfig;
TPersonalConfig PersonalConfig;

namespace {

// The text from its third character on (the first two are a prefix).
std::string FromThirdCharacter(const std::string& text) { return text.size() > 2 ? text.substr(2) : std::string(); }

}  // namespace

void InitMainConfig() {
  // Saved first because the assignment below clears the whole buffer.
  const uint8_t traceLog = MainConfig.TraceLog;
  TMainConfig& c = MainConfig;
  c = TMainConfig{};
  c.CreatedDay = int16_t(State.Today);
  c.DragDeadlines = 1;
  c.DragReminders = 1;
  c.CarryForwardAll = 1;
  c.ProjectTerm = GetText(137);
  c.EventTypeName1 = GetText(127);
  c.EventTypeName2 = GetText(128);
  c.EventTypeName3 = GetText(129);
  c.EmployeeTerm = GetText(136);
  // Zero is a real time difference, so the cleared value could not mean unset.
  c.ZoneDifference = Real48(-99.0);
  // A text of two characters or fewer leaves its term empty.
  c.ExtraTerms[0] = FromThirdCharacter(GetText(831));
  c.ExtraTerms[1] = FromThirdCharacter(GetText(832));
  c.ExtraTerms[2] = FromThirdCharacter(GetText(833));
  c.ExtraTerms[3] = FromThirdCharacter(GetText(834));
  c.ExtraTerms[4] = FromThirdCharacter(GetText(835));
  c.ExtraTerms[5] = FromThirdCharacter(GetText(836));
  c.ExtraTerms[6] = FromThirdCharacter(GetText(837));
  c.ExtraTerms[7] = FromThirdCharacter(GetText(838));
  c.TraceLog = traceLog;
  // Stored as the interval minus 1, so 4 gives 5 seconds.
  c.BoardPollSeconds = 4;
}

void SetDefaultColors(int32_t buttonFaceColor) {
  constexpr int32_t kBlack = Rgb(0, 0, 0);
  constexpr int32_t kWhite = Rgb(255, 255, 255);
  constexpr int32_t kMaroon = Rgb(128, 0, 0);
  constexpr int32_t kOlive = Rgb(128, 128, 0);
  constexpr int32_t kNavy = Rgb(0, 0, 128);
  constexpr int32_t kTeal = Rgb(0, 128, 128);
  constexpr int32_t kRed = Rgb(255, 0, 0);
  constexpr int32_t kGreen = Rgb(0, 128, 0);
  constexpr int32_t kGrey = Rgb(128, 128, 128);
  constexpr int32_t kSilver = Rgb(192, 192, 192);

  TPersonalConfig& c = PersonalConfig;
  c.GridColor = kBlack;
  c.BackColor = kWhite;
  c.FrameColor = kBlack;
  c.DailyDetailColor = kWhite;
  c.MemoColor = buttonFaceColor;
  c.PrintColor = kBlack;
  c.BorderColor = Rgb(255, 255, 0);
  c.OddsEndsColor = kRed;
  c.LogGridColor = Rgb(0, 0, 255);
  c.LedgerGridColor = kGreen;
  // The position selects the event type; an entry missing at the end would become 0, which is
  // black.
  c.TypeColors = {kMaroon, kOlive, kOlive, kNavy,  kMaroon, kOlive, kTeal,   kBlack, kNavy,
                  kRed,    kGreen, kBlack, kBlack, kGrey,   kBlack, kSilver, kBlack};
}

void SetDefaultMainWindowPlace(int screenWidth, int screenHeight) {
  TPersonalConfig& c = PersonalConfig;
  // A width of 640 gives 640 - 639 = 1; from 641 on the clamp gives 2.
  c.MainWindowLeft = int16_t(std::clamp(screenWidth - 639, 1, 2));
  c.MainWindowTop = int16_t(std::clamp(screenHeight - 479, 1, 2));
  // At 800 the width is 796, which with a left of 2 leaves 2 pixels on either side; below 644 the
  // minimum of 640 wins.
  c.MainWindowWidth = int16_t(std::max(640, screenWidth - 4));
  c.MainWindowHeight = int16_t(std::max(480, screenHeight - 4));
}

void InitPersonalConfig(const DesktopDefaults& desktop) {
  TPersonalConfig& c = PersonalConfig;
  c = TPersonalConfig{};
  // Must follow the reset above, which would wipe the colours.
  SetDefaultColors(desktop.ButtonFaceColor);
  c.WorkDayBegin = 800;
  c.WorkDayEnd = 1730;
  // This run is declared as plain bytes, so 0.25 goes in as its six-byte Real48 image.
  c.Reserved44.data = Real48(0.25).bytes;
  c.ScreenState = 2;
  c.AlarmBeeps = 2;
  c.Reserved110[0] = 1;
  c.Clock24 = 1;
  c.EventAlarms = 1;
  c.Reserved120[0] = 1;
  c.Reserved125.data = {1, 1};
  c.Reserved128.data = {1, 1, 1};
  c.ShowMemoPane = 1;
  c.FillSquares = 1;
  c.DragAndDrop = 1;
  c.ConfirmDelete = 1;
  c.BatchHuntMode = 1;
  SetDefaultMainWindowPlace(desktop.ScreenWidth, desktop.ScreenHeight);
  c.ChristmasEaster = 1;
  c.AutoDetail = 1;
  c.WeekLayout = 1;
  c.Reserved878[0] = 1;
  // DialPort stays 0 from the reset, so no modem port is chosen yet.
  c.DialTone = 'T';
  c.AlarmSound = "alarm.wav";
  c.ReAlarmMinutes = 1;
}

}  // namespace calvenor
