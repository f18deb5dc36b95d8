// The loader: one queue of jobs for the whole program, run where the system
// runs it (LoaderQueue).
#include "platform/sdl/loader.h"

Ticket AddJob(LoaderJob job, void* context) {
  return LoaderQueue().Add(job, context);
}

void WaitFor(Ticket ticket) {
  LoaderQueue().WaitFor(ticket);
}

void StopLoader() {
  LoaderQueue().Stop();
}
