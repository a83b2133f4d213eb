#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/application.h"

int main(int argc, char** argv) {
  // Tests never need a screen: widgets are created on the offscreen platform.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  testing::InitGoogleTest(&argc, argv);
  calvenor::platform::InitApplication(argc, argv);
  return RUN_ALL_TESTS();
}
