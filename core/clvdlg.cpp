#include "core/clvdlg.h"

#include <cstdio>
#include <string>
#include <typeinfo>

#include "platform/sound.h"

namespace calvenor {

DialogHandlerFn DialogHandler;

int ShowDialog(std::string_view text, int kind, std::string_view caption1, std::string_view caption2,
               std::string_view caption3, int defaultButton) {
  if (DialogHandler) return DialogHandler(text, kind, caption1, caption2, caption3, defaultButton);
  std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
  return kind > 3 ? 0 : defaultButton;
}

void ShowExceptionError(const std::exception& e, std::string_view location) {
  ShowExceptionError(typeid(e).name(), e.what(), location);
}

void ShowExceptionError(std::string_view className, std::string_view message, std::string_view location) {
  Beep();
  std::string text = "Exception Error: ";
  text += className;
  text += " ";
  text += message;
  text += " \"";
  text += location.substr(0, 80);
  text += "\"";
  ShowDialog(text, 1, "OK", {}, {}, 1);
}

void ShowTimeOrderMessage(std::string_view firstTime, std::string_view secondTime) {
  std::string text = std::string(firstTime) + " / " + std::string(secondTime);
  ShowDialog(text, 0, {}, {}, "OK", 3);
}

void Beep() { platform::Beep(); }

bool PumpMessages() { return false; }

char WaitKey() { return 0; }

}  // namespace calvenor
