#include "events/unstored.h"

#include <string>
#include <vector>

#include "core/calappend.h"
#include "core/clvdlg.h"
#include "core/texts.h"
#include "core/tracelog.h"
#include "events/writer.h"

namespace calvenor {

namespace {

// The items left, tried once more: postings first (their items are
// stored), then the appends.
std::vector<std::string> ItemsLeftAfterTryingAgain() {
  if (PostingsWaiting() > 0) (void)MakeWaitingPostings(false);
  (void)SettleHeldAppends();
  std::vector<std::string> items = WaitingPostingItems();
  for (std::string& item : HeldAppendItems()) items.push_back(std::move(item));
  return items;
}

// The message naming the items, as many as the message box holds; the rest
// counted.
std::string Message(const std::vector<std::string>& items) {
  const std::string head = GetText(3153) + " ", tail = ". " + GetText(3154);
  constexpr size_t kBoxText = 254;  // what the message box shows
  std::string list;
  for (size_t i = 0; i < items.size(); ++i) {
    const std::string next = (list.empty() ? "" : "; ") + items[i];
    const std::string more = "; " + std::to_string(items.size() - i) + " " + GetText(3155);
    const bool last = i + 1 == items.size();
    if (head.size() + list.size() + next.size() + (last ? 0 : more.size()) + tail.size() > kBoxText) {
      list += list.empty() ? more.substr(2) : more;
      break;
    }
    list += next;
  }
  return head + list + tail;
}

}  // namespace

bool UnstoredWorkAllowsClose(bool ask) {
  for (;;) {
    const std::vector<std::string> items = ItemsLeftAfterTryingAgain();
    if (items.empty()) return true;
    const int answer =
        ask ? ShowDialog(Message(items), 0, GetText(3156), GetText(3157), GetText(3158), 1) : 2;
    if (answer == 1) continue;
    if (answer != 2) return false;  // kept working (Esc too): nothing is lost
    for (const std::string& item : items) WriteTraceLine("ClosedUnstored " + item + " " + TraceTail());
    return true;
  }
}

}  // namespace calvenor
