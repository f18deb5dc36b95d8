// Background work on a thread of its own, for the systems that have threads.
#include <thread>

#include "platform/system.h"

struct BackgroundWork::Thread {
  std::thread thread;
};

bool BackgroundWork::Start(void (*work)(void*), void* context) {
  Wait();
  thread_ = new Thread{std::thread(work, context)};
  return true;
}

void BackgroundWork::Wait() {
  if (!thread_) return;
  thread_->thread.join();
  delete thread_;
  thread_ = nullptr;
}
