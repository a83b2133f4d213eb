// The main window's month navigation: moving the selected day and the
// buttons that do it.
#include "core/dates.h"
#include "core/shared.h"
#include "core/tracelog.h"
#include "platform/clock.h"
#include "screens/mainscrn.h"
#include "screens/monthview.h"
#include "screens/screenmap.h"

namespace calvenor {

void TMonthScreen::WireMonthView() {
  using platform::TObject;
  UpBtn->OnClick = [this](TObject* Sender) { UpDnBtnClick(Sender); };
  DownBtn->OnClick = [this](TObject* Sender) { UpDnBtnClick(Sender); };
  TodayBtn->OnClick = [this](TObject* Sender) { TodayBtnClick(Sender); };
}

void TMonthScreen::MoveSelectedDay(const TDayMove& move) {
  EventDetailBox->Hide();
  const TDayMovePlan plan = PlanDayMove(State.SelectedDay, move, State.Today, true, false, 0, 0);
  State.SelectedDay = plan.NewDay;
  Records.WorkstationInfo.DateText = FormatDate(State.SelectedDay, false, true);
  SetLogFileNames(State.SelectedDay);
  if (plan.WholeMonth) ResetCellMap();
  // The cells are painted from the map the placement fills; a failed read
  // was reported by the reader and the cells show what was read.
  (void)PaintMonthOf(*MonthScreenImage->Canvas(), State.SelectedDay);
  PaintSmallCalendars();
  MonthScreenImage->Invalidate();
}

void TMonthScreen::UpDnBtnClick(platform::TObject* Sender) {
  if (DataFilesReachable()) {
    if (Sender == UpBtn && State.SelectedDay > 60) MoveSelectedDay(TDayMove::Months(-1));
    if (Sender == DownBtn && State.SelectedDay < 32000) MoveSelectedDay(TDayMove::Months(1));
  }
  if (Dummy->CanFocus()) Dummy->SetFocus();
}

void TMonthScreen::TodayBtnClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  const platform::LocalDateTime now = platform::Now();
  const int32_t systemDay = DayNumberOfDate(now.year, now.month, now.day);
  if (systemDay != State.Today) {
    // A new calendar day since the last look: the whole window follows it.
    State.Today = systemDay;
    TodayBtn->SetText(FormatDate(State.Today, false, false));
    TopTodayBtn->SetText(TodayBtn->Text());
    State.SelectedDay = State.Today;
    ResetCellMap();
    PaintMonth();
  } else {
    MoveSelectedDay(TDayMove::Today());
  }
  if (Dummy->CanFocus()) Dummy->SetFocus();
}

}  // namespace calvenor
