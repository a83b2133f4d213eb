#pragma once
// A rich edit box. The program uses it for plain text only (to hold and
// measure pasted text), so it is a memo that keeps the PlainText setting.

#include "platform/stdcontrols.h"

namespace calvenor::platform {

class TRichEdit : public TMemo {
 public:
  explicit TRichEdit(TComponent* AOwner) : TMemo(AOwner) {}
  bool PlainText() const { return plainText_; }
  void SetPlainText(bool on) { plainText_ = on; }

 private:
  bool plainText_ = true;
};

}  // namespace calvenor::platform
