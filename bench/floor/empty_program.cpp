// An empty program: it makes the application, shows one empty window,
// lets it be painted, says so to the benchmark (bench/shownsignal.h) and
// ends. The start benchmark times it beside the start
// probe, as the least any start of a program with these libraries costs.
// With "stay" the window stays up until the program is ended (SIGTERM): the
// latency bench times its start to its window painted on an X server.
//
//   calvenor_empty_program [stay]
//
// Exit status 0 when the window was shown.

#include <unistd.h>

#include <cstring>

#include "bench/shownsignal.h"
#include "platform/application.h"
#include "platform/forms.h"

namespace {

class TEmptyForm : public calvenor::platform::TForm {
 public:
  TEmptyForm() : TForm(nullptr) {}
};

}  // namespace

int main(int argc, char** argv) {
  using namespace calvenor;
  alarm(60);
  const bool stay = argc > 1 && std::strcmp(argv[1], "stay") == 0;
  int qtArgc = 1;
  platform::InitApplication(qtArgc, argv);
  auto* form = platform::CreateForm<TEmptyForm>();
  form->SetBounds(0, 0, 640, 480);
  form->Show();
  if (stay) {
    alarm(0);
    return platform::RunEventLoop();
  }
  platform::PumpEvents();
  const bool shown = form->Visible();
  if (shown) bench::TellWindowShown();
  form->Free();
  return shown ? 0 : 1;
}
