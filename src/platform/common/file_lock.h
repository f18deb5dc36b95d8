// A lock on a file, held between two copies of the game that share a folder
// (the saved scores): the second waits until the first lets go. The lock
// goes with the process, so a game that crashes holding it frees it.
#pragma once

#include <cstdint>
#include <string>

class FileLock {
 public:
  // Opens (making it if need be) the lock file at `path` and waits for the
  // lock. Without it (a folder that cannot be written), locked() is false
  // and reason() says why.
  explicit FileLock(const std::string& path);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  bool locked() const { return locked_; }
  const std::string& reason() const { return reason_; }

 private:
  intptr_t handle_ = -1;  // the open lock file: a descriptor, or on Windows a handle
  bool locked_ = false;
  std::string reason_;
};
