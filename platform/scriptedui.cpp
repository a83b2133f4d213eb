/*
 * Answers modal dialogs from a prepared queue instead of a person. The builder methods append
 * DialogAnswer records to answers_, and TakeScriptedAnswer compares each dialog with the front
 * record only, so answers must be queued in the order the dialogs come up. A match removes the
 * record, while a mismatch or an empty queue goes through Fail and yields nullopt. The script in
 * force is g_current, which the ScriptedUi constructor and destructor set and restore like a
 * stack, without a lock.
 */
#include "platform/scriptedui.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>

#include "platform/classes.h"

namespace calvenor::platform {

namespace {

// Innermost live ScriptedUi, not owned. Each instance keeps the previous value in outer_, so
// instances must be destroyed in reverse order of creation; otherwise this would end up pointing
// at a dead object.
ScriptedUi* g_current = nullptr;

bool Headless() {
  return QGuiApplication::instance() != nullptr && QGuiApplication::platformName() == QLatin1String("offscreen");
}

std::string AnswerText(const DialogAnswer& a) {
  std::string s = DialogKindName(a.Kind);
  if (!a.Match.empty()) s += " \"" + a.Match + "\"";
  return s;
}

// Forms and pop-ups must agree with the whole name or caption. The other kinds search for a part
// and ignore case, so the answer "Delete" fits a message box with the text "Really delete it?".
bool Matches(const DialogAnswer& a, const ShownDialog& shown) {
  if (a.Kind != shown.Kind) return false;
  if (a.Match.empty()) return true;
  switch (a.Kind) {
    case DialogKind::Form:
    case DialogKind::Popup:
      return SameText(a.Match, shown.Name) || SameText(a.Match, shown.Caption);
    default:
      return UpperCase(shown.Text).find(UpperCase(a.Match)) != std::string::npos ||
             UpperCase(shown.Caption).find(UpperCase(a.Match)) != std::string::npos;
  }
}

}  // namespace

std::string DialogKindName(DialogKind kind) {
  switch (kind) {
    case DialogKind::Form: return "form";
    case DialogKind::Message: return "message box";
    case DialogKind::OpenFile: return "open dialog";
    case DialogKind::SaveFile: return "save dialog";
    case DialogKind::Print: return "print dialog";
    case DialogKind::PrinterSetup: return "printer setup dialog";
    case DialogKind::Color: return "colour dialog";
    case DialogKind::Popup: return "pop-up menu";
  }
  return "dialog";
}

std::string ShownDialog::Describe() const {
  std::string s = DialogKindName(Kind);
  if (!Name.empty()) s += " " + Name;
  if (Kind == DialogKind::OpenFile && !NewName) s += " (existing files only)";
  if (!Caption.empty()) s += " \"" + Caption + "\"";
  if (!Text.empty()) s += ": " + Text;
  if (!Choices.empty()) {
    s += " [";
    // The separator goes before every choice but the first: "Yes" and "No" give " [Yes | No]".
    for (size_t i = 0; i < Choices.size(); ++i) s += (i > 0 ? " | " : "") + Choices[i];
    s += "]";
  }
  return s;
}

ScriptedUi::ScriptedUi(FailureHandler onFailure) : onFailure_(std::move(onFailure)), outer_(g_current) {
  g_current = this;
}

ScriptedUi::~ScriptedUi() {
  // Each leftover answer is a failure of its own. The handler runs inside a destructor here, so it
  // must not throw: the program would be terminated.
  for (const DialogAnswer& a : answers_) Fail("Scripted answer never used: " + AnswerText(a));
  g_current = outer_;
}

void ScriptedUi::Fail(const std::string& message) {
  // Stored before the handler runs, so a handler that reads Failures() already finds this message
  // at the end.
  failures_.push_back(message);
  if (onFailure_) onFailure_(message);
  else std::fprintf(stderr, "%s\n", message.c_str());
}

ScriptedUi& ScriptedUi::Answer(DialogAnswer answer) {
  answers_.push_back(std::move(answer));
  return *this;
}

ScriptedUi& ScriptedUi::Form(const std::string& name, int modalResult) {
  DialogAnswer a;
  a.Kind = DialogKind::Form;
  a.Match = name;
  a.Result = modalResult;
  return Answer(std::move(a));
}

ScriptedUi& ScriptedUi::Form(const std::string& name, std::function<void(TForm&)> whileShown) {
  DialogAnswer a;
  a.Kind = DialogKind::Form;
  a.Match = name;
  a.WhileShown = std::move(whileShown);
  return Answer(std::move(a));
}

ScriptedUi& ScriptedUi::Message(int result, const std::string& textContains) {
  DialogAnswer a;
  a.Kind = DialogKind::Message;
  a.Match = textContains;
  a.Result = result;
  return Answer(std::move(a));
}

// Match stays empty here, as in SaveFile, Print, PrintToFile, PrinterSetup, Color and Popup, so
// such an answer fits the next dialog of its kind whatever its caption. To tie one to a particular
// dialog, pass a DialogAnswer with Match set to Answer.
ScriptedUi& ScriptedUi::OpenFile(const std::string& fileName) {
  DialogAnswer a;
  a.Kind = DialogKind::OpenFile;
  a.FileName = fileName;
  return Answer(std::move(a));
}

ScriptedUi& ScriptedUi::SaveFile(const std::string& fileName) {
  DialogAnswer a;
  a.Kind = DialogKind::SaveFile;
  a.FileName = fileName;
  return Answer(std::move(a));
}

ScriptedUi& ScriptedUi::Print(bool ok) {
  DialogAnswer a;
  a.Kind = DialogKind::Print;
  a.Result = ok ? 1 : 0;
  return Answer(std::move(a));
}

ScriptedUi& ScriptedUi::PrintToFile(const std::string& fileName) {
  DialogAnswer a;
  a.Kind = DialogKind::Print;
  a.Result = 1;
  a.FileName = fileName;
  return Answer(std::move(a));
}

ScriptedUi& ScriptedUi::PrinterSetup(bool ok) {
  DialogAnswer a;
  a.Kind = DialogKind::PrinterSetup;
  a.Result = ok ? 1 : 0;
  return Answer(std::move(a));
}

ScriptedUi& ScriptedUi::Color(std::optional<TColor> color) {
  DialogAnswer a;
  a.Kind = DialogKind::Color;
  a.Color = color;
  return Answer(std::move(a));
}

ScriptedUi& ScriptedUi::Popup(const std::string& item) {
  DialogAnswer a;
  a.Kind = DialogKind::Popup;
  a.Item = item;
  return Answer(std::move(a));
}

void ReportScriptFailure(const std::string& message) {
  if (g_current != nullptr) g_current->Fail(message);
  else std::fprintf(stderr, "%s\n", message.c_str());
}

bool DialogsScripted() { return g_current != nullptr || Headless(); }

std::optional<DialogAnswer> TakeScriptedAnswer(const ShownDialog& shown) {
  if (g_current == nullptr) {
    if (shown.Kind == DialogKind::Message) {
      std::fprintf(stderr, "%s (nobody to answer: the default answer is taken)\n", shown.Describe().c_str());
      std::fflush(stderr);
      DialogAnswer a;
      a.Kind = DialogKind::Message;
      a.TakeDefault = true;
      return a;
    }
    std::fprintf(stderr, "Unexpected %s (no scripted answers)\n", shown.Describe().c_str());
    // abort need not flush open streams, so the text is pushed out first.
    std::fflush(stderr);
    std::abort();
  }
  // Recorded before matching, so Shown() also lists the dialogs that got no answer.
  g_current->shown_.push_back(shown);
  if (g_current->answers_.empty()) {
    g_current->Fail("Unexpected " + shown.Describe());
    return std::nullopt;
  }
  // A mismatch leaves the answer at the front. With a form answer queued, an unexpected message
  // box fails, yet the form that follows still gets its answer; if it never comes, the destructor
  // reports the answer as unused.
  if (!Matches(g_current->answers_.front(), shown)) {
    g_current->Fail("Expected " + AnswerText(g_current->answers_.front()) + " but shown " + shown.Describe());
    return std::nullopt;
  }
  DialogAnswer a = std::move(g_current->answers_.front());
  g_current->answers_.erase(g_current->answers_.begin());
  return a;
}

}  // namespace calvenor::platform
