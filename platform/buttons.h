#pragma once
// Buttons with pictures: bitmap buttons (a push button with a glyph and a
// kind that gives its modal result) and speed buttons (flat buttons that
// never take the focus and can stay down, alone or in a group).
// A glyph's bottom-left pixel colour is left out when it is shown.

#include <memory>

#include "platform/stdcontrols.h"

namespace calvenor::platform {

enum TBitBtnKind { bkCustom, bkOK, bkCancel, bkHelp, bkYes, bkNo, bkClose, bkAbort, bkRetry, bkIgnore, bkAll };
enum TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

class TBitBtn : public TButton {
 public:
  explicit TBitBtn(TComponent* AOwner);
  ~TBitBtn() override;
  // Changes to the glyph show on the button.
  TBitmap* Glyph() { return glyph_.get(); }
  // A kind sets the modal result (bkOK: mrOk and Default; bkCancel: mrCancel
  // and Cancel ...) and, while the caption is empty, a caption.
  TBitBtnKind Kind() const { return kind_; }
  void SetKind(TBitBtnKind kind);
  TButtonLayout Layout() const { return layout_; }
  void SetLayout(TButtonLayout layout);

 private:
  void GlyphChanged();
  std::unique_ptr<TBitmap> glyph_;
  TBitBtnKind kind_ = bkCustom;
  TButtonLayout layout_ = blGlyphLeft;
};

class TSpeedButton : public TControl {
 public:
  explicit TSpeedButton(TComponent* AOwner);
  ~TSpeedButton() override;
  void SetText(const std::string& s) override;
  std::string DisplayText() const override { return GetText(); }
  TBitmap* Glyph() { return glyph_.get(); }
  // Buttons of one parent with the same non-zero group index stay down one
  // at a time; AllowAllUp lets the down one come up again.
  int GroupIndex() const { return groupIndex_; }
  void SetGroupIndex(int index) { groupIndex_ = index; }
  bool Down() const { return down_; }
  void SetDown(bool down);
  bool AllowAllUp() const { return allowAllUp_; }
  void SetAllowAllUp(bool on) { allowAllUp_ = on; }
  bool Flat() const { return flat_; }
  void SetFlat(bool on);
  // A click: a grouped button goes down (or up, with AllowAllUp), then OnClick.
  void Click() override;

 private:
  void GlyphChanged();
  std::unique_ptr<TBitmap> glyph_;
  int groupIndex_ = 0;
  bool down_ = false;
  bool allowAllUp_ = false;
  bool flat_ = false;
};

}  // namespace calvenor::platform
