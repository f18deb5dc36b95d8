/*
 * Takes an exclusive lock on a whole file in the constructor and releases it in the destructor,
 * once for Windows and once for POSIX systems. A handle_ of -1 means that nothing was opened, and
 * the destructor then has nothing to do.
 */
#include "platform/common/file_lock.h"

#include <cerrno>

#include "platform/common/files.h"

#ifdef _WIN32
#include <windows.h>

FileLock::FileLock(const std::string& path) {
  // Sharing for reading and writing lets a second process open the file and wait at the lock,
  // instead of failing here.
  HANDLE file = CreateFileW(PathFromUtf8(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    reason_ = "cannot open " + path + " (error " + std::to_string(GetLastError()) + ")";
    return;
  }
  handle_ = reinterpret_cast<intptr_t>(file);
  OVERLAPPED whole = {};
  // Without a fail-immediately flag this call waits. The zeroed OVERLAPPED starts the range at
  // byte 0, and the unlock must name the same range.
  locked_ = LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole) != 0;
  if (!locked_) reason_ = "cannot lock " + path + " (error " + std::to_string(GetLastError()) + ")";
}

FileLock::~FileLock() {
  if (handle_ == -1) return;
  HANDLE file = reinterpret_cast<HANDLE>(handle_);
  if (locked_) {
    OVERLAPPED whole = {};
    UnlockFileEx(file, 0, MAXDWORD, MAXDWORD, &whole);
  }
  CloseHandle(file);
}

#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

FileLock::FileLock(const std::string& path) {
  const int file = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (file < 0) {
    reason_ = "cannot open " + path + ": " + ErrorText(errno);
    return;
  }
  handle_ = file;
  int result;
  do {
    // A signal can interrupt the wait with EINTR, which is no failure, so the lock is asked for
    // again.
    result = flock(file, LOCK_EX);
  } while (result != 0 && errno == EINTR);
  locked_ = result == 0;
  if (!locked_) reason_ = "cannot lock " + path + ": " + ErrorText(errno);
}

FileLock::~FileLock() {
  if (handle_ != -1) close(static_cast<int>(handle_));  // lets go of the lock
}
#endif
