#include "platform/forms.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "platform/internal/controlimpl.h"
#include "platform/internal/qtbridge.h"
#include "platform/menus.h"
#include "platform/scriptedui.h"

namespace calvenor::platform {

struct TForm::FormState {
  QPointer<QWidget> window;
  QPointer<QWidget> client;
  QEventLoop* loop = nullptr;
  QPointer<QWindow> owner;  // the window a modal form belongs to while it shows
  TWinControl* lastFocused = nullptr;
  TWinControl* activeControl = nullptr;
  bool freeAfterClose = false;
  bool releasing = false;
  bool scriptClosed = false;  // a pump during its scripted answer closed it
  // The frame position last asked of the window manager for the shown
  // window, until the window is seen there (or hidden).
  std::optional<QPoint> framePosAsked;
  int frameWaits = 0;           // looks for the frame of the shown window
  bool frameWaitQueued = false;
  std::unique_ptr<TCanvas> canvas;
};

namespace {

constexpr int kFrameWaitMs = 50;
constexpr int kFrameWaitTries = 20;

// Windows on an X display are framed by a window manager; the off-screen
// and other displays place a window where it is asked to be.
bool WindowManagerFrames() {
  return QGuiApplication::platformName() == QLatin1String("xcb");
}

std::vector<TForm*> g_forms;
TForm* g_activeForm = nullptr;  // the form last activated
bool g_quit = false;
int g_waits = 0;
int g_modalLoops = 0;
std::vector<QEventLoop*> g_loops;
std::vector<TTypedKey>* g_typed = nullptr;
std::vector<TForm*> g_scripted;  // modal forms whose scripted answer runs

std::vector<TForm*> g_modalForms;  // the modal forms showing, the innermost last

bool Alive(TForm* form) { return std::find(g_forms.begin(), g_forms.end(), form) != g_forms.end(); }

void ForgetModal(TForm* form) {
  const auto it = std::find(g_modalForms.rbegin(), g_modalForms.rend(), form);
  if (it != g_modalForms.rend()) g_modalForms.erase(std::next(it).base());
}

// Turns the desktop's request to end into a cancel of the waits and modal
// loops under way; the program's main loop ends once they have unwound.
class QuitFilter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (watched != qApp || e->type() != QEvent::Quit) return false;
    g_quit = true;
    for (QEventLoop* loop : g_loops) loop->quit();
    return g_modalLoops > 0 || g_waits > 0;
  }
};

void EnsureAppHooks() {
  static bool done = false;
  if (done || qApp == nullptr) return;
  done = true;
  qApp->installEventFilter(new QuitFilter);
  QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp, [](Qt::ApplicationState st) {
    TApplication* app = Application();
    if (st == Qt::ApplicationActive && app->OnActivate) app->OnActivate(app);
    if (st != Qt::ApplicationActive && app->OnDeactivate) app->OnDeactivate(app);
  });
}

void EndMainLoopSoon() {
  QTimer::singleShot(0, qApp, [] {
    if (g_modalLoops == 0 && g_waits == 0) QCoreApplication::exit(0);
  });
}

}  // namespace

namespace internal {

TWinControl* FormLastFocused(TForm* form) { return form->state()->lastFocused; }
void SetFormLastFocused(TForm* form, TWinControl* control) {
  form->state()->lastFocused = control;
  form->state()->activeControl = control;
}

void NoteTypedKey(uint16_t key, TShiftState shift, char typed, bool keypad) {
  if (g_typed != nullptr) g_typed->push_back(TTypedKey{key, shift, typed, keypad});
}

bool FormPreEvent(TForm* form, QWidget* target, QEvent* e) {
  if (target == form->state()->window && e->type() == QEvent::Close) {
    e->ignore();
    form->Close();
    return true;
  }
  return false;
}

}  // namespace internal

// Reaches the form's private layout for the dispatch.
struct FormAccess {
  static void CloseScripted(TForm* f) {
    if (f->modalResult_ == mrNone || f->state_->scriptClosed) return;
    f->CloseModal();
    if (f->modalResult_ != mrNone) f->state_->scriptClosed = true;
  }
  static void Resized(TForm* f) {
    QWidget* win = f->state_->window;
    if (win == nullptr) return;
    f->width_ = win->width() + 2 * f->FrameWidth();
    f->height_ = win->height() + 2 * f->FrameWidth() + f->CaptionHeight();
    f->ApplyGeometry();
    f->Realign();
    if (f->OnResize) f->OnResize(f);
  }
  static void Moved(TForm* f) {
    QWidget* win = f->state_->window;
    if (win == nullptr) return;
    f->left_ = win->x();
    f->top_ = win->y();
    if (f->state_->framePosAsked == win->pos()) f->state_->framePosAsked.reset();
  }
};

namespace internal {

void FormPostEvent(TForm* form, QWidget* target, QEvent* e) {
  if (target != form->state()->window) return;
  switch (e->type()) {
    case QEvent::Resize:
      FormAccess::Resized(form);
      break;
    case QEvent::Move:
      FormAccess::Moved(form);
      break;
    case QEvent::WindowActivate: {
      // The form left is told first, then the form reached. Coming back
      // from another program activates nothing (the application is told).
      TForm* previous = g_activeForm;
      if (previous == form) break;
      g_activeForm = form;
      if (previous != nullptr && Alive(previous) && previous->OnDeactivate) previous->OnDeactivate(previous);
      if (Alive(form) && form->OnActivate) form->OnActivate(form);
      break;
    }
    case QEvent::WindowDeactivate: {
      // Leaving for a window that is not a form (a message box, the help
      // window) deactivates the form now; leaving the program does not.
      QWidget* next = QApplication::activeWindow();
      if (form != g_activeForm || next == nullptr) break;
      bool isForm = false;
      for (TForm* f : g_forms) isForm = isForm || internal::Widget(f) == next;
      if (isForm) break;
      g_activeForm = nullptr;
      if (form->OnDeactivate) form->OnDeactivate(form);
      break;
    }
    default:
      break;
  }
}

}  // namespace internal

// ---- TForm

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner), state_(std::make_unique<FormState>()) {
  EnsureAppHooks();
  auto* win = new internal::Hooked<QWidget>(this, nullptr, Qt::Window);
  auto* client = new internal::Hooked<QWidget>(this, win);
  win->setFocusPolicy(Qt::NoFocus);
  state_->window = win;
  state_->client = client;
  impl()->client = client;
  visible_ = false;
  internal::InitControl(this, win, client);
  g_forms.push_back(this);
  SetColor(clBtnFace);
  SetBounds(0, 0, 400, 300);
}

TForm::~TForm() {
  if (g_activeForm == this) g_activeForm = nullptr;
  g_forms.erase(std::remove(g_forms.begin(), g_forms.end(), this), g_forms.end());
  g_scripted.erase(std::remove(g_scripted.begin(), g_scripted.end(), this), g_scripted.end());
  if (Application()->MainForm() == this) Application()->SetMainForm(nullptr);
  if (state_->loop != nullptr) state_->loop->quit();
}

void TForm::DoCreate() {
  if (created_) return;
  created_ = true;
  if (OnCreate) OnCreate(this);
}

void TForm::BeforeDestruction() {
  if (destroying_) return;
  destroying_ = true;
  if (OnDestroy) OnDestroy(this);
}

int TForm::FrameWidth() const { return borderStyle_ == bsNone ? 0 : 4; }
int TForm::CaptionHeight() const { return borderStyle_ == bsNone ? 0 : 23; }
int TForm::MenuHeight() const {
  if (menu_ == nullptr) return 0;
  QWidget* bar = internal::MenuBarWidget(menu_);
  return bar != nullptr && !bar->isHidden() ? bar->sizeHint().height() : 0;
}

void TForm::ApplyGeometry() {
  QWidget* win = state_->window;
  if (win == nullptr) return;
  const int fw = FrameWidth();
  const int cw = std::max(0, width_ - 2 * fw);
  const int ch = std::max(0, height_ - 2 * fw - CaptionHeight());
  const QPoint at(left_, top_);
  if (win->pos() != at) {
    // A window on the screen is placed by its frame's corner, as the
    // window manager frames it. Until the manager has framed a window just
    // shown, the toolkit takes a frame corner for the window's inner corner
    // (the title bar would go above the screen's edge): the place is asked
    // for once the frame is known, or after a second without a frame (no
    // window manager). A place already asked for is not asked again while
    // the manager's answer is on its way, as a manager that finds the frame
    // already there may send no answer and leave the window's place wrong.
    if (win->isVisible() && win->windowHandle() != nullptr) {
      const bool framed = borderStyle_ == bsNone || !WindowManagerFrames() || win->frameGeometry() != win->geometry();
      if (!framed && state_->frameWaits < kFrameWaitTries) {
        if (!state_->frameWaitQueued) {
          state_->frameWaitQueued = true;
          ++state_->frameWaits;
          QTimer::singleShot(kFrameWaitMs, win, [this] {
            state_->frameWaitQueued = false;
            ApplyGeometry();
          });
        }
      } else if (state_->framePosAsked != at) {
        state_->framePosAsked = at;
        // The inner corner is asked for, at the offset the manager's frame
        // shows: the toolkit's own translation of a frame corner can use
        // frame margins it has not learnt again since the last change, and
        // then puts the inner corner there (the title bar above the screen).
        win->windowHandle()->setPosition(at + (win->geometry().topLeft() - win->frameGeometry().topLeft()));
      }
    } else {
      win->move(at);
    }
  }
  // A window of a fixed border (a dialog, a single or tool border) tells the
  // window manager that it takes no other size: the manager then draws no
  // resize handle with grips along its bottom edge.
  const bool fixed = borderStyle_ == bsDialog || borderStyle_ == bsSingle || borderStyle_ == bsToolWindow;
  if (fixed) {
    if (win->minimumSize() != QSize(cw, ch) || win->maximumSize() != QSize(cw, ch)) win->setFixedSize(cw, ch);
  } else {
    if (win->minimumSize() != QSize(0, 0)) win->setMinimumSize(0, 0);
    if (win->maximumSize() != QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX))
      win->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (win->size() != QSize(cw, ch)) win->resize(cw, ch);
  }
  const int mh = MenuHeight();
  if (menu_ != nullptr)
    if (QWidget* bar = internal::MenuBarWidget(menu_)) bar->setGeometry(0, 0, cw, mh);
  state_->client->setGeometry(0, mh, cw, std::max(0, ch - mh));
}

void TForm::SetBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = std::max(0, width);
  height_ = std::max(0, height);
  if (visible_ && state_->window != nullptr && state_->window->isVisible()) FitOnScreen();
  ApplyGeometry();
  Realign();
}

void TForm::FitOnScreen() {
  if (windowState_ != wsNormal) return;
  const TRect fitted = FitWindowInArea(BoundsRect(), Screen()->WorkAreaRect());
  left_ = fitted.Left;
  top_ = fitted.Top;
  width_ = fitted.Width();
  height_ = fitted.Height();
}

int TForm::ClientWidth() const { return std::max(0, width_ - 2 * FrameWidth()); }
int TForm::ClientHeight() const { return std::max(0, height_ - 2 * FrameWidth() - CaptionHeight() - MenuHeight()); }
void TForm::SetClientWidth(int w) { SetBounds(left_, top_, w + 2 * FrameWidth(), height_); }
void TForm::SetClientHeight(int h) {
  SetBounds(left_, top_, width_, h + 2 * FrameWidth() + CaptionHeight() + MenuHeight());
}

void TForm::SetColor(TColor color) {
  TControl::SetColor(color);
  if (QWidget* c = state_->client) {
    QPalette pal = c->palette();
    pal.setColor(QPalette::Window, internal::ToQColor(color));
    c->setPalette(pal);
    c->setAutoFillBackground(true);
  }
}

void TForm::SetText(const std::string& s) {
  text_ = s;
  if (QWidget* w = state_->window) w->setWindowTitle(internal::FromCp1252(s));
}

void TForm::SetBorderStyle(TFormBorderStyle style) {
  borderStyle_ = style;
  QWidget* w = state_->window;
  if (w == nullptr) return;
  Qt::WindowFlags flags = Qt::Window;
  if (style == bsNone) flags |= Qt::FramelessWindowHint;
  if (style == bsDialog) flags = Qt::Dialog;
  if (style == bsToolWindow || style == bsSizeToolWin) flags = Qt::Tool;
  if (formStyle_ == fsStayOnTop) flags |= Qt::WindowStaysOnTopHint;
  const bool shown = w->isVisible();
  w->setWindowFlags(flags);
  ApplyGeometry();
  if (shown) w->show();
}

void TForm::SetFormStyle(TFormStyle style) {
  formStyle_ = style;
  SetBorderStyle(borderStyle_);
}

TWindowState TForm::WindowState() const {
  QWidget* w = state_->window;
  if (w == nullptr || !w->isVisible()) return windowState_;
  if (w->isMinimized()) return wsMinimized;
  if (w->isMaximized()) return wsMaximized;
  return wsNormal;
}

void TForm::SetWindowState(TWindowState state) {
  windowState_ = state;
  QWidget* w = state_->window;
  if (w == nullptr || !w->isVisible()) return;
  if (state == wsMinimized) w->showMinimized();
  else if (state == wsMaximized) w->showMaximized();
  else w->showNormal();
}

void TForm::SetMenu(TMainMenu* menu) {
  if (menu_ != nullptr)
    if (QWidget* bar = internal::MenuBarWidget(menu_)) bar->hide();
  menu_ = menu;
  if (menu_ != nullptr) internal::AttachMenuBar(menu_, state_->window, this);
  ApplyGeometry();
}

TWinControl* TForm::ActiveControl() const {
  TWinControl* focused = internal::FocusedControl();
  if (focused != nullptr && focused->ParentForm() == this) return focused;
  return state_->activeControl;
}

void TForm::SetActiveControl(TWinControl* control) {
  state_->activeControl = control;
  if (control != nullptr) control->SetFocus();
}

bool TForm::Active() const { return state_->window != nullptr && state_->window->isActiveWindow(); }

namespace internal {

QList<QImage> ReadPlainIconFile(const std::string& path) {
  QFile file(QtPathOf(path));
  if (!file.open(QIODevice::ReadOnly) || file.size() > (1 << 22)) return {};
  const QByteArray bytes = file.readAll();
  const auto* data = reinterpret_cast<const uchar*>(bytes.constData());
  const qsizetype size = bytes.size();
  auto u16 = [data](qsizetype at) { return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8; };
  auto u32 = [&u16](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
  if (size < 6 || u16(0) != 0 || u16(2) != 1) return {};
  const qsizetype count = u16(4);
  if (count == 0 || size < 6 + 16 * count) return {};
  QList<QImage> pictures;
  for (qsizetype i = 0; i < count; ++i) {
    const qsizetype entry = 6 + 16 * i;
    const int w = data[entry] == 0 ? 256 : data[entry];
    const int h = data[entry + 1] == 0 ? 256 : data[entry + 1];
    const qsizetype at = u32(entry + 12);
    // A bitmap header of 40 bytes, one plane, 32 bits, no compression, no
    // colour table, the sizes the entry names (the height counts the mask).
    if (at < 0 || at > size - 40 || u32(at) != 40 || int32_t(u32(at + 4)) != w || int32_t(u32(at + 8)) != 2 * h ||
        u16(at + 12) != 1 || u16(at + 14) != 32 || u32(at + 16) != 0 || u32(at + 32) != 0)
      return {};
    const qsizetype pixels = at + 40;
    if (size - pixels < qsizetype(w) * h * 4) return {};
    QImage image(w, h, QImage::Format_ARGB32);
    bool anyAlpha = false;
    for (int y = 0; y < h; ++y) {
      const uchar* row = data + pixels + qsizetype(h - 1 - y) * w * 4;  // rows from the bottom up
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < w; ++x, row += 4) {
        line[x] = qRgba(row[2], row[1], row[0], row[3]);
        anyAlpha = anyAlpha || row[3] != 0;
      }
    }
    if (!anyAlpha) return {};  // the mask would decide what shows
    pictures.push_back(std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }
  return pictures;
}

}  // namespace internal

bool TForm::LoadIcon(const std::string& path) {
  // The program's icons are plain 32-bit pictures, read here without the
  // picture format modules (loading them costs more than the pictures);
  // anything else is read by the general readers.
  QIcon icon;
  const QList<QImage> pictures = internal::ReadPlainIconFile(path);
  for (const QImage& picture : pictures) icon.addPixmap(QPixmap::fromImage(picture));
  if (pictures.isEmpty()) icon = QIcon(internal::QtPathOf(path));
  if (icon.isNull() || state_->window == nullptr) return false;
  state_->window->setWindowIcon(icon);
  return true;
}

namespace {
// The offscreen platform has no stacking order to change.
void RaiseWindow(QWidget* w) {
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) w->raise();
  w->activateWindow();
}
}  // namespace

void TForm::BringToFront() {
  if (QWidget* w = state_->window) RaiseWindow(w);
}

void TForm::PlaceOnShow() {
  if (placed_) return;
  placed_ = true;
  QRect area;
  if (position_ == poScreenCenter || position_ == poDesktopCenter) {
    if (QScreen* s = QGuiApplication::primaryScreen()) area = s->availableGeometry();
  } else if (position_ == poMainFormCenter || position_ == poOwnerFormCenter) {
    TForm* center = position_ == poOwnerFormCenter ? dynamic_cast<TForm*>(Owner()) : nullptr;
    if (center == nullptr) center = Application()->MainForm();
    if (center != nullptr && center != this) area = QRect(center->Left(), center->Top(), center->Width(), center->Height());
  }
  if (area.isValid()) SetBounds(area.x() + (area.width() - width_) / 2, area.y() + (area.height() - height_) / 2, width_, height_);
}

void TForm::SetVisible(bool visible) {
  if (visible) {
    Show();
    return;
  }
  const bool was = visible_;
  visible_ = false;
  state_->framePosAsked.reset();
  if (QWidget* w = state_->window) w->hide();
  if (was && OnHide) OnHide(this);
}

void TForm::SetEnabled(bool enabled) {
  TWinControl::SetEnabled(enabled);
  // The toolkit would grey every control of a disabled window: the window
  // stays enabled for it, Show keeps the keyboard from it, and its controls
  // take no clicks.
  if (QWidget* w = state_->window) {
    w->setEnabled(true);
    w->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
  }
}

void TForm::Show() {
  QWidget* w = state_->window;
  if (w == nullptr) return;
  if (visible_ && w->isVisible()) {
    BringToFront();
    return;
  }
  visible_ = true;
  state_->framePosAsked.reset();
  state_->frameWaits = 0;
  PlaceOnShow();
  ApplyGeometry();
  if (OnShow) OnShow(this);
  if (!visible_) return;  // OnShow hid it again
  // Wholly on the screen, where the form placed itself: the window manager
  // is told the place was chosen (else it places the window by its own rule).
  FitOnScreen();
  ApplyGeometry();
  Realign();
  w->move(left_, top_);
  // A modal form belongs to the window it was opened from (given once its
  // place is set, so that it is placed by its frame's corner as any window).
  if (state_->owner != nullptr) {
    w->winId();
    if (QWindow* own = w->windowHandle(); own != nullptr && own != state_->owner) own->setTransientParent(state_->owner);
  }
  // A disabled form (a notice) shows without taking the keyboard.
  w->setAttribute(Qt::WA_ShowWithoutActivating, !Enabled());
  w->setWindowFlag(Qt::WindowDoesNotAcceptFocus, !Enabled());
  if (windowState_ == wsMaximized) w->showMaximized();
  else if (windowState_ == wsMinimized) w->showMinimized();
  else w->show();
  if (Enabled()) RaiseWindow(w);
}

std::string TForm::ScriptText() const {
  std::string text;
  std::function<void(const TWinControl*)> walk = [&](const TWinControl* parent) {
    for (int i = 0; i < parent->ControlCount(); ++i) {
      TControl* c = parent->Controls(i);
      if (!c->Visible()) continue;
      const std::string t = c->DisplayText();
      if (!t.empty()) text += (text.empty() ? "" : " / ") + t;
      if (auto* wc = dynamic_cast<const TWinControl*>(c)) walk(wc);
    }
  };
  walk(this);
  return text;
}

void TForm::SetModalResult(TModalResult result) {
  modalResult_ = result;
  if (result != mrNone && state_->loop != nullptr) state_->loop->quit();
}

bool TForm::CloseQuery() {
  bool canClose = true;
  if (OnCloseQuery) OnCloseQuery(this, canClose);
  return canClose;
}

void TForm::CloseModal() {
  TCloseAction action = caHide;
  if (!CloseQuery()) {
    action = caNone;
  } else if (OnClose) {
    OnClose(this, action);
  }
  if (action == caNone) modalResult_ = mrNone;
  else if (action == caFree) state_->freeAfterClose = true;
}

namespace {

// The window a modal form belongs to while it shows: the form it was asked
// from (the active one), else the innermost modal form on the screen. The
// window manager keeps a window in front of the window it belongs to, so a
// click on the main window cannot bring it over a dialog that holds the
// keyboard, and closing a window of the chain hands the keyboard back to the
// one under it. A form asked for while no window of the program is active
// (as a dialog closes) belongs to none: the window manager then gives it the
// keyboard as it gives it to a new window of the program.
QWindow* ModalOwnerWindow(TForm* form, TForm* active) {
  std::vector<TForm*> candidates{active};
  for (auto it = g_modalForms.rbegin(); it != g_modalForms.rend(); ++it) candidates.push_back(*it);
  for (TForm* owner : candidates) {
    if (owner == nullptr || owner == form || !Alive(owner) || !owner->Visible()) continue;
    QWidget* ow = internal::Widget(owner);
    if (ow != nullptr && ow->isVisible() && ow->windowHandle() != nullptr) return ow->windowHandle();
  }
  return nullptr;
}

// While a modal form's OnShow runs its window is not up yet, so the window
// system does not yet keep the pointer from the windows behind it; OnShow
// may wait (for a lock) and dispatch events meanwhile. The mouse input of
// those windows is dropped until the form shows, as it is while it shows:
// the release of the double click that opened it, or a click on the window
// behind, would otherwise run a handler there under the opening form.
class ModalOpeningMouseGuard : public QObject {
 public:
  ModalOpeningMouseGuard() : before_(QApplication::activeModalWidget()) { qApp->installEventFilter(this); }
  ~ModalOpeningMouseGuard() override { qApp->removeEventFilter(this); }
  ModalOpeningMouseGuard(const ModalOpeningMouseGuard&) = delete;
  ModalOpeningMouseGuard& operator=(const ModalOpeningMouseGuard&) = delete;

  bool eventFilter(QObject* watched, QEvent* e) override {
    switch (e->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
        break;
      default:
        return false;
    }
    QWidget* target = qobject_cast<QWidget*>(watched);
    if (target == nullptr) return false;
    // A window the opening shows meanwhile (a message) takes its clicks.
    QWidget* modal = QApplication::activeModalWidget();
    return modal == nullptr || modal == before_ || target->window() != modal->window();
  }

 private:
  QPointer<QWidget> before_;
};

}  // namespace

TModalResult TForm::ShowModal() {
  QWidget* w = state_->window;
  if (w == nullptr) return mrCancel;
  TForm* previous = Screen()->ActiveForm();
  modalResult_ = mrNone;
  ++modalDepth_;
  ++g_modalLoops;
  w->setWindowModality(Qt::ApplicationModal);
  state_->owner = ModalOwnerWindow(this, previous);
  g_modalForms.push_back(this);
  {
    ModalOpeningMouseGuard guard;
    Show();
  }
  if (DialogsScripted()) {
    QCoreApplication::processEvents();
    ShownDialog shown;
    shown.Kind = DialogKind::Form;
    shown.Name = ClassName();
    shown.Caption = Caption();
    shown.Text = ScriptText();
    const std::optional<DialogAnswer> answer = TakeScriptedAnswer(shown);
    g_scripted.push_back(this);
    if (answer) {
      try {
        if (answer->WhileShown) answer->WhileShown(*this);
        else if (modalResult_ == mrNone) modalResult_ = answer->Result;
      } catch (...) {
        // The showing ends with the exception: the form is no longer modal
        // and can be freed on the way out.
        --g_modalLoops;
        ForgetModal(this);
        if (Alive(this)) {
          g_scripted.erase(std::remove(g_scripted.begin(), g_scripted.end(), this), g_scripted.end());
          --modalDepth_;
          w->hide();
          visible_ = false;
          w->setWindowModality(Qt::NonModal);
          state_->owner = nullptr;
          if (QWindow* own = w->windowHandle()) own->setTransientParent(nullptr);
        }
        throw;
      }
    }
    if (Alive(this)) {
      g_scripted.erase(std::remove(g_scripted.begin(), g_scripted.end(), this), g_scripted.end());
      if (!state_->scriptClosed) {
        const bool answered = modalResult_ != mrNone;
        if (!answered) modalResult_ = mrCancel;
        CloseModal();
        if (modalResult_ == mrNone) {
          // A script cannot wait for a person: the form closes anyway.
          if (answered) ReportScriptFailure("Form " + ClassName() + " refused to close after its scripted answer");
          modalResult_ = mrCancel;
        }
      }
      state_->scriptClosed = false;
    }
  } else {
    QEventLoop loop;
    state_->loop = &loop;
    g_loops.push_back(&loop);
    for (;;) {
      if (modalResult_ == mrNone && !g_quit) loop.exec();
      if (!Alive(this)) break;
      if (g_quit && modalResult_ == mrNone) modalResult_ = mrCancel;
      CloseModal();
      if (modalResult_ != mrNone || g_quit) {
        if (modalResult_ == mrNone) modalResult_ = mrCancel;
        break;
      }
    }
    g_loops.erase(std::remove(g_loops.begin(), g_loops.end(), &loop), g_loops.end());
    if (Alive(this)) state_->loop = nullptr;
  }
  --g_modalLoops;
  ForgetModal(this);
  if (!Alive(this)) return mrCancel;
  --modalDepth_;
  w->hide();
  visible_ = false;
  w->setWindowModality(Qt::NonModal);
  state_->owner = nullptr;
  if (QWindow* own = w->windowHandle()) own->setTransientParent(nullptr);
  if (OnHide) OnHide(this);
  if (previous != nullptr && previous != this && Alive(previous) && previous->Visible()) previous->BringToFront();
  if (g_quit && g_modalLoops == 0) EndMainLoopSoon();
  const TModalResult result = modalResult_;
  if (state_->freeAfterClose) {
    state_->freeAfterClose = false;
    Release();
  }
  return result;
}

void TForm::Close() {
  if (Modal()) {
    SetModalResult(mrCancel);
    return;
  }
  if (!CloseQuery()) return;
  TCloseAction action = caHide;
  if (OnClose) OnClose(this, action);
  if (action == caNone) return;
  if (this == Application()->MainForm()) {
    SetVisible(false);
    Application()->Terminate();
    return;
  }
  switch (action) {
    case caMinimize: SetWindowState(wsMinimized); break;
    case caFree: SetVisible(false); Release(); break;
    default: SetVisible(false); break;
  }
}

void TForm::Release() {
  if (state_->releasing) return;
  state_->releasing = true;
  TForm* self = this;
  QTimer::singleShot(0, qApp, [self] {
    if (Alive(self)) self->Free();
  });
}

TCanvas* TForm::Canvas() {
  if (!state_->canvas) state_->canvas = std::make_unique<TCanvas>();
  state_->canvas->Font()->Assign(*Font());
  return state_->canvas.get();
}

TBitmap* TForm::GetFormImage() {
  auto* bmp = new TBitmap;
  QWidget* c = state_->client;
  if (c == nullptr) return bmp;
  c->ensurePolished();
  const QPixmap pix = c->grab();
  bmp->SetSize(pix.width(), pix.height());
  internal::BitmapImage(*bmp) = pix.toImage().convertToFormat(QImage::Format_RGB32);
  return bmp;
}

bool TForm::SaveFormImage(const std::string& path) { return SaveControlImage(this, path); }

bool SaveControlImage(TControl* control, const std::string& path) {
  QWidget* w = internal::ClientWidget(control);
  if (w == nullptr) return false;
  w->ensurePolished();
  return w->grab().save(internal::QtPathOf(path), "PNG");
}

// ---- application

TApplication::TApplication() : TComponent(nullptr) {}

bool FormAlive(const TForm* form) {
  return std::find(g_forms.begin(), g_forms.end(), form) != g_forms.end();
}

TApplication* Application() {
  static TApplication* app = new TApplication;
  return app;
}

void TApplication::SetTitle(const std::string& title) {
  title_ = title;
  QGuiApplication::setApplicationDisplayName(internal::FromCp1252(title));
}

int TApplication::FormCount() const { return int(g_forms.size()); }
TForm* TApplication::Forms(int index) const { return g_forms.at(size_t(index)); }
bool TApplication::Active() const { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

void TApplication::Minimize() {
  for (TForm* f : g_forms)
    if (f->Visible()) f->SetWindowState(wsMinimized);
}

void TApplication::Restore() {
  for (TForm* f : g_forms)
    if (f->Visible() && f->WindowState() == wsMinimized) f->SetWindowState(wsNormal);
}

void TApplication::BringToFront() {
  if (TForm* f = Screen()->ActiveForm()) f->BringToFront();
  else if (mainForm_ != nullptr) mainForm_->BringToFront();
}

void TApplication::ProcessMessages() { PumpEvents(); }

void TApplication::Terminate() {
  EnsureAppHooks();
  g_quit = true;
  for (QEventLoop* loop : g_loops) loop->quit();
  if (g_modalLoops == 0) EndMainLoopSoon();
}

bool TApplication::Terminated() const { return g_quit; }

OsPath TApplication::ExeName() const {
  return internal::OsPathOfQt(QCoreApplication::applicationFilePath());
}

bool PumpEvents(std::vector<TTypedKey>* typed) {
  EnsureAppHooks();
  std::vector<TTypedKey>* outer = g_typed;
  if (typed != nullptr) g_typed = typed;
  ++g_waits;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  --g_waits;
  g_typed = outer;
  // A scripted modal form whose result was set closes now, as its modal
  // loop would: OnCloseQuery and OnClose may keep it open.
  if (!g_scripted.empty()) FormAccess::CloseScripted(g_scripted.back());
  return !g_quit;
}

bool QuitRequested() { return g_quit; }
void ClearQuitRequest() { g_quit = false; }

// ---- screen

TScreen* Screen() {
  static TScreen* screen = new TScreen;
  return screen;
}

TRect FitWindowInArea(const TRect& window, const TRect& area) {
  const int width = std::min(window.Width(), area.Width());
  const int height = std::min(window.Height(), area.Height());
  const int left = std::clamp(window.Left, area.Left, area.Right - width);
  const int top = std::clamp(window.Top, area.Top, area.Bottom - height);
  return Bounds(left, top, width, height);
}

TRect TScreen::WorkAreaRect() const {
  QScreen* s = QGuiApplication::primaryScreen();
  if (s == nullptr) return Bounds(0, 0, 640, 480);
  const QRect a = s->availableGeometry();
  return Bounds(a.x(), a.y(), a.width(), a.height());
}

int TScreen::Width() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s != nullptr ? s->geometry().width() : 640;
}

int TScreen::Height() const {
  QScreen* s = QGuiApplication::primaryScreen();
  return s != nullptr ? s->geometry().height() : 480;
}

const std::vector<std::string>& TScreen::Fonts() const {
  static const std::vector<std::string> fonts = {"Arial", "Courier New", "Lucida Console", "MS Sans Serif",
                                                 "Symbol", "System", "Terminal", "Times New Roman"};
  return fonts;
}

void TScreen::SetCursor(TCursor cursor) {
  if (cursor == cursor_) return;
  if (cursor_ != crDefault) QApplication::restoreOverrideCursor();
  cursor_ = cursor;
  if (cursor_ != crDefault) QApplication::setOverrideCursor(QCursor(internal::CursorShape(cursor_)));
}

TWinControl* TScreen::ActiveControl() const { return internal::FocusedControl(); }

TForm* TScreen::ActiveForm() const {
  QWidget* active = QApplication::activeWindow();
  for (TForm* f : g_forms)
    if (internal::Widget(f) == active) return f;
  return nullptr;
}

}  // namespace calvenor::platform
