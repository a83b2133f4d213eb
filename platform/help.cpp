#include "platform/help.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QWindow>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/forms.h"
#include "platform/internal/controlimpl.h"
#include "platform/internal/qtbridge.h"
#include "platform/ospath.h"

namespace calvenor::platform {

namespace {

// The frame a window manager gives a window: its borders and its title.
constexpr int kFrameWidth = 8, kFrameHeight = 31;

// The help window: Esc closes it, as it closes the program's dialogs.
class HelpBrowser : public QTextBrowser {
 protected:
  void keyPressEvent(QKeyEvent* e) override {
    if (e->key() == Qt::Key_Escape && (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      e->accept();
      close();
      return;
    }
    QTextBrowser::keyPressEvent(e);
  }
};

std::string g_dir;
QPointer<QTextBrowser> g_window;
std::string g_shown;

std::map<int, std::string> ReadMap() {
  std::map<int, std::string> map;
  std::ifstream in(OsPath::FromProgramText(HelpDirectory() + "/CONTEXT.MAP").Fs());
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    int context = 0;
    std::string page;
    if (fields >> context >> page) map[context] = page;
  }
  return map;
}

bool Open(const std::string& page) {
  const size_t hash = page.find('#');
  const std::string file = HelpDirectory() + "/" + page.substr(0, hash);
  // Only pages inside the help folder are shown.
  if (page.find("..") != std::string::npos || page.find('/') != std::string::npos ||
      !QFileInfo::exists(internal::QtPathOf(file)))
    return false;
  // Asked for from a modal window (F1 or Help in a dialog), the help is made
  // modal over it and kept above it: a window of the main window alone would
  // be blocked by the dialog, neither readable nor closable until the dialog
  // closed. A help window of the other kind is made again.
  QWidget* modal = QApplication::activeModalWidget();
  const bool overDialog = modal != nullptr && modal != g_window;
  if (g_window && overDialog != (g_window->windowModality() == Qt::ApplicationModal) && modal != g_window) {
    QObject::disconnect(g_window.data(), &QObject::destroyed, nullptr, nullptr);
    g_window->hide();
    g_window->deleteLater();
    g_window.clear();
  }
  if (!g_window) {
    // A window that belongs to the program's main window, so the window
    // manager keeps it above it: it is asked for from there, often just as a
    // dialog closes and the main window takes the keyboard back, and a window
    // of its own would open behind it. It keeps the buttons of a window.
    g_window = new HelpBrowser;
    g_window->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                             Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    if (overDialog) g_window->setWindowModality(Qt::ApplicationModal);
    const TForm* owner = Application()->MainForm();
    QWidget* ownerWindow = overDialog ? modal->window() : owner != nullptr ? internal::Widget(owner) : nullptr;
    if (ownerWindow != nullptr && ownerWindow->windowHandle() != nullptr) {
      g_window->winId();  // its window, to be given its owner
      g_window->windowHandle()->setTransientParent(ownerWindow->windowHandle());
    }
    g_window->setAttribute(Qt::WA_DeleteOnClose);
    g_window->setOpenExternalLinks(false);
    g_window->setWindowTitle(internal::FromCp1252(Application()->Title()));
    // 640 x 480 inside its frame, centred on the program's window and
    // wholly on the screen.
    const TRect area = Screen()->WorkAreaRect();
    const TForm* main = Application()->MainForm();
    const TRect around = main != nullptr && main->Visible() ? main->BoundsRect() : area;
    const int width = 640 + kFrameWidth, height = 480 + kFrameHeight;
    const TRect placed = FitWindowInArea(Bounds(around.Left + (around.Width() - width) / 2,
                                                around.Top + (around.Height() - height) / 2, width, height),
                                         area);
    g_window->move(placed.Left, placed.Top);
    g_window->resize(placed.Width() - kFrameWidth, placed.Height() - kFrameHeight);
    QObject::connect(g_window.data(), &QObject::destroyed, [] { g_shown.clear(); });
  }
  QUrl url = QUrl::fromLocalFile(internal::QtPathOf(file));
  if (hash != std::string::npos) url.setFragment(QString::fromStdString(page.substr(hash + 1)));
  g_window->setSource(url);
  g_window->show();
  g_window->raise();  // in front of the window it was asked from
  g_window->activateWindow();
  g_shown = page;
  return true;
}

}  // namespace

std::string HelpDirectory() {
  if (!g_dir.empty()) return g_dir;
  return internal::OsPathOfQt(QCoreApplication::applicationDirPath()).ToProgramText() + "/help";
}

void SetHelpDirectory(const std::string& dir) { g_dir = dir; }

std::string HelpPageFor(int context) {
  const std::map<int, std::string> map = ReadMap();
  const auto it = map.find(context);
  const std::string page = it != map.end() ? it->second : "index.html";
  const std::string file = HelpDirectory() + "/" + page.substr(0, page.find('#'));
  return QFileInfo::exists(internal::QtPathOf(file)) ? page : std::string();
}

bool ShowHelpContext(int context) {
  const std::string page = HelpPageFor(context);
  return !page.empty() && Open(page);
}

bool ShowHelpIndex() { return Open("index.html"); }
bool ShowHelpTopic(const std::string& page) { return Open(page); }

void CloseHelp() {
  if (g_window) g_window->close();
  g_shown.clear();
}

std::string ShownHelpPage() { return g_shown; }

bool TApplication::HelpContext(int context) { return ShowHelpContext(context); }

}  // namespace calvenor::platform
