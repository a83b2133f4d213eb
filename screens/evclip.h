#pragma once
// The main window's event clipboard and the text it puts on the desktop's
// clipboard, without the window.
//
// Edit / Copy and Edit / Cut put the record numbers of the selected day-list
// events into the event clipboard (Records.EventClipboard, at most 15, the
// day they were taken from; CopyDayEvents of screens/dayscrn.h) and the
// selected lines as text on the desktop's clipboard; Edit / Paste appends
// copies of those events to the selected day (PasteDayEvents). The
// clipboard is left as it is after a paste, so the same events can be
// pasted on other days; a switch between schedule and log empties it.

#include <string>
#include <vector>

namespace calvenor {

// The first 47 characters of each line followed by a carriage return and a
// line feed, while the text stays within 8191 characters.
std::string DayLinesClipboardText(const std::vector<std::string>& lines);

}  // namespace calvenor
