#pragma once
// List boxes: plain or owner-drawn with a fixed line height or a height per
// line (lbOwnerDrawVariable asks OnMeasureItem for each), with an object
// (or number) attached to every line, single or multiple selection and
// sorting that can be switched at run time. Sorting compares case-
// insensitively by character code (CompareText); equal lines keep the order
// they were added in. A file list box lists a directory through a mask.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"

namespace calvenor::platform {

enum TListBoxStyle { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
enum TOwnerDrawFlag : uint8_t { odSelected = 1, odGrayed = 2, odDisabled = 4, odChecked = 8, odFocused = 16 };
struct TOwnerDrawState {
  uint8_t bits = 0;
  bool Contains(TOwnerDrawFlag f) const { return (bits & f) != 0; }
};
enum TBorderStyle { bsNoBorder, bsSingleBorder };

using TDrawItemEvent = std::function<void(TWinControl* Control, int Index, const TRect& Rect, TOwnerDrawState State)>;
// Height starts as ItemHeight; the handler sets the line's height in pixels.
using TMeasureItemEvent = std::function<void(TWinControl* Control, int Index, int& Height)>;

class TListBoxItems;

class TListBox : public TWinControl {
 public:
  explicit TListBox(TComponent* AOwner);
  ~TListBox() override;

  TStrings* Items();
  int Count() const;
  // The line with the caret (the selected line in single selection); -1 none.
  int ItemIndex() const;
  void SetItemIndex(int index);
  bool Selected(int index) const;
  void SetSelected(int index, bool selected);
  int SelCount() const;
  bool MultiSelect() const { return multiSelect_; }
  void SetMultiSelect(bool on);
  // Switching sorting on sorts the lines; while on, lines go to their place.
  bool Sorted() const { return sorted_; }
  void SetSorted(bool on);
  TListBoxStyle Style() const { return style_; }
  void SetStyle(TListBoxStyle style);
  int ItemHeight() const { return itemHeight_; }
  void SetItemHeight(int height);
  int TopIndex() const;
  void SetTopIndex(int index);
  // The line at a point of the client area: -1 below the last line when
  // Existing, else Count.
  int ItemAtPos(TPoint p, bool Existing) const;
  TRect ItemRect(int index) const;
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  void Clear();
  // Replaces every line at once, the view told once (a list of a hundred
  // thousand lines fills without work per line): texts[i] with data[i]
  // attached (0 where data is shorter); a sorted list sorts them. No line
  // is current afterwards.
  void SetLines(std::vector<std::string> texts, const std::vector<intptr_t>& data);
  // Shows count lines that the caller keeps instead of copies of them: the
  // box asks text(i) and data(i) (may be empty: 0) for line i whenever it
  // needs it (Items(), drawing without OnDrawItem, a search by typing). Both
  // answer for every i below count until the lines are replaced or cleared;
  // changing or adding a line through Items() first copies them all into
  // the box, and a sorted list copies and sorts them at once. No line is
  // current afterwards.
  void SetLineSource(int count, std::function<std::string(int)> text, std::function<intptr_t(int)> data);
  // The canvas OnDrawItem draws on (measuring works at any time).
  TCanvas* Canvas();

  // Owner drawing: the canvas comes with the list's font and colour (the
  // selection colours for a selected line); the focus frame is drawn after
  // the handler, so a handler that fills the whole line does not paint over it.
  TDrawItemEvent OnDrawItem;
  // With lbOwnerDrawVariable: the height of each line, asked when the lines
  // are laid out (after lines change, the style, the font or the item
  // height; RemeasureItems asks again after the handler's answers changed).
  TMeasureItemEvent OnMeasureItem;
  void RemeasureItems();

 protected:
  void BeforeMouseDown(int x, int y) override;
  void FontChanged() override;

 private:
  friend class TListBoxItems;
  friend struct ListBoxAccess;
  void PlaceLinesOnGrid();
  std::unique_ptr<TListBoxItems> items_;
  std::unique_ptr<TCanvas> canvas_;
  bool multiSelect_ = false;
  bool sorted_ = false;
  TListBoxStyle style_ = lbStandard;
  int itemHeight_ = 13;
  TBorderStyle borderStyle_ = bsSingleBorder;
  bool settingIndex_ = false;
};

class TFileListBox : public TListBox {
 public:
  explicit TFileListBox(TComponent* AOwner);
  const std::string& Directory() const { return directory_; }
  void SetDirectory(const std::string& directory);
  // "*.DAM", several joined by ";", or a full path with a mask ("<dir>/*.LOK"),
  // which sets the directory too. Matching ignores case. Setting it reads
  // the directory again.
  const std::string& Mask() const { return mask_; }
  void SetMask(const std::string& mask);
  // The selected file with its directory, or "".
  std::string FileName() const;
  // Reads the directory again.
  void Update();

 private:
  std::string directory_ = ".";
  std::string mask_ = "*.*";
};

}  // namespace calvenor::platform
