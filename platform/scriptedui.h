#pragma once
// The one place every modal window passes through: modal forms, message
// boxes, open, save, print, printer-setup and colour dialogs and pop-up
// menus. In tests (the offscreen platform) nothing waits for a person: a
// ScriptedUi holds the answers, in the order the dialogs are expected, and
// records what was shown. A dialog without an answer fails the test with its
// text and takes its cancel path; without any ScriptedUi a message box is
// printed on standard error and takes its default answer, and any other
// dialog ends the program with its text.
//
//   ScriptedUi ui(onFailure);
//   ui.Message(mrYes, "Delete");                   // next message box: Yes
//   ui.Form("TAboutBox", [](TForm& f) { f.SetModalResult(mrOk); });
//   RunTheCommand();
//   EXPECT_EQ(ui.Pending(), 0u);
//
// A form's answer runs while the form is shown (after OnShow): it may work
// its controls, tick timers (TickTimers) and must leave a modal result.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics.h"

namespace calvenor::platform {

class TForm;

enum class DialogKind { Form, Message, OpenFile, SaveFile, Print, PrinterSetup, Color, Popup };
std::string DialogKindName(DialogKind kind);

struct ShownDialog {
  DialogKind Kind = DialogKind::Form;
  std::string Name;                  // form: class name; message: its type; pop-up menu: its name
  std::string Caption;               // the window caption
  std::string Text;                  // message: its text; form: its visible labels; file dialog: the file name offered
  std::vector<std::string> Choices;  // message: buttons; pop-up: visible items; file dialog: filter
  bool NewName = false;              // open and save dialogs: a name that does not exist yet is taken
  std::string Describe() const;
};

struct DialogAnswer {
  DialogKind Kind = DialogKind::Form;
  std::string Match;                        // form: class or form name; message: part of the text; "" = any
  int Result = 0;                           // form and message: the modal result; print dialogs: 1 OK, 0 cancel
  std::string FileName;                     // open and save: the file chosen ("" = cancelled); print: a PDF file chosen
  std::optional<TColor> Color;              // colour dialog (nullopt = cancelled)
  std::string Item;                         // pop-up: name or caption of the item chosen ("" = none)
  std::function<void(TForm&)> WhileShown;   // form: runs while the form is open
  bool TakeDefault = false;                 // message: no script at all; the box takes its default answer
};

class ScriptedUi {
 public:
  using FailureHandler = std::function<void(const std::string& message)>;
  // Without a handler failures are printed and kept in Failures().
  explicit ScriptedUi(FailureHandler onFailure = {});
  ~ScriptedUi();  // reports answers that no dialog used
  ScriptedUi(const ScriptedUi&) = delete;
  ScriptedUi& operator=(const ScriptedUi&) = delete;

  ScriptedUi& Form(const std::string& name, int modalResult);
  ScriptedUi& Form(const std::string& name, std::function<void(TForm&)> whileShown);
  ScriptedUi& Message(int result, const std::string& textContains = "");
  ScriptedUi& OpenFile(const std::string& fileName);
  ScriptedUi& SaveFile(const std::string& fileName);
  ScriptedUi& Print(bool ok);
  // The print dialog answered with "print to file": the next document goes
  // to that PDF file.
  ScriptedUi& PrintToFile(const std::string& fileName);
  ScriptedUi& PrinterSetup(bool ok);
  ScriptedUi& Color(std::optional<TColor> color);
  ScriptedUi& Popup(const std::string& item);
  ScriptedUi& Answer(DialogAnswer answer);

  const std::vector<ShownDialog>& Shown() const { return shown_; }
  size_t Pending() const { return answers_.size(); }
  const std::vector<std::string>& Failures() const { return failures_; }
  void Fail(const std::string& message);

 private:
  friend std::optional<DialogAnswer> TakeScriptedAnswer(const ShownDialog& shown);
  FailureHandler onFailure_;
  std::vector<DialogAnswer> answers_;
  std::vector<ShownDialog> shown_;
  std::vector<std::string> failures_;
  ScriptedUi* outer_ = nullptr;
};

// True where nothing may wait for a person: the offscreen platform, or while
// a ScriptedUi exists.
bool DialogsScripted();

// For the platform's dialogs: the answer for a dialog about to be shown.
// nullopt when there is none (the failure is reported; the caller cancels).
// Where nothing may wait for a person and no ScriptedUi exists (the program
// started on the offscreen platform), a message box is printed on standard
// error and answered with TakeDefault; any other dialog ends the program
// with its text.
std::optional<DialogAnswer> TakeScriptedAnswer(const ShownDialog& shown);
// Reports a failure of a scripted run (a scripted answer that cannot apply).
void ReportScriptFailure(const std::string& message);

}  // namespace calvenor::platform
