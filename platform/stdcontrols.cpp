/*
 * Puts the program's standard controls on top of Qt widgets: a constructor makes a hooked widget,
 * hands it to InitControl and ties its signals to Click, OnChange or OnSelect, and later methods
 * fetch the widget back through As. Text is Windows-1252 bytes on the program's side and QString
 * on Qt's, and is converted at the border. Typed text first passes a guard that takes out what
 * cannot be stored and reports it through TellRefusedCharacters. The line lists of memo and combo
 * box hold no lines themselves but work on the widget. Return and Escape reach the default and
 * cancel buttons through HandleDialogKey.
 */
#include "platform/stdcontrols.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "platform/clock.h"
#include "platform/internal/controlimpl.h"
#include "platform/internal/qtbridge.h"

namespace calvenor::platform {

namespace {

// The cast is not checked: W must be the class, or a base class, of the widget that the control's
// constructor gave to InitControl.
template <class W>
W* As(const TControl* c) {
  return static_cast<W*>(internal::Widget(c));
}

// Gives the horizontal flag alone; a caller that also places text vertically has to add the
// vertical flag itself.
Qt::Alignment HAlign(TAlignment a) {
  return a == taRightJustify ? Qt::AlignRight : a == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
}

// "&&" is an ampersand; a single "&" marks the next letter.
QString WithoutAccel(const std::string& s) {
  // "Save && E&xit" becomes "Save & Exit".
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Stepping over the mark here lets the character after it be copied without being looked at,
    // so the second "&" of a pair is kept and not taken for a mark. A single "&" at the very end
    // has no next letter and is dropped.
    if (s[i] == '&' && i + 1 < s.size()) ++i;
    else if (s[i] == '&') continue;
    out.push_back(s[i]);
  }
  return internal::FromCp1252(out);
}

// Words of a text wrapped into lines no wider than width (in the font's
// whole-pixel widths), breaking at blanks and at line ends.
int WrappedLines(TCanvas& canvas, const std::string& text, int width) {
  // The loop condition lets start equal the size, so an empty text counts as one line and "a\r\n"
  // counts as two, the last one empty.
  int lines = 0;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    const std::string para = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // One paragraph.
    int count = 1;
    std::string line;
    size_t i = 0;
    while (i < para.size()) {
      size_t j = para.find(' ', i);
      // The word takes its following blank along, so that blank counts in the width test; the last
      // word of a paragraph has none.
      const std::string word = para.substr(i, j == std::string::npos ? std::string::npos : j - i + 1);
      // A word wider than the whole width stays on the line it begins. Without the test for an
      // empty line it would leave a blank line counted before it.
      if (!line.empty() && canvas.TextWidth(line + word) > width) {
        ++count;
        line = word;
      } else {
        line += word;
      }
      if (j == std::string::npos) break;
      i = j + 1;
    }
    lines += count;
    if (end == std::string::npos) break;
    // "\r\n" is one line end; without this step it would count as two and add an empty line.
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

}  // namespace

// ---- TLabel

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) {
  auto* w = new internal::Hooked<QLabel>(this);
  // Text that looks like markup is shown letter for letter and not rendered.
  w->setTextFormat(Qt::PlainText);
  w->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  w->setFocusPolicy(Qt::NoFocus);
  w->setContentsMargins(0, 0, 0, 0);
  w->setIndent(0);
  internal::InitControl(this, w);
  // Names the base version, so the starting size is set without passing through the label's own
  // SetBounds and its fitting.
  TControl::SetBounds(0, 0, 65, 13);
}

// text_ keeps the text as given, marks included, while the widget gets the text as shown.
// Switching showAccelChar_ can therefore rebuild either form from text_.
void TLabel::ApplyText() {
  As<QLabel>(this)->setText(showAccelChar_ ? WithoutAccel(text_) : internal::FromCp1252(text_));
}

// ApplyText must come before Adjust, which measures the text it finds in the widget.
void TLabel::SetText(const std::string& s) {
  text_ = s;
  ApplyText();
  Adjust();
}

// A wrapped label's height depends on its width, so new bounds call for a new fit. A label without
// wrapping keeps the bounds given here until something else calls Adjust.
void TLabel::SetBounds(int left, int top, int width, int height) {
  TControl::SetBounds(left, top, width, height);
  if (wordWrap_) Adjust();
}

// Fits the bounds to the text shown. With word wrap the width stays and the height follows;
// without it the width becomes that of the widest line and the height the number of lines times
// the line height. Calls that come in while the bounds are being set return at once through
// adjusting_.
void TLabel::Adjust() {
  if (!autoSize_ || adjusting_) return;
  adjusting_ = true;
  TCanvas canvas;
  canvas.Font()->Assign(*Font());
  // Read back from the widget and not from text_, so accelerator marks that are not shown add no
  // width.
  std::string shown = internal::ToCp1252(As<QLabel>(this)->text());
  const int lineHeight = canvas.TextHeight("Wg");
  if (wordWrap_) {
    // As many lines as the text wraps to here, and at least as high as the
    // label lays it out (its face may wrap a line sooner and space its
    // lines wider than the canvas measures), so no line is cut off.
    const int measured = std::max(1, WrappedLines(canvas, shown, width_)) * lineHeight;
    // With three wrapped lines of 13 pixels, measured is 39; if the label itself asks for 42 at
    // this width, it gets 42.
    TControl::SetBounds(left_, top_, width_, std::max(measured, As<QLabel>(this)->heightForWidth(width_)));
  } else {
    int widest = 0, lines = 0;
    size_t start = 0;
    for (;;) {
      size_t end = shown.find('\n', start);
      std::string line = shown.substr(start, end == std::string::npos ? std::string::npos : end - start);
      // Lines are split at "\n" alone, so the "\r" of a "\r\n" is still at the end of the line and
      // would be measured as a character.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      widest = std::max(widest, canvas.TextWidth(line));
      ++lines;
      if (end == std::string::npos) break;
      start = end + 1;
    }
    TControl::SetBounds(left_, top_, widest, lines * lineHeight);
  }
  adjusting_ = false;
}

// Turning it off leaves the label at its present size, since Adjust then does nothing.
void TLabel::SetAutoSize(bool on) {
  autoSize_ = on;
  Adjust();
}

void TLabel::SetWordWrap(bool on) {
  wordWrap_ = on;
  As<QLabel>(this)->setWordWrap(on);
  Adjust();
}

// Qt keeps both directions in one value, so the horizontal part is stored and SetLayout puts the
// two together again.
void TLabel::SetAlignment(TAlignment a) {
  alignment_ = a;
  SetLayout(layout_);
}

void TLabel::SetLayout(TTextLayout l) {
  layout_ = l;
  const Qt::Alignment v = l == tlCenter ? Qt::AlignVCenter : l == tlBottom ? Qt::AlignBottom : Qt::AlignTop;
  As<QLabel>(this)->setAlignment(HAlign(alignment_) | v);
}

void TLabel::SetTransparent(bool on) {
  transparent_ = on;
  // A label whose colour is clDefault has no background of its own to fill, so it stays
  // see-through even when it is not set transparent.
  As<QLabel>(this)->setAutoFillBackground(!on && Color() != clDefault);
}

void TLabel::SetShowAccelChar(bool on) {
  showAccelChar_ = on;
  ApplyText();
  Adjust();
}

// Adjust measures with Font(), so the fit has to be made anew once the base class has dealt with
// the new font.
void TLabel::FontChanged() {
  TControl::FontChanged();
  Adjust();
}

TStaticText::TStaticText(TComponent* AOwner) : TLabel(AOwner) {
  auto* w = As<QLabel>(this);
  w->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // A panel of its own: it paints its background, so what it is shown over
  // (the editor's hints lie over the description) does not show through.
  w->setAutoFillBackground(true);
}

// ---- TButton

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new internal::Hooked<QPushButton>(this);
  // With autoDefault on, Qt would make a button in a dialog the default one when it gets the
  // focus; here that is left to SetDefault.
  w->setAutoDefault(false);
  internal::InitControl(this, w, nullptr, true);
  // The widget is also the context of the connection, so the lambda, which holds this control's
  // pointer, is disconnected when the widget goes.
  QObject::connect(w, &QPushButton::clicked, w, [this] { Click(); });
  TControl::SetBounds(0, 0, 75, 25);
}

void TButton::SetText(const std::string& s) {
  text_ = s;
  As<QPushButton>(this)->setText(internal::FromCp1252(s));
}

void TButton::SetDefault(bool on) {
  default_ = on;
  As<QPushButton>(this)->setDefault(on);
}

// A Qt push button has no such flag, so nothing is passed to the widget; HandleDialogKey looks for
// the cancel button when Escape is pressed.
void TButton::SetCancel(bool on) { cancel_ = on; }

// The form's result is set before the base class handles the click, so code run from there finds
// it in place and can still replace it. A button with mrNone, or without a form, leaves the result
// alone.
void TButton::Click() {
  if (modalResult_ != mrNone)
    if (TForm* f = ParentForm()) f->SetModalResult(modalResult_);
  TControl::Click();
}

// ---- TEdit

namespace {

QString CasedText(const QString& s, TEditCharCase c) {
  return c == ecUpperCase ? s.toUpper() : c == ecLowerCase ? s.toLower() : s;
}

}  // namespace

TEdit::TEdit(TComponent* AOwner) : TEdit(AOwner, false) {}

// The bool is not read; it only sets this constructor apart from the one with the owner alone.
TEdit::TEdit(TComponent* AOwner, bool) : TWinControl(AOwner) {
  auto* w = new internal::Hooked<QLineEdit>(this);
  w->setMaxLength(32767);
  internal::InitControl(this, w);
  SetColor(clWindow);
  // Must stay ahead of the connection below: Qt calls slots in the order they were connected, and
  // the casing has to work on text the guard has already cleaned.
  internal::GuardLineEdit(w);
  QObject::connect(w, &QLineEdit::textEdited, w, [this, w] {
    const QString text = w->text();  // as the guard left it
    modified_ = true;
    if (charCase_ != ecNormal) {
      const QString cased = CasedText(text, charCase_);
      if (cased != text) {
        // setText moves the caret to the end, so its place is kept. With upper case, a "b" typed
        // between "A" and "C" gives "AbC", then "ABC" with the caret still at 2. setText does not
        // emit textEdited, so this handler does not call itself.
        const int pos = w->cursorPosition();
        w->setText(cased);
        w->setCursorPosition(pos);
      }
    }
  });
  // textChanged also comes for texts set by the program, so OnChange reports those too, while
  // modified_ is set by the user's edits in the handler above.
  QObject::connect(w, &QLineEdit::textChanged, w, [this] {
    if (OnChange) OnChange(this);
  });
  TControl::SetBounds(0, 0, 121, 21);
}

std::string TEdit::GetText() const { return internal::ToCp1252(As<QLineEdit>(this)->text()); }

void TEdit::FocusEntered() {
  // The text is selected when the focus comes by key or by the program,
  // not by a click into it.
  if (autoSelect_ && !(QApplication::mouseButtons() & Qt::LeftButton)) As<QLineEdit>(this)->selectAll();
}

void TEdit::SetText(const std::string& s) {
  auto* w = As<QLineEdit>(this);
  const QString text = CasedText(internal::FromCp1252(s), charCase_);
  // Compared after casing. An equal text is left alone, because setText would move the caret to
  // the end and drop the selection.
  if (w->text() == text) return;
  w->setText(text);
}

// Zero or less means no limit of the program's own and goes back to the 32767 set by the
// constructor. Qt cuts a text already longer than the new limit.
void TEdit::SetMaxLength(int n) {
  maxLength_ = n;
  As<QLineEdit>(this)->setMaxLength(n > 0 ? n : 32767);
}

bool TEdit::ReadOnly() const { return As<QLineEdit>(this)->isReadOnly(); }
void TEdit::SetReadOnly(bool on) { As<QLineEdit>(this)->setReadOnly(on); }

void TEdit::SetPasswordChar(char c) {
  passwordChar_ = c;
  // Only whether c is zero matters to the widget: the character shown in place of the text is
  // chosen by Qt's style, not taken from c.
  As<QLineEdit>(this)->setEchoMode(c != 0 ? QLineEdit::Password : QLineEdit::Normal);
}

// Sends the present text through SetText, which applies the new case: "Abc" becomes "ABC" with
// ecUpperCase and stays as it is with ecNormal.
void TEdit::SetCharCase(TEditCharCase c) {
  charCase_ = c;
  SetText(GetText());
}

int TEdit::SelStart() const {
  auto* w = As<QLineEdit>(this);
  // Qt gives -1 as the start when nothing is selected, so the caret's position stands in for it.
  return w->hasSelectedText() ? w->selectionStart() : w->cursorPosition();
}

// Moving the caret drops the selection, so a caller selecting a range sets the start first and the
// length after it.
void TEdit::SetSelStart(int pos) { As<QLineEdit>(this)->setCursorPosition(pos); }

int TEdit::SelLength() const { return int(As<QLineEdit>(this)->selectedText().size()); }

void TEdit::SetSelLength(int length) {
  auto* w = As<QLineEdit>(this);
  const int start = SelStart();
  // Start 3 with length 4 selects characters 3 to 6; a negative length counts as 0 and selects
  // nothing.
  w->setSelection(start, std::max(0, length));
}

std::string TEdit::SelText() const { return internal::ToCp1252(As<QLineEdit>(this)->selectedText()); }

// Replaces the selection, or inserts at the caret when nothing is selected.
void TEdit::SetSelText(const std::string& s) { As<QLineEdit>(this)->insert(internal::FromCp1252(s)); }

void TEdit::SelectAll() { As<QLineEdit>(this)->selectAll(); }
void TEdit::CutToClipboard() { As<QLineEdit>(this)->cut(); }
void TEdit::CopyToClipboard() { As<QLineEdit>(this)->copy(); }
void TEdit::PasteFromClipboard() { As<QLineEdit>(this)->paste(); }

// ---- TMemo

class TMemoLines : public TStrings {
 public:
  // The memo makes this list before it has its editor, so the constructor may only keep the
  // pointer; Edit() and Doc() work once InitControl has run.
  explicit TMemoLines(TMemo* memo) : memo_(memo) {}
  QPlainTextEdit* Edit() const { return As<QPlainTextEdit>(memo_); }
  QTextDocument* Doc() const { return Edit()->document(); }

  int Count() const override {
    QTextDocument* d = Doc();
    // An empty document still has one block, which must not count as a line.
    if (d->isEmpty()) return 0;
    const int blocks = d->blockCount();
    // A text ending in a line end has no further line.
    if (blocks > 1 && d->lastBlock().text().isEmpty()) return blocks - 1;
    return blocks;
  }
  std::string Strings(int index) const override {
    // For a number past the end Qt gives an invalid block, whose text is empty, so the result is
    // an empty string.
    return internal::ToCp1252(Doc()->findBlockByNumber(index).text());
  }
  void SetStrings(int index, const std::string& s) override {
    QTextBlock b = Doc()->findBlockByNumber(index);
    if (!b.isValid()) return;
    QTextCursor c(b);
    // The selection stops at the end of the block and leaves the line break out, so the
    // neighbouring lines are not joined to this one.
    c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    c.insertText(internal::FromCp1252(s));
  }
  intptr_t ObjectData(int) const override { return 0; }
  void SetObjectData(int, intptr_t) override {}
  void InsertObject(int index, const std::string& s, intptr_t) override {
    const int n = Count();
    // An index out of range goes to the nearer end. n comes from Count, so an empty last block is
    // not a place of its own.
    index = std::clamp(index, 0, n);
    const QString text = internal::FromCp1252(s);
    QTextDocument* d = Doc();
    if (n == 0) {
      Edit()->setPlainText(text);
      return;
    }
    if (index == n) {
      QTextCursor c(d);
      c.movePosition(QTextCursor::End);
      // After "a\n" the empty last block is already waiting for the new line, so the text goes
      // straight into it. After "a" the line break has to be put in first.
      if (d->lastBlock().text().isEmpty() && d->blockCount() > 1) c.insertText(text);
      else c.insertText("\n" + text);
      return;
    }
    QTextCursor c(d->findBlockByNumber(index));
    // The break goes behind the new text, which pushes the line that stood at this index down by
    // one.
    c.insertText(text + "\n");
  }
  void Delete(int index) override {
    const int n = Count();
    if (index < 0 || index >= n) return;
    QTextDocument* d = Doc();
    QTextBlock b = d->findBlockByNumber(index);
    QTextCursor c(b);
    // With a block after this one, the selection runs to that block's start and takes the line
    // break along, so no empty line stays behind.
    if (index + 1 < d->blockCount()) {
      c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    } else {
      c.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      // The last block has no break behind it, so the one in front must go. With "a\nb" and index
      // 1, the cursor walks back to the end of "a" and selects from there to the end, which leaves
      // "a". A sole line is just emptied.
      if (index > 0) {
        c.movePosition(QTextCursor::StartOfBlock);
        c.movePosition(QTextCursor::PreviousBlock);
        c.movePosition(QTextCursor::EndOfBlock);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
      }
    }
    c.removeSelectedText();
  }
  void Clear() override { Edit()->clear(); }
  // The whole text at once (a file of many lines loads in one step).
  std::string Text() const override {
    // A text that is not empty gets one line end added, and SetText takes one off, so what is read
    // here can be written back unchanged.
    std::string text = memo_->GetText();
    if (!text.empty()) text += "\r\n";
    return text;
  }
  void SetText(const std::string& text) override {
    std::string body = text;
    // Takes off one line end at most: "a\r\n\r\n" keeps "a\r\n", so an empty last line is not
    // lost. The pair is tested first, or only its "\n" would go.
    if (body.size() >= 2 && body.compare(body.size() - 2, 2, "\r\n") == 0) body.resize(body.size() - 2);
    else if (!body.empty() && (body.back() == '\n' || body.back() == '\r')) body.pop_back();
    memo_->SetText(body);
  }
  // This holds back painting alone: the editor still sends its signals, so OnChange can run
  // between the two calls. The calls are not counted, and the first EndUpdate turns painting on
  // again.
  void BeginUpdate() override { Edit()->setUpdatesEnabled(false); }
  void EndUpdate() override { Edit()->setUpdatesEnabled(true); }

 private:
  TMemo* memo_;
};

namespace {

// A memo's editor. It pastes and takes drops of the clipboard's text alone:
// the memo holds plain text, and the editor's own insertion reads the list of
// formats offered and fails on an empty one (the desktop's clipboard when
// nothing was copied).
class MemoWidget : public internal::Hooked<QPlainTextEdit> {
 public:
  using Hooked<QPlainTextEdit>::Hooked;

 protected:
  bool canInsertFromMimeData(const QMimeData* source) const override {
    return source != nullptr && source->hasText();
  }
  void insertFromMimeData(const QMimeData* source) override {
    if (source == nullptr || !source->hasText()) return;
    // The base class gets a fresh object with the text alone, so other offered formats do not come
    // through; it is needed only during the call.
    QMimeData text;
    text.setText(source->text());
    Hooked<QPlainTextEdit>::insertFromMimeData(&text);
  }
};

}  // namespace

TMemo::TMemo(TComponent* AOwner) : TMemo(AOwner, false) {}

TMemo::TMemo(TComponent* AOwner, bool) : TWinControl(AOwner), lines_(std::make_unique<TMemoLines>(this)) {
  auto* w = new MemoWidget(this);
  // The Tab key moves on to the next control and is not typed into the text.
  w->setTabChangesFocus(true);
  w->setFrameShape(QFrame::StyledPanel);
  w->document()->setDocumentMargin(1);
  // The viewport is a widget of its own inside a scroll area and is the one that gets the mouse,
  // so it is handed over along with the editor.
  internal::InitControl(this, w, w->viewport());
  SetColor(clWindow);
  SetScrollBars(ssNone);
  // Where the user's last change to the text lies, for the guard below.
  auto changed = std::make_shared<std::pair<int, int>>(0, 0);
  // The document sends this before the editor's textChanged, so the handler below finds the place
  // of the change ready. The pair is shared because both lambdas outlive the constructor.
  QObject::connect(w->document(), &QTextDocument::contentsChange, w, [changed](int position, int, int added) {
    *changed = {position, added};
  });
  QObject::connect(w, &QPlainTextEdit::textChanged, w, [this, w, changed] {
    // What the user typed, pasted or dropped loses the characters that the
    // files cannot hold (the program's own text always fits).
    if (!settingText_ && changed->second > 0) {
      // The change as the document reports it may run past its last
      // position (the closing paragraph mark of a first insertion).
      const int position = std::max(0, changed->first);
      // The character count includes the closing paragraph mark. "abc" put into an empty memo may
      // be reported as 4 added; the count is 4 as well, so end becomes 3.
      const int end = std::min(changed->first + changed->second, w->document()->characterCount() - 1);
      *changed = {0, 0};
      QString piece;
      // One character is taken for each position, so piece covers exactly the range from position
      // to end that is replaced below. Paragraph marks become "\n", which insertText turns into
      // line breaks again.
      for (int i = position; i < end; ++i) {
        const QChar c = w->document()->characterAt(i);
        piece.append(c == QChar::ParagraphSeparator || c == QChar::LineSeparator ? QChar('\n') : c);
      }
      QString kept = piece;
      const std::u32string refused = internal::TakeOutUnstorable(kept);
      if (!refused.empty()) {
        // Replacing the text raises textChanged again; the flag makes that inner call skip the
        // guard, the length limit and modified_.
        settingText_ = true;
        QTextCursor c(w->document());
        c.setPosition(position);
        c.setPosition(end, QTextCursor::KeepAnchor);
        c.insertText(kept);
        w->setTextCursor(c);
        settingText_ = false;
        internal::TellRefusedCharacters(refused);
      }
    }
    if (maxLength_ > 0 && !settingText_) {
      const QString text = w->toPlainText();
      // The limit counts a line end as two characters, as GetText returns it: "ab\ncd" has 5 in
      // the editor and counts as 6.
      const int length = int(text.size()) + int(text.count('\n'));
      if (length > maxLength_) {
        settingText_ = true;
        QTextCursor c = w->textCursor();
        c.deletePreviousChar();
        settingText_ = false;
      }
    }
    // A text set through SetText does not mark the memo as modified, but OnChange is called for it
    // all the same.
    if (!settingText_) modified_ = true;
    if (OnChange) OnChange(this);
  });
  TControl::SetBounds(0, 0, 185, 89);
}

TMemo::~TMemo() = default;

TStrings* TMemo::Lines() { return lines_.get(); }

std::string TMemo::GetText() const {
  QString text = As<QPlainTextEdit>(this)->toPlainText();
  // The editor has one character per line end; the program gets "\r\n" for it.
  text.replace('\n', "\r\n");
  return internal::ToCp1252(text);
}

void TMemo::SetText(const std::string& s) {
  QString text = internal::FromCp1252(s);
  // The pair must be replaced before the single "\r"; the other way round, "a\r\nb" would get two
  // line breaks.
  text.replace("\r\n", "\n");
  text.replace('\r', '\n');
  // While this is set, the textChanged handler neither filters nor shortens the text and does not
  // mark it as modified.
  settingText_ = true;
  As<QPlainTextEdit>(this)->setPlainText(text);
  settingText_ = false;
}

bool TMemo::ReadOnly() const { return As<QPlainTextEdit>(this)->isReadOnly(); }
void TMemo::SetReadOnly(bool on) { As<QPlainTextEdit>(this)->setReadOnly(on); }

void TMemo::SetWordWrap(bool on) {
  wordWrap_ = on;
  As<QPlainTextEdit>(this)->setLineWrapMode(on ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

// A bar is either shown at all times or not at all, so the room for the text does not change with
// its length.
void TMemo::SetScrollBars(TScrollStyle s) {
  scrollBars_ = s;
  auto* w = As<QPlainTextEdit>(this);
  w->setVerticalScrollBarPolicy(s == ssVertical || s == ssBoth ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  w->setHorizontalScrollBarPolicy(s == ssHorizontal || s == ssBoth ? Qt::ScrollBarAlwaysOn
                                                                   : Qt::ScrollBarAlwaysOff);
}

void TMemo::SetAlignment(TAlignment a) {
  alignment_ = a;
  // The option is read, changed and set back as a whole, so the document's other text options keep
  // their values.
  QTextOption option = As<QPlainTextEdit>(this)->document()->defaultTextOption();
  option.setAlignment(HAlign(a));
  As<QPlainTextEdit>(this)->document()->setDefaultTextOption(option);
}

namespace {

// Text positions with two characters per line end (as the program counts
// them) to and from the editor's positions with one.
int ToProgramPos(QPlainTextEdit* w, int pos) {
  // The block number is the number of line ends before pos, and each adds one character. In
  // "ab\ncd" the "c" is at 3 in block 1, so the program sees it at 4.
  const QTextBlock b = w->document()->findBlock(pos);
  return pos + (b.isValid() ? b.blockNumber() : 0);
}

// Walks the lines, counting each as its length plus 2. For "ab\r\ncd" and 4, the first line ends
// at 2 and the second starts at 4, which is editor position 3. A position between "\r" and "\n",
// here 3, goes to the start of the next line. Positions before the text give 0, those after it the
// end.
int FromProgramPos(QPlainTextEdit* w, int pos) {
  QTextDocument* d = w->document();
  int lineStart = 0;  // program position of the block's start
  for (QTextBlock b = d->begin(); b.isValid(); b = b.next()) {
    const int len = int(b.text().size());
    if (pos <= lineStart + len || !b.next().isValid()) return b.position() + std::clamp(pos - lineStart, 0, len);
    lineStart += len + 2;
  }
  return 0;
}

}  // namespace

int TMemo::SelStart() const {
  auto* w = As<QPlainTextEdit>(this);
  return ToProgramPos(w, w->textCursor().selectionStart());
}

void TMemo::SetSelStart(int pos) {
  auto* w = As<QPlainTextEdit>(this);
  QTextCursor c = w->textCursor();
  // Without KeepAnchor the selection is dropped, so SetSelLength is to be called after this.
  c.setPosition(FromProgramPos(w, pos));
  w->setTextCursor(c);
}

int TMemo::SelLength() const {
  auto* w = As<QPlainTextEdit>(this);
  const QTextCursor c = w->textCursor();
  // Both ends are converted on their own, so a line end inside the selection counts as two: all of
  // "ab\ncd" gives 6.
  return ToProgramPos(w, c.selectionEnd()) - ToProgramPos(w, c.selectionStart());
}

void TMemo::SetSelLength(int length) {
  auto* w = As<QPlainTextEdit>(this);
  QTextCursor c = w->textCursor();
  const int start = ToProgramPos(w, c.selectionStart());
  c.setPosition(FromProgramPos(w, start));
  // The end is found in program positions first. In "ab\r\ncd", start 0 and length 4 select "ab"
  // with its line end, three characters in the editor.
  c.setPosition(FromProgramPos(w, start + std::max(0, length)), QTextCursor::KeepAnchor);
  w->setTextCursor(c);
}

std::string TMemo::SelText() const {
  QString text = As<QPlainTextEdit>(this)->textCursor().selectedText();
  // Qt marks the line breaks in a selected text with the paragraph separator U+2029 and not with
  // "\n".
  text.replace(QChar(0x2029), "\r\n");
  return internal::ToCp1252(text);
}

void TMemo::SetSelText(const std::string& s) {
  QString text = internal::FromCp1252(s);
  text.replace("\r\n", "\n");
  // settingText_ is not set here, so the change is handled like typing: it is filtered, held to
  // the length limit and marks the memo as modified.
  As<QPlainTextEdit>(this)->textCursor().insertText(text);
}

// A position past the end gives the last line.
int TMemo::LineFromPos(int pos) const {
  auto* w = As<QPlainTextEdit>(this);
  const QTextBlock b = w->document()->findBlock(FromProgramPos(w, pos));
  return b.isValid() ? b.blockNumber() : 0;
}

int TMemo::LineStart(int line) const {
  auto* w = As<QPlainTextEdit>(this);
  const QTextBlock b = w->document()->findBlockByNumber(line);
  return b.isValid() ? ToProgramPos(w, b.position()) : -1;
}

void TMemo::SelectAll() { As<QPlainTextEdit>(this)->selectAll(); }
void TMemo::Clear() { As<QPlainTextEdit>(this)->clear(); }
void TMemo::CutToClipboard() { As<QPlainTextEdit>(this)->cut(); }
void TMemo::CopyToClipboard() { As<QPlainTextEdit>(this)->copy(); }
void TMemo::PasteFromClipboard() { As<QPlainTextEdit>(this)->paste(); }

// ---- TCheckBox

TCheckBox::TCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new internal::Hooked<QCheckBox>(this);
  internal::InitControl(this, w, nullptr, true);
  // clicked comes from the user's click and not from setCheckState, so SetState calls Click itself
  // and a change is not reported twice.
  QObject::connect(w, &QCheckBox::clicked, w, [this, w] {
    state_ = w->checkState() == Qt::Checked ? cbChecked : w->checkState() == Qt::PartiallyChecked ? cbGrayed
                                                                                                   : cbUnchecked;
    Click();
  });
  TControl::SetBounds(0, 0, 97, 17);
}

void TCheckBox::SetText(const std::string& s) {
  text_ = s;
  As<QCheckBox>(this)->setText(internal::FromCp1252(s));
}

void TCheckBox::SetState(TCheckBoxState s) {
  // Setting the state it already has does nothing, not even a Click. For a new one, state_ is
  // stored before Click, so a handler sees the new state.
  if (s == state_) return;
  state_ = s;
  auto* w = As<QCheckBox>(this);
  w->setCheckState(s == cbChecked ? Qt::Checked : s == cbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
  Click();
}

void TCheckBox::SetAllowGrayed(bool on) {
  allowGrayed_ = on;
  As<QCheckBox>(this)->setTristate(on);
}

// ---- TRadioButton

TRadioButton::TRadioButton(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new internal::Hooked<QRadioButton>(this);
  internal::InitControl(this, w, nullptr, true);
  // toggled also comes when Qt unchecks this button because another of its group was chosen, which
  // keeps checked_ right without a click.
  QObject::connect(w, &QRadioButton::toggled, w, [this](bool on) { checked_ = on; });
  QObject::connect(w, &QRadioButton::clicked, w, [this] { Click(); });
  TControl::SetBounds(0, 0, 113, 17);
}

void TRadioButton::SetText(const std::string& s) {
  text_ = s;
  As<QRadioButton>(this)->setText(internal::FromCp1252(s));
}

// checked_ is not set here but by the toggled handler, which setChecked calls before it returns.
// Only checking runs Click; unchecking is silent.
void TRadioButton::SetChecked(bool on) {
  if (on == checked_) return;
  auto* w = As<QRadioButton>(this);
  if (!on) {
    // An exclusive button cannot be unchecked on its own.
    w->setAutoExclusive(false);
    w->setChecked(false);
    w->setAutoExclusive(true);
    return;
  }
  w->setChecked(true);
  Click();
}

// ---- TGroupBox

TGroupBox::TGroupBox(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new internal::Hooked<QGroupBox>(this);
  w->setFocusPolicy(Qt::NoFocus);
  internal::InitControl(this, w);
  TControl::SetBounds(0, 0, 185, 105);
}

void TGroupBox::SetText(const std::string& s) {
  text_ = s;
  As<QGroupBox>(this)->setTitle(internal::FromCp1252(s));
}

// ---- TPanel

TPanel::TPanel(TComponent* AOwner) : TWinControl(AOwner) {
  auto* w = new internal::Hooked<QLabel>(this);
  w->setTextFormat(Qt::PlainText);
  w->setAlignment(Qt::AlignCenter);
  w->setFocusPolicy(Qt::NoFocus);
  w->setFrameStyle(QFrame::Panel | QFrame::Raised);
  internal::InitControl(this, w);
  SetColor(clBtnFace);
  TControl::SetBounds(0, 0, 185, 41);
}

void TPanel::SetText(const std::string& s) {
  text_ = s;
  // A label widget without a buddy would show the "&" marks as they are, so they are taken out
  // here.
  As<QLabel>(this)->setText(WithoutAccel(s));
}

void TPanel::SetBevelOuter(TBevelCut b) {
  bevelOuter_ = b;
  auto* w = As<QLabel>(this);
  if (b == bvNone) w->setFrameStyle(QFrame::NoFrame);
  else w->setFrameStyle(QFrame::Panel | (b == bvLowered ? QFrame::Sunken : QFrame::Raised));
}

void TPanel::SetAlignment(TAlignment a) {
  alignment_ = a;
  // The text stays centred from top to bottom; only its horizontal place can be chosen.
  As<QLabel>(this)->setAlignment(HAlign(a) | Qt::AlignVCenter);
}

// ---- characters the files cannot hold

namespace {

// Held inside the function, so it exists from the first call on, whatever the order in which other
// static objects are set up.
std::function<void(const std::u32string&)>& RefusedNotice() {
  static std::function<void(const std::u32string&)> notice;
  return notice;
}

}  // namespace

// Replaces the notice set before; with an empty function, refused characters are answered by a
// beep.
void SetRefusedCharactersNotice(std::function<void(const std::u32string& refused)> notice) {
  RefusedNotice() = std::move(notice);
}

namespace internal {

void TellRefusedCharacters(const std::u32string& refused) {
  // Told once the edit is done: characters refused in one burst of typing
  // come in one notice.
  static std::u32string pending;
  // Text already pending means that a call is already queued, so this must be asked before the new
  // characters are added. If "x" is refused twice and then "x" and "y" before the event loop runs,
  // one notice tells "xy". pending has no lock, so calls must come from the GUI thread.
  const bool queued = !pending.empty();
  for (char32_t c : refused)
    if (pending.find(c) == std::u32string::npos) pending.push_back(c);
  if (queued) return;
  QMetaObject::invokeMethod(
      qApp,
      [] {
        // Copied and emptied before the notice runs: if the notice runs an event loop, as a dialog
        // does, characters refused meanwhile queue a notice of their own.
        const std::u32string told = pending;
        pending.clear();
        if (told.empty()) return;
        if (RefusedNotice()) RefusedNotice()(told);
        else QApplication::beep();
      },
      Qt::QueuedConnection);
}

void GuardLineEdit(QLineEdit* edit) {
  QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& edited) {
    QString text = edited;
    const std::u32string refused = TakeOutUnstorable(text);
    if (refused.empty()) return;
    // The new caret position is the cleaned length of what stood before the caret. If X is refused
    // in "abXcd" with the caret at 3, "abX" becomes "ab" and the caret goes to 2. setText does not
    // emit textEdited, so the guard is not called again.
    QString before = edited.left(edit->cursorPosition());
    TakeOutUnstorable(before);
    edit->setText(text);
    edit->setCursorPosition(int(before.size()));
    TellRefusedCharacters(refused);
  });
}

}  // namespace internal

// ---- TComboBox

namespace {

class ComboWidget : public internal::Hooked<QComboBox> {
 public:
  explicit ComboWidget(TComboBox* c) : Hooked<QComboBox>(c), combo_(c) {}
  void showPopup() override {
    // Runs before anything is measured, so a handler can still fill or change the lines.
    if (combo_->OnDropDown) combo_->OnDropDown(combo_);
    if (combo_->DropDownFitsItems()) {
      QAbstractItemView* list = view();
      // The widest line, both frame edges and a scroll bar: 180 + 2 * 1 + 16 gives 198, so a box
      // 145 wide opens a list of 198. The list is never made narrower than the box.
      const int lines = list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                        style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
      list->setMinimumWidth(std::max(width(), lines));
    }
    QComboBox::showPopup();
  }

 protected:
  // A list without an edit box: a printable letter searches the beginning
  // typed in quick succession, and a line found is chosen as by the mouse.
  void keyPressEvent(QKeyEvent* e) override {
    const QString text = e->text();
    const bool plain = !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    // An edit box takes its own typing, and shortcuts, blanks and keys without a printable
    // character keep Qt's meaning.
    if (isEditable() || !plain || text.size() != 1 || !text[0].isPrint() || text[0].isSpace()) {
      QComboBox::keyPressEvent(e);
      return;
    }
    e->accept();
    const std::string letter = internal::ToCp1252(text);
    // The search works on single Windows-1252 bytes, so a letter that does not convert to exactly
    // one is swallowed.
    if (letter.size() != 1) return;
    const int index = combo_->FindBeginning(combo_->TypedBeginning(letter[0]));
    if (index < 0 || index == currentIndex()) return;
    // setCurrentIndex does not emit activated, so the calls that follow repeat what the activated
    // handler does for a choice by mouse.
    setCurrentIndex(index);
    combo_->Click();
    if (combo_->OnSelect) combo_->OnSelect(combo_);
    else if (combo_->OnChange) combo_->OnChange(combo_);
  }

 private:
  TComboBox* combo_;
};

// Joins the edit box of an editable combo box to the control: its keys go
// through the control's dispatch and what is typed in it is a change. Each
// edit box the combo box makes is joined once.
void JoinComboEditor(TComboBox* combo, QComboBox* w) {
  internal::RouteKeys(combo, w->lineEdit());
  // Connected before the handler below, so OnChange finds the text already cleaned.
  internal::GuardLineEdit(w->lineEdit());
  QObject::connect(w->lineEdit(), &QLineEdit::textEdited, w, [combo] {
    if (combo->OnChange) combo->OnChange(combo);
  });
}

// Puts `text` into the edit box of an editable combo box. A text set while
// the box does not have the keyboard shows from its first letter: the edit
// box would leave its caret at the end and scroll there, hiding the first
// letters of a text wider than the box.
void SetComboEditText(QComboBox* box, const QString& text) {
  box->setEditText(text);
  if (QLineEdit* e = box->lineEdit(); e != nullptr && !e->hasFocus()) e->setCursorPosition(0);
}

}  // namespace

class TComboItems : public TStrings {
 public:
  // As with the memo's lines, the list is made before the widget, so only the pointer may be kept
  // here.
  explicit TComboItems(TComboBox* combo) : combo_(combo) {}
  QComboBox* Box() const { return As<QComboBox>(combo_); }
  int Count() const override { return Box()->count(); }
  std::string Strings(int index) const override { return internal::ToCp1252(Box()->itemText(index)); }
  void SetStrings(int index, const std::string& s) override { Box()->setItemText(index, internal::FromCp1252(s)); }
  // A line without data gives 0.
  intptr_t ObjectData(int index) const override { return intptr_t(Box()->itemData(index).toLongLong()); }
  void SetObjectData(int index, intptr_t data) override { Box()->setItemData(index, qlonglong(data)); }
  void InsertObject(int index, const std::string& s, intptr_t data) override {
    // Adding lines changes neither the text nor the chosen line.
    QComboBox* box = Box();
    QSignalBlocker block(box);
    const QString text = box->currentText();
    index = std::clamp(index, 0, Count());
    int current = box->currentIndex();
    if (current >= index) ++current;
    // Qt chooses the first line put into an empty box by itself; -1 undoes that.
    if (Count() == 0) current = -1;
    box->insertItem(index, internal::FromCp1252(s), qlonglong(data));
    box->setCurrentIndex(current);
    // setCurrentIndex has overwritten the edit box with the line's text, so what stood there
    // before is put back.
    if (box->isEditable()) SetComboEditText(box, text);
  }
  // In a sorted box the place is found by a walk from the top: adding C to A, C, C gives index 3.
  // InsertObject takes the index it is given and does not look at the order.
  int AddObject(const std::string& s, intptr_t data) override {
    int index = Count();
    if (combo_->sorted_) {
      // After the last entry not greater than s: equal entries keep their order.
      index = 0;
      while (index < Count() && CompareText(Strings(index), s) <= 0) ++index;
    }
    InsertObject(index, s, data);
    return index;
  }
  void Delete(int index) override {
    QSignalBlocker block(Box());
    Box()->removeItem(index);
  }
  void Clear() override {
    QSignalBlocker block(Box());
    // Qt empties the edit box along with the lines, so the text is read first and put back.
    const QString text = Box()->currentText();
    Box()->clear();
    if (Box()->isEditable()) SetComboEditText(Box(), text);
  }

 private:
  TComboBox* combo_;
};

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner), items_(std::make_unique<TComboItems>(this)) {
  auto* w = new ComboWidget(this);
  w->setEditable(true);
  // Otherwise Return in the edit box would add the typed text to the lines.
  w->setInsertPolicy(QComboBox::NoInsert);
  w->setMaxVisibleItems(dropDownCount_);
  internal::InitControl(this, w);
  JoinComboEditor(this, w);
  SetColor(clWindow);
  // activated comes for a choice made by the user and not for one set by the program. OnChange is
  // called only when there is no OnSelect, so one choice is not handled twice.
  QObject::connect(w, &QComboBox::activated, w, [this](int) {
    Click();
    if (OnSelect) OnSelect(this);
    else if (OnChange) OnChange(this);
  });
  TControl::SetBounds(0, 0, 145, 21);
}

TComboBox::~TComboBox() = default;

TStrings* TComboBox::Items() { return items_.get(); }

std::string TComboBox::GetText() const { return internal::ToCp1252(As<QComboBox>(this)->currentText()); }

void TComboBox::SetText(const std::string& s) {
  auto* w = As<QComboBox>(this);
  const QString text = internal::FromCp1252(s);
  settingText_ = true;
  QSignalBlocker block(w);
  if (style_ == csDropDownList) {
    // This match ignores case. A text that is not among the lines leaves nothing chosen.
    w->setCurrentIndex(w->findText(text, Qt::MatchFixedString));
  } else {
    const int index = w->findText(text, Qt::MatchExactly);
    w->setCurrentIndex(index);
    // Comes after setCurrentIndex, which writes the line's text, or nothing for -1, into the edit
    // box. A text that matches no line is shown all the same.
    SetComboEditText(w, text);
  }
  settingText_ = false;
}

int TComboBox::ItemIndex() const {
  auto* w = As<QComboBox>(this);
  const int index = w->currentIndex();
  // Qt keeps the last chosen line while the user types over it. Once "Anna" has become "Annab", no
  // line counts as chosen.
  if (index >= 0 && w->isEditable() && w->itemText(index) != w->currentText()) return -1;
  return index;
}

void TComboBox::SetItemIndex(int index) {
  auto* w = As<QComboBox>(this);
  QSignalBlocker block(w);
  w->setCurrentIndex(index);
  // A negative index also empties the edit box.
  if (w->isEditable()) SetComboEditText(w, index < 0 ? QString() : w->itemText(index));
}

void TComboBox::SetStyle(TComboBoxStyle s) {
  style_ = s;
  auto* w = As<QComboBox>(this);
  const bool editable = s != csDropDownList;
  if (editable == w->isEditable()) return;  // the same edit box (or none) stays
  // Read before the switch, since the new edit box must be given the old text below.
  const QString text = w->currentText();
  w->setEditable(editable);
  if (editable) {
    JoinComboEditor(this, w);
    // Qt makes a new edit box each time, which knows nothing of the limit stored while there was
    // none.
    SetMaxLength(maxLength_);
    SetComboEditText(w, text);
  }
}

// Sorts the present lines once, with their data; lines added later are placed by AddObject.
// Turning it off leaves the order as it is.
void TComboBox::SetSorted(bool on) {
  sorted_ = on;
  if (!on) return;
  TStringList sorted;
  for (int i = 0; i < items_->Count(); ++i) sorted.AddObject(items_->Strings(i), items_->ObjectData(i));
  sorted.SetDuplicates(dupAccept);
  sorted.Sort();
  // Must be read before the box is cleared. SetText then finds the chosen line again by its text,
  // since its index may have changed.
  const std::string text = GetText();
  auto* w = As<QComboBox>(this);
  QSignalBlocker block(w);
  w->clear();
  for (int i = 0; i < sorted.Count(); ++i)
    w->addItem(internal::FromCp1252(sorted.Strings(i)), qlonglong(sorted.ObjectData(i)));
  SetText(text);
}

void TComboBox::SetDropDownCount(int n) {
  dropDownCount_ = n;
  // Qt is given at least 1, while dropDownCount_ keeps the number asked for.
  As<QComboBox>(this)->setMaxVisibleItems(std::max(1, n));
}

void TComboBox::SetMaxLength(int n) {
  maxLength_ = n;
  // A list without an edit box only stores the limit; SetStyle applies it when an edit box is
  // made.
  if (QLineEdit* e = As<QComboBox>(this)->lineEdit()) e->setMaxLength(n > 0 ? n : 32767);
}

bool TComboBox::DroppedDown() const {
  auto* w = As<QComboBox>(this);
  return w->view() != nullptr && w->view()->isVisible();
}

void TComboBox::SetDroppedDown(bool on) {
  auto* w = As<QComboBox>(this);
  // Goes through ComboWidget's showPopup, so OnDropDown runs here as well.
  if (on) w->showPopup();
  else w->hidePopup();
}

int TComboBox::SelStart() const {
  QLineEdit* e = As<QComboBox>(this)->lineEdit();
  if (e == nullptr) return 0;
  return e->hasSelectedText() ? e->selectionStart() : e->cursorPosition();
}

void TComboBox::SetSelStart(int pos) {
  if (QLineEdit* e = As<QComboBox>(this)->lineEdit()) e->setCursorPosition(pos);
}

int TComboBox::SelLength() const {
  QLineEdit* e = As<QComboBox>(this)->lineEdit();
  return e != nullptr ? int(e->selectedText().size()) : 0;
}

void TComboBox::SetSelLength(int length) {
  if (QLineEdit* e = As<QComboBox>(this)->lineEdit()) e->setSelection(SelStart(), std::max(0, length));
}

void TComboBox::SelectAll() {
  if (QLineEdit* e = As<QComboBox>(this)->lineEdit()) e->selectAll();
}

void TComboBox::Clear() {
  // The list's Clear keeps the text of the edit box, so that has to be emptied separately.
  items_->Clear();
  SetText("");
}

namespace {

// Moves of the keyboard focus so far: letters typed into a box before it
// lost the keyboard and got it back make no beginning with the next ones.
uint64_t FocusMoves() {
  static uint64_t moves = 0;
  // The first call connects the counter, once for the whole run, and needs the application object
  // to exist. Earlier moves are not counted, which does no harm, as the number is only compared
  // with a later one.
  static const bool counting = [] {
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [] { ++moves; });
    return true;
  }();
  (void)counting;
  return moves;
}

std::map<const TComboBox*, uint64_t>& FocusMovesAtLastLetter() {
  static std::map<const TComboBox*, uint64_t> at;
  return at;
}

}  // namespace

// Adds a letter to the ones typed just before. "b" and "e" in quick succession give "b", then
// "be"; after a pause longer than kTypeAheadMs, or a move of the focus, "e" starts anew. The pause
// is measured from the last letter, not the first.
std::string TComboBox::TypedBeginning(char c) {
  const int64_t now = MonotonicMs();
  const uint64_t moves = FocusMoves();
  uint64_t& movesBefore = FocusMovesAtLastLetter()[this];
  if (movesBefore != moves) typed_.clear();
  movesBefore = moves;
  if (typed_.empty() || now - typedAtMs_ > kTypeAheadMs || now < typedAtMs_) typed_.clear();
  typed_ += c;
  typedAtMs_ = now;
  return typed_;
}

int TComboBox::FindBeginning(const std::string& beginning) const {
  // An empty beginning would match the first line, whatever it is.
  if (beginning.empty()) return -1;
  for (int i = 0; i < items_->Count(); ++i) {
    const std::string line = items_->Strings(i);
    // The length is tested first, so a line shorter than the beginning cannot match. The first
    // match in list order wins.
    if (line.size() >= beginning.size() && CompareText(line.substr(0, beginning.size()), beginning) == 0) return i;
  }
  return -1;
}

// ---- dialog keys

namespace internal {

namespace {

// Searches depth first in the order of Controls, and the first match wins. A hidden or disabled
// control is skipped with everything in it, so a default button on a hidden panel does not answer
// Return.
TButton* FindButton(TWinControl* parent, bool wantDefault) {
  for (int i = 0; i < parent->ControlCount(); ++i) {
    TControl* c = parent->Controls(i);
    if (!c->Visible() || !c->Enabled()) continue;
    if (auto* b = dynamic_cast<TButton*>(c)) {
      if (wantDefault ? b->Default() : b->Cancel()) return b;
    }
    if (auto* w = dynamic_cast<TWinControl*>(c))
      if (TButton* found = FindButton(w, wantDefault)) return found;
  }
  return nullptr;
}

}  // namespace

// True means the key has been used up; false leaves it to the focused control. focused may be
// null: the casts then give null, and the form's buttons are still searched.
bool HandleDialogKey(TForm* form, TWinControl* focused, uint16_t key) {
  if (key == VK_RETURN) {
    // A focused button is clicked by Return even when another one is the default.
    if (dynamic_cast<TButton*>(focused) != nullptr) {
      focused->Click();
      return true;
    }
    auto* memo = dynamic_cast<TMemo*>(focused);
    // Asked before the default button is looked for, so that Return makes a new line in such a
    // memo and does not press the button.
    if (memo != nullptr && memo->WantReturns()) return false;
    if (TButton* b = FindButton(form, true)) {
      b->Click();
      return true;
    }
    return memo != nullptr;  // a memo without returns takes no line end
  }
  if (key == VK_ESCAPE) {
    if (TButton* b = FindButton(form, false)) {
      b->Click();
      return true;
    }
  }
  return false;
}

}  // namespace internal

}  // namespace calvenor::platform
