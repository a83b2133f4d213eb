/*
 * Puts an edit mask on a QLineEdit by rewriting the program's mask notation into Qt's. The mask is
 * split into a body, a save-literals flag and a blank character; the body is translated character
 * by character and the blank appended. Reading the text back starts from what the widget displays
 * and, when literals are not saved, walks the translated mask beside it to pick out the user's
 * places.
 */
#include "platform/maskedit.h"

#include <QLineEdit>

#include "platform/internal/controlimpl.h"
#include "platform/internal/qtbridge.h"

namespace calvenor::platform {

namespace {

// Consulted when a mask is set, so a later change leaves the blank of boxes already set as it was.
char g_defaultBlank = '_';

struct MaskParts {
  std::string body;
  bool saveLiterals = true;
  char blank = 0;  // 0: none given
};

MaskParts SplitMask(const std::string& mask) {
  MaskParts parts;
  // The last two ";" fields are the flags; a "\;" in the body is a literal.
  size_t first = std::string::npos;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == '\\') {
      // Steps over the escaped character, so that "\;" does not end the body.
      ++i;
      continue;
    }
    if (mask[i] == ';') {
      first = i;
      break;
    }
  }
  parts.body = mask.substr(0, first);
  if (first == std::string::npos) return parts;
  // For "00:00;0;_" the rest is "0;_": literals are dropped and the blank is '_'. Any save field
  // but "0", an empty one included, keeps the literals.
  const std::string rest = mask.substr(first + 1);
  const size_t second = rest.find(';');
  const std::string save = rest.substr(0, second);
  parts.saveLiterals = save != "0";
  if (second != std::string::npos && second + 1 < rest.size()) parts.blank = rest[second + 1];
  return parts;
}

}  // namespace

char DefaultMaskBlank() { return g_defaultBlank; }
void SetDefaultMaskBlank(char blank) { g_defaultBlank = blank; }

std::string TranslateEditMask(const std::string& mask) {
  const MaskParts parts = SplitMask(mask);
  // An empty result turns masking off in QLineEdit, which GetText checks for.
  if (parts.body.empty()) return {};
  std::string out;
  // Characters with a meaning in Qt's mask; as literals they need a backslash, or a "D" would
  // become a place for a digit.
  const std::string special = "AaNnXx90Dd#HhBb><!;[]{}\\";
  const std::string& b = parts.body;
  for (size_t i = 0; i < b.size(); ++i) {
    const char c = b[i];
    switch (c) {
      // The two notations use 0 and 9 the opposite way round: Qt's 9 requires a digit, its 0
      // permits one.
      case '0': out += '9'; break;
      case '9': out += '0'; break;
      case '#': out += '#'; break;
      case 'L': out += 'A'; break;
      case 'l': out += 'a'; break;
      case 'A': out += 'N'; break;
      case 'a': out += 'n'; break;
      case 'C': out += 'X'; break;
      case 'c': out += 'x'; break;
      case '!': break;
      case '_': out += ' '; break;
      case '>':
        if (i + 1 < b.size() && b[i + 1] == '<') {
          out += '!';
          ++i;
        } else {
          out += '>';
        }
        break;
      case '<': out += '<'; break;
      case '\\':
        if (i + 1 < b.size()) {
          ++i;
          if (special.find(b[i]) != std::string::npos) out += '\\';
          out += b[i];
        }
        break;
      default:
        if (special.find(c) != std::string::npos) out += '\\';
        out += c;
        break;
    }
  }
  const char blank = parts.blank != 0 ? parts.blank : g_defaultBlank;
  out += ';';
  out += blank;
  return out;
}

TMaskEdit::TMaskEdit(TComponent* AOwner) : TEdit(AOwner, true) {}

void TMaskEdit::SetEditMask(const std::string& mask) {
  editMask_ = mask;
  const MaskParts parts = SplitMask(mask);
  saveLiterals_ = parts.saveLiterals;
  // Must be the blank that TranslateEditMask appends, since GetText recognises unfilled places by
  // it.
  blank_ = parts.blank != 0 ? parts.blank : g_defaultBlank;
  auto* w = static_cast<QLineEdit*>(internal::Widget(this));
  const std::string keep = GetText();
  w->setInputMask(internal::FromCp1252(TranslateEditMask(mask)));
  SetText(keep);
}

std::string TMaskEdit::EditText() const {
  return internal::ToCp1252(static_cast<QLineEdit*>(internal::Widget(this))->displayText());
}

std::string TMaskEdit::GetText() const {
  auto* w = static_cast<QLineEdit*>(internal::Widget(this));
  if (editMask_.empty() || w->inputMask().isEmpty()) return TEdit::GetText();
  // The shown text with the blank character as a blank; literals kept or
  // dropped as the mask says (the desktop's text keeps them).
  std::string shown = internal::ToCp1252(w->displayText());
  for (char& c : shown)
    if (c == blank_) c = ' ';
  if (saveLiterals_) return shown;
  // Only the places the user fills: walk the desktop's mask, whose case
  // and escape marks take no place of their own.
  const std::string mask = TranslateEditMask(editMask_);
  const std::string places = "AaNnXx90Dd#HhBb";
  std::string out;
  size_t pos = 0;
  for (size_t i = 0; i < mask.size() && mask[i] != ';' && pos < shown.size(); ++i) {
    const char m = mask[i];
    if (m == '>' || m == '<' || m == '!') continue;
    if (m == '\\') {
      // Two mask characters stand for one shown literal, so i moves twice and pos once; otherwise
      // later places would be read off by one.
      ++i;
      ++pos;
      continue;
    }
    if (places.find(m) != std::string::npos) out += shown[pos];
    ++pos;
  }
  return out;
}

void TMaskEdit::SetText(const std::string& s) {
  auto* w = static_cast<QLineEdit*>(internal::Widget(this));
  w->setText(internal::FromCp1252(s));
  // Typing starts at the first place of the mask, not behind its last.
  if (!w->inputMask().isEmpty()) w->setCursorPosition(0);
}

}  // namespace calvenor::platform
