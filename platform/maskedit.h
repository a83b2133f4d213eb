#pragma once
// Edit boxes with an edit mask, in the notation the program's forms use:
//   mask[;save literals (0/1)[;blank character]]
// 0 digit, 9 digit or blank, # digit, sign or blank, L letter, l letter or
// blank, A letter or digit, a letter, digit or blank, C any character,
// c any character or blank, > upper case from here, < lower case, <> both,
// \ the next character as it stands, _ a blank; every other character
// stands as it is (":" and "/" included). "!" (blanks kept at the end) is
// accepted and has no effect.

#include <string>

#include "platform/stdcontrols.h"

namespace calvenor::platform {

// The blank shown in unfilled places when a mask names none ('_' at first;
// the program's editors set a blank).
char DefaultMaskBlank();
void SetDefaultMaskBlank(char blank);

// The desktop's mask for a mask in the program's notation ("" for none).
std::string TranslateEditMask(const std::string& mask);

class TMaskEdit : public TEdit {
 public:
  explicit TMaskEdit(TComponent* AOwner);
  const std::string& EditMask() const { return editMask_; }
  void SetEditMask(const std::string& mask);
  // The text with unfilled places as blanks; the literals are left out when
  // the mask says not to save them.
  std::string GetText() const override;
  void SetText(const std::string& s) override;
  // The text as shown, literals and blank characters included.
  std::string EditText() const;

 private:
  std::string editMask_;
  bool saveLiterals_ = true;
  char blank_ = '_';
};

}  // namespace calvenor::platform
