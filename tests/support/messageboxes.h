#pragma once
// Message boxes of the program's own dialogs (ShowDialog) answered by a
// test: the handler collects what was shown and gives the answers the test
// queued. Header only: for the test executables that link core/.

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/clvdlg.h"

namespace calvenor::test {

// What a box with no queued answer left does.
enum class Unanswered {
  kFail,           // fails the running test (the box was not expected) and answers 0
  kDefaultButton,  // answers with the box's default button
};

// Answers every box with the next of `answers` and collects its text in
// `shown`, until DialogHandler is set again. Both must outlive the handler.
inline void AnswerMessageBoxes(std::deque<int>& answers, std::vector<std::string>& shown,
                               Unanswered unanswered = Unanswered::kFail) {
  DialogHandler = [&answers, &shown, unanswered](std::string_view text, int, std::string_view, std::string_view,
                                                  std::string_view, int defaultButton) {
    shown.emplace_back(text);
    if (answers.empty()) {
      if (unanswered == Unanswered::kDefaultButton) return defaultButton;
      ADD_FAILURE() << "unexpected message box: " << text;
      return 0;
    }
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  };
}

// The boxes shown while the object lives, answered from a queue in the order
// they are expected; a box nobody expected fails the test, and so does an
// answer left unused at the end.
class MessageBoxes {
 public:
  MessageBoxes() { AnswerMessageBoxes(answers_, shown_); }
  ~MessageBoxes() {
    DialogHandler = nullptr;
    EXPECT_TRUE(answers_.empty()) << "message boxes expected but not shown";
  }
  MessageBoxes(const MessageBoxes&) = delete;
  MessageBoxes& operator=(const MessageBoxes&) = delete;

  MessageBoxes& Answer(int button) {
    answers_.push_back(button);
    return *this;
  }
  const std::vector<std::string>& Shown() const { return shown_; }

 private:
  std::deque<int> answers_;
  std::vector<std::string> shown_;
};

// The answer CollectMessageTexts gives: the box's own default button.
inline constexpr int kDefaultButton = -1;

// Answers every box with `answer` (kDefaultButton: the box's default button)
// and collects its text in `shown`, until DialogHandler is set again. `shown`
// must outlive the handler.
inline void CollectMessageTexts(std::vector<std::string>& shown, int answer = kDefaultButton) {
  DialogHandler = [&shown, answer](std::string_view text, int, std::string_view, std::string_view, std::string_view,
                                   int defaultButton) {
    shown.emplace_back(text);
    return answer == kDefaultButton ? defaultButton : answer;
  };
}

// The texts of the boxes shown while the object lives, each answered with its
// default button; the handler in force before is put back at the end.
class ShownTexts {
 public:
  ShownTexts() : previous_(DialogHandler) { CollectMessageTexts(texts_); }
  ~ShownTexts() { DialogHandler = previous_; }
  ShownTexts(const ShownTexts&) = delete;
  ShownTexts& operator=(const ShownTexts&) = delete;

  const std::vector<std::string>& Texts() const { return texts_; }

 private:
  DialogHandlerFn previous_;
  std::vector<std::string> texts_;
};

// One message box as it was asked for.
struct ShownBox {
  std::string text;
  int kind = 0;
  std::string captions[3];
  int defaultButton = 0;
};

// Answers every box with its default button and collects it in `shown`,
// until DialogHandler is set again. `shown` must outlive the handler.
inline void CollectMessageBoxes(std::vector<ShownBox>& shown) {
  DialogHandler = [&shown](std::string_view text, int kind, std::string_view c1, std::string_view c2,
                           std::string_view c3, int defaultButton) {
    shown.push_back({std::string(text), kind, {std::string(c1), std::string(c2), std::string(c3)}, defaultButton});
    return defaultButton;
  };
}

}  // namespace calvenor::test
