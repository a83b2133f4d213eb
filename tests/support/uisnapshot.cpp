/*
 * Turns the text form of a user interface snapshot into lists of windows, controls, cells and menu
 * items, and looks things up in them for tests. The text has one record a line, a kind followed by
 * tab-separated key=value fields, and malformed input throws a runtime_error. Records refer to one
 * another by id, and the lists keep the order of the lines, which decides between equal matches.
 * Lookups return pointers into the snapshot's own lists, or null when nothing fits, so the
 * snapshot must outlive them unchanged.
 */
#include "tests/support/uisnapshot.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <stdexcept>

namespace calvenor::test {

namespace {

// Reads escapes in pairs from left to right, so a doubled backslash before an n gives one
// backslash and the letter n, not a line end. An unknown escape gives its second character, and a
// lone backslash at the end stays as it is.
std::string Unescape(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\' || i + 1 == s.size()) {
      out += s[i];
      continue;
    }
    const char c = s[++i];
    out += c == 't' ? '\t' : c == 'n' ? '\n' : c == 'r' ? '\r' : c;
  }
  return out;
}

// The key=value fields of one line after its kind.
class Fields {
 public:
  // Splits at the tabs before unescaping, so a tab inside a value has to arrive escaped. `kind` is
  // an output: the text before the first tab.
  Fields(const std::string& line, std::string& kind) {
    std::istringstream in(line);
    std::string field;
    std::getline(in, kind, '\t');
    while (std::getline(in, field, '\t')) {
      // The first '=' ends the key, so a value may hold more of them: text=a=b gives "a=b". A key
      // given twice keeps its last value.
      const size_t eq = field.find('=');
      if (eq == std::string::npos) throw std::runtime_error("snapshot field without '=': " + field);
      values_[field.substr(0, eq)] = Unescape(field.substr(eq + 1));
    }
  }
  std::string S(const char* key) const {
    auto it = values_.find(key);
    return it != values_.end() ? it->second : std::string();
  }
  // A missing field reads as -1, so that it differs from a given 0; a field that is there but does
  // not start with a number throws.
  long L(const char* key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return -1;
    try {
      return std::stol(it->second);
    } catch (const std::exception&) {
      throw std::runtime_error(std::string("snapshot field ") + key + " is no number: " + it->second);
    }
  }
  int I(const char* key) const { return int(L(key)); }
  // True for the value 1 alone; a missing field, read as -1, is therefore false.
  bool B(const char* key) const { return L(key) == 1; }
  TUiRect R(const char* x = "x", const char* y = "y", const char* w = "w", const char* h = "h") const {
    return {I(x), I(y), I(w), I(h)};
  }

 private:
  std::map<std::string, std::string> values_;
};

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Component names are found in any case, as the program finds them.
bool SameName(const std::string& a, const std::string& b) {
  // The size check comes first because std::equal is given no end for `b`. The casts keep tolower
  // defined for bytes above 127, which may be negative as char.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Position, then size: "10,20 300x200".
std::string RectText(const TUiRect& r) {
  return std::to_string(r.X) + "," + std::to_string(r.Y) + " " + std::to_string(r.W) + "x" + std::to_string(r.H);
}

}  // namespace

// Drops the '&' that marks an accelerator letter and keeps a doubled one as a single '&': "&Save
// && E&xit" becomes "Save & Exit".
std::string WithoutAccelerator(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

TUiSnapshot ParseUiSnapshot(const std::string& text) {
  TUiSnapshot s;
  std::istringstream in(text);
  std::string line;
  // Set by the head line, wherever it stands; text without one is refused at the end, empty text
  // included.
  bool head = false;
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    std::string kind;
    const Fields f(line, kind);
    if (kind == "snapshot") {
      head = true;
      s.Seq = f.L("seq");
      s.Active = f.L("active");
      s.Focus = f.L("focus");
      s.Modal = f.L("modal");
      s.Popup = f.L("popup");
      s.FocusClass = f.S("focusclass");
      s.FocusName = f.S("focusname");
      s.FocusWidget = f.S("focuswidget");
    } else if (kind == "window") {
      TUiWindow w;
      w.Id = f.L("id");
      w.Class = f.S("class");
      w.Name = f.S("name");
      w.Caption = f.S("caption");
      w.Title = f.S("title");
      w.Client = f.R();
      w.Frame = f.R("fx", "fy", "fw", "fh");
      w.Visible = f.B("visible");
      w.Enabled = f.B("enabled");
      w.Xid = static_cast<unsigned long>(f.L("xid"));
      s.Windows.push_back(w);
    } else if (kind == "control") {
      TUiControl c;
      c.Id = f.L("id");
      c.Window = f.L("window");
      c.Parent = f.L("parent");
      c.Class = f.S("class");
      c.Name = f.S("name");
      c.Text = f.S("text");
      c.Rect = f.R();
      c.Visible = f.B("visible");
      c.Enabled = f.B("enabled");
      c.Focused = f.B("focused");
      c.Cut = f.B("cut");
      s.Controls.push_back(c);
    } else if (kind == "cell") {
      TUiCell c;
      c.Control = f.L("control");
      c.Col = f.I("col");
      c.Row = f.I("row");
      c.Rect = f.R();
      c.Text = f.S("text");
      c.Selected = f.B("selected");
      s.Cells.push_back(c);
    } else if (kind == "item") {
      TUiItem i;
      i.Window = f.L("window");
      i.Text = f.S("text");
      i.Rect = f.R();
      i.Enabled = f.B("enabled");
      i.Checked = f.B("checked");
      i.Submenu = f.B("submenu");
      i.Active = f.B("active");
      s.Items.push_back(i);
    } else {
      throw std::runtime_error("snapshot line of unknown kind: " + kind);
    }
  }
  if (!head) throw std::runtime_error("snapshot without its head line");
  return s;
}

// Tries the key as caption, title, name and class in that order, and a later kind counts only when
// the earlier ones matched no window. A caption match thus wins over an active window whose class
// matches. Within one kind the active window goes first, then the first one listed.
const TUiWindow* TUiSnapshot::FindWindow(const std::string& key) const {
  const TUiWindow* found = nullptr;
  for (auto pass : {&TUiWindow::Caption, &TUiWindow::Title, &TUiWindow::Name, &TUiWindow::Class}) {
    for (const TUiWindow& w : Windows) {
      if (w.*pass != key) continue;
      if (w.Id == Active) return &w;
      if (found == nullptr) found = &w;
    }
    if (found != nullptr) return found;
  }
  return nullptr;
}

const TUiWindow* TUiSnapshot::WindowById(long id) const {
  for (const TUiWindow& w : Windows)
    if (w.Id == id) return &w;
  return nullptr;
}

const TUiWindow* TUiSnapshot::ActiveWindow() const { return WindowById(Active); }

// Looks for the name in any case first, then for the exact text without its accelerator mark.
// Within a pass a visible control is preferred to a hidden one listed earlier, but a hidden
// control found by name still wins over a visible one found by text.
const TUiControl* TUiSnapshot::FindControl(const TUiWindow& window, const std::string& name) const {
  for (const bool byText : {false, true}) {
    const TUiControl* found = nullptr;
    for (const TUiControl& c : Controls) {
      if (c.Window != window.Id) continue;
      if (byText ? WithoutAccelerator(c.Text) != name : !SameName(c.Name, name)) continue;
      if (c.Visible) return &c;
      if (found == nullptr) found = &c;
    }
    if (found != nullptr) return found;
  }
  return nullptr;
}

const TUiControl* TUiSnapshot::ControlById(long id) const {
  for (const TUiControl& c : Controls)
    if (c.Id == id) return &c;
  return nullptr;
}

const TUiControl* TUiSnapshot::Focused() const { return ControlById(Focus); }

const TUiCell* TUiSnapshot::FindCell(const TUiControl& control, int col, int row) const {
  for (const TUiCell& c : Cells)
    if (c.Control == control.Id && c.Col == col && c.Row == row) return &c;
  return nullptr;
}

const TUiItem* TUiSnapshot::FindItem(const TUiWindow& window, const std::string& text) const {
  // An item's short cut stands after a tab, in the menu's second column.
  for (const TUiItem& i : Items)
    if (i.Window == window.Id && WithoutAccelerator(i.Text.substr(0, i.Text.find('\t'))) == text) return &i;
  return nullptr;
}

// Sums up the whole snapshot for a failure message: the windows, what a modal one says, and the
// focus.
std::string TUiSnapshot::Describe() const {
  std::string out = "windows:";
  for (const TUiWindow& w : Windows) {
    out += "\n  " + Quote(w.Caption) + " (" + w.Class + (w.Name.empty() ? "" : " " + w.Name) + ") at " +
           RectText(w.Frame) + (w.Id == Active ? " active" : "") + (w.Id == Modal ? " modal" : "");
  }
  // What a modal window says (a message box's text) tells why a journey
  // could not go on.
  if (const TUiWindow* modal = WindowById(Modal)) {
    std::string texts;
    for (const TUiControl& c : Controls)
      if (c.Window == modal->Id && c.Visible && !c.Text.empty()) texts += " " + Quote(c.Text.substr(0, 200));
    if (!texts.empty()) out += "\n" + Quote(modal->Caption) + " says:" + texts;
  }
  // When no listed control has the focus id, the class from the head line still tells where the
  // focus is.
  if (const TUiControl* f = Focused()) out += "\nfocus: " + f->Class + " " + Quote(f->Name) + " text " + Quote(f->Text);
  else out += "\nfocus: " + (FocusClass.empty() ? std::string("none") : FocusClass + " (in no window shown)");
  return out;
}

// Lists hidden and disabled controls too, marked as such, so that a failed lookup shows what was
// there to find.
std::string TUiSnapshot::DescribeWindow(const TUiWindow& window) const {
  std::string out = "controls of " + Quote(window.Caption) + ":";
  for (const TUiControl& c : Controls) {
    if (c.Window != window.Id) continue;
    out += "\n  " + c.Class + " " + Quote(c.Name) + " text " + Quote(c.Text.substr(0, 40)) + " at " +
           RectText(c.Rect) + (c.Visible ? "" : " hidden") + (c.Enabled ? "" : " disabled") +
           (c.Focused ? " focused" : "");
  }
  return out;
}

}  // namespace calvenor::test
