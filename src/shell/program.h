// What the program's parts share: its exit statuses and its one-line
// messages on stderr.
#pragma once

#include <cstdio>
#include <string>

inline constexpr int EXIT_OK = 0;
inline constexpr int EXIT_PLATFORM = 1;  // no window or picture could be made (no display)
inline constexpr int EXIT_FILES = 2;  // a wrong option, a faulty demo, a file not read or written
inline constexpr int EXIT_BOARD = 3;  // the board did not list the run sent to it
inline constexpr int EXIT_SIGNAL_BASE = 128;  // plus the signal's number: 130 SIGINT, 143 SIGTERM

// "rungs: MESSAGE" on a line of its own.
inline void Complain(const std::string& message) {
  std::fprintf(stderr, "rungs: %s\n", message.c_str());
}
