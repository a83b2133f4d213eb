// The moment a program run by the start benchmark has its window on screen.
// The benchmark hands the program the writing end of a pipe and names its
// descriptor in CALVENOR_SHOWN_FD; the program writes one byte there as soon
// as its window is shown, and the benchmark times the start up to that byte:
// what the program does afterwards (freeing the window, its end) is not part
// of the start. Without the variable nothing is written.

#pragma once

#include <unistd.h>

#include <cstdlib>

namespace calvenor::bench {

inline void TellWindowShown() {
  const char* fd = std::getenv("CALVENOR_SHOWN_FD");
  if (fd == nullptr || *fd == '\0') return;
  char* end = nullptr;
  const long n = std::strtol(fd, &end, 10);
  if (*end != '\0' || n < 3) return;
  const char byte = 1;
  (void)::write(int(n), &byte, 1);
  ::close(int(n));
}

}  // namespace calvenor::bench
