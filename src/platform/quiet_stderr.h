// Keeps the libraries' own chatter off stderr while a device is opened: the
// sound library lists every output it failed to open, the display library its
// complaints about the session. The game then says in one line of its own
// what went wrong.
#pragma once

class QuietStderr {
 public:
  QuietStderr();
  ~QuietStderr();
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;  // stderr's own descriptor while it is pointed elsewhere
};
