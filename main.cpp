#include "platform/application.h"

int main(int argc, char** argv) {
  calvenor::platform::InitApplication(argc, argv);
  return 0;
}
