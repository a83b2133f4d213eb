#pragma once
// Controls: everything placed on a form. A control is created with an owner
// (which frees it) and shown inside a parent; a control created with a form
// or a group box as its owner is placed in it unless SetParent says
// otherwise. Positions are pixels of the parent's client area.
//
// Events are public members bound to handlers:
//   Button1->OnClick = [this](TObject* Sender) { Button1Click(Sender); };
// Mouse handlers get the button, the shift state (keys and buttons held) and
// the point in the control's client area; key handlers get virtual-key
// codes (keys.h) and may set Key to 0 to swallow it; OnKeyPress gets the
// typed character and may change it or set it to 0.
//
// Drag and drop inside the program:
// BeginDrag(false, threshold) arms a drag that starts once the pointer has
// moved threshold pixels with the button held; the control under the pointer
// is asked OnDragOver (Accept starts true when it has that handler); the
// release drops on an accepting target (OnDragDrop) and ends the drag at the
// source (OnEndDrag, Target nullptr when nothing took it).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes.h"
#include "platform/graphics.h"
#include "platform/keys.h"

namespace calvenor::platform {

enum TMouseButton { mbLeft, mbRight, mbMiddle };
enum TDragState { dsDragEnter, dsDragLeave, dsDragMove };
enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum TAlignment { taLeftJustify, taRightJustify, taCenter };
// dmAutomatic starts a drag when the left button is pressed on the control
// and the pointer then moves; dmManual leaves it to BeginDrag.
enum TDragMode { dmManual, dmAutomatic };

using TCursor = int;
constexpr TCursor crDefault = 0, crNone = -1, crArrow = -2, crCross = -3, crIBeam = -4, crSizeNESW = -6,
                  crSizeNS = -7, crSizeNWSE = -8, crSizeWE = -9, crUpArrow = -10, crHourGlass = -11,
                  crDrag = -12, crNoDrop = -13, crHSplit = -14, crVSplit = -15, crMultiDrag = -16, crNo = -18,
                  crAppStart = -19, crHelp = -20, crHandPoint = -21, crSizeAll = -22;

using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TDragOverEvent =
    std::function<void(TObject* Sender, TObject* Source, int X, int Y, TDragState State, bool& Accept)>;
using TDragDropEvent = std::function<void(TObject* Sender, TObject* Source, int X, int Y)>;
using TEndDragEvent = std::function<void(TObject* Sender, TObject* Target, int X, int Y)>;
using TStartDragEvent = std::function<void(TObject* Sender)>;
// WheelDelta is 120 per notch, positive away from the user; MousePos is in
// screen coordinates. Handled = true stops the control's own scrolling and
// keeps the wheel from its parents.
using TMouseWheelEvent =
    std::function<void(TObject* Sender, TShiftState Shift, int WheelDelta, TPoint MousePos, bool& Handled)>;
// MousePos is in the control's client area ({-1, -1} when the menu key asked
// for it). Handled = true keeps the pop-up menu from showing.
using TContextPopupEvent = std::function<void(TObject* Sender, TPoint MousePos, bool& Handled)>;

class TWinControl;
class TForm;
class TPopupMenu;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  TWinControl* Parent() const { return parent_; }
  virtual void SetParent(TWinControl* parent);
  // The form the control sits on (itself for a form), or nullptr.
  TForm* ParentForm() const;

  int Left() const { return left_; }
  int Top() const { return top_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetLeft(int v) { SetBounds(v, top_, width_, height_); }
  void SetTop(int v) { SetBounds(left_, v, width_, height_); }
  void SetWidth(int v) { SetBounds(left_, top_, v, height_); }
  void SetHeight(int v) { SetBounds(left_, top_, width_, v); }
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return Bounds(left_, top_, width_, height_); }
  virtual int ClientWidth() const { return width_; }
  virtual int ClientHeight() const { return height_; }
  TRect ClientRect() const { return {0, 0, ClientWidth(), ClientHeight()}; }
  TPoint ClientToScreen(TPoint p) const;
  TPoint ScreenToClient(TPoint p) const;
  TAlign Align() const { return align_; }
  void SetAlign(TAlign align);

  bool Visible() const { return visible_; }
  virtual void SetVisible(bool visible);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  // Visible, and so are all its parents.
  bool Showing() const;
  bool Enabled() const { return enabled_; }
  virtual void SetEnabled(bool enabled);

  // Caption and Text are one property: a label's caption and an edit box's
  // text are read and set the same way.
  std::string Caption() const { return GetText(); }
  void SetCaption(const std::string& s) { SetText(s); }
  virtual std::string GetText() const { return text_; }
  virtual void SetText(const std::string& s);
  std::string Text() const { return GetText(); }

  // The hint shown while the pointer rests on the control (only the part
  // before a "|" is shown), when ShowHint is set here or on a parent.
  const std::string& Hint() const { return hint_; }
  void SetHint(const std::string& hint);
  bool ShowHint() const { return showHint_; }
  void SetShowHint(bool show);

  TColor Color() const { return color_; }
  virtual void SetColor(TColor color);
  // Changes to the font apply to the control; a control follows its
  // parent's font until its own font is changed.
  TFont* Font() { return &font_; }
  bool ParentFont() const { return parentFont_; }
  void SetParentFont(bool follow);
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  TPopupMenu* PopupMenu() const { return popupMenu_; }
  void SetPopupMenu(TPopupMenu* menu) { popupMenu_ = menu; }

  void BringToFront();
  void SendToBack();
  void Invalidate();
  void Repaint();
  void Refresh() { Repaint(); }
  void Update();

  // What a click does (buttons also act); tests call it for a user's click.
  virtual void Click();
  // The text a reader sees on the control (a label's caption), for the
  // scripted answers' record of a form.
  virtual std::string DisplayText() const { return {}; }

  // Starts a drag from this control: at once, or once the pointer has moved
  // Threshold pixels (5 when negative) with the button held. OnStartDrag
  // fires when the drag really starts. While a drag is over a list, a grid
  // or another scrolled control near its top or bottom edge, that control
  // scrolls a line per pointer move and per tick of the drag's timer.
  void BeginDrag(bool Immediate, int Threshold = -1);
  void EndDrag(bool Drop);
  bool Dragging() const;
  TDragMode DragMode() const { return dragMode_; }
  void SetDragMode(TDragMode mode) { dragMode_ = mode; }
  // The pointer shown while this control is the source of a drag over a
  // target that accepts it (over one that does not: crNoDrop).
  TCursor DragCursor() const { return dragCursor_; }
  void SetDragCursor(TCursor cursor) { dragCursor_ = cursor; }

  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  TDragOverEvent OnDragOver;
  TDragDropEvent OnDragDrop;
  TEndDragEvent OnEndDrag;
  TStartDragEvent OnStartDrag;
  // Fires after the control's size changed (SetBounds, alignment, and for a
  // form the user's resizing).
  TNotifyEvent OnResize;
  TMouseWheelEvent OnMouseWheel;
  // Fires before PopupMenu (if any) shows at a right click or the menu key.
  TContextPopupEvent OnContextPopup;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 protected:
  // A left press on the control, before OnMouseDown (a list box reports the
  // pressed line as clicked here).
  virtual void BeforeMouseDown(int x, int y) { (void)x; (void)y; }
  // Called by the parent when its font changes.
  void ParentFontChanged(const TFont& font);
  virtual void FontChanged();
  virtual void ColorChanged();
  void ApplyHint();

  std::string text_;
  TWinControl* parent_ = nullptr;
  int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
  bool visible_ = true;

 private:
  friend class TWinControl;
  friend struct ControlAccess;
  std::unique_ptr<Impl> impl_;
  TAlign align_ = alNone;
  bool enabled_ = true;
  std::string hint_;
  bool showHint_ = false;
  TColor color_ = clDefault;
  TFont font_;
  bool parentFont_ = true;
  bool applyingParentFont_ = false;
  TCursor cursor_ = crDefault;
  TPopupMenu* popupMenu_ = nullptr;
  TDragMode dragMode_ = dmManual;
  TCursor dragCursor_ = crDrag;
};

class TWinControl : public TControl {
 public:
  explicit TWinControl(TComponent* AOwner);
  ~TWinControl() override;

  int ControlCount() const { return int(controls_.size()); }
  TControl* Controls(int index) const { return controls_.at(size_t(index)); }

  bool Focused() const;
  bool CanFocus() const;
  virtual void SetFocus();
  int TabOrder() const;
  void SetTabOrder(int order);
  bool TabStop() const { return tabStop_; }
  void SetTabStop(bool stop);

  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 public:
  // Places the aligned children: top, bottom, left and right ones along the
  // edges in their order, the client one in what is left.
  void Realign();

 protected:
  // The control has just received the focus (before OnEnter).
  virtual void FocusEntered() {}
  void FontChanged() override;
  void ApplyTabOrder();

 private:
  friend class TControl;
  friend struct ControlAccess;
  std::vector<TControl*> controls_;
  bool tabStop_ = true;
};

// Input as a user gives it, for tests: sent through the same dispatch as
// the desktop's input (coordinates in the control's client area; Shift holds
// the buttons held during a move).
void SimulateMouseDown(TControl* control, TMouseButton button, TShiftState shift, int x, int y);
void SimulateMouseMove(TControl* control, TShiftState shift, int x, int y);
void SimulateMouseUp(TControl* control, TMouseButton button, TShiftState shift, int x, int y);
void SimulateClick(TControl* control, int x, int y);
void SimulateDblClick(TControl* control, int x, int y);
// A wheel turned over the control at (x, y): delta 120 per notch away from the user.
void SimulateMouseWheel(TControl* control, TShiftState shift, int delta, int x, int y);
// A right click asking for the control's context menu at (x, y).
void SimulateContextPopup(TControl* control, int x, int y);
// The pointer the program shows now (a drag's cursor while dragging).
TCursor ShownCursor();
// A key pressed and released in the control (it takes the focus first).
void SimulateKey(TWinControl* control, uint16_t key, TShiftState shift = {});
// Characters typed into the control, one key press each.
void SimulateTyping(TWinControl* control, const std::string& text);

}  // namespace calvenor::platform
