#include "platform/forms.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "platform/dialogs.h"
#include "platform/image.h"
#include "platform/internal/controlimpl.h"
#include "platform/internal/qtbridge.h"
#include "platform/listbox.h"
#include "platform/menus.h"
#include "platform/scaling.h"
#include "platform/stdcontrols.h"
#include "platform/timers.h"
#include "tests/support/filebytes.h"
#include "tests/support/tempdir.h"
#include "tests/support/testui.h"

namespace calvenor::platform {
namespace {

// A small form as the program writes them: controls created with the form
// as owner, handlers bound in the constructor.
class TSampleForm : public TForm {
 public:
  explicit TSampleForm(TComponent* AOwner) : TForm(AOwner) {
    SetCaption("Sample");
    SetBounds(10, 10, 300, 200);
    NameLabel = new TLabel(this);
    NameLabel->SetBounds(8, 8, 0, 0);
    NameLabel->SetCaption("&Name of the sample");
    NameBox = new TEdit(this);
    NameBox->SetBounds(8, 30, 120, 21);
    LineList = new TListBox(this);
    LineList->SetBounds(8, 60, 120, 80);
    OKBtn = new TButton(this);
    OKBtn->SetBounds(200, 130, 75, 25);
    OKBtn->SetCaption("OK");
    OKBtn->SetModalResult(mrOk);
    OKBtn->SetDefault(true);
    CancelBtn = new TButton(this);
    CancelBtn->SetBounds(200, 100, 75, 25);
    CancelBtn->SetCaption("Cancel");
    CancelBtn->SetModalResult(mrCancel);
    CancelBtn->SetCancel(true);
    TickTimer = new TTimer(this);
    TickTimer->SetInterval(500);
    OnCreate = [this](TObject*) { log += "create;"; };
    OnShow = [this](TObject*) { log += "show;"; };
    OnClose = [this](TObject*, TCloseAction& action) {
      log += "close;";
      action = closeAction;
    };
    OnDestroy = [this](TObject*) { if (destroyLog) *destroyLog += "destroy;"; };
    TickTimer->OnTimer = [this](TObject*) { ++ticks; };
  }
  TLabel* NameLabel;
  TEdit* NameBox;
  TListBox* LineList;
  TButton* OKBtn;
  TButton* CancelBtn;
  TTimer* TickTimer;
  std::string log;
  std::string* destroyLog = nullptr;
  TCloseAction closeAction = caHide;
  int ticks = 0;
};

TEST(Forms, ModalFormRunsThroughItsEventsAndReturnsTheButtonsResult) {
  test::TestUi ui;
  std::string destroyed;
  auto* form = CreateForm<TSampleForm>(nullptr);
  form->destroyLog = &destroyed;
  ui.Form("TSampleForm", [](TForm& f) {
    auto& sample = static_cast<TSampleForm&>(f);
    EXPECT_TRUE(sample.Visible());
    sample.NameBox->SetText("typed");
    sample.OKBtn->Click();
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(form->log, "create;show;close;");
  EXPECT_FALSE(form->Visible());
  EXPECT_EQ(form->NameBox->Text(), "typed");
  ASSERT_EQ(ui.Shown().size(), 1u);
  EXPECT_EQ(ui.Shown()[0].Caption, "Sample");
  EXPECT_EQ(ui.Shown()[0].Text, "&Name of the sample / OK / Cancel");
  form->Free();
  EXPECT_EQ(destroyed, "destroy;");
}

// The Menu key, and Shift+F10, do what a right click on the current line
// does: the list hears of the click there, and its pop-up menu opens.
TEST(Forms, TheMenuKeyOpensThePopUpMenuAtTheCurrentLine) {
  for (const TShiftState shift : {TShiftState{}, TShiftState{ssShift}}) {
    const uint16_t key = shift.Empty() ? VK_APPS : VK_F10;
    SCOPED_TRACE(key);
    test::TestUi ui;
    auto* form = CreateForm<TForm>(nullptr);
    form->SetBounds(30, 30, 400, 300);
    auto* list = new TListBox(form);
    list->SetBounds(10, 10, 200, 200);
    for (const char* line : {"Dentist", "Call the bank", "Lunch"}) list->Items()->Add(line);
    auto* menu = new TPopupMenu(form);
    menu->SetName("LineMenu");
    auto* done = new TMenuItem(menu);
    done->SetCaption("Done");
    std::string clicked;
    done->OnClick = [&](TObject*) { clicked = list->Items()->Strings(list->ItemIndex()); };
    menu->Items()->Add(done);
    list->SetPopupMenu(menu);
    int rightDownOn = -1;
    list->OnMouseDown = [&](TObject*, TMouseButton b, TShiftState, int x, int y) {
      if (b == mbRight) rightDownOn = list->ItemAtPos({x, y}, true);
    };
    form->Show();
    list->SetFocus();
    list->SetItemIndex(1);
    ui.Popup("Done");
    SimulateKey(list, key, shift);
    EXPECT_EQ(rightDownOn, 1);
    EXPECT_EQ(clicked, "Call the bank");
    EXPECT_EQ(ui.Pending(), 0u);
    form->Free();
  }
}

TEST(Forms, EnterAndEscClickTheDefaultAndCancelButtons) {
  test::TestUi ui;
  auto* form = CreateForm<TSampleForm>(nullptr);
  ui.Form("TSampleForm", [](TForm& f) { SimulateKey(static_cast<TSampleForm&>(f).NameBox, VK_RETURN); });
  ui.Form("TSampleForm", [](TForm& f) { SimulateKey(static_cast<TSampleForm&>(f).NameBox, VK_ESCAPE); });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(form->ShowModal(), mrCancel);
  form->Free();
}

TEST(Forms, AModalFormThatRefusesToCloseStaysOpenUntilItsFieldIsRight) {
  test::TestUi ui;
  auto* form = CreateForm<TSampleForm>(nullptr);
  form->OnCloseQuery = [form](TObject*, bool& canClose) {
    canClose = form->ModalResult() != mrOk || !form->NameBox->Text().empty();
  };
  ui.Form("TSampleForm", [](TForm& f) {
    auto& sample = static_cast<TSampleForm&>(f);
    sample.OKBtn->Click();
    PumpEvents();  // the modal loop's turn: the empty field keeps the form open
    EXPECT_TRUE(sample.Visible());
    EXPECT_EQ(sample.ModalResult(), mrNone);
    sample.NameBox->SetText("filled");
    sample.OKBtn->Click();
  });
  EXPECT_EQ(form->ShowModal(), mrOk);
  EXPECT_EQ(form->log, "create;show;close;");  // OnClose ran once, for the close that happened
  form->Free();
}

TEST(Forms, CloseActionDecidesWhatCloseDoes) {
  auto* form = CreateForm<TSampleForm>(nullptr);
  form->Show();
  form->closeAction = caNone;
  form->Close();
  EXPECT_TRUE(form->Visible());
  form->closeAction = caHide;
  form->Close();
  EXPECT_FALSE(form->Visible());
  std::string destroyed;
  form->destroyLog = &destroyed;
  form->Show();
  form->closeAction = caFree;
  form->Close();
  EXPECT_EQ(destroyed, "");  // freed once the current event is handled
  QCoreApplication::sendPostedEvents();
  PumpEvents();
  EXPECT_EQ(destroyed, "destroy;");
}

TEST(Forms, TimerFiresWhileAModalFormAndAMessageBoxAreOpen) {
  test::TestUi ui;
  auto* main = CreateForm<TSampleForm>(nullptr);
  auto* dialog = CreateForm<TSampleForm>(nullptr);
  main->Show();
  int answer = -1;
  main->TickTimer->OnTimer = [&](TObject*) {
    ++main->ticks;
    if (main->ticks == 2) answer = MessageDlg("Alarm due", mtInformation, mbOK);
  };
  ui.Form("TSampleForm", [&](TForm& f) {
    TickTimers(1000);  // two ticks of the main window's timer while the dialog is open
    EXPECT_EQ(main->ticks, 2);
    f.SetModalResult(mrOk);
  });
  ui.Message(mrOk, "Alarm");
  EXPECT_EQ(dialog->ShowModal(), mrOk);
  EXPECT_EQ(answer, mrOk);
  EXPECT_EQ(dialog->ticks, 2);  // its own timer ran as well
  dialog->Free();
  main->Free();
}

TEST(ScriptedDialogs, AnswersMessagesAndRecordsThem) {
  test::TestUi ui;
  ui.Message(mrNo, "delete").OpenFile("/tmp/in.csv").SaveFile("").Color(clLime).Popup("Second");
  EXPECT_EQ(MessageDlg("Really delete 3 events?", mtConfirmation, mbYes | mbNo), mrNo);
  TOpenDialog open(nullptr);
  open.SetFilter("CSV files|*.CSV");
  EXPECT_TRUE(open.Execute());
  EXPECT_EQ(open.FileName(), "/tmp/in.csv");
  TSaveDialog save(nullptr);
  EXPECT_FALSE(save.Execute());
  TColorDialog color(nullptr);
  EXPECT_TRUE(color.Execute());
  EXPECT_EQ(color.Color(), clLime);
  TPopupMenu popup(nullptr);
  popup.SetName("DayMenu");
  std::string clicked;
  for (const char* caption : {"&First", "&Second"}) {
    auto* item = new TMenuItem(&popup);
    item->SetCaption(caption);
    item->OnClick = [&clicked, caption](TObject*) { clicked = caption; };
    popup.Items()->Add(item);
  }
  popup.Popup(10, 10);
  EXPECT_EQ(clicked, "&Second");
  ASSERT_EQ(ui.Shown().size(), 5u);
  EXPECT_EQ(ui.Shown()[0].Choices, (std::vector<std::string>{"Yes", "No"}));
  EXPECT_EQ(ui.Shown()[4].Choices, (std::vector<std::string>{"First", "Second"}));
  EXPECT_EQ(ui.Pending(), 0u);
}

TEST(ScriptedDialogs, AnUnexpectedDialogFailsWithItsTextAndCancels) {
  std::vector<std::string> failures;
  {
    ScriptedUi ui([&](const std::string& m) { failures.push_back(m); });
    EXPECT_EQ(MessageDlg("Disk full: nothing was saved", mtError, mbOK | mbCancel), mrCancel);
    ui.Message(mrYes);  // Yes is not a button of the next box
    EXPECT_EQ(MessageDlg("Continue?", mtConfirmation, mbOKCancel), mrCancel);
    ui.Form("TAboutBox", mrOk);  // never shown
  }
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_NE(failures[0].find("Unexpected message box"), std::string::npos);
  EXPECT_NE(failures[0].find("Disk full: nothing was saved"), std::string::npos);
  EXPECT_NE(failures[1].find("not a button"), std::string::npos);
  EXPECT_NE(failures[2].find("never used"), std::string::npos);
}

// Started on the offscreen platform with nobody to answer, a message box is
// told on standard error and takes its default button; any other dialog
// still ends the program with its text.
TEST(ScriptedDialogs, WithoutAnyScriptAMessageBoxTakesItsDefaultAndOtherDialogsEndTheProgram) {
  const struct {
    TMsgDlgButtons buttons;
    TModalResult expected;
  } cases[] = {
      {mbOK, mrOk},           {mbYes | mbNo, mrYes},  {mbOKCancel, mrOk},      {mbYesNoCancel, mrYes},
      {mbAbortRetryIgnore, mrRetry}, {mbNo | mbCancel, mrNo}, {mbIgnore, mrIgnore},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageDlg("Nobody answers this", mtWarning, c.buttons), c.expected) << c.buttons;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Nobody answers this"), std::string::npos);
  }
  EXPECT_DEATH(
      {
        TOpenDialog open(nullptr);
        open.SetTitle("Pick a file nobody picks");
        (void)open.Execute();
      },
      "Pick a file nobody picks");
}

// An open dialog takes a name that does not exist yet (the file is made by
// the form it opens) unless it takes only existing files; the desktop's
// dialog is set up the same way.
TEST(FileDialogs, AnOpenDialogTakesANewNameUnlessItTakesOnlyExistingFiles) {
  test::TempDir dir;
  test::WriteFile(dir.path() / "OLD.DAX", "x");
  test::WriteFile(dir.path() / "README", "x");
  const struct {
    uint32_t options;
    std::string typed, chosen;  // "" = refused
  } cases[] = {
      {ofHideReadOnly, "Clients", "Clients.DAX"},
      {ofHideReadOnly, "Clients.txt", "Clients.txt"},
      {ofHideReadOnly, "README", "README"},  // an existing file keeps its name
      {ofHideReadOnly, "OLD.DAX", "OLD.DAX"},
      {ofFileMustExist, "OLD.DAX", "OLD.DAX"},
      {ofFileMustExist, "Clients", ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> failures;
    ScriptedUi ui([&](const std::string& m) { failures.push_back(m); });
    ui.OpenFile((dir.path() / c.typed).string());
    TOpenDialog open(nullptr);
    open.SetInitialDir(dir.str());
    open.SetFilter("Text databases (*.DAX)|*.DAX|");
    open.SetDefaultExt("DAX");
    open.SetOptions(c.options);
    EXPECT_EQ(open.Execute(), !c.chosen.empty()) << c.typed;
    if (!c.chosen.empty()) {
      EXPECT_EQ(open.FileName(), (dir.path() / c.chosen).string());
    }
    ASSERT_EQ(ui.Shown().size(), 1u);
    EXPECT_EQ(ui.Shown()[0].NewName, !(c.options & ofFileMustExist));
    EXPECT_EQ(failures.size(), c.chosen.empty() ? 1u : 0u) << c.typed;
  }

  TOpenDialog open(nullptr);
  open.SetInitialDir(dir.str());
  open.SetFilter("Text databases (*.DAX)|*.DAX|All files|*|");
  const std::unique_ptr<QFileDialog> mayBeNew = internal::MakeFileDialog(open, false);
  EXPECT_EQ(mayBeNew->acceptMode(), QFileDialog::AcceptOpen);
  EXPECT_EQ(mayBeNew->fileMode(), QFileDialog::AnyFile);
  EXPECT_EQ(mayBeNew->nameFilters(), (QStringList{"Text databases (*.DAX)", "All files (*)"}));
  mayBeNew->open();
  auto* name = mayBeNew->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_NE(name, nullptr);
  name->setText("Clients");
  QMetaObject::invokeMethod(mayBeNew.get(), "accept");  // the Open button
  EXPECT_EQ(mayBeNew->result(), QDialog::Accepted);
  EXPECT_EQ(mayBeNew->selectedFiles(), QStringList{QString::fromStdString((dir.path() / "Clients").string())});

  open.SetOptions(ofFileMustExist);
  open.SetTitle("Choose an existing file");
  const std::unique_ptr<QFileDialog> existing = internal::MakeFileDialog(open, false);
  EXPECT_EQ(existing->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(existing->windowTitle(), "Choose an existing file");
  EXPECT_EQ(internal::MakeFileDialog(open, true)->acceptMode(), QFileDialog::AcceptSave);
}

TEST(Forms, AWindowIsBroughtWhollyInsideTheScreensWorkArea) {
  const TRect area = Bounds(0, 30, 1280, 770);  // a panel above
  const struct {
    const char* what;
    TRect window, expected;
  } cases[] = {
      {"inside", Bounds(100, 100, 640, 480), Bounds(100, 100, 640, 480)},
      {"past the right edge", Bounds(900, 100, 640, 480), Bounds(640, 100, 640, 480)},
      {"past the bottom", Bounds(100, 500, 640, 480), Bounds(100, 320, 640, 480)},
      {"above and left of the area", Bounds(-314, -182, 640, 480), Bounds(0, 30, 640, 480)},
      {"wider than the area", Bounds(-20, 40, 1400, 480), Bounds(0, 40, 1280, 480)},
      {"larger in both ways", Bounds(10, 10, 1400, 900), Bounds(0, 30, 1280, 770)},
      {"on the edges exactly", Bounds(0, 30, 1280, 770), Bounds(0, 30, 1280, 770)},
  };
  for (const auto& c : cases) EXPECT_EQ(FitWindowInArea(c.window, area), c.expected) << c.what;
}

// Wherever a form places itself, it shows wholly on the screen, and stays
// there when its bounds change while it shows; the window is put where the
// form is (not where the window manager would put it).
TEST(Forms, AFormShowsWhollyOnTheScreenWhereverItPlacesItself) {
  const TRect area = Screen()->WorkAreaRect();
  auto* form = CreateForm<TSampleForm>(nullptr);
  form->SetBorderStyle(bsNone);  // shown where it is placed, frame or no frame
  form->OnShow = [form, area](TObject*) { form->SetBounds(area.Left - 314, area.Top - 182, 500, area.Height() + 50); };
  form->Show();  // (as placed: the platform's frame may shift what a shown window reports later)
  EXPECT_EQ(form->BoundsRect(), Bounds(area.Left, area.Top, 500, area.Height()));
  EXPECT_TRUE(internal::Widget(form)->testAttribute(Qt::WA_Moved));
  PumpEvents();
  form->SetBounds(area.Right - 100, area.Top + 20, 300, 200);
  EXPECT_EQ(form->BoundsRect(), Bounds(area.Right - 300, area.Top + 20, 300, 200));
  form->Hide();
  form->SetBounds(area.Right + 500, area.Top, 300, 200);  // hidden: kept as set until it shows
  EXPECT_EQ(form->Left(), area.Right + 500);
  form->Free();
}

TEST(Forms, FocusChangesTellTheControlThatReceivesTheFocus) {
  auto* form = CreateForm<TSampleForm>(nullptr);
  std::string log;
  TWinControl* receiver = nullptr;
  form->NameBox->OnEnter = [&](TObject*) { log += "enter edit;"; };
  form->NameBox->OnExit = [&](TObject*) {
    log += "exit edit;";
    receiver = Screen()->ActiveControl();
  };
  form->LineList->OnEnter = [&](TObject*) { log += "enter list;"; };
  form->Show();  // the first control in tab order takes the focus
  PumpEvents();
  form->LineList->SetFocus();
  PumpEvents();
  EXPECT_EQ(log, "enter edit;exit edit;enter list;");
  EXPECT_EQ(receiver, form->LineList);
  EXPECT_TRUE(form->LineList->Focused());
  EXPECT_EQ(form->ActiveControl(), form->LineList);
  form->Free();
}

// A box holding several boxes hears its exit once the focus leaves all of
// them: not while it moves between its own boxes, nor for a box it stays in.
TEST(Forms, AGroupBoxHearsItsExitWhenTheFocusLeavesItsControls) {
  auto* form = CreateForm<TSampleForm>(nullptr);
  auto* outer = new TGroupBox(form);
  outer->SetBounds(140, 8, 150, 90);
  auto* inner = new TPanel(outer);
  inner->SetBounds(4, 16, 140, 70);
  auto* first = new TEdit(inner);
  first->SetBounds(4, 4, 100, 21);
  auto* second = new TEdit(inner);
  second->SetBounds(4, 30, 100, 21);
  auto* third = new TEdit(outer);
  third->SetBounds(4, 60, 100, 21);
  std::string log;
  outer->OnExit = [&](TObject*) { log += "exit outer;"; };
  inner->OnExit = [&](TObject*) { log += "exit inner;"; };
  form->Show();
  PumpEvents();
  const struct {
    TWinControl* to;
    const char* heard;
  } steps[] = {
      {first, ""},                             // into both boxes
      {second, ""},                            // within the inner box
      {third, "exit inner;"},                  // out of the inner box, still in the outer
      {second, ""},                            // back into the inner box
      {form->NameBox, "exit inner;exit outer;"},  // out of both, innermost first
  };
  for (const auto& step : steps) {
    log.clear();
    step.to->SetFocus();
    PumpEvents();
    EXPECT_TRUE(step.to->Focused());
    EXPECT_EQ(log, step.heard);
  }
  // A box that sends the focus elsewhere as it is left: the control first
  // aimed at is not entered, the one it sent the focus to is.
  form->LineList->OnEnter = [&](TObject*) { log += "enter list;"; };
  third->OnEnter = [&](TObject*) { log += "enter third;"; };
  outer->OnExit = [&](TObject*) { third->SetFocus(); };
  second->SetFocus();
  PumpEvents();
  log.clear();
  form->LineList->SetFocus();
  PumpEvents();
  EXPECT_EQ(log, "exit inner;enter third;");
  EXPECT_TRUE(third->Focused());
  form->Free();
}

// A box whose entry selects its whole text keeps it selected through the
// click that entered it, so the text typed next replaces it; a box whose
// entry selects nothing, and a click into a box that already has the
// keyboard, put the caret where the click is.
TEST(Forms, AClickIntoABoxKeepsTheWholeTextItsEntrySelected) {
  auto* form = CreateForm<TSampleForm>(nullptr);
  auto* box = new TEdit(form);
  box->SetBounds(140, 30, 120, 21);
  box->SetAutoSelect(false);  // only the entry handler selects, as on a real click
  form->Show();
  PumpEvents();
  const struct {
    bool entrySelects;
    bool alreadyIn;  // the box has the keyboard before the click
    bool replaced;
  } cases[] = {
      {true, false, true},
      {false, false, false},
      {true, true, false},
  };
  for (const auto& c : cases) {
    box->OnEnter = nullptr;
    if (c.entrySelects) box->OnEnter = [&](TObject*) { box->SelectAll(); };
    form->NameBox->SetFocus();
    PumpEvents();
    box->SetText("2:00 PM");
    QWidget* input = internal::InputWidget(box);
    if (c.alreadyIn) {
      box->SetFocus();
      PumpEvents();
    }
    // A click: the keyboard goes to the box as the press comes, then the
    // press reaches it.
    input->setFocus(Qt::MouseFocusReason);
    SimulateMouseDown(box, mbLeft, {}, 30, 10);
    SimulateMouseUp(box, mbLeft, {}, 30, 10);
    PumpEvents();
    ASSERT_TRUE(box->Focused());
    SimulateTyping(box, "3:30p");
    PumpEvents();
    EXPECT_EQ(box->Text() == "3:30p", c.replaced)
        << "entry selects " << c.entrySelects << ", already in " << c.alreadyIn << ": " << box->Text();
  }
  form->Free();
}

TEST(Forms, KeysArriveAsVirtualKeyCodesWithPreviewAndSwallowing) {
  auto* form = CreateForm<TSampleForm>(nullptr);
  form->Show();
  PumpEvents();
  std::string log;
  form->SetKeyPreview(true);
  form->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState shift) {
    log += "form " + std::to_string(key) + (shift.Contains(ssCtrl) ? "c" : "") + ";";
    if (key == VK_F5) key = 0;
  };
  form->NameBox->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { log += "edit " + std::to_string(key) + ";"; };
  form->NameBox->OnKeyPress = [&](TObject*, char& key) {
    log += std::string("press ") + (key < 32 ? std::to_string(int(key)) : std::string(1, key)) + ";";
    if (key == 'x') key = 'y';
  };
  SimulateKey(form->NameBox, VK_F5);
  SimulateKey(form->NameBox, 'C', {ssCtrl});
  SimulateKey(form->NameBox, VK_NUMPAD7);
  SimulateTyping(form->NameBox, "ax");
  EXPECT_EQ(log,
            "form 116;"                           // F5 swallowed by the form
            "form 67c;edit 67;press 3;"           // Ctrl+C types the control code 3
            "form 103;edit 103;press 7;"          // keypad 7
            "form 65;edit 65;press a;form 88;edit 88;press x;");
  EXPECT_EQ(form->NameBox->Text(), "7ay");  // the handler turned x into y
  form->Free();
}

TEST(Forms, TypedKeysAreCollectedWhileEventsArePumped) {
  auto* form = CreateForm<TSampleForm>(nullptr);
  form->Show();
  std::vector<TTypedKey> typed;
  form->NameBox->SetFocus();
  QTimer::singleShot(0, [form] { SimulateKey(form->NameBox, VK_ESCAPE); });
  EXPECT_TRUE(PumpEvents(&typed));
  form->CancelBtn->SetCancel(false);
  ASSERT_EQ(typed.size(), 0u);  // Esc went to the cancel button as a dialog key
  QTimer::singleShot(0, [form] { SimulateKey(form->NameBox, 'Q', {ssShift}); });
  EXPECT_TRUE(PumpEvents(&typed));
  ASSERT_EQ(typed.size(), 1u);
  EXPECT_EQ(typed[0].Key, 'Q');
  EXPECT_EQ(typed[0].Char, 'Q');
  form->Free();
}

TEST(Forms, AQuitRequestCancelsTheWaitInsteadOfEndingTheProgram) {
  ClearQuitRequest();
  // The desktop asks the program to end (as the session manager does).
  QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
  EXPECT_FALSE(PumpEvents());
  EXPECT_TRUE(QuitRequested());
  ClearQuitRequest();
  EXPECT_TRUE(PumpEvents());
}

TEST(Forms, FormGeometryFollowsTheOuterSizeAndRendersToPng) {
  auto* form = CreateForm<TSampleForm>(nullptr);
  EXPECT_EQ(form->ClientWidth(), 300 - 8);
  EXPECT_EQ(form->ClientHeight(), 200 - 31);
  auto* menu = new TMainMenu(form);
  auto* file = new TMenuItem(form);
  file->SetCaption("&File");
  menu->Items()->Add(file);
  form->SetMenu(menu);
  EXPECT_LT(form->ClientHeight(), 200 - 31);
  file->SetVisible(false);  // compact mode: no menus, the client area grows back
  EXPECT_EQ(form->ClientHeight(), 200 - 31);
  form->LineList->Items()->Add("First line");
  form->Show();
  PumpEvents();
  const std::filesystem::path png = test::TestImagePath("sample-form.png");
  ASSERT_TRUE(form->SaveFormImage(png.string()));
  TBitmap shot;
  ASSERT_TRUE(shot.LoadFromFile(png.string()));
  EXPECT_EQ(shot.Width(), form->ClientWidth());
  EXPECT_EQ(shot.Canvas()->Pixels(250, 5), ColorToRGB(clBtnFace));
  form->Free();
}

// A window of a fixed border takes the size the program gives it and no
// other, which tells the window manager to draw no resize handle along its
// bottom edge; a sizeable one can be resized. Each border in turn, on one
// form.
TEST(Forms, AFixedBorderFixesTheWindowsSizeAndASizeableOneLeavesItFree) {
  struct Case { TFormBorderStyle style; bool fixed; } cases[] = {
      {bsDialog, true}, {bsSingle, true}, {bsToolWindow, true}, {bsSizeable, false}, {bsSizeToolWin, false},
  };
  auto* form = CreateForm<TForm>(nullptr);
  form->SetBounds(40, 40, 320, 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style));
    form->SetBorderStyle(c.style);
    form->SetBounds(40, 40, 330, 210);
    const QWidget* w = internal::Widget(form);
    const QSize client(form->ClientWidth(), form->ClientHeight());  // no menu
    EXPECT_EQ(w->size(), client);
    EXPECT_EQ(w->minimumSize() == client && w->maximumSize() == client, c.fixed);
    form->SetBounds(40, 40, 320, 200);
  }
  form->Free();
}

// A disabled form (the lock wait's notice) never takes the keyboard, and
// its text is drawn in the colour it was given, not greyed: a person reads it.
TEST(Forms, ADisabledFormTakesNoKeyboardAndDrawsItsTextPlain) {
  auto* form = CreateForm<TForm>(nullptr);
  form->SetEnabled(false);
  form->SetBounds(40, 40, 320, 66);
  auto* label = new TLabel(form);
  label->SetAlign(alClient);
  label->Font()->SetHeight(-15);
  label->Font()->SetColor(clBlack);
  label->SetCaption("WWWWWWWW Waiting for a lock");
  form->Show();
  PumpEvents();
  EXPECT_FALSE(form->Enabled());
  EXPECT_TRUE(internal::Widget(form)->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
  const std::filesystem::path png = test::TestImagePath("disabled-form.png");
  ASSERT_TRUE(form->SaveFormImage(png.string()));
  const QImage shot(QString::fromStdString(png.string()));
  ASSERT_FALSE(shot.isNull());
  int darkest = 255;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x) darkest = std::min(darkest, qGray(shot.pixel(x, y)));
  EXPECT_LT(darkest, 40) << "the text is drawn greyed";
  form->Free();
}

TEST(Forms, MenuShortCutsClickTheirItemBeforeOnKeyDown) {
  auto* form = CreateForm<TSampleForm>(nullptr);
  auto* menu = new TMainMenu(form);
  auto* file = new TMenuItem(form);
  file->SetCaption("&File");
  auto* print = new TMenuItem(form);
  print->SetCaption("&Print");
  print->SetShortCut(ShortCut('P', {ssCtrl}));
  auto* help = new TMenuItem(form);
  help->SetCaption("&Help");
  help->SetShortCut(ShortCut(VK_F1, {}));
  menu->Items()->Add(file);
  file->Add(print);
  menu->Items()->Add(help);
  form->SetMenu(menu);
  std::string log;
  print->OnClick = [&](TObject*) {
    log += "print;";
    print->SetChecked(!print->Checked());
  };
  help->OnClick = [&](TObject*) { log += "help;"; };
  form->SetKeyPreview(true);
  form->OnKeyDown = [&](TObject*, uint16_t& key, TShiftState) { log += "key " + std::to_string(key) + ";"; };
  form->Show();
  PumpEvents();
  SimulateKey(form->NameBox, 'P', {ssCtrl});
  SimulateKey(form->NameBox, VK_F1);
  EXPECT_TRUE(print->Checked());
  file->SetEnabled(false);  // items under a disabled item do not answer
  SimulateKey(form->NameBox, 'P', {ssCtrl});
  EXPECT_EQ(log, "print;help;key 80;");
  EXPECT_EQ(menu->Find("print"), print);
  EXPECT_EQ(print->MenuIndex(), 0);
  form->Free();
}

// Find takes the first item, depth first, whose name (ignoring case) or
// caption without its "&" marks (ignoring case) is the text: captions of
// every length the marks allow, and names beside captions.
TEST(Menus, FindMatchesNamesAndCaptionsOfEveryMarkedLength) {
  auto* menu = new TPopupMenu(nullptr);
  const auto add = [&](TMenuItem* parent, const std::string& name, const std::string& caption) {
    auto* item = new TMenuItem(menu);
    item->SetName(name);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
  };
  TMenuItem* file = add(menu->Items(), "MenuFile", "&File");
  TMenuItem* open = add(file, "FileOpen", "&Open...");
  TMenuItem* marked = add(file, "FileMarked", "&A&B&C");
  TMenuItem* amps = add(file, "FileAmps", "&&&&");
  TMenuItem* trailing = add(file, "FileTrailing", "Save&");
  TMenuItem* empty = add(menu->Items(), "EmptyCaption", "");
  TMenuItem* edit = add(menu->Items(), "MenuEdit", "&Edit");
  TMenuItem* byCaption = add(edit, "EditFile", "FileOpen");  // a caption that is another item's name
  TMenuItem* deep = add(add(edit, "EditSub", "&Sub"), "SubDeep", "&Deep one");
  const struct {
    const char* text;
    TMenuItem* expected;
  } cases[] = {
      {"file", file},          {"&FILE", file},         {"MENUFILE", file},     {"open...", open},
      {"fileopen", open},      {"ABC", marked},         {"a&bc", marked},       {"&&", nullptr},
      {"&&&&", amps},          {"&", nullptr},          {"save&", trailing},    {"save", nullptr},
      {"", empty},             {"Deep One", deep},      {"subdeep", deep},      {"EditFile", byCaption},
      {"Deep", nullptr},       {"Deep one too", nullptr}, {"ABCD", nullptr},    {"xfile", nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(menu->Find(c.text), c.expected) << c.text;
  menu->Free();
}

// What a menu shows of its items, one line per action: the text, then
// s(eparator), h(idden), d(isabled), c(heck box), x (checked), > (sub-menu).
std::vector<std::string> ShownItems(QWidget* container) {
  std::vector<std::string> lines;
  for (QAction* a : container->actions()) {
    std::string line = a->text().toStdString() + " ";
    if (a->isSeparator()) line += "s";
    if (!a->isVisible()) line += "h";
    if (!a->isEnabled()) line += "d";
    if (a->isCheckable()) line += "c";
    if (a->isChecked()) line += "x";
    if (a->menu() != nullptr) line += ">";
    lines.push_back(line);
  }
  return lines;
}

// The actions of a sub-menu are made when the sub-menu is first measured or
// opened: they show every state their items were given before, in order,
// whether it was set before or after the items were put in their places,
// and they follow the items from then on.
TEST(Menus, ASubMenuMadeWhenFirstNeededShowsEveryStateItsItemsWereGiven) {
  auto* form = CreateForm<TSampleForm>(nullptr);
  auto* menu = new TMainMenu(form);
  const auto add = [&](TMenuItem* parent, const std::string& caption) {
    auto* item = new TMenuItem(form);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
  };
  TMenuItem* file = add(menu->Items(), "&File");
  TMenuItem* open = add(file, "&Open");
  open->SetShortCut(ShortCut('O', {ssCtrl}));
  open->SetEnabled(false);
  add(file, "-");
  add(file, "Hidden")->SetVisible(false);
  TMenuItem* once = add(file, "Checked once");
  once->SetChecked(true);
  once->SetChecked(false);  // keeps its check box
  add(file, "Checked")->SetChecked(true);
  TMenuItem* sub = add(file, "&Sub");
  add(sub, "Deep");
  TMenuItem* emptied = add(file, "Emptied");  // had a child once: keeps its sub-menu
  add(emptied, "Gone");
  emptied->Delete(0);
  auto* late = new TMenuItem(form);  // given its state before it is placed
  late->SetCaption("Late");
  late->SetEnabled(false);
  file->Insert(1, late);
  form->SetMenu(menu);

  auto* bar = static_cast<QMenuBar*>(internal::MenuBarWidget(menu));
  ASSERT_EQ(bar->actions().size(), 1);
  QMenu* fileMenu = bar->actions()[0]->menu();
  ASSERT_NE(fileMenu, nullptr);
  EXPECT_GT(fileMenu->sizeHint().height(), 8 * 10);  // measured with its items
  const std::vector<std::string> expected = {
      "&Open\tCtrl+O d", "Late d", " s", "Hidden hd", "Checked once c", "Checked cx", "&Sub >", "Emptied >"};
  EXPECT_EQ(ShownItems(fileMenu), expected);
  QMenu* subMenu = fileMenu->actions()[6]->menu();
  emit subMenu->aboutToShow();
  EXPECT_EQ(ShownItems(subMenu), std::vector<std::string>{"Deep "});
  EXPECT_TRUE(ShownItems(fileMenu->actions()[7]->menu()).empty());

  // Once made, the actions follow their items.
  open->SetEnabled(true);
  once->SetChecked(true);
  file->Delete(file->IndexOf(late));
  add(sub, "Deeper");
  TMenuItem* last = new TMenuItem(form);
  last->SetCaption("First");
  file->Insert(0, last);
  const std::vector<std::string> after = {
      "First ", "&Open\tCtrl+O ", " s", "Hidden hd", "Checked once cx", "Checked cx", "&Sub >", "Emptied >"};
  EXPECT_EQ(ShownItems(fileMenu), after);
  EXPECT_EQ(ShownItems(subMenu), (std::vector<std::string>{"Deep ", "Deeper "}));
  form->Free();
}

// A sub-menu whose items depend on files is filled when it is about to show
// (each time), not when its item is chosen: choosing an item that opens a
// sub-menu is no click.
TEST(Menus, ASubMenuIsFilledEachTimeItIsAboutToShow) {
  auto* form = CreateForm<TSampleForm>(nullptr);
  auto* menu = new TMainMenu(form);
  const auto add = [&](TMenuItem* parent, const std::string& caption) {
    auto* item = new TMenuItem(form);
    item->SetCaption(caption);
    parent->Add(item);
    return item;
  };
  TMenuItem* file = add(menu->Items(), "&File");
  TMenuItem* restore = add(file, "&Restore");
  TMenuItem* set1 = add(restore, "Set 1");
  set1->SetVisible(false);
  std::vector<std::string> sets;  // what the "files" hold
  std::string log;
  file->OnPopup = [&](TObject*) { log += "file;"; };
  restore->OnPopup = [&](TObject*) {
    log += "restore;";
    set1->SetVisible(!sets.empty());
    if (!sets.empty()) set1->SetCaption(sets.back());
  };
  restore->OnClick = [&](TObject*) { log += "click;"; };
  form->SetMenu(menu);

  auto* bar = static_cast<QMenuBar*>(internal::MenuBarWidget(menu));
  QMenu* fileMenu = bar->actions()[0]->menu();
  ASSERT_NE(fileMenu, nullptr);
  emit fileMenu->aboutToShow();
  QMenu* restoreMenu = fileMenu->actions()[0]->menu();
  ASSERT_NE(restoreMenu, nullptr);
  EXPECT_EQ(log, "file;");
  emit restoreMenu->aboutToShow();
  EXPECT_EQ(ShownItems(restoreMenu), std::vector<std::string>{"Set 1 hd"});
  sets.push_back("Monday's set");
  emit restoreMenu->aboutToShow();
  EXPECT_EQ(ShownItems(restoreMenu), std::vector<std::string>{"Monday's set "});
  EXPECT_EQ(log, "file;restore;restore;");

  // The same path for a test, each menu above it first.
  log.clear();
  sets.push_back("Tuesday's set");
  SimulateMenuPopup(restore);
  EXPECT_EQ(log, "file;restore;");
  EXPECT_EQ(ShownItems(restoreMenu), std::vector<std::string>{"Tuesday's set "});
  SimulateMenuPopup(set1);  // an item without a sub-menu opens nothing
  EXPECT_EQ(log, "file;restore;file;restore;");
  form->Free();
}

// The program's style reads the icon of a menu bar's overflow button only
// when it is first measured or drawn: the icon it hands out measures and
// draws exactly as the Fusion style's own, in each direction, size and mode.
TEST(Menus, TheOverflowButtonsIconIsTheStylesOwn) {
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
  ASSERT_NE(fusion, nullptr);
  for (const QStyle::StandardPixmap which :
       {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton})
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
      QStyleOption option;
      option.direction = direction;
      const QIcon ours = QApplication::style()->standardIcon(which, &option);
      const QIcon theirs = fusion->standardIcon(which, &option);
      const std::string what = std::to_string(int(which)) + (direction == Qt::RightToLeft ? " rtl" : " ltr");
      EXPECT_FALSE(ours.isNull()) << what;
      EXPECT_EQ(ours.availableSizes(), theirs.availableSizes()) << what;
      for (const int side : {8, 12, 16, 24, 32, 48}) {
        const QSize size(side, side);
        EXPECT_EQ(ours.actualSize(size), theirs.actualSize(size)) << what << " " << side;
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
          EXPECT_EQ(ours.pixmap(size, mode).toImage(), theirs.pixmap(size, mode).toImage()) << what << " " << side;
        const auto painted = [&](const QIcon& icon) {
          QImage image(64, 56, QImage::Format_ARGB32_Premultiplied);
          image.fill(Qt::white);
          QPainter painter(&image);
          icon.paint(&painter, QRect(3, 2, side, side + 5));
          return image;
        };
        EXPECT_EQ(painted(ours), painted(theirs)) << what << " " << side;
      }
    }
}

TEST(Forms, SwitchingBetweenTheProgramsWindowsActivatesAndDeactivates) {
  auto* main = CreateForm<TSampleForm>(nullptr);
  auto* other = CreateForm<TSampleForm>(nullptr);
  std::string log;
  main->OnActivate = [&](TObject*) { log += "main active;"; };
  main->OnDeactivate = [&](TObject*) { log += "main inactive;"; };
  other->OnActivate = [&](TObject*) { log += "other active;"; };
  main->Show();
  PumpEvents();
  EXPECT_TRUE(main->Active());
  EXPECT_EQ(Screen()->ActiveForm(), main);
  other->Show();
  PumpEvents();
  main->BringToFront();
  PumpEvents();
  EXPECT_EQ(log, "main active;main inactive;other active;main active;");
  other->Free();
  main->Free();
}

// A modal form belongs to the window it was opened from while it shows (the
// window manager keeps it in front of that window): a dialog to the main
// window, a window opened from the dialog to the dialog. Once closed it
// belongs to none, so a later showing can belong elsewhere.
TEST(Forms, AModalFormBelongsToTheWindowItWasOpenedFromWhileItShows) {
  test::TestUi ui;
  auto* main = CreateForm<TSampleForm>(nullptr);
  auto* dialog = CreateForm<TSampleForm>(nullptr);
  auto* inner = CreateForm<TSampleForm>(nullptr);
  dialog->SetCaption("Dialog");
  inner->SetCaption("Inner");
  const auto windowOf = [](TForm* f) { return internal::Widget(f)->windowHandle(); };
  main->Show();
  PumpEvents();
  ui.Form("Dialog", [&](TForm&) {
    PumpEvents();
    EXPECT_EQ(windowOf(dialog)->transientParent(), windowOf(main));
    EXPECT_EQ(inner->ShowModal(), mrOk);
  });
  ui.Form("Inner", [&](TForm& f) {
    EXPECT_EQ(windowOf(inner)->transientParent(), windowOf(dialog));
    f.SetModalResult(mrOk);
  });
  dialog->ShowModal();
  EXPECT_EQ(ui.Shown().size(), 2u);
  EXPECT_EQ(windowOf(dialog)->transientParent(), nullptr);
  EXPECT_EQ(windowOf(inner)->transientParent(), nullptr);
  inner->Free();
  dialog->Free();
  main->Free();
}

// The picture family: a window whose content is painted on an image that
// fills it (the month view and the week screen), with a menu bar.
TEST(Forms, APaintedWindowRendersToPng) {
  auto* form = CreateForm<TForm>(nullptr);
  form->SetBounds(0, 0, 648, 511);
  auto* menu = new TMainMenu(form);
  for (const char* caption : {"&File", "&Edit", "&View"}) {
    auto* item = new TMenuItem(form);
    item->SetCaption(caption);
    menu->Items()->Add(item);
  }
  form->SetMenu(menu);
  auto* image = new TImage(form);
  image->SetAlign(alClient);
  TCanvas* c = image->Canvas();
  const TDesignScale s = ScaleForSize(640, 480);
  c->Pen()->SetColor(clGray);
  for (int col = 0; col < 7; ++col)
    for (int row = 0; row < 6; ++row) {
      c->Brush()->SetColor(col == 0 || col == 6 ? clCream : clWhite);
      c->Rectangle(s.Bounds(3 + col * 90, 84 + row * 58, 91, 59));
      c->Brush()->SetStyle(bsClear);
      c->Font()->SetName("Arial");
      c->Font()->SetSize(8);
      c->Font()->SetColor(clBlack);
      c->TextOut(s.Left(6 + col * 90), s.Top(86 + row * 58), std::to_string(row * 7 + col + 1));
      c->Font()->SetColor(clNavy);
      c->TextOut(s.Left(6 + col * 90), s.Top(100 + row * 58), "9:00a Staff");
    }
  c->Font()->SetSize(14);
  c->Font()->SetStyle({fsBold});
  c->TextOut(250, 30, "March 2026");
  form->Show();
  PumpEvents();
  const std::filesystem::path png = test::TestImagePath("painted-window.png");
  ASSERT_TRUE(form->SaveFormImage(png.string()));
  TBitmap shot;
  ASSERT_TRUE(shot.LoadFromFile(png.string()));
  EXPECT_EQ(shot.Width(), 640);
  EXPECT_EQ(shot.Height(), form->ClientHeight());
  EXPECT_EQ(shot.Canvas()->Pixels(3, 120), clGray);  // the first cell's frame
  EXPECT_EQ(shot.Canvas()->Pixels(30, 130), clCream);
  form->Free();
}

}  // namespace
}  // namespace calvenor::platform

namespace calvenor::platform {
namespace {

// An icon file of pictures w x h at bits per pixel, each pixel's colour and
// alpha made by pixel(x, y, i) for picture i, and an empty mask.
std::string IconFileBytes(const std::vector<QSize>& sizes, int bits, const std::function<QRgb(int, int, int)>& pixel) {
  auto put16 = [](std::string& s, uint32_t v) { s += char(v & 0xFF), s += char(v >> 8 & 0xFF); };
  auto put32 = [&](std::string& s, uint32_t v) { put16(s, v & 0xFFFF), put16(s, v >> 16); };
  std::string head, body;
  put16(head, 0);
  put16(head, 1);
  put16(head, uint32_t(sizes.size()));
  const uint32_t first = 6 + 16 * uint32_t(sizes.size());
  for (size_t i = 0; i < sizes.size(); ++i) {
    const int w = sizes[i].width(), h = sizes[i].height();
    std::string bmp;
    put32(bmp, 40);
    put32(bmp, uint32_t(w));
    put32(bmp, uint32_t(2 * h));
    put16(bmp, 1);
    put16(bmp, uint32_t(bits));
    for (int k = 0; k < 6; ++k) put32(bmp, 0);
    const int rowBytes = (w * bits / 8 + 3) / 4 * 4;
    for (int y = h - 1; y >= 0; --y) {
      std::string row;
      for (int x = 0; x < w; ++x) {
        const QRgb p = pixel(x, y, int(i));
        row += char(qBlue(p)), row += char(qGreen(p)), row += char(qRed(p));
        if (bits == 32) row += char(qAlpha(p));
      }
      row.resize(size_t(rowBytes), '\0');
      bmp += row;
    }
    const int maskBytes = (w + 31) / 32 * 4;
    for (int y = 0; y < h; ++y)
      for (int b = 0; b < maskBytes; ++b) bmp += char(b == 0 && y == 0 ? 0xC0 : 0);  // two pixels masked out
    head += char(w >= 256 ? 0 : w), head += char(h >= 256 ? 0 : h), head += '\0', head += '\0';
    put16(head, 1);
    put16(head, uint32_t(bits));
    put32(head, uint32_t(bmp.size()));
    put32(head, first + uint32_t(body.size()));
    body += bmp;
  }
  return head + body;
}

// A window's icon read from a file holds the pictures Qt's own readers make
// of the file, whichever way it was read.
TEST(Forms, AWindowsIconHoldsThePicturesOfItsFile) {
  test::TempDir dir;
  auto write = [&](const std::string& name, const std::string& bytes) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  };
  auto shaded = [](int x, int y, int i) { return qRgba(40 * x % 256, 255 - 9 * y, 60 * i, (x * 37 + y * 11) % 256); };
  auto clear = [](int x, int y, int) { return qRgba(x * 16, y * 16, 200, 0); };
  const std::string twoSizes = IconFileBytes({QSize(16, 16), QSize(7, 5)}, 32, shaded);
  struct Case {
    const char* name;
    std::string path;
    bool plain;  // read without Qt's picture readers
  };
  const Case cases[] = {
      {"the program's icon", (test::SourceDir() / "resources" / "CALVENOR.ICO").string(), true},
      {"32-bit pictures with partial alpha", write("shaded.ico", twoSizes), true},
      {"32-bit pictures without alpha (the mask decides)", write("clear.ico", IconFileBytes({QSize(8, 8)}, 32, clear)),
       false},
      {"24-bit pictures", write("rgb.ico", IconFileBytes({QSize(8, 8)}, 24, shaded)), false},
      {"a file cut short", write("short.ico", twoSizes.substr(0, twoSizes.size() - 200)), false},
      {"not an icon", write("text.ico", "not an icon at all"), false},
      {"no file", (dir / "none.ico").string(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(internal::ReadPlainIconFile(c.path).isEmpty(), !c.plain);
    const QIcon expected(internal::QtPathOf(c.path));
    auto* form = CreateForm<TForm>(nullptr);
    EXPECT_EQ(form->LoadIcon(c.path), !expected.isNull());
    const QIcon icon = internal::Widget(form)->windowIcon();
    ASSERT_EQ(icon.availableSizes(), expected.availableSizes());
    for (const QSize& size : expected.availableSizes())
      EXPECT_EQ(icon.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
                expected.pixmap(size).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied))
          << size.width() << "x" << size.height();
    form->Free();
  }
}

}  // namespace
}  // namespace calvenor::platform
