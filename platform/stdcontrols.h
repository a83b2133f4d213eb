#pragma once
// The standard controls: labels, buttons, edit boxes, memos, check boxes,
// radio buttons, group boxes, panels, static texts and combo boxes.

#include <functional>
#include <memory>
#include <string>

#include "platform/controls.h"
#include "platform/forms.h"

namespace calvenor::platform {

enum TTextLayout { tlTop, tlCenter, tlBottom };
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
enum TEditCharCase { ecNormal, ecUpperCase, ecLowerCase };

// A caption. With AutoSize (the default) it takes the size of its text;
// with WordWrap as well, only its height follows, at its width.
class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* AOwner);
  void SetText(const std::string& s) override;
  std::string DisplayText() const override { return GetText(); }
  void SetBounds(int left, int top, int width, int height) override;
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool on);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  TTextLayout Layout() const { return layout_; }
  void SetLayout(TTextLayout l);
  bool Transparent() const { return transparent_; }
  void SetTransparent(bool on);
  // "&" marks a mnemonic unless ShowAccelChar is off.
  bool ShowAccelChar() const { return showAccelChar_; }
  void SetShowAccelChar(bool on);

 protected:
  void FontChanged() override;

 private:
  void Adjust();
  void ApplyText();
  bool autoSize_ = true;
  bool wordWrap_ = false;
  TAlignment alignment_ = taLeftJustify;
  TTextLayout layout_ = tlTop;
  bool transparent_ = false;
  bool showAccelChar_ = true;
  bool adjusting_ = false;
};

// A label with a sunken frame, used for hint panels.
class TStaticText : public TLabel {
 public:
  explicit TStaticText(TComponent* AOwner);
};

class TButton : public TWinControl {
 public:
  explicit TButton(TComponent* AOwner);
  void SetText(const std::string& s) override;
  std::string DisplayText() const override { return GetText(); }
  // Clicking sets the form's modal result to this value (when not mrNone).
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult r) { modalResult_ = r; }
  // Enter clicks the default button, Esc the cancel button.
  bool Default() const { return default_; }
  void SetDefault(bool on);
  bool Cancel() const { return cancel_; }
  void SetCancel(bool on);
  void Click() override;

 protected:
  TModalResult modalResult_ = mrNone;
  bool default_ = false;
  bool cancel_ = false;
};

class TEdit : public TWinControl {
 public:
  explicit TEdit(TComponent* AOwner);
  std::string GetText() const override;
  void SetText(const std::string& s) override;
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int n);
  bool ReadOnly() const;
  void SetReadOnly(bool on);
  char PasswordChar() const { return passwordChar_; }
  void SetPasswordChar(char c);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase c);
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool on) { autoSelect_ = on; }
  int SelStart() const;
  void SetSelStart(int pos);
  int SelLength() const;
  void SetSelLength(int length);
  std::string SelText() const;
  void SetSelText(const std::string& s);
  void SelectAll();
  void Clear() { SetText(""); }
  void CutToClipboard();
  void CopyToClipboard();
  void PasteFromClipboard();
  bool Modified() const { return modified_; }
  void SetModified(bool m) { modified_ = m; }
  TNotifyEvent OnChange;

 protected:
  TEdit(TComponent* AOwner, bool masked);
  void FocusEntered() override;
  bool modified_ = false;
  int maxLength_ = 0;
  char passwordChar_ = 0;
  TEditCharCase charCase_ = ecNormal;
  bool autoSelect_ = true;
  bool settingText_ = false;
};

// The lines of a memo or rich edit.
class TMemoLines;

class TMemo : public TWinControl {
 public:
  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;
  TStrings* Lines();
  std::string GetText() const override;
  void SetText(const std::string& s) override;
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int n) { maxLength_ = n; }
  bool ReadOnly() const;
  void SetReadOnly(bool on);
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool on);
  TScrollStyle ScrollBars() const { return scrollBars_; }
  void SetScrollBars(TScrollStyle s);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool on) { wantReturns_ = on; }
  bool WantTabs() const { return wantTabs_; }
  void SetWantTabs(bool on) { wantTabs_ = on; }
  // Positions count a line end as two characters (CR LF), as in the text.
  int SelStart() const;
  void SetSelStart(int pos);
  int SelLength() const;
  void SetSelLength(int length);
  std::string SelText() const;
  void SetSelText(const std::string& s);
  void SelectAll();
  void Clear();
  void CutToClipboard();
  void CopyToClipboard();
  void PasteFromClipboard();
  bool Modified() const { return modified_; }
  void SetModified(bool m) { modified_ = m; }
  // The line holding a text position, and the position where a line starts.
  int LineFromPos(int pos) const;
  int LineStart(int line) const;
  TNotifyEvent OnChange;

 protected:
  TMemo(TComponent* AOwner, bool rich);
  friend class TMemoLines;
  std::unique_ptr<TMemoLines> lines_;
  int maxLength_ = 0;
  bool wordWrap_ = true;
  TScrollStyle scrollBars_ = ssNone;
  TAlignment alignment_ = taLeftJustify;
  bool wantReturns_ = true;
  bool wantTabs_ = false;
  bool modified_ = false;
  bool settingText_ = false;
};

enum TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };

// Setting Checked fires OnClick, as a click does.
class TCheckBox : public TWinControl {
 public:
  explicit TCheckBox(TComponent* AOwner);
  void SetText(const std::string& s) override;
  std::string DisplayText() const override { return GetText(); }
  bool Checked() const { return state_ == cbChecked; }
  void SetChecked(bool on) { SetState(on ? cbChecked : cbUnchecked); }
  TCheckBoxState State() const { return state_; }
  void SetState(TCheckBoxState s);
  bool AllowGrayed() const { return allowGrayed_; }
  void SetAllowGrayed(bool on);

 private:
  TCheckBoxState state_ = cbUnchecked;
  bool allowGrayed_ = false;
  bool setting_ = false;
};

// Radio buttons with the same parent exclude each other. Checking one fires
// its OnClick.
class TRadioButton : public TWinControl {
 public:
  explicit TRadioButton(TComponent* AOwner);
  void SetText(const std::string& s) override;
  std::string DisplayText() const override { return GetText(); }
  bool Checked() const { return checked_; }
  void SetChecked(bool on);

 private:
  friend struct RadioAccess;
  bool checked_ = false;
  bool setting_ = false;
};

class TGroupBox : public TWinControl {
 public:
  explicit TGroupBox(TComponent* AOwner);
  void SetText(const std::string& s) override;
  std::string DisplayText() const override { return GetText(); }
};

enum TBevelCut { bvNone, bvLowered, bvRaised };

class TPanel : public TWinControl {
 public:
  explicit TPanel(TComponent* AOwner);
  void SetText(const std::string& s) override;
  std::string DisplayText() const override { return GetText(); }
  TBevelCut BevelOuter() const { return bevelOuter_; }
  void SetBevelOuter(TBevelCut b);
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment a);

 private:
  TBevelCut bevelOuter_ = bvRaised;
  TAlignment alignment_ = taCenter;
};

// Characters that the office's files cannot hold (outside the program's
// character set) never enter an edit box, a memo, a combo box's edit box or
// a grid's cell: typed, pasted or dropped, they are left out, and this
// notice names them (by their code points). Unset, a beep.
void SetRefusedCharactersNotice(std::function<void(const std::u32string& refused)> notice);

enum TComboBoxStyle { csDropDown, csSimple, csDropDownList };

class TComboItems;

class TComboBox : public TWinControl {
 public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;
  TStrings* Items();
  std::string GetText() const override;
  void SetText(const std::string& s) override;
  int ItemIndex() const;
  void SetItemIndex(int index);
  TComboBoxStyle Style() const { return style_; }
  void SetStyle(TComboBoxStyle s);
  bool Sorted() const { return sorted_; }
  void SetSorted(bool on);
  int DropDownCount() const { return dropDownCount_; }
  void SetDropDownCount(int n);
  // The list opens at least as wide as its longest line (a narrow box whose
  // lines say more than the box shows); off, it is as wide as the box.
  bool DropDownFitsItems() const { return dropDownFits_; }
  void SetDropDownFitsItems(bool on) { dropDownFits_ = on; }
  int MaxLength() const { return maxLength_; }
  void SetMaxLength(int n);
  TEditCharCase CharCase() const { return charCase_; }
  void SetCharCase(TEditCharCase c) { charCase_ = c; }
  bool DroppedDown() const;
  void SetDroppedDown(bool on);
  int SelStart() const;
  void SetSelStart(int pos);
  int SelLength() const;
  void SetSelLength(int length);
  void SelectAll();
  void Clear();
  // Letters typed in quick succession (each within kTypeAheadMs of the one
  // before, on the monotonic clock) make one beginning to search for; after
  // a pause a letter begins anew. Notes `c` and returns the beginning typed
  // so far. A list without an edit box picks by it by itself; a form that
  // takes the keys of an editable box may ask it.
  static constexpr int64_t kTypeAheadMs = 1000;
  std::string TypedBeginning(char c);
  // The first line whose text begins with `beginning` (letters in either
  // case); -1 when none does.
  int FindBeginning(const std::string& beginning) const;
  TNotifyEvent OnChange;    // the text changed (typing or choosing)
  TNotifyEvent OnSelect;    // an item was chosen from the list
  TNotifyEvent OnDropDown;  // the list is about to open

 private:
  friend class TComboItems;
  std::unique_ptr<TComboItems> items_;
  TComboBoxStyle style_ = csDropDown;
  bool sorted_ = false;
  int dropDownCount_ = 8;
  bool dropDownFits_ = false;
  int maxLength_ = 0;
  TEditCharCase charCase_ = ecNormal;
  bool settingText_ = false;
  std::string typed_;       // the beginning typed in quick succession
  int64_t typedAtMs_ = 0;   // when its last letter came
};

}  // namespace calvenor::platform
