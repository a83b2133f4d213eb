/*
 * Keeps Qt button widgets in step with the picture, kind and pressed state held by their controls.
 * Each control owns a bitmap whose change callback leads to GlyphChanged, which builds a new icon
 * through IconOf. A speed button's click travels from the Qt signal into Click, which settles the
 * group through SetDown before the inherited click runs.
 */
#include "platform/buttons.h"

#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QToolButton>

#include "platform/internal/controlimpl.h"
#include "platform/internal/qtbridge.h"

namespace calvenor::platform {

namespace {

QIcon IconOf(TBitmap& glyph) {
  if (glyph.Empty()) return {};
  // The glyph's bottom-left colour is its background, left out when drawn.
  const bool transparent = glyph.Transparent();
  // The flag is on only for the conversion; the earlier value is put back, so showing a glyph
  // leaves its property as it was.
  glyph.SetTransparent(true);
  QIcon icon(QPixmap::fromImage(internal::BitmapMaskedImage(glyph)));
  glyph.SetTransparent(transparent);
  return icon;
}

struct KindRow {
  TBitBtnKind kind;
  TModalResult result;
  const char* caption;
};
// bkCustom has no row, so choosing it leaves the modal result and caption alone.
constexpr KindRow kKinds[] = {{bkOK, mrOk, "OK"},         {bkCancel, mrCancel, "Cancel"}, {bkHelp, mrNone, "&Help"},
                              {bkYes, mrYes, "&Yes"},     {bkNo, mrNo, "&No"},           {bkClose, mrNone, "&Close"},
                              {bkAbort, mrAbort, "Abort"}, {bkRetry, mrRetry, "&Retry"},  {bkIgnore, mrIgnore, "&Ignore"},
                              {bkAll, mrAll, "&All"}};

}  // namespace

TBitBtn::TBitBtn(TComponent* AOwner) : TButton(AOwner), glyph_(std::make_unique<TBitmap>()) {
  glyph_->OnChange = [this] { GlyphChanged(); };
}

// The callback captures this, so it is cleared before the members and base classes are torn down.
TBitBtn::~TBitBtn() { glyph_->OnChange = nullptr; }

void TBitBtn::GlyphChanged() {
  auto* w = static_cast<QPushButton*>(internal::Widget(this));
  const QIcon icon = IconOf(*glyph_);
  w->setIcon(icon);
  if (!glyph_->Empty()) w->setIconSize(QSize(glyph_->Width(), glyph_->Height()));
  // Qt puts the icon at the leading edge, so a right-to-left direction moves it to the right of
  // the text.
  w->setLayoutDirection(layout_ == blGlyphRight ? Qt::RightToLeft : Qt::LeftToRight);
}

void TBitBtn::SetKind(TBitBtnKind kind) {
  kind_ = kind;
  for (const KindRow& k : kKinds) {
    if (k.kind != kind) continue;
    SetModalResult(k.result);
    if (GetText().empty()) SetCaption(k.caption);
  }
  if (kind == bkOK || kind == bkYes) SetDefault(true);
  if (kind == bkCancel || kind == bkNo) SetCancel(true);
}

void TBitBtn::SetLayout(TButtonLayout layout) {
  layout_ = layout;
  GlyphChanged();
}

TSpeedButton::TSpeedButton(TComponent* AOwner) : TControl(AOwner), glyph_(std::make_unique<TBitmap>()) {
  auto* w = new internal::Hooked<QToolButton>(this);
  w->setFocusPolicy(Qt::NoFocus);
  w->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  w->setCheckable(false);
  internal::InitControl(this, w, nullptr, true);
  QObject::connect(w, &QToolButton::clicked, w, [this] { Click(); });
  glyph_->OnChange = [this] { GlyphChanged(); };
  TControl::SetBounds(0, 0, 23, 22);
}

TSpeedButton::~TSpeedButton() { glyph_->OnChange = nullptr; }

void TSpeedButton::SetText(const std::string& s) {
  text_ = s;
  auto* w = static_cast<QToolButton*>(internal::Widget(this));
  w->setText(internal::FromCp1252(s));
  // The style depends on both glyph and text, which is why GlyphChanged ends by calling SetText
  // again with the unchanged text.
  w->setToolButtonStyle(glyph_->Empty() ? Qt::ToolButtonTextOnly
                        : s.empty()     ? Qt::ToolButtonIconOnly
                                        : Qt::ToolButtonTextBesideIcon);
}

void TSpeedButton::GlyphChanged() {
  auto* w = static_cast<QToolButton*>(internal::Widget(this));
  w->setIcon(IconOf(*glyph_));
  if (!glyph_->Empty()) w->setIconSize(QSize(glyph_->Width(), glyph_->Height()));
  SetText(text_);
}

void TSpeedButton::SetDown(bool down) {
  if (down && groupIndex_ != 0 && Parent() != nullptr) {
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
      auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
      // The nested call passes false and so skips this loop; the recursion is one level deep.
      if (other != nullptr && other != this && other->groupIndex_ == groupIndex_ && other->down_)
        other->SetDown(false);
    }
  }
  down_ = down;
  auto* w = static_cast<QToolButton*>(internal::Widget(this));
  // Qt ignores setChecked on a button that is not checkable, so this comes first.
  w->setCheckable(down);
  w->setChecked(down);
}

void TSpeedButton::SetFlat(bool on) {
  flat_ = on;
  static_cast<QToolButton*>(internal::Widget(this))->setAutoRaise(on);
}

// Qt unchecks a checkable button by itself when it is clicked. Calling SetDown(true) on a button
// that is already down therefore restores the check when AllowAllUp is off.
void TSpeedButton::Click() {
  if (groupIndex_ != 0) {
    if (!down_) SetDown(true);
    else if (allowAllUp_) SetDown(false);
    else SetDown(true);
  }
  TControl::Click();
}

}  // namespace calvenor::platform
