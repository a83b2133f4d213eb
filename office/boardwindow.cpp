/*
 * Shows and works the office's message board and in/out board in one window that is kept for the
 * whole run. FormShow resets the session, places and lays out the window and builds the lists;
 * switching boards and choosing another sort order go through it again. The lines in upper_ and
 * lower_ run parallel to the rows of the two list boxes, so both are filled together and a row's
 * index finds its record number. BoardKeyAction turns a key into an action and KeyDown carries it
 * out, largely through the handlers that clicks use; those change the board files and then rebuild
 * the lists. Timer1Timer polls the files for other stations' changes, Timer2Timer keeps the
 * window's place and starts pending alerts, and PlayNextAlert steps through an alert on a third
 * timer.
 */
#include "office/boardwindow.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "core/board.h"
#include "core/cfgstore.h"
#include "core/clvdlg.h"
#include "core/dates.h"
#include "core/desk.h"
#include "core/entries.h"
#include "core/kinds.h"
#include "core/linktext.h"
#include "core/locks.h"
#include "core/paths.h"
#include "core/pwdlg.h"
#include "core/shared.h"
#include "core/switches.h"
#include "core/texts.h"
#include "core/textutil.h"
#include "core/tracelog.h"
#include "cards/editor.h"
#include "core/windowplace.h"
#include "events/alarms.h"
#include "events/eventtypes.h"
#include "events/notices.h"
#include "events/schdedit.h"
#include "office/inout.h"
#include "office/boardentryform.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/files.h"
#include "platform/formparts.h"
#include "platform/help.h"
#include "platform/printer.h"
#include "platform/sound.h"
#include "reports/huntparams.h"
#include "reports/listing.h"
#include "reports/printservices.h"

namespace calvenor {

// While this is true the next tick of Timer2Timer plays the alert, with the window shown or
// hidden; PlayBoardAlert clears it.
bool BoardAlertPending = false;

namespace {

// The window's width at scale 1. Timer2Timer also uses it, scaled, as the widest the user may drag
// the window.
constexpr int kDesignWidth = 636;
// Width in pixels of the strip at the right end of an in/out line where a click opens the
// employee's note instead of arming a drag.
constexpr int kNoteZone = 38;

bool IsList(TBoardKeyPlace p) { return p == TBoardKeyPlace::kList || p == TBoardKeyPlace::kOldList; }


// The board window while it is open.
TBulBrd* OpenBoard = nullptr;


}  // namespace

// ---------------------------------------------------------------------------
// Rules

TBoardKeyAction BoardKeyAction(const TBoardKeyInput& in) {
  using namespace platform;
  // The rules below are tried from top to bottom and the first that fits wins, so their order
  // matters wherever two of them share a key. The function only decides; it changes nothing, and
  // KeyDown fills its input and carries out the result.
  const bool ctrl = in.Shift.Contains(ssCtrl);
  const bool alt = in.Shift.Contains(ssAlt);
  const bool shift = in.Shift.Contains(ssShift);
  const bool ctrlAlone = ctrl && !alt && !shift;
  const bool altAlone = alt && !ctrl && !shift;
  const bool list = IsList(in.Place);
  const uint16_t k = in.Key;

  if (k == VK_RETURN && in.Place == TBoardKeyPlace::kWho) return TBoardKeyAction::kFocusNext;
  if (k == VK_RETURN && in.Place == TBoardKeyPlace::kList && in.LineReady) return TBoardKeyAction::kOpenLine;
  // Must stand before the plain Delete rule, which does not look at Ctrl and would take
  // Ctrl+Delete as a request to delete the line. In the archive view plain Delete fits neither
  // rule.
  if (k == VK_DELETE && ctrlAlone && list) return TBoardKeyAction::kToggleDeletedView;
  if (k == VK_DELETE && list && !in.ArchiveView) return TBoardKeyAction::kDeleteLine;
  if ((k == VK_UP || k == VK_DOWN || k == VK_PRIOR || k == VK_NEXT) && list) return TBoardKeyAction::kHideDial;
  // Ctrl or Alt held alone leaves the key to the command rules below, while both together still
  // count as typing, as AltGr does on Windows keyboards. With type-ahead on, a bare letter on the
  // in/out board is taken here and does not reach the new-entry rule.
  if (IsTypingKey(k, TTypingKeys::kCharacter) && !altAlone && !ctrlAlone && in.Place != TBoardKeyPlace::kWho &&
      in.TypeAhead && in.InOut)
    return TBoardKeyAction::kTypeAhead;
  if (k == VK_ESCAPE && in.Place == TBoardKeyPlace::kWho) return TBoardKeyAction::kWhoCancel;
  // With the memo small, Escape falls through to kNone. KeyDown then leaves the key alone, so it
  // can still reach the cancel button.
  if (k == VK_ESCAPE && in.MemoEnlarged) return TBoardKeyAction::kMemoExit;
  // Ctrl is tested before Alt, so Ctrl+Alt+A toggles the employees who are in and not the blank
  // entries.
  if (ctrl && k == 'A' && in.InOut) return TBoardKeyAction::kToggleShowAll;
  if (alt && k == 'A' && in.InOut) return TBoardKeyAction::kToggleBlankEntries;
  if (ctrl && (k == 'W' || k == 'T' || k == 'C') && in.InOut && in.WorkClockOn) return TBoardKeyAction::kWorkClock;
  // The command letters come from the text table. The test against 0 keeps a text without such a
  // letter from matching a key code of 0.
  if (ctrl && UpperCommandLetter(720, 1) != 0 && k == uint8_t(UpperCommandLetter(720, 1)))
    return TBoardKeyAction::kPrint;
  if (k == VK_SNAPSHOT || (ctrl && UpperCommandLetter(721, 1) != 0 && k == uint8_t(UpperCommandLetter(721, 1))))
    return TBoardKeyAction::kPrint;
  // The message board's meaning of Ctrl+A; the in/out board's was taken further up. Without
  // automatic archiving the key goes on to the remaining rules.
  if (ctrl && k == 'A' && !in.InOut && in.AutoArchive) return TBoardKeyAction::kToggleArchive;
  if (ctrl && in.InOut && k == uint8_t(UpperCommandLetter(611, -1))) return TBoardKeyAction::kSignInOut;
  // The new-entry letter types into a list's search, the memo and the
  // type-ahead box instead.
  const bool newLetter =
      k == uint8_t(UpperCommandLetter(261, 0)) || (!in.InOut && ctrl && k == uint8_t(UpperCommandLetter(610, -1)));
  if (newLetter && !list && in.Place != TBoardKeyPlace::kMemo && in.Place != TBoardKeyPlace::kWho)
    return TBoardKeyAction::kNewEntry;
  return TBoardKeyAction::kNone;
}

// Maps a click in the column titles to a sort order, 0 meaning no change. Only the band from y 81
// to 99 counts, inside the frame that PaintHeadingOn draws from 80 to 100 at scale 1. For y = 90,
// x = 30 gives 2 (subject), x = 500 gives 1 (date), x = 600 gives 3 (sender), and x = 200 lies
// between the columns and gives 0.
int BoardHeadingSortOrder(int x, int y) {
  if (y < 81 || y > 99) return 0;
  if (x < 75) return 2;
  if (x >= 456 && x <= 565) return 1;
  if (x >= 566) return 3;
  return 0;
}

int RoundHalfEven(double x) { return int(std::nearbyint(x)); }

// Computes the window's bounds from its input alone, without touching the window. The compact
// window takes the form area's full height and at most 200 pixels of its width, centred: an area
// 800 wide leaves 300 on each side. Otherwise a stored place is used as far as there is one, and
// the rest is derived from the desk.
TBoardPlace BoardWindowPlace(const TBoardPlaceInput& in) {
  TBoardPlace p;
  const double s = in.Scale;
  if (in.Compact) {
    p.Width = std::min(200, in.AreaWidth);
    p.Height = in.AreaHeight;
    p.Top = in.AreaTop;
    p.Left = in.AreaLeft + (in.AreaWidth - p.Width) / 2;
    return p;
  }
  const int design = RoundHalfEven(kDesignWidth * s);
  // At scale 1, with both extras 0 and a desk 768 high, this gives 768 - 80 = 688.
  p.Height = RoundHalfEven((in.DeskHeight - 80 * s - 2 * in.FontHeightExtra) * s + in.FrameHeightExtra);
  p.Width = design;
  // Stored width and height are taken one by one, each only when above 0, so a place with just one
  // of them still gets the designed value for the other.
  if (in.Stored.Width > 0) p.Width = in.Stored.Width;
  if (in.Stored.Height > 0) p.Height = in.Stored.Height;
  // A stored left of 0 counts as no stored position, so the window is centred. In that case the
  // width goes back to the design below, while a stored height is kept and centred with.
  if (in.Stored.Left != 0) {
    p.Left = in.Stored.Left;
    p.Top = in.Stored.Top;
    return p;
  }
  // At scale 1 on a desk of 1024 by 768 at 0,0 with no extras, left is (1024 - 636 - 4) / 2 + 4 =
  // 196. With the height of 688, top is (768 - 688 - 23) / 2 + 23 = 51.5, which rounds to the even
  // 52.
  p.Left = in.DeskLeft + RoundHalfEven((in.DeskWidth - design - 4 * s) / 2 + 4 * s);
  p.Top = in.DeskTop + RoundHalfEven((in.DeskHeight - p.Height - (23 * s + in.FontHeightExtra + in.FrameHeightExtra)) / 2 +
                                     23 * s);
  p.Width = design;
  return p;
}

// ---------------------------------------------------------------------------
// The window

TBulBrd::TBulBrd(platform::TComponent* AOwner) : TForm(AOwner) {
  using namespace platform;
  SetName("BulBrd");
  // Provisional bounds until the first FormShow. Timer2Timer must not take them for a place chosen
  // by the user, which is what shownOnce_ prevents.
  SetBounds(0, 0, kDesignWidth, 460);

  MenuBar = new TMainMenu(this);
  BBSPrint = NewMenuItem(this, MenuBar->Items());
  BBSPrintDetail = NewMenuItem(this, BBSPrint, [this](TObject* s) { BBSPrintDetailClick(s); });
  BBSsearch = NewMenuItem(this, MenuBar->Items());
  BBSfind = NewMenuItem(this, BBSsearch, [this](TObject* s) { BBSfindClick(s); });
  BBShelp = NewMenuItem(this, MenuBar->Items(), [this](TObject* s) { BBShelpClick(s); });
  SetMenu(MenuBar);

  // Gives a control the board's common key handling. The handlers stored in controls capture this
  // by value; the helper lambdas are captured by reference only by each other and used only while
  // the constructor runs, since they end with it.
  auto keys = [this](TWinControl* c) {
    c->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { KeyDown(s, k, sh); };
    c->OnKeyPress = [this](TObject* s, char& k) { KeyPress(s, k); };
  };

  BulBrdInfo = new TPaintBox(this);
  BulBrdInfo->OnPaint = [this](TObject*) { PaintBoardHeading(); };
  BulBrdInfo->OnMouseUp = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) {
    BulBrdInfoMouseUp(s, b, sh, x, y);
  };
  // Drops are accepted only from a list box, so a line can be dragged but nothing else can be
  // dropped here.
  BulBrdInfo->OnDragOver = [](TObject*, TObject* source, int, int, TDragState, bool& accept) {
    accept = dynamic_cast<TListBox*>(source) != nullptr;
  };

  Memo = new TMemo(this);
  Memo->SetScrollBars(ssVertical);
  Memo->OnDblClick = [this](TObject* s) { MemoDblClick(s); };
  keys(Memo);

  auto makeList = [this, &keys](bool owner) {
    auto* l = new TListBox(this);
    // Several lines can be selected, which printing a selection uses. Handlers that act on one
    // line must therefore ask LineReady or call SelectOnly first.
    l->SetMultiSelect(true);
    if (owner) {
      l->SetStyle(lbOwnerDrawFixed);
      // BBSlistMouseMove counts with the same 17 pixels a line to tell whether the list scrolls;
      // change both together.
      l->SetItemHeight(17);
      l->OnDrawItem = [this](TWinControl* c, int i, const TRect& r, TOwnerDrawState st) { BBSlistDrawItem(c, i, r, st); };
    }
    // Drags are started by hand in BBSlistMouseDown, after it has noted the record being dragged.
    l->SetDragMode(dmManual);
    // The comparison with BBSlist is made when the event comes, not here: the member is set only
    // after makeList has returned.
    l->OnDblClick = [this, l](TObject* s) {
      if (l == BBSlist) BBSlistDblClick(s);
      else BBSoldListDblClick(s);
    };
    l->OnMouseDown = [this](TObject* s, TMouseButton b, TShiftState sh, int x, int y) { BBSlistMouseDown(s, b, sh, x, y); };
    l->OnDragOver = [](TObject*, TObject* source, int, int, TDragState, bool& accept) {
      accept = dynamic_cast<TListBox*>(source) != nullptr;
    };
    l->OnDragDrop = [this](TObject* s, TObject* src, int x, int y) { BBSlistDragDrop(s, src, x, y); };
    l->OnEndDrag = [this](TObject* s, TObject* t, int x, int y) { BBSlistEndDrag(s, t, x, y); };
    l->OnMouseMove = [this](TObject* s, TShiftState sh, int x, int y) { BBSlistMouseMove(s, sh, x, y); };
    l->OnKeyUp = [this](TObject* s, uint16_t& k, TShiftState sh) { BBSlistKeyUp(s, k, sh); };
    keys(l);
    return l;
  };
  BBSlist = makeList(true);
  BBSlist->SetName("BBSlist");
  BBSoldList = makeList(false);
  BBSoldList->SetName("BBSoldList");
  Label1 = new TLabel(this);

  auto button = [this, &keys](std::function<void(TObject*)> click) {
    auto* b = new TButton(this);
    b->OnClick = std::move(click);
    b->OnDragOver = [](TObject*, TObject* source, int, int, TDragState, bool& accept) {
      accept = dynamic_cast<TListBox*>(source) != nullptr;
    };
    keys(b);
    return b;
  };
  OutBtn = button([this](TObject* s) { OutBtnClick(s); });
  OutBtn->SetName("OutBtn");
  OutBtn->OnDragDrop = [this](TObject* s, TObject* src, int x, int y) { OutBtnDragDrop(s, src, x, y); };
  // Shares its click handler with OutBtn. OutBtnClick tells them apart by the board shown and, on
  // the message board, by the sender.
  MsgBtn = button([this](TObject* s) { OutBtnClick(s); });
  MsgBtn->SetName("MsgBtn");
  // The delete button takes lines dropped on it (and the Delete key).
  DelBtn = button(nullptr);
  DelBtn->OnDragDrop = [this](TObject* s, TObject* src, int x, int y) { DelBtnDragDrop(s, src, x, y); };
  dialBtn = button([this](TObject* s) { dialBtnClick(s); });
  WorkClockBtn = button([this](TObject* s) { WorkClockBtnClick(s); });
  WorkClockBtn->SetName("WorkClockBtn");
  OKbtn = button([this](TObject*) { SetModalResult(mrCancel); });
  OKbtn->SetName("OKbtn");
  OKbtn->SetCancel(true);

  QuickLocate = new TEdit(this);
  QuickLocate->SetMaxLength(15);
  QuickLocate->OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { QuickLocateKeyDown(s, k, sh); };
  QuickLocate->OnMouseDown = [this](TObject*, TMouseButton, TShiftState, int, int) {
    QuickLocate->SetColor(TColor(ShadeColor(TColor(PersonalConfig.MemoColor), 0.5)));
  };

  WhoBox = new TGroupBox(this);
  WhoBox->SetName("WhoBox");
  WhoBox->SetBounds(0, 0, 160, 52);
  WhoBox->Hide();
  Who = new TEdit(WhoBox);
  Who->SetName("Who");
  Who->SetBounds(10, 20, 140, 22);
  // Initials have at most three characters, as in the configuration's employee table.
  Who->SetMaxLength(3);
  // The box opens holding the first letter typed; the next ones follow it
  // rather than replace it.
  Who->SetAutoSelect(false);
  Who->OnExit = [this](TObject* s) { WhoExit(s); };
  keys(Who);

  PersMemoHint = new TLabel(this);
  PersMemoHint->Hide();

  Timer1 = new TTimer(this);
  // One second is added so that a setting of 0 still gives a running timer: 0 polls every 1000 ms,
  // 4 every 5000 ms.
  Timer1->SetInterval((MainConfig.BoardPollSeconds + 1) * 1000);
  Timer1->OnTimer = [this](TObject* s) { Timer1Timer(s); };
  Timer2 = new TTimer(this);
  Timer2->SetInterval(1000);
  Timer2->OnTimer = [this](TObject* s) { Timer2Timer(s); };
  AlertTimer = new TTimer(this);
  // Stays off until PlayNextAlert has something to repeat or to watch.
  AlertTimer->SetEnabled(false);
  AlertTimer->OnTimer = [this](TObject*) { PlayNextAlert(); };

  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
  OnKeyDown = [this](TObject* s, uint16_t& k, TShiftState sh) { KeyDown(s, k, sh); };
}

// Clears the pointer only when it is this window's own, so that BoardWindowSignalled cannot reach
// a destroyed window.
TBulBrd::~TBulBrd() {
  if (OpenBoard == this) OpenBoard = nullptr;
}

// Gathers the window's state, the switches and the configuration into the description the list
// builder works from. PollReload keeps its default of false, so a build from here may reset stale
// in/out entries; the poll sets it afterwards.
TBoardView TBulBrd::View() const {
  TBoardView v;
  v.InOut = BoardMode == 1;
  v.ArchiveView = BoardSession.ArchiveView;
  v.DeletedView = DeletedView;
  v.SortOrder = SortOrder;
  v.ShowAll = ShowAll;
  v.ListBlankEntries = BlankEntries;
  v.OwnOnly = Switches.LocateOwnOnly;
  v.Compact = State.CompactMode;
  v.ReturnTimes = Switches.ReturnTimesOnBoard;
  v.ShowOutTime = Switches.ShowOutTime;
  v.Search = SearchWord;
  v.MessageExpiryDays = Switches.MessageExpiryDays;
  v.AutoArchive = MainConfig.AutoArchive != 0;
  return v;
}

// Places the controls from BoardScale, BoardWidth, BoardMode and BoardMemoSmall, which must be set
// before. The order of the steps counts: the message board's upper list is measured from Label1,
// the compact layout overrides the bounds set above it, and the enlarged memo is measured from the
// final height of the list.
void TBulBrd::LayOut() {
  const double s = BoardScale;
  const int w = BoardWidth;
  // The designed heights count from the window's client area.
  const int h = ClientHeight();
  const int extra = State.FontHeightExtra + State.FrameHeightExtra;
  const bool inOut = BoardMode == 1;
  BulBrdInfo->SetBounds(0, 0, w - RoundHalfEven(4 * s), RoundHalfEven(100 * s));
  if (BoardMemoSmall) {
    Memo->SetBounds(0, RoundHalfEven(31 * s), w - RoundHalfEven(8 * s), RoundHalfEven((State.CompactMode ? 36 : 48) * s));
  }
  const int listTop = RoundHalfEven(101 * s);
  int listHeight = h - RoundHalfEven(120 * s) - extra;
  BBSlist->SetBounds(0, listTop, w - RoundHalfEven((inOut ? 9 : 8) * s), std::max(40, listHeight));
  // The message board splits the client area at 70 percent. At scale 1 with a height of 500 the
  // old list starts at 350 and its label at 330, so the upper list, starting at 101, gets 330 -
  // 101 = 229 and ends where the label begins.
  if (!inOut) {
    const int oldTop = int(h * 0.7);
    BBSoldList->SetBounds(0, oldTop, w - RoundHalfEven(8 * s), std::max(30, int(h * 0.3) - extra));
    Label1->SetBounds(0, oldTop - 20, w - RoundHalfEven(8 * s), 19);
    listHeight = RoundHalfEven((Label1->Top() - 101) * s);
    BBSlist->SetHeight(std::max(40, listHeight));
  }
  if (State.CompactMode) {
    BBSlist->SetBounds(0, 70, w - (inOut ? 17 : 16), h - (inOut ? 105 : 150));
    BBSoldList->SetBounds(0, h - 70, w - 16, 35);
    Label1->SetBounds(0, h - 70 - 20, w - 16, 19);
  }
  // The small memo starts at 31 and the list at 101, so at scale 1 a memo 70 higher than the list
  // ends exactly at the list's lower edge and covers it.
  if (!BoardMemoSmall) Memo->SetBounds(0, RoundHalfEven(31 * s), w - RoundHalfEven(8 * s),
                                       State.CompactMode ? h - 65 : BBSlist->Height() + 70);
  // The buttons on the top row, over the heading's free band.
  OKbtn->SetBounds(w - 96, 3, 84, 25);
  OutBtn->SetBounds(4, 3, 84, 25);
  MsgBtn->SetBounds(4, 3, 84, 25);
  DelBtn->SetBounds(92, 3, 84, 25);
  QuickLocate->SetBounds(DelBtn->Left() + DelBtn->Width() + 14, 4, 92, 23);
  dialBtn->SetBounds(QuickLocate->Left() + 100, 3, 60, 25);
}

// Runs at each showing, and again from SwitchClick and after a change of sort order while the
// window stays open. It must therefore set whatever differs between the two boards in both
// directions, showing as well as hiding. Mode flags and measures come first, then captions and
// colours, then LayOut, and the lists after that.
void TBulBrd::FormShow(platform::TObject*) {
  platform::Application()->Restore();
  DeletedView = false;
  BoardDeleteRequest = BoardDeleteAsk = EventPicked = false;
  BoardSession.ForwardMode = BoardSession.ReplyMode = false;
  SearchWord.clear();
  // -1 means that no drag is armed, and it is the only value at which BBSlistMouseDown arms one.
  BoardSession.DragRecNum = -1;
  BoardScale = 1.0;
  BoardWidth = RoundHalfEven(kDesignWidth * BoardScale);
  const bool inOut = BoardMode == 1;

  TBoardPlaceInput in;
  in.Scale = BoardScale;
  in.DeskLeft = State.DeskLeft;
  in.DeskTop = State.DeskTop;
  in.DeskWidth = State.DeskWidth;
  in.DeskHeight = State.DeskHeight;
  in.FontHeightExtra = State.FontHeightExtra;
  in.FrameHeightExtra = State.FrameHeightExtra;
  in.Stored = TPlaceKeeper(PersonalConfig.BoardWindow, kWidthHeightTopLeft).Place();
  in.Compact = State.CompactMode;
  in.AreaLeft = EditorOpener.FormAreaLeft;
  in.AreaTop = EditorOpener.FormAreaTop;
  in.AreaWidth = EditorOpener.FormAreaWidth;
  in.AreaHeight = EditorOpener.FormAreaHeight;
  const TBoardPlace p = BoardWindowPlace(in);
  SetBounds(p.Left, p.Top, p.Width, p.Height);
  // The contents are laid out at no more than the designed width even if a wider place was stored;
  // the compact window uses its own width as it is.
  BoardWidth = State.CompactMode ? p.Width : std::min(p.Width, RoundHalfEven(kDesignWidth * BoardScale));

  BoardMemoSmall = true;
  Memo->SetReadOnly(Switches.BoardMemoLocked);
  Memo->Clear();
  Memo->Show();
  PersMemoHint->SetColor(platform::TColor(14678781));
  SetColor(platform::clBtnFace);

  BBSPrint->SetCaption(calvenor::GetText(721));
  BBSPrintDetail->SetCaption(calvenor::GetText(721) + " " + calvenor::GetText(inOut ? 1396 : 1382));
  BBSsearch->SetCaption(calvenor::GetText(49));
  BBSfind->SetCaption(calvenor::GetText(1493));
  BBShelp->SetCaption(calvenor::GetText(43));
  BBShelp->SetShortCut(platform::ShortCut(platform::VK_F1, {}));
  OKbtn->SetCaption(calvenor::GetText(30));
  MsgBtn->SetCaption(calvenor::GetText(1422));
  MsgBtn->SetHint(calvenor::GetText(1422));
  DelBtn->SetCaption(calvenor::GetText(1420));
  DelBtn->SetHint(calvenor::GetText(1449));
  OutBtn->SetHint(calvenor::GetText(1395));
  BBSlist->SetHint(calvenor::GetText(1797));
  QuickLocate->SetHint(calvenor::GetText(2076));
  BBShelp->SetVisible(true);
  BBSPrint->SetVisible(true);
  BBSsearch->SetVisible(!inOut);
  OKbtn->Show();
  MsgBtn->SetVisible(!inOut);
  DelBtn->SetVisible(!inOut);
  OutBtn->SetVisible(inOut);
  dialBtn->Hide();
  WhoBox->Hide();

  for (platform::TListBox* l : {BBSlist, BBSoldList}) {
    l->Font()->SetName("courier new");
    l->Font()->SetSize(ScaledFontSize(10 * BoardScale));
    l->SetColor(platform::TColor(PersonalConfig.DailyDetailColor));
  }
  Memo->SetColor(platform::TColor(PersonalConfig.DailyDetailColor));
  BBSoldList->SetColor(platform::clBtnFace);
  Label1->SetColor(platform::clBtnFace);

  std::string memo;
  for (const std::string& l : GetAnnouncement()) memo += (memo.empty() ? "" : "\r\n") + l;
  Memo->Lines()->SetText(memo);
  // Reset after the text is put in, so that only the user's typing makes MemoExit save the
  // announcement.
  Memo->SetModified(false);
  if (inOut) {
    Records.WorkstationInfo.BoardLockName = std::string(kInOutBoardLock);
    SetCaption(calvenor::GetText(1396));
    BBSoldList->Hide();
    Label1->Hide();
  } else {
    Records.WorkstationInfo.BoardLockName = std::string(kMessageBoardLock);
    SetCaption(calvenor::GetText(1398));
    BBSoldList->Show();
    Label1->Show();
    Label1->SetCaption(calvenor::GetText(1443) + " " + State.CurrentUserInitials.str() + ":");
  }
  // Comes after the normal captions, fonts and visibility because it overrides them.
  if (State.CompactMode) {
    BBSPrint->SetVisible(false);
    BBShelp->SetVisible(false);
    BBSsearch->SetVisible(false);
    OKbtn->SetCaption("");
    Font()->SetSize(7);
    BBSlist->Font()->SetSize(8);
    BBSoldList->Font()->SetSize(8);
  }
  LayOut();
  // Needs BoardMode, SearchWord and the other view members set above, since View reads them. The
  // out button comes after it.
  FillBoardLists();
  UpdateOutButtonFor(State.CurrentUserSlot);
  if (!inOut) {
    // Showing the message board answers the user's signal, so its file is removed once the lists
    // have been built.
    const std::string signal = UserSignalPath(State.CurrentUserInitials.view());
    if (!signal.empty() && platform::FileExists(signal)) (void)platform::DeleteFile(signal);
  }
  EmployeeWarningShown = false;
  HotItemIndex = -1;
  BoardShowing = true;
  QuickLocate->Clear();
  QuickLocate->SetColor(platform::TColor(ShadeColor(platform::TColor(PersonalConfig.MemoColor), 0.5)));
  QuickLocate->SetVisible(!inOut);
  // Taken after the lists are built, because building may itself rewrite the board files. Ages
  // taken before would make the next poll see the window's own write as a change.
  ages_ = CurrentBoardFileAges(SelectBoardFiles(inOut, BoardSession.ArchiveView));
  shownOnce_ = true;
  OpenBoard = this;
  SetActiveControl(OKbtn);
  BulBrdInfo->Invalidate();
}

void TBulBrd::FormClose(platform::TObject*, platform::TCloseAction&) {
  // An alert still playing plays on: the window and its timers stay for the
  // whole run. A drag its lists armed ends with the showing.
  BBSlist->EndDrag(false);
  BBSoldList->EndDrag(false);
  // Saves a changed announcement while the memo still holds it. The next FormShow clears the memo
  // and loads the text anew.
  MemoExit();
  BBSlist->Items()->Clear();
  BBSoldList->Items()->Clear();
  upper_.clear();
  lower_.clear();
  SearchWord.clear();
  BoardShowing = false;
  if (OpenBoard == this) OpenBoard = nullptr;
  // Any value other than -1 keeps a mouse press from arming a drag until FormShow sets -1 again.
  BoardSession.DragRecNum = 0;
  EventPicked = false;
}

// The call is qualified because inside the class the bare name means this member. Rows are added
// in the order of the line vectors, and LineNumber, LineName, the drawing and the printing depend
// on that match.
void TBulBrd::FillBoardLists() {
  const TBoardLists lists = calvenor::FillBoardLists(View());
  upper_ = lists.Upper;
  lower_ = lists.Lower;
  BBSlist->Items()->Clear();
  for (const TBoardLine& l : upper_) BBSlist->Items()->Add(BoardLineText(l));
  BBSoldList->Items()->Clear();
  for (const TBoardLine& l : lower_) BBSoldList->Items()->Add(BoardLineText(l));
}

// Record number of a row, or -1 when the index is outside the list. Record numbers start at 0, so
// callers test for a negative value and not for 0.
int32_t TBulBrd::LineNumber(platform::TListBox* list, int i) const {
  const std::vector<TBoardLine>& lines = list == BBSlist ? upper_ : lower_;
  return i >= 0 && i < int(lines.size()) ? lines[size_t(i)].RecNum : -1;
}

bool TBulBrd::LineMarkedX(platform::TListBox* list, int i) const {
  const std::vector<TBoardLine>& lines = list == BBSlist ? upper_ : lower_;
  return i >= 0 && i < int(lines.size()) && lines[size_t(i)].NotSignedIn;
}

std::string TBulBrd::LineName(platform::TListBox* list, int i) const {
  const std::vector<TBoardLine>& lines = list == BBSlist ? upper_ : lower_;
  return i >= 0 && i < int(lines.size()) ? TrimStr(PadStr(lines[size_t(i)].Name, 23)) : std::string();
}

// True only when exactly one line is selected and it is also the focused one. In a multi-select
// list the focused line need not be selected, so the index alone does not prove a choice.
bool TBulBrd::LineReady(platform::TListBox* list) const {
  const int i = list->ItemIndex();
  return i >= 0 && list->Selected(i) && list->SelCount() == 1;
}

// With -1, or another index outside the list, every line is deselected and the focused index stays
// where it was. WhoExit uses this to clear the selection.
void TBulBrd::SelectOnly(platform::TListBox* list, int i) {
  for (int j = 0; j < list->Count(); ++j) list->SetSelected(j, j == i);
  if (i >= 0 && i < list->Count()) list->SetItemIndex(i);
}

// ---------------------------------------------------------------------------
// Heading and lines

void TBulBrd::PaintHeadingOn(platform::TCanvas* c, bool printer, int pageWidth, int pageHeight, int page) {
  // Draws the heading for the screen or for a printed page. The screen branch works in scaled
  // pixels and returns early; the printer branch works in fractions of the page size so that it
  // fits any resolution.
  const double s = BoardScale;
  const bool inOut = BoardMode == 1;
  const std::string columns = inOut ? calvenor::GetText(Switches.ReturnTimesOnBoard ? 1787 : 1388) : calvenor::GetText(1383);
  if (!printer) {
    const int w = BoardWidth;
    c->Brush()->SetColor(platform::clBtnFace);
    c->FillRect({0, 0, w - 2, RoundHalfEven(100 * s)});
    c->Pen()->SetColor(platform::TColor(PersonalConfig.GridColor));
    c->Brush()->SetStyle(platform::bsClear);
    c->Rectangle(0, RoundHalfEven(80 * s), w - RoundHalfEven(8 * s), RoundHalfEven(100 * s));
    c->Font()->SetName("arial");
    c->Font()->SetStyle({platform::fsBold});
    c->Font()->SetColor(platform::TColor(PersonalConfig.FrameColor));
    c->Font()->SetSize(ScaledFontSize(12 * s));
    if (!SearchWord.empty()) {
      const std::string text = calvenor::GetText(1494) + SearchWord + "\"";
      // Centres the text about x = 300 with an estimated half width of 4.2 pixels a character: 20
      // characters start at 300 - 84 = 216.
      c->TextOut(int(300 * s - 4.2 * double(text.size())), RoundHalfEven(10 * s), text);
    }
    c->Font()->SetName("courier new");
    c->Font()->SetSize(ScaledFontSize(10 * s));
    c->TextOut(RoundHalfEven(2 * s), RoundHalfEven(81 * s), columns);
    return;
  }
  c->Font()->SetName("arial");
  c->Font()->SetStyle({});
  c->Font()->SetSize(9);
  c->TextOut(10, 10, calvenor::GetText(725) + " " + std::to_string(page));
  c->Pen()->SetColor(platform::clBlack);
  // Two rules enclose the column titles. On a page 6600 high they lie at 649 and 804, and the
  // titles start at 660.
  c->MoveTo(0, int(pageHeight / 10.16));
  c->LineTo(pageWidth - 3, int(pageHeight / 10.16));
  c->MoveTo(0, int(pageHeight / 8.2));
  c->LineTo(pageWidth - 3, int(pageHeight / 8.2));
  c->Font()->SetStyle({platform::fsBold});
  c->Font()->SetSize(15);
  const std::string title = calvenor::GetText(inOut ? 1397 : BoardSession.ArchiveView ? 1456 : 1382);
  // Centres by an estimated half character width taken from the page height. On a page 5100 by
  // 6600, 20 characters take about 594 to the left of the middle, so the text starts at 1955.
  auto centred = [&](const std::string& t) { return int(pageWidth / 2 - double(t.size()) * 0.0045045 * pageHeight); };
  c->TextOut(centred(title), int(pageHeight * 0.005), title);
  const int slot = State.CurrentUserSlot;
  // The slot is checked before use because a user who is not a configured employee has none; the
  // line with the initials is then left out.
  if (!inOut && slot >= 1 && slot <= 50 && !SlotInitials(MainConfig.EmployeeInitials, slot).empty()) {
    const std::string line = " " + calvenor::GetText(32) + " " + SlotInitials(MainConfig.EmployeeInitials, slot);
    c->TextOut(centred(line), int(pageHeight * 0.03125), line);
  }
  c->Font()->SetName("courier new");
  c->Font()->SetSize(11);
  c->Font()->SetStyle({});
  c->TextOut(4, int(pageHeight * 0.1), columns);
}

void TBulBrd::PaintBoardHeading() {
  // The on-screen heading is left alone while a print runs.
  if (BoardPrinting) return;
  PaintHeadingOn(BulBrdInfo->Canvas(), false, 0, 0, 0);
}

void TBulBrd::BBSlistDrawItem(platform::TWinControl*, int Index, const platform::TRect& Rect,
                              platform::TOwnerDrawState State) {
  // Inside this method State is the draw state passed in and hides the program-wide State, so the
  // latter cannot be read here without qualifying it.
  platform::TCanvas* c = BBSlist->Canvas();
  // A paint may come while rows and lines do not match, as when FormClose has emptied them, so the
  // index is checked against upper_.
  if (Index < 0 || Index >= int(upper_.size())) return;
  const TBoardLine& line = upper_[size_t(Index)];
  const bool selected = State.Contains(platform::odSelected);
  // A selected line is also drawn plain when it is the one an arrow key has just left: KeyDown
  // notes it in HotItemIndex, and the focus has moved on by the time of drawing.
  const bool plain = !selected || (Index == HotItemIndex && Index != BBSlist->ItemIndex());
  if (plain) {
    int32_t color = line.Color;
    const int ci = Switches.InOutColorIndex;
    // Index 1 stands for letter A, 2 for B and so on. Only lines with something in the return
    // column take this colour; the others keep the employee's own.
    if (BoardMode == 1 && ci >= 1) {
      if (BoardLineShowsReturn(line)) color = LetterColor(char(64 + ci), color);
    }
    c->Brush()->SetColor(platform::TColor(BBSlist->Color()));
    c->Font()->SetColor(platform::TColor(color));
  } else {
    c->Font()->SetColor(platform::clHighlightText);
  }
  c->FillRect(Rect);
  c->TextOut(Rect.Left, Rect.Top, BoardLineText(line).substr(0, 80));
  if (BoardMode == 1) {
    try {
      // The note glyph: a small page at the right end of the line.
      const int side = Rect.Bottom - Rect.Top;
      const int left = Rect.Right - side - 2;
      c->Brush()->SetStyle(platform::bsClear);
      c->Pen()->SetColor(platform::clGray);
      c->Rectangle(left + 3, Rect.Top + 2, left + side - 3, Rect.Bottom - 1);
      for (int y = Rect.Top + 5; y < Rect.Bottom - 3; y += 3) {
        c->MoveTo(left + 5, y);
        c->LineTo(left + side - 5, y);
      }
      // The canvas is shared by all lines, so the brush must be solid again before the next one
      // fills its background.
      c->Brush()->SetStyle(platform::bsSolid);
    } catch (const std::exception& e) {
      ShowExceptionError(e, "BLDI");
    }
  }
}

// ---------------------------------------------------------------------------
// Commands

void TBulBrd::UpdateOutButtonFor(int n) {
  // The message board has no work clock. The kept clock state is emptied as well, so that
  // Timer1Timer has nothing to count.
  if (BoardMode != 1) {
    WorkClockBtn->Hide();
    clock_ = TOutButtonState{};
    return;
  }
  const TOutButtonState st = UpdateOutButton(n);
  // The buttons may describe another employee whose line was clicked, but clock_ keeps only the
  // user's own clock, the one Timer1Timer counts on.
  if (n == State.CurrentUserSlot) clock_ = st;
  OutBtn->SetHint(st.OutHint);
  OutBtn->SetCaption(st.OutHint.empty() ? calvenor::GetText(1394) : st.OutHint);
  if (!Switches.WorkClockOn || State.CompactMode) {
    WorkClockBtn->Hide();
    return;
  }
  WorkClockBtn->Show();
  WorkClockBtn->SetHint(st.ClockHint);
  if (st.ClockRunning) {
    // 85 is the button's 69 pixels and a gap of 16 to the close button, the same gap the stopped
    // button keeps with its variable width.
    WorkClockBtn->SetBounds(OKbtn->Left() - 85, OKbtn->Top(), 69, OKbtn->Height());
    WorkClockBtn->SetCaption(WorkClockCaption(st.ClockStartDay, st.ClockStartSeconds, State.Today,
                                              platform::Now().hour * 3600 + platform::Now().minute * 60));
  } else {
    // Stopped, the button says what it does.
    const std::string caption = calvenor::GetText(1699);
    // Wide enough for the caption with 16 pixels to spare, but never narrower than the running
    // clock's 69.
    const int width = std::max(69, Canvas()->TextWidth(caption) + 16);
    WorkClockBtn->SetBounds(OKbtn->Left() - width - 16, OKbtn->Top(), width, OKbtn->Height());
    WorkClockBtn->SetCaption(caption);
  }
}

void TBulBrd::KeyDown(platform::TObject* Sender, uint16_t& Key, platform::TShiftState Shift) {
  using namespace platform;
  // Forgets a typing key whose key press never came, so that a later one does not open the
  // initials box by mistake.
  typeAheadKey_ = false;
  const bool ctrl = Shift.Contains(ssCtrl);
  const bool alt = Shift.Contains(ssAlt);
  // Only Ctrl and Alt combinations are checked for the data files here. The plain keys' handlers
  // make that check themselves where they need it.
  if ((ctrl || alt) && !DataFilesReachable()) return;
  HotItemIndex = -1;
  // When the form itself receives the key, the place is taken from the control that has the focus.
  TObject* from = Sender == this ? ActiveControl() : Sender;
  TBoardKeyInput in;
  in.Key = Key;
  in.Shift = Shift;
  in.Place = from == BBSlist      ? TBoardKeyPlace::kList
             : from == BBSoldList ? TBoardKeyPlace::kOldList
             : from == Who        ? TBoardKeyPlace::kWho
             : from == Memo       ? TBoardKeyPlace::kMemo
                                  : TBoardKeyPlace::kForm;
  in.InOut = BoardMode == 1;
  in.ArchiveView = BoardSession.ArchiveView;
  in.TypeAhead = Switches.BoardTypeAhead;
  in.MemoEnlarged = !BoardMemoSmall;
  in.WorkClockOn = Switches.WorkClockOn;
  in.AutoArchive = MainConfig.AutoArchive != 0;
  auto* list = dynamic_cast<TListBox*>(from);
  in.LineReady = list != nullptr && LineReady(list);
  switch (BoardKeyAction(in)) {
    case TBoardKeyAction::kNone:
      return;
    case TBoardKeyAction::kFocusNext:
      WhoExit(Who);
      break;
    case TBoardKeyAction::kOpenLine:
      BBSlistDblClick(BBSlist);
      break;
    case TBoardKeyAction::kToggleDeletedView:
      TraceBoard("DelKey: ");
      DeletedView = !DeletedView;
      FillBoardLists();
      break;
    case TBoardKeyAction::kDeleteLine:
      BoardDeleteRequest = true;
      BoardDeleteAsk = true;
      if (list == BBSlist) BBSlistDblClick(BBSlist);
      else BBSoldListDblClick(BBSoldList);
      break;
    case TBoardKeyAction::kHideDial:
      dialBtn->Hide();
      // The index is read before the list has handled the key, so it is the line being left.
      // BBSlistDrawItem then paints that line plain.
      if (Key == VK_UP || Key == VK_DOWN) HotItemIndex = list->ItemIndex();
      return;  // the list moves its line
    case TBoardKeyAction::kTypeAhead:
      // The box opens with the character the key types (a digit of the
      // numeric keypad a digit, a letter as the keyboard gives it), which
      // comes with the key press that follows.
      typeAheadKey_ = true;
      return;
    case TBoardKeyAction::kWhoCancel:
      Who->Clear();
      WhoExit(Who);
      break;
    case TBoardKeyAction::kMemoExit:
      MemoExit();
      break;
    case TBoardKeyAction::kToggleShowAll:
      ShowAll = !ShowAll;
      // The two filters are coupled: showing everybody again brings back the blank entries, and
      // hiding the blank entries below shows everybody first.
      if (ShowAll) BlankEntries = true;
      FillBoardLists();
      break;
    case TBoardKeyAction::kToggleBlankEntries:
      BlankEntries = !BlankEntries;
      if (!BlankEntries) ShowAll = true;
      FillBoardLists();
      break;
    case TBoardKeyAction::kWorkClock:
      WorkClockBtnClick(WorkClockBtn);
      break;
    case TBoardKeyAction::kPrint:
      BBSPrintDetailClick(BBSPrintDetail);
      break;
    case TBoardKeyAction::kToggleArchive:
      BoardSession.ArchiveView = !BoardSession.ArchiveView;
      BBSlist->SetColor(TColor(BoardSession.ArchiveView ? PersonalConfig.OddsEndsColor : PersonalConfig.DailyDetailColor));
      BBSoldList->SetColor(BoardSession.ArchiveView ? TColor(PersonalConfig.OddsEndsColor) : clBtnFace);
      TraceBoard("\"A\" Key: ");
      FillBoardLists();
      BulBrdInfo->Invalidate();
      break;
    case TBoardKeyAction::kSignInOut: {
      TBoardIndexRecord entry;
      if (ReadBoardIndexEntry(BoardFiles(TBoardKind::kInOut), State.CurrentUserSlot, entry) != TBoardRead::kOk) break;
      // An entry marked in goes through the sign-out routine; one marked out is simply toggled. If
      // the entry could not be read nothing is done, since the direction is unknown. The qualified
      // name calls the free function, not the button handler of the same name.
      if ((entry.Flags & kBoardFlagIn) != 0) {
        (void)calvenor::OutBtnClick(State.CurrentUserSlot, false, true);
      } else {
        (void)ToggleBoardEntry(BoardFiles(TBoardKind::kInOut), State.CurrentUserSlot, true);
        TraceBoard("\"S\" Key: ");
      }
      UpdateOutButtonFor(State.CurrentUserSlot);
      FillBoardLists();
      break;
    }
    case TBoardKeyAction::kNewEntry:
      OutBtnClick(BoardMode == 1 ? static_cast<TObject*>(OutBtn) : MsgBtn);
      break;
  }
  // Marks the key as used so that the control does not act on it as well. The cases that return
  // earlier leave it in place on purpose: arrows must still move the line, and a typed character
  // must still produce its key press.
  Key = 0;
}

// Second half of the type-ahead: KeyDown sets the flag and the key press that follows supplies the
// character. The exchange reads and clears the flag in one step, so one key down opens the box at
// most once.
void TBulBrd::KeyPress(platform::TObject*, char& Key) {
  if (!std::exchange(typeAheadKey_, false)) return;
  // Control characters and the blank cannot begin initials, so the box stays closed.
  if (uint8_t(Key) <= ' ') return;
  WhoBox->SetBounds((ClientWidth() - WhoBox->Width()) / 2, (ClientHeight() - WhoBox->Height()) / 2, WhoBox->Width(),
                    WhoBox->Height());
  WhoBox->SetCaption(calvenor::GetText(554));
  WhoBox->Show();
  Who->SetText(std::string(1, Key));
  // Puts the cursor behind the first letter, so that the next ones are appended.
  Who->SetSelStart(1);
  Who->SetFocus();
  Key = 0;
}

// Opens a record and stays with it through replies and forwards. After each showing of the entry
// form a set reply or forward mode opens a new entry, and then the record is shown again; the loop
// ends when neither mode is set. An employee who has not signed in today gets the sign-in instead
// of the form, once.
void TBulBrd::OpenLoop(platform::TListBox* list, int32_t n) {
  BoardSession.SelectedRecNum = n;
  for (;;) {
    if (BoardMode == 1 && LineMarkedX(list, list->ItemIndex())) {
      (void)MorningSignIn(n, LineName(list, list->ItemIndex()), Switches.BoardSignInAsk);
      break;
    }
    ShowBoardEntryForm(UpperCommandLetter(262, 0), n);
    if (!BoardSession.ReplyMode && !BoardSession.ForwardMode) break;
    ShowBoardEntryForm(UpperCommandLetter(261, 0), 0);
  }
}

// Serves the double click, Enter and the Delete key. KeyDown sets BoardDeleteRequest and
// BoardDeleteAsk before calling it for Delete, and the request is cleared on each way out so that
// the next double click opens the line again.
void TBulBrd::BBSlistDblClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  if (!LineReady(BBSlist)) {
    BoardDeleteRequest = false;
    return;
  }
  const int i = BBSlist->ItemIndex();
  const int32_t n = LineNumber(BBSlist, i);
  const bool x = LineMarkedX(BBSlist, i);
  // Asks before acting on another employee's entry: when he has not signed in, when his entry has
  // no day, or when deleting. Answer 2 abandons the action and drops a pending delete. With
  // type-ahead on nobody is asked.
  if (BoardMode == 1 && n != State.CurrentUserSlot && !Switches.BoardTypeAhead) {
    TBoardIndexRecord entry;
    (void)ReadBoardIndexEntry(BoardFiles(TBoardKind::kInOut), n, entry);
    int ask = 0;
    if (x) ask = 1457;
    else if (entry.Day == 0) ask = 1458;
    if (BoardDeleteAsk) ask = 1457;
    if (ask != 0 && ShowDialog(calvenor::GetText(ask), 3, calvenor::GetText(407), calvenor::GetText(408), {}, 1) == 2) {
      EventPicked = true;
      BoardDeleteAsk = BoardDeleteRequest = false;
      return;
    }
  }
  if (BoardDeleteRequest) {
    BoardDeleteRequest = false;
    if (BoardMode == 1 && x) {
      (void)MorningSignIn(n, LineName(BBSlist, i), Switches.BoardSignInAsk);
      TraceBoard("NewListDblClick1: ");
    } else {
      (void)ToggleBoardEntry(SelectBoardFiles(BoardMode == 1, BoardSession.ArchiveView), n, true);
    }
    FillBoardLists();
    // Keeps the place in the list after a delete. If the last of five lines (index 4) goes, four
    // remain and index 3 is selected; an empty list gives -1 and the focus goes to the close
    // button.
    const int next = std::min(i, BBSlist->Count() - 1);
    // With everybody listed on the in/out board the toggled entry keeps its line, so there is no
    // next line to move to.
    if (next >= 0 && (BoardMode == 0 || !ShowAll)) SelectOnly(BBSlist, next);
    else SetActiveControl(OKbtn);
    EventPicked = true;
    BoardDeleteAsk = false;
    return;
  }
  OpenLoop(BBSlist, n);
  UpdateOutButtonFor(State.CurrentUserSlot);
  TraceBoard("NewListDblClick2: ");
  FillBoardLists();
  SetActiveControl(OKbtn);
  // Tells BBSlistMouseDown that a press arriving after this belongs to the handled line and must
  // not arm a drag.
  EventPicked = true;
  BoardDeleteAsk = false;
  BoardSession.DragRecNum = -1;
}

// The counterpart for the list of sent and read messages. It is hidden on the in/out board, so the
// files are always chosen for messages and no questions about employees are needed.
void TBulBrd::BBSoldListDblClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  if (!LineReady(BBSoldList)) {
    BoardDeleteRequest = false;
    return;
  }
  const int i = BBSoldList->ItemIndex();
  const int32_t n = LineNumber(BBSoldList, i);
  if (BoardDeleteRequest) {
    BoardDeleteRequest = false;
    (void)ToggleBoardEntry(SelectBoardFiles(false, BoardSession.ArchiveView), n, false);
    FillBoardLists();
    const int next = std::min(i, BBSoldList->Count() - 1);
    if (next >= 0) SelectOnly(BBSoldList, next);
    EventPicked = true;
    BoardDeleteAsk = false;
    return;
  }
  OpenLoop(BBSoldList, n);
  TraceBoard("OldListDblClick: ");
  FillBoardLists();
  SetActiveControl(OKbtn);
  EventPicked = true;
  BoardDeleteAsk = false;
  BoardSession.DragRecNum = -1;
}

// Looks for a telephone number in the line as painted, so a number in any visible column is found.
// The hint carries the number to dialBtnClick, which extracts it again from there.
void TBulBrd::SetDialFrom(platform::TListBox* list, int i) {
  const std::vector<TBoardLine>& lines = list == BBSlist ? upper_ : lower_;
  if (i < 0 || i >= int(lines.size())) return;
  const std::string number = ExtractPhone(BoardLineText(lines[size_t(i)]).substr(0, 80));
  dialBtn->SetHint(calvenor::GetText(1377) + " " + number);
  dialBtn->SetCaption(calvenor::GetText(1377));
  // The button appears only for a number long enough to dial; dialBtnClick tests the same limit
  // before it dials.
  dialBtn->SetVisible(DigitCount(number) >= MinDialDigits);
}

void TBulBrd::BBSlistMouseDown(platform::TObject* Sender, platform::TMouseButton Button, platform::TShiftState, int X,
                               int Y) {
  if (Button != platform::mbLeft) return;
  if (!DataFilesReachable()) return;
  HotItemIndex = -1;
  dialBtn->Hide();
  auto* list = static_cast<platform::TListBox*>(Sender);
  const int i = list->ItemAtPos({X, Y}, true);
  // A press on the note strip selects the line for as long as the note editor is open and never
  // arms a drag. At scale 1 the in/out list is 627 wide, so the strip begins at x = 589.
  if (BoardMode == 1 && list == BBSlist && i >= 0 && X >= list->Width() - kNoteZone) {
    SelectOnly(list, i);
    const int32_t n = LineNumber(list, i);
    if (n >= 1 && n <= 50 && !SlotInitials(MainConfig.EmployeeInitials, n).empty()) {
      const bool mainUser =
          !MainConfig.MainUserInitials.empty() && MainConfig.MainUserInitials.view() == State.CurrentUserInitials.view();
      const std::string note =
          platform::DataFilePath(Paths.BulletinDir.view(), platform::SafeNamePart(SlotInitials(MainConfig.EmployeeInitials, n)) + ".DAN");
      // The main user and the employee himself open the note with mode 1, everybody else with mode
      // 2.
      RunFormatFileEditor(note, 'L', (mainUser || n == State.CurrentUserSlot) ? 1 : 2, n);
      if (!State.CompactMode) (void)WritePersonalConfig();
    }
    list->SetSelected(i, false);
    EventPicked = false;
    return;
  }
  // Arms a drag by noting the record number, which the drop handlers pick up. On the in/out board
  // the out button is also set to the employee pressed on, since his line may be dropped there.
  if (BoardSession.DragRecNum == -1 && i >= 0 && !EventPicked) {
    BoardSession.DragRecNum = LineNumber(list, i);
    if (list == BBSlist && BoardMode == 1) UpdateOutButtonFor(BoardSession.DragRecNum);
    SelectOnly(list, i);
    SetDialFrom(list, i);
    // The drag begins only after the mouse has moved 5 pixels, so a plain click stays a click.
    // Archived lines are not dragged.
    if (!BoardSession.ArchiveView) list->BeginDrag(false, 5);
  }
  EventPicked = false;
}

void TBulBrd::BBSlistDragDrop(platform::TObject* Sender, platform::TObject* Source, int, int) {
  // Each drop handler takes the record number and frees it at once, so that an early return cannot
  // leave a drag armed.
  const int32_t n = BoardSession.DragRecNum;
  BoardSession.DragRecNum = -1;
  if (Sender == Source || BoardMode == 1 || n < 0) return;
  const int slot = State.CurrentUserSlot;
  const TBoardFiles files = SelectBoardFiles(false, BoardSession.ArchiveView);
  {
    // The record is read again under the board lock and written back before the lock goes, so that
    // marks set by other stations in the meantime are not overwritten. The block ends the locks
    // before the lists are rebuilt.
    ScopedLocks locks;
    if (slot >= 1 && slot <= 50 && locks.Take(BoardLockOf(files), "BBDD")) {
      TBoardRecord rec;
      if (ReadBoardRecord(files, n, rec, "BBDD-1") == TBoardRead::kOk) {
        // Bit 1 of the user's own status says that he has read the message. Dropping on the upper
        // list clears it and on the lower list sets it, leaving the other bits alone: 3 becomes 2,
        // and 2 becomes 3. The test before each step keeps a repeated move from counting further.
        uint8_t& mark = rec.ReadStatus[size_t(slot)];
        if (Sender == BBSlist && (mark & 1) != 0) mark = uint8_t(mark - 1);
        if (Sender == BBSoldList && (mark & 1) == 0) mark = uint8_t(mark + 1);
        TraceBoard("ListDragDrop Write: ");
        (void)WriteBoardRecord(files, n, rec, -1, "BBDD-2");  // a failed write is reported by it
      }
    }
  }
  TraceBoard("ListDragDrop: ");
  FillBoardLists();
}

// Frees the drag also when the line was dropped nowhere. On the message board the focused line is
// then made the only selection.
void TBulBrd::BBSlistEndDrag(platform::TObject* Sender, platform::TObject*, int, int) {
  BoardSession.DragRecNum = -1;
  if (BoardMode == 0) {
    auto* list = static_cast<platform::TListBox*>(Sender);
    SelectOnly(list, list->ItemIndex());
  }
}

void TBulBrd::OutBtnDragDrop(platform::TObject*, platform::TObject* Source, int, int) {
  const int32_t n = BoardSession.DragRecNum;
  BoardSession.DragRecNum = -1;
  if (n < 0 || !DataFilesReachable()) return;
  auto* list = dynamic_cast<platform::TListBox*>(Source);
  // The row is needed only to see whether the employee has signed in today; the record itself
  // comes from the number noted when the drag was armed.
  const int line = list != nullptr ? list->ItemIndex() : -1;
  if (BoardMode == 1) {
    (void)calvenor::OutBtnClick(n, list != nullptr && LineMarkedX(list, line), Switches.BoardTypeAhead);
    TraceBoard("OutBtnDragDrop2: ");
    UpdateOutButtonFor(State.CurrentUserSlot);
  } else {
    TraceBoard("OutBtnDragDrop3: ");
    (void)ToggleBoardEntry(SelectBoardFiles(false, BoardSession.ArchiveView), n, false);
  }
  FillBoardLists();
}

// Deletes a message dropped on the button by toggling its entry. Lines of the in/out board are
// ignored.
void TBulBrd::DelBtnDragDrop(platform::TObject*, platform::TObject*, int, int) {
  const int32_t n = BoardSession.DragRecNum;
  BoardSession.DragRecNum = -1;
  if (n < 0 || BoardMode == 1 || !DataFilesReachable()) return;
  (void)ToggleBoardEntry(SelectBoardFiles(false, BoardSession.ArchiveView), n, false);
  TraceBoard("DelBtnDragDrop: ");
  FillBoardLists();
}

void TBulBrd::OutBtnClick(platform::TObject* Sender) {
  if (!DataFilesReachable()) return;
  if (BoardMode == 1) {
    int slot = State.CurrentUserSlot;
    bool x = false;
    const int i = BBSlist->ItemIndex();
    // A selected line names the employee to sign in or out; without one the user's own slot is
    // taken. WhoExit relies on this: it selects the line of the typed initials and then calls this
    // handler.
    if (i >= 0 && BBSlist->Selected(i)) {
      slot = LineNumber(BBSlist, i);
      x = LineMarkedX(BBSlist, i);
    }
    (void)calvenor::OutBtnClick(slot, x, Switches.BoardTypeAhead);
    UpdateOutButtonFor(State.CurrentUserSlot);
  } else if (Sender == MsgBtn) {
    ShowBoardEntryForm(UpperCommandLetter(261, 0), 0);
  }
  TraceBoard("OutBtnClick: ");
  FillBoardLists();
  SetActiveControl(OKbtn);
}

void TBulBrd::WorkClockBtnClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  (void)calvenor::WorkClockBtnClick();
  UpdateOutButtonFor(State.CurrentUserSlot);
  FillBoardLists();
}

void TBulBrd::dialBtnClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  // The number travels in the button's hint, behind the caption text, cut to 254 characters.
  const std::string text = dialBtn->Hint().substr(0, 254);
  if (DigitCount(ExtractPhone(text)) < MinDialDigits) return;
  FormEntries.Dialler({true, text});
}

// Turns 0 into 1 and 1 into 0. The announcement is saved first because FormShow empties the memo
// and reads it from the file again.
void TBulBrd::SwitchClick(platform::TObject* Sender) {
  if (!DataFilesReachable()) return;
  MemoExit();
  BoardMode = int16_t(1 - BoardMode);
  FormShow(Sender);
}

void TBulBrd::BBShelpClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  try {
    (void)platform::ShowHelpContext(BoardMode == 1 ? 1350 : 1300);
  } catch (const std::exception& e) {
    ShowExceptionError(e, "BBSHLP");
  }
}

// Runs a search from the menu or for the quick locate box. QuickFindRunning tells them apart: the
// box has already put its word into SearchWord, while the menu asks for one in the dialog, for
// which PWDlgMode must be 4.
void TBulBrd::BBSfindClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  PWDlgMode = 4;
  if (!QuickFindRunning) {
    RunPWDlg();
    SearchWord = Records.WorkstationInfo.SearchText.str();
  }
  TraceBoard("FindClick: ");
  FillBoardLists();
  BulBrdInfo->Invalidate();
  PWDlgMode = 0;
  // A word from the dialog serves this one build only. One from the quick box stays, so that later
  // rebuilds and polls keep filtering by it until another search or showing.
  if (!QuickFindRunning) SearchWord.clear();
}

// Enter searches for the text in upper case, as the filter expects, cut to 15 characters. An empty
// text removes the filter and gives the focus to the close button.
void TBulBrd::QuickLocateKeyDown(platform::TObject*, uint16_t& Key, platform::TShiftState Shift) {
  if (Shift.Contains(platform::ssCtrl) || Shift.Contains(platform::ssAlt)) SetActiveControl(OKbtn);
  if (Key == platform::VK_RETURN) {
    Key = 0;
    std::string text = TrimStr(QuickLocate->Text());
    text = UpperCaseStr(text);
    SearchWord = text.substr(0, 15);
    QuickFindRunning = true;
    BBSfindClick(BBSfind);
    QuickFindRunning = false;
    if (text.empty()) SetActiveControl(OKbtn);
  } else if (Key == platform::VK_ESCAPE) {
    Key = 0;
    SetActiveControl(OKbtn);
  }
}

// Prints the upper list, or only its selected lines when the dialog says so. Each page gets the
// report frame, then the heading, then its lines.
void TBulBrd::BBSPrintDetailClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  BoardPrinting = true;
  try {
    platform::TPrintDialog dialog(nullptr);
    dialog.SetOptions(platform::poSelection);
    if (dialog.Execute()) {
      platform::TPrinter* p = platform::Printer();
      p->SetOrientation(platform::poPortrait);
      platform::TCanvas* c = p->Canvas();
      // The font is prepared only before a document begins; if one is already running, this
      // listing is added to it.
      if (!p->Printing()) FixPrinterFont(p);
      if (p->Printing() || p->BeginDoc()) {
        const int pw = p->PageWidth();
        const int ph = p->PageHeight();
        // The page frame of the printed reports, with the time stamp of a
        // page printed today.
        auto frame = [] {
          ScopedRestore type(HuntParams.ReportType, uint8_t(hrListing));
          ScopedRestore from(Listing.ListFromDate, int32_t(State.Today));
          PrintEventList();
        };
        int page = 1;
        frame();
        PaintHeadingOn(c, true, pw, ph, page);
        c->Font()->SetName("courier new");
        c->Font()->SetSize(11);
        c->Font()->SetStyle({});
        const int lineHeight = ph / 54;
        int counter = 1;
        const bool selection = dialog.PrintRange() == platform::prSelection;
        for (int i = 0; i < BBSlist->Count(); ++i) {
          if (selection && !BBSlist->Selected(i)) continue;
          // A page holds 47 lines; the next page is begun for a line that
          // does not fit, so that a full last page is followed by none.
          if (counter == 48) {
            p->NewPage();
            frame();
            PaintHeadingOn(c, true, pw, ph, ++page);
            c->Font()->SetName("courier new");
            c->Font()->SetSize(11);
            c->Font()->SetStyle({});
            counter = 1;
          }
          c->TextOut(4, int(ph * 0.1328) + (counter - 1) * lineHeight, BoardLineText(upper_[size_t(i)]).substr(0, 80));
          ++counter;
        }
        p->EndDoc();
      }
    }
  } catch (const std::exception& e) {
    ShowExceptionError(e, "BBSPDC");
  }
  // Set after the catch block, so that the screen heading is painted again even when printing
  // failed.
  BoardPrinting = false;
}

// Closes the initials box and signs the named employee in or out. It is reached by Enter, by
// leaving the box and by Escape, for which KeyDown clears the text first.
void TBulBrd::WhoExit(platform::TObject*) {
  std::string text = TrimStr(Who->Text());
  Who->Clear();  // hiding the box leaves it again
  WhoBox->Hide();
  // Ends the call for Escape, and also the second call that comes when hiding the box moves the
  // focus away.
  if (text.empty()) return;
  text = UpperCaseStr(text);
  int slot = 0;
  for (int j = 1; j <= 50 && slot == 0; ++j)
    if (SlotInitials(MainConfig.EmployeeInitials, j) == text) slot = j;
  if (slot == 0) {
    Beep();
    ShowDialog(calvenor::GetText(215) + " " + text + ".", 0, calvenor::GetText(29));
    return;
  }
  const std::string name = EmployeeNameOf(SlotInitials(MainConfig.EmployeeInitials, slot));
  int line = -1;
  // The name is looked for in the painted rows, and if several contain it the last one is taken.
  // An employee without a configured name matches no row.
  for (int i = 0; i < BBSlist->Count(); ++i)
    if (!name.empty() && BBSlist->Items()->Strings(i).find(name) != std::string::npos) line = i;
  if (line >= 0) SelectOnly(BBSlist, line);
  else SelectOnly(BBSlist, -1);
  OutBtnClick(OutBtn);
}

void TBulBrd::BulBrdInfoMouseUp(platform::TObject*, platform::TMouseButton, platform::TShiftState, int X, int Y) {
  if (BoardMode != 0) return;
  const int order = BoardHeadingSortOrder(X, Y);
  // A click on the column already in force changes nothing and so causes no rebuild.
  if (order == 0 || order == SortOrder) return;
  SortOrder = order;
  FormShow(this);
}

// The slow timer: it follows a changed poll interval, signs the user in after the start, and
// reloads the lists when the board files change. It goes on while the window is hidden, so
// whatever needs a visible board stands below the test of BoardShowing.
void TBulBrd::Timer1Timer(platform::TObject*) {
  // The poll follows the office's setting as it is now.
  const int interval = (MainConfig.BoardPollSeconds + 1) * 1000;
  if (Timer1->Interval() != interval) Timer1->SetInterval(interval);
  // A fatal stop (a password check that failed) closes the board too.
  if (State.FatalStop && PasswordDialogClosed) {
    SetModalResult(platform::mrCancel);
    return;
  }
  if (!BoardShowing) {
    // "/SX": the user marked present shortly after the start, also while
    // the board is hidden (a new message's alert is the second timer's).
    if (Switches.BoardSignInAsk) BoardSignInAtStart();
    return;
  }
  // The reload flag of a rebuilt configuration: an entry form open now must
  // not write into a slot that may have moved.
  if (TakeBoardReloadFlag("BBTM") && BoardSession.FormOpen) BoardSession.LocateRebuilt = true;
  // The lists stay as they are under an open entry form. The ages are not updated either, so a
  // change made meanwhile is still noticed after the form closes.
  if (BoardSession.FormOpen) return;
  // The running work clock counts on its button.
  if (BoardMode == 1 && clock_.ClockRunning && Switches.WorkClockOn && WorkClockBtn->Visible()) {
    const auto now = platform::Now();
    WorkClockBtn->SetCaption(WorkClockCaption(clock_.ClockStartDay, clock_.ClockStartSeconds, State.Today,
                                              now.hour * 3600 + now.minute * 60 + now.second));
  }
  // An office without employees is told where to enter them, once a showing.
  if (MainConfig.EmployeeInitials[0].empty() && !EmployeeWarningShown) {
    EmployeeWarningShown = true;
    ShowDialog(calvenor::GetText(1467) + calvenor::GetText(1468), 0, calvenor::GetText(29));
  }
  // "/SX": the user marked present, the in/out list showing it.
  if (Switches.BoardSignInAsk && State.CurrentUserSlot >= 1 && State.CurrentUserSlot <= 50) {
    // BoardSignInAtStart clears the switch unless the board was busy, so this block runs again
    // only for a retry.
    BoardSignInAtStart();
    if (BoardMode == 1) FillBoardLists();
    UpdateOutButtonFor(State.CurrentUserSlot);
  }
  const TBoardFiles files = SelectBoardFiles(BoardMode == 1, BoardSession.ArchiveView);
  const TBoardFileAges now = CurrentBoardFileAges(files);
  int64_t nowMs = 0;
  (void)platform::EpochMsFromLocal(platform::Now(), nowMs);
  // With false as the last argument the stations are not staggered: changed ages lead to a reload
  // at once, whatever the user's slot.
  if (!BoardPollDue(ages_, now, nowMs, State.CurrentUserSlot, false)) return;
  // These ages were taken before the build. A write that lands while the lists are being built
  // differs from them, and the next poll catches it.
  ages_ = now;
  TBoardView v = View();
  // A build for the poll leaves stale in/out entries as they are, so that merely watching the
  // board does not make every station rewrite the files.
  v.PollReload = true;
  const TBoardLists lists = calvenor::FillBoardLists(v);
  upper_ = lists.Upper;
  lower_ = lists.Lower;
  BBSlist->Items()->Clear();
  for (const TBoardLine& l : upper_) BBSlist->Items()->Add(BoardLineText(l));
  BBSoldList->Items()->Clear();
  for (const TBoardLine& l : lower_) BBSoldList->Items()->Add(BoardLineText(l));
}

// Runs every second. Comparing with the kept place means that the layout and the write of the
// personal configuration happen only after the window was moved or resized, not at each tick.
void TBulBrd::Timer2Timer(platform::TObject*) {
  // A new message's alert is played, the board shown or hidden.
  if (BoardAlertPending) PlayBoardAlert();
  TPlaceKeeper kept(PersonalConfig.BoardWindow, kWidthHeightTopLeft);
  if (Width() == kept.Width() && Height() == kept.Height() && Top() == kept.Top() && Left() == kept.Left()) return;
  // Before the first showing the window still has the constructor's bounds, and the compact window
  // has a place of its own; neither may replace the stored one.
  if (!shownOnce_ || State.CompactMode) return;
  const int maxWidth = RoundHalfEven(kDesignWidth * BoardScale);
  // Too wide a window is brought back first, so that the width kept below is the final one and the
  // next tick finds nothing to do.
  if (Width() > maxWidth) SetBounds(Left(), Top(), maxWidth, Height());
  BoardWidth = Width();
  LayOut();
  kept.Keep({Left(), Top(), Width(), Height()});
  BulBrdInfo->Invalidate();
  (void)WritePersonalConfig();  // a place that cannot be kept is only lost for the next run
}

// Writes the announcement back if the user changed it, then shrinks the memo. Besides closing,
// Escape in the enlarged memo and switching boards come here.
void TBulBrd::MemoExit() {
  if (!Memo->Modified()) {
    if (!BoardMemoSmall && !Memo->Modified()) return;
    return;
  }
  std::vector<std::string> lines;
  for (int i = 0; i < Memo->Lines()->Count(); ++i) lines.push_back(Memo->Lines()->Strings(i));
  const TBoardOpResult r = SaveAnnouncement(lines);
  if (r == TBoardOpResult::kBusy) return;  // stays modified: saved at the next try
  std::string text;
  // Joins the lines with a break between them and none at the end: "a" and "b" become a, CR LF, b.
  for (const std::string& l : lines) text += (text.empty() ? "" : "\r\n") + l;
  Memo->Lines()->SetText(text);
  Memo->SetModified(false);
  BoardMemoSmall = true;
  LayOut();
}

// Toggles between the small memo and one that covers the list. The text is not saved here; that is
// left to MemoExit.
void TBulBrd::MemoDblClick(platform::TObject*) {
  if (!DataFilesReachable()) return;
  BoardMemoSmall = !BoardMemoSmall;
  // While the memo covers the list the line commands wait.
  for (platform::TControl* c : std::initializer_list<platform::TControl*>{DelBtn, dialBtn, WorkClockBtn, OutBtn, MsgBtn})
    c->SetEnabled(BoardMemoSmall);
  OKbtn->SetEnabled(true);
  LayOut();
  Memo->SetSelStart(0);
}

// Shows the employee's name in a hint label while the mouse is over the note strip of a line, and
// hides it anywhere else.
void TBulBrd::BBSlistMouseMove(platform::TObject* Sender, platform::TShiftState, int X, int Y) {
  auto* list = dynamic_cast<platform::TListBox*>(Sender);
  // Tells whether the lines overflow the list. In a list 379 high, 22 lines take 374 and fit,
  // while 23 take 391 and do not; the strip is then 38 pixels wide instead of 21.
  const bool manyLines = BBSlist->Count() * 17 > BBSlist->Height();
  const int zone = manyLines ? kNoteZone : 21;
  const int i = list != nullptr ? list->ItemAtPos({X, Y}, true) : -1;
  if (list != BBSlist || BoardMode != 1 || X < list->Width() - zone || i < 0 || i >= int(upper_.size())) {
    PersMemoHint->Hide();
    return;
  }
  const std::string text = LineName(BBSlist, i) + " " + calvenor::GetText(1797);
  // An estimate of 7.3 pixels a character: a text of 20 characters gets a label 146 wide.
  const int width = int(7.3 * double(text.size()));
  const int top = std::min(list->Top() + list->Height() - 18, Y + list->Top() + 23);
  // Near the lower edge the label can no longer go below the mouse, as its top is held inside the
  // list, so it is put to the left of the strip instead of under the pointer.
  const int left = Y > list->Height() - 30 ? list->Width() - width - zone : std::min(list->Width(), X) - width + 15;
  PersMemoHint->SetCaption(text);
  PersMemoHint->SetBounds(left, top, width, 16);
  PersMemoHint->Show();
}

// Works on key up because only then has the list moved to its new line. The upper list goes first;
// the lower one counts only when the upper has no selected focused line.
void TBulBrd::BBSlistKeyUp(platform::TObject*, uint16_t&, platform::TShiftState) {
  const int i = BBSlist->ItemIndex();
  if (i >= 0 && BBSlist->Selected(i)) {
    SetDialFrom(BBSlist, i);
    return;
  }
  const int j = BBSoldList->ItemIndex();
  if (j >= 0 && BBSoldList->Selected(j)) SetDialFrom(BBSoldList, j);
}

// Reacts to a signal from outside while the window is showing. A message brings up the message
// board, through FormShow when the in/out board was showing and otherwise by a rebuild, and then
// the alert sounds. The sender passed on may be null because neither SwitchClick nor FormShow uses
// it.
void TBulBrd::Signalled(bool message, bool announcement) {
  // An entry form open on the board keeps the board as it is: the lists
  // are built again when it closes.
  if (message && !BoardSession.FormOpen) {
    if (BoardMode != 0) SwitchClick(nullptr);
    else FillBoardLists();
  }
  if (message) PlayBoardAlert();
  // An announcement the user is editing is not replaced by the one from the file, or his typing
  // would be lost.
  if (announcement && !Memo->Modified()) {
    std::string memo;
    for (const std::string& l : GetAnnouncement()) memo += (memo.empty() ? "" : "\r\n") + l;
    Memo->Lines()->SetText(memo);
    Memo->SetModified(false);
  }
}

// Sets up an alert and starts it. An earlier sound still being played is not cut off:
// PlayNextAlert sees its start time and waits for it first.
void TBulBrd::PlayBoardAlert() {
  BoardAlertPending = false;
  alertSound_ = AlarmSoundFile();
  // A name of one character or a file that is not there counts as no sound, and the alert falls
  // back to beeps.
  if (alertSound_.size() <= 1 || !platform::FileExists(alertSound_)) alertSound_.clear();
  alertPlaysLeft_ = std::max<int>(0, PersonalConfig.AlarmBeeps);
  // Beeps go one every half second; a sound is watched until it has ended.
  AlertTimer->SetInterval(alertSound_.empty() ? 500 : kAlertWatchMs);
  PlayNextAlert();
}

namespace {

int64_t NowMs() {
  int64_t ms = 0;
  (void)platform::EpochMsFromLocal(platform::Now(), ms);
  return ms;
}

}  // namespace

// One step of the alert, called at its start and at each tick. alertStartMs_ and alertEndMs_ hold
// the state: a start of -1 is idle, a start without an end is a sound playing, and both set is the
// pause after it.
void TBulBrd::PlayNextAlert() {
  if (!alertSound_.empty() && alertStartMs_ >= 0) {
    // The sound plays to its end; the next begins as many whole seconds
    // after it, and one more, as it played.
    const int64_t now = NowMs();
    if (alertEndMs_ < 0) {
      if (platform::SoundFilePlaying()) return;
      alertEndMs_ = now;
    }
    // A sound started at 10000 and found ended at 13400 played 3 whole seconds, so the next one
    // waits until 13400 + 4000 = 17400.
    const int64_t played = (alertEndMs_ - alertStartMs_) / 1000;
    if (now < alertEndMs_ + (played + 1) * 1000) return;
  }
  // Reached after the last sound's pause, or at once when the configured number is 0. Setting the
  // start back to -1 lets the next alert begin without waiting.
  if (alertPlaysLeft_ <= 0) {
    AlertTimer->SetEnabled(false);
    alertStartMs_ = -1;
    return;
  }
  --alertPlaysLeft_;
  if (alertSound_.empty()) {
    platform::Beep();
    // For 3 beeps the first sounds at once, the others after 500 and 1000 ms, and the timer stops
    // with the last.
    AlertTimer->SetEnabled(alertPlaysLeft_ > 0);
    return;
  }
  LastSoundTime = SecondsNow();
  alertStartMs_ = NowMs();
  // -1 marks the end as not yet seen. The first tick at which the sound has stopped fills it in,
  // so the measured length is only as fine as the timer's interval.
  alertEndMs_ = -1;
  platform::PlaySoundFile(alertSound_);  // a file it cannot play gives a beep
  // Watched to its end even after the last play, so that a new alert waits.
  AlertTimer->SetEnabled(true);
}

// Signs the user in once after the start. Both branches of Timer1Timer call it, with the board
// hidden or shown, and the switch serves as the request: it stays set only while the board is
// busy. A user without a slot from 1 to 50 is not signed in.
void BoardSignInAtStart() {
  const int slot = State.CurrentUserSlot;
  if (!Switches.BoardSignInAsk || slot < 1 || slot > 50 || State.FatalStop) return;
  // A busy board is tried again at the next tick; anything else ends it.
  if (MorningSignIn(slot, {}, true) != TBoardOpResult::kBusy) Switches.BoardSignInAsk = false;
}

// Does nothing while the board is not showing. OpenBoard is set at the end of FormShow and cleared
// by FormClose, so it points to the window only for that time.
void BoardWindowSignalled(bool message, bool announcement) {
  if (OpenBoard != nullptr && BoardShowing) OpenBoard->Signalled(message, announcement);
}

void ShowBoardWindow() {
  // One board window for the whole run, made when it is first needed: its
  // timers go on while it is hidden (the new-message alert, the sign-in
  // after the start).
  static TBulBrd* board = nullptr;
  // Since the same form is shown again at each call, state that must start afresh belongs in
  // FormShow and not in the constructor.
  if (board == nullptr) board = platform::CreateForm<TBulBrd>(nullptr);
  board->ShowModal();
}

}  // namespace calvenor
