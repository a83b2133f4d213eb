#pragma once
// Reads the snapshot the program writes for the desktop tests (the windows
// and controls it shows, their places on the screen, the active window and
// the keyboard focus; written by platform/uiprobe.cpp).

#include <string>
#include <vector>

namespace calvenor::test {

struct TUiRect {
  int X = 0, Y = 0, W = 0, H = 0;
  int CenterX() const { return X + W / 2; }
  int CenterY() const { return Y + H / 2; }
};

// True when the two rectangles share a pixel.
inline bool Overlap(const TUiRect& a, const TUiRect& b) {
  return a.X < b.X + b.W && b.X < a.X + a.W && a.Y < b.Y + b.H && b.Y < a.Y + a.H;
}

struct TUiWindow {
  long Id = -1;
  std::string Class, Name, Caption, Title;
  TUiRect Client;  // the client area (below the frame), screen pixels
  TUiRect Frame;   // the whole window with its frame
  bool Visible = false, Enabled = false;
  unsigned long Xid = 0;  // the X window
};

struct TUiControl {
  long Id = -1, Window = -1, Parent = -1;
  std::string Class, Name, Text;
  TUiRect Rect;  // screen pixels
  bool Visible = false, Enabled = false, Focused = false;
  bool Cut = false;  // a wrapped label whose text needs more height than it has
};

// A cell of a grid shown on the screen, or a line of a list box (Col 0).
struct TUiCell {
  long Control = -1;
  int Col = 0, Row = 0;
  TUiRect Rect;
  std::string Text;
  bool Selected = false;  // a list box's line that is selected
};

// A title of a menu bar or an item of an open menu.
struct TUiItem {
  long Window = -1;
  std::string Text;
  TUiRect Rect;
  bool Enabled = false, Checked = false, Submenu = false;
  bool Active = false;  // the item of the open menu that Enter would choose
};

struct TUiSnapshot {
  long Seq = 0;
  long Active = -1, Focus = -1, Modal = -1, Popup = -1;
  std::string FocusClass, FocusName, FocusWidget;
  std::vector<TUiWindow> Windows;
  std::vector<TUiControl> Controls;
  std::vector<TUiCell> Cells;
  std::vector<TUiItem> Items;

  // The window whose caption, title, form name or class is `key` (the
  // active one first when several are), or nullptr.
  const TUiWindow* FindWindow(const std::string& key) const;
  const TUiWindow* WindowById(long id) const;
  const TUiWindow* ActiveWindow() const;
  // The control of the window named `name` (its component name, in any
  // case), or, when
  // no control has that name, whose text is `name` with the accelerator
  // marks (&) left out; visible ones first. nullptr when there is none.
  const TUiControl* FindControl(const TUiWindow& window, const std::string& name) const;
  const TUiControl* ControlById(long id) const;
  // The control holding the keyboard focus, or nullptr.
  const TUiControl* Focused() const;
  const TUiCell* FindCell(const TUiControl& control, int col, int row) const;
  // The menu title or item of the window whose text is `text` (& left out;
  // an item's short cut after its caption is not part of it).
  const TUiItem* FindItem(const TUiWindow& window, const std::string& text) const;
  // The visible windows' captions, and the window's controls, one per line,
  // for failure messages.
  std::string Describe() const;
  std::string DescribeWindow(const TUiWindow& window) const;
};

// Parses a snapshot; throws std::runtime_error on a malformed line.
TUiSnapshot ParseUiSnapshot(const std::string& text);

// The text without accelerator marks ("&Save" -> "Save", "&&" -> "&").
std::string WithoutAccelerator(const std::string& text);

}  // namespace calvenor::test
