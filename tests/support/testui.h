#pragma once
// Scripted dialogs for tests: every failure of the script (a dialog nobody
// answered, an answer nobody used) fails the running test with its text.

#include <gtest/gtest.h>

#include "platform/scriptedui.h"

namespace calvenor::test {

class TestUi : public platform::ScriptedUi {
 public:
  TestUi() : ScriptedUi([](const std::string& message) { ADD_FAILURE() << message; }) {}
};

}  // namespace calvenor::test
