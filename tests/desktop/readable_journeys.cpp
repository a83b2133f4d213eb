// The calendar's texts on real screens of three sizes: the hour ruler over
// the day list and the week's dates and items stand at least at the
// program's smallest readable size (8 points, 9 on a screen wider than 1152
// or higher than 864 pixels), measured in the screen's pixels.

#include <QImage>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "tests/desktop/desktop.h"

namespace calvenor::test {
namespace {

int Luma(QRgb p) { return (qRed(p) * 30 + qGreen(p) * 59 + qBlue(p) * 11) / 100; }

// The first run of rows of `rect` that hold ink (pixels darker than
// `darkest`), from its top: its height in pixels, 0 when there is none.
int FirstInkRunHeight(const QImage& screen, const TUiRect& rect, int darkest) {
  int first = -1, last = -1;
  for (int y = rect.Y; y < rect.Y + rect.H; ++y) {
    bool ink = false;
    for (int x = rect.X; x < rect.X + rect.W && !ink; ++x) ink = Luma(screen.pixel(x, y)) < darkest;
    if (ink) {
      if (first < 0) first = y;
      last = y;
    } else if (first >= 0) {
      break;
    }
  }
  return first < 0 ? 0 : last - first + 1;
}

// The height in pixels of capital letters and digits at `points`.
int CapHeight(int points) { return int(points * 96 / 72.0 * 0.68); }

void TextsAreReadable(int width, int height) {
  TDesktop d(width, height);
  d.StartOffice();
  const int smallest = width > 1152 || height > 864 ? 9 : 8;

  // The hour ruler: the strip above the day list's header line (the list
  // stands 89 design units and 14 pixels below the image's top; the ruler's
  // digits stand in the band over its ticks at 79 units).
  const TUiRect image = d.Control("TMonthScreen", "MonthScreenImage").Rect;
  const TUiRect list = d.Control("TMonthScreen", "DailyListBox").Rect;
  const double sy = (list.Y - image.Y - 14) / 89.0;
  const TUiRect ruler{list.X + 4, image.Y + int(std::lround(sy * 56)), list.W - 8,
                      int(std::lround(sy * 79)) - int(std::lround(sy * 56))};
  const QImage main(QString::fromStdString(d.Shot("main").string()));
  EXPECT_GE(FirstInkRunHeight(main, ruler, 100), CapHeight(smallest)) << "the hour ruler's digits";

  // The week: an item whose description takes more than one line.
  d.ClickMenu("TMonthScreen", "View");
  d.ClickMenuItem("Week");
  const TWindow week = d.WaitForWindow("Week");
  d.WaitForActive(week);
  d.ClickMenu(week, "View");
  d.ClickMenuItem("Descriptions");
  d.Key("space");
  const TWindow editor = d.WaitForWindow("TSchedEdit");
  d.WaitForActive(editor);
  d.Click(editor, "Description");
  d.WaitForFocus(editor, "Description");
  d.Type("MEETING WITH THE BANK ABOUT THE NEW LOAN");
  d.Click(editor, "OKbtn");
  d.WaitForWindowGone("TSchedEdit");
  d.WaitForActive(week);
  const TUiWindow w = d.Window(week);
  EXPECT_GE(w.Frame.X, 0);
  EXPECT_GE(w.Frame.Y, 0);
  EXPECT_LE(w.Frame.X + w.Frame.W, width);
  EXPECT_LE(w.Frame.Y + w.Frame.H, height);
  const TUiRect img = d.Control(week, "MonthScreenImage").Rect;
  const double s = img.W / 636.0;
  const auto at = [&](double units) { return int(std::lround(s * units)); };
  const QImage shot(QString::fromStdString(d.Shot("week").string()));
  // The first day's date, then its first line (the item's time-less
  // description in capitals).
  const TUiRect date{img.X + at(10), img.Y + at(64) + 2, at(76), at(82) - at(64) - 3};
  const TUiRect item{img.X + at(5), img.Y + at(85), at(80), at(60)};
  const int dateHeight = FirstInkRunHeight(shot, date, 100);
  EXPECT_GE(dateHeight, CapHeight(smallest)) << "the week's dates";
  const int itemHeight = FirstInkRunHeight(shot, item, 160);
  EXPECT_GE(itemHeight, CapHeight(smallest)) << "the week's items";
  // The dates stand out from the items, without dwarfing them.
  EXPECT_LE(dateHeight, 2 * itemHeight);
  d.Key("Escape");
  d.WaitForWindowGone("Week");
}

TEST(ReadableAt1024x768, RulerDigitsAndWeekTexts) { TextsAreReadable(1024, 768); }
TEST(ReadableAt1366x768, RulerDigitsAndWeekTexts) { TextsAreReadable(1366, 768); }
TEST(ReadableAt1920x1080, RulerDigitsAndWeekTexts) { TextsAreReadable(1920, 1080); }

}  // namespace
}  // namespace calvenor::test
