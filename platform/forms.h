#pragma once
// Forms (windows), the application and the screen.
//
// A form is built in its constructor (controls created with the form as
// owner) and created through CreateForm, which then fires OnCreate:
//
//   class TAboutBox : public TForm {
//    public:
//     explicit TAboutBox(TComponent* AOwner);
//     TLabel* Label1;
//     TButton* OKBtn;
//   };
//   auto* box = CreateForm<TAboutBox>(nullptr);
//   box->ShowModal();
//   box->Free();
//
// Width and Height are the outer size of the window, frame included (a frame
// of 4 pixels and a caption of 23 for a bordered window), so the forms'
// placed sizes are whole-window sizes;
// ClientWidth and ClientHeight the area the controls are placed in (below
// the menu bar).
//
// ShowModal runs a nested event loop until ModalResult is set (a button with
// a modal result sets it; Close sets mrCancel) and OnCloseQuery and OnClose
// let the form close; timers keep firing inside it. Under test every modal
// form passes through the scripted answers (platform/scriptedui.h): the
// answer runs while the form is open, and a PumpEvents() in it runs the
// closing as the loop would (so a test sees OnClose keep the form open).

#include <string>
#include <vector>

#include "platform/controls.h"

namespace calvenor::platform {

class OsPath;  // platform/ospath.h

class TMainMenu;

using TModalResult = int;
constexpr TModalResult mrNone = 0, mrOk = 1, mrCancel = 2, mrAbort = 3, mrRetry = 4, mrIgnore = 5, mrYes = 6,
                       mrNo = 7, mrAll = 8, mrNoToAll = 9, mrYesToAll = 10, mrClose = 11;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TWindowState { wsNormal, wsMinimized, wsMaximized };
enum TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TPosition { poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
                 poMainFormCenter, poOwnerFormCenter };
enum TFormStyle { fsNormal, fsStayOnTop };

using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  // Fires OnCreate once (CreateForm calls it after the constructor).
  void DoCreate();
  void BeforeDestruction() override;

  void SetVisible(bool visible) override;
  // A disabled form (a notice) takes neither the keyboard nor the mouse;
  // its controls are drawn as they stand, not greyed, so that its text reads
  // as plain text.
  void SetEnabled(bool enabled) override;
  void Show();
  TModalResult ShowModal();
  // Closes the form: a modal form ends its loop with mrCancel; otherwise
  // OnCloseQuery and OnClose decide (hide, free, minimise or stay).
  void Close();
  // Frees the form once the current event is handled.
  void Release();
  bool Modal() const { return modalDepth_ > 0; }
  TModalResult ModalResult() const { return modalResult_; }
  void SetModalResult(TModalResult result);

  void SetText(const std::string& s) override;  // the window caption
  void SetBounds(int left, int top, int width, int height) override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int w);
  void SetClientHeight(int h);
  void SetColor(TColor color) override;

  TWindowState WindowState() const;
  void SetWindowState(TWindowState state);
  TFormBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TFormBorderStyle style);
  TPosition Position() const { return position_; }
  void SetPosition(TPosition position) { position_ = position; }
  TFormStyle FormStyle() const { return formStyle_; }
  void SetFormStyle(TFormStyle style);
  bool KeyPreview() const { return keyPreview_; }
  void SetKeyPreview(bool preview) { keyPreview_ = preview; }
  // Kept for the program's calls: forms keep their designed pixel sizes.
  bool Scaled() const { return scaled_; }
  void SetScaled(bool scaled) { scaled_ = scaled; }
  bool AutoScroll() const { return autoScroll_; }
  void SetAutoScroll(bool on) { autoScroll_ = on; }

  TMainMenu* Menu() const { return menu_; }
  void SetMenu(TMainMenu* menu);
  // The control with the focus on this form (or to receive it when shown).
  TWinControl* ActiveControl() const;
  void SetActiveControl(TWinControl* control);
  bool Active() const;
  // The window icon from a picture file; false when it cannot be read.
  bool LoadIcon(const std::string& path);
  void BringToFront();

  // A canvas with the form's font, for measuring text (TextWidth,
  // TextHeight); the program paints on images, not on the form itself.
  TCanvas* Canvas();

  // The form's client area as a picture (the caller frees it), and the same
  // written to a PNG file.
  TBitmap* GetFormImage();
  [[nodiscard]] bool SaveFormImage(const std::string& path);

  // What a scripted answer and a test failure show of the form: its caption
  // and the captions of its visible labels.
  virtual std::string ScriptText() const;

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TCloseQueryEvent OnCloseQuery;
  TNotifyEvent OnDestroy;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;

  struct FormState;
  FormState* state() const { return state_.get(); }

 private:
  friend struct FormAccess;
  bool CloseQuery();
  void CloseModal();
  void PlaceOnShow();
  // Brings the bounds inside the screen's work area (a normal window).
  void FitOnScreen();
  void ApplyGeometry();
  int FrameWidth() const;
  int CaptionHeight() const;
  int MenuHeight() const;

  std::unique_ptr<FormState> state_;
  TModalResult modalResult_ = mrNone;
  int modalDepth_ = 0;
  TFormBorderStyle borderStyle_ = bsSizeable;
  TPosition position_ = poDesigned;
  TFormStyle formStyle_ = fsNormal;
  bool keyPreview_ = false;
  bool scaled_ = true;
  bool autoScroll_ = false;
  bool created_ = false;
  bool destroying_ = false;
  bool placed_ = false;
  TMainMenu* menu_ = nullptr;
  TWindowState windowState_ = wsNormal;
};

template <class F, class... A>
F* CreateForm(A&&... args) {
  F* form = new F(std::forward<A>(args)...);
  form->DoCreate();
  return form;
}

// Holds a form made for one modal showing from its creation to its end: the
// form is freed when the holder goes out of scope, whether the caller returns,
// leaves early or an exception passes through (unless the form has already
// gone, freed by itself or its owner).
//   TModalForm<TAboutBox> box(nullptr);     // CreateForm: fires OnCreate
//   box->Label1->SetCaption("Calvenor");
//   if (box.ShowModal() == mrOk) ...        // freed at the end of the scope
template <class F>
class TModalForm {
 public:
  template <class... A>
  explicit TModalForm(A&&... args) : form_(CreateForm<F>(std::forward<A>(args)...)) {}
  ~TModalForm() {
    if (form_ != nullptr && FormAlive(form_)) form_->Free();
  }
  TModalForm(const TModalForm&) = delete;
  TModalForm& operator=(const TModalForm&) = delete;

  F* Form() const { return form_; }
  F* operator->() const { return form_; }
  F& operator*() const { return *form_; }
  TModalResult ShowModal() { return form_->ShowModal(); }

 private:
  F* form_;
};

// A key typed while events were pumped.
struct TTypedKey {
  uint16_t Key = 0;
  TShiftState Shift;
  char Char = 0;     // 0 when the key types no character
  bool Keypad = false;
};

using TDeactivateEvent = TNotifyEvent;

class TApplication : public TComponent {
 public:
  TApplication();
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& title);
  const std::string& HelpFile() const { return helpFile_; }
  void SetHelpFile(const std::string& file) { helpFile_ = file; }
  int HintPause() const { return hintPause_; }
  void SetHintPause(int ms) { hintPause_ = ms; }
  int HintHidePause() const { return hintHidePause_; }
  void SetHintHidePause(int ms) { hintHidePause_ = ms; }
  // The first form created, the program's main window.
  TForm* MainForm() const { return mainForm_; }
  void SetMainForm(TForm* form) { mainForm_ = form; }
  // The forms that exist, in the order they were created.
  int FormCount() const;
  TForm* Forms(int index) const;
  bool Active() const;
  void Minimize();
  void Restore();
  void BringToFront();
  // Dispatches every waiting event.
  void ProcessMessages();
  // Asks the program to end: waits and modal loops are cancelled first.
  void Terminate();
  bool Terminated() const;
  // The full path of the running program as the system names it.
  OsPath ExeName() const;
  // Opens the help page of a context number (platform/help.h); false when
  // there is none.
  bool HelpContext(int context);

  TNotifyEvent OnActivate;
  TDeactivateEvent OnDeactivate;

 private:
  std::string title_;
  std::string helpFile_;
  int hintPause_ = 500;
  int hintHidePause_ = 2500;
  TForm* mainForm_ = nullptr;
};

TApplication* Application();
// Whether the form still exists (it is one of the application's forms).
bool FormAlive(const TForm* form);

class TScreen : public TObject {
 public:
  int Width() const;
  int Height() const;
  // The part of the screen windows may take (without the desktop's panels).
  TRect WorkAreaRect() const;
  int WorkAreaLeft() const { return WorkAreaRect().Left; }
  int WorkAreaTop() const { return WorkAreaRect().Top; }
  int WorkAreaWidth() const { return WorkAreaRect().Width(); }
  int WorkAreaHeight() const { return WorkAreaRect().Height(); }
  int PixelsPerInch() const { return 96; }
  // The font names the program may ask for (those it maps to installed faces).
  const std::vector<std::string>& Fonts() const;
  TCursor Cursor() const { return cursor_; }
  void SetCursor(TCursor cursor);
  // The control with the keyboard focus; during OnExit the control that
  // receives it.
  TWinControl* ActiveControl() const;
  TForm* ActiveForm() const;
  int FormCount() const { return Application()->FormCount(); }
  TForm* Forms(int index) const { return Application()->Forms(index); }

 private:
  TCursor cursor_ = crDefault;
};

TScreen* Screen();

// A window's bounds brought wholly inside an area of the screen: a window
// wider or higher than the area takes the area's width or height, and one
// that reaches past an edge moves back in. Every form is placed so when it
// is shown and whenever its bounds change while it shows.
TRect FitWindowInArea(const TRect& window, const TRect& area);

// Dispatches every waiting event (timers, paints, input) and returns; the
// keys typed meanwhile are appended to typed when given. False when the
// program was asked to end: the caller cancels its wait.
bool PumpEvents(std::vector<TTypedKey>* typed = nullptr);
// The program was asked to end (the desktop's request, the main window
// closed, Terminate). Waits and modal loops end instead of the process.
bool QuitRequested();
void ClearQuitRequest();

// Shows a form's client area as a PNG file (for the headless image tests).
[[nodiscard]] bool SaveControlImage(TControl* control, const std::string& path);

}  // namespace calvenor::platform
