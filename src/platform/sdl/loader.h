// Work done behind the game: letters made and sounds decoded while the game
// starts. Jobs run one after the other, in the order added, on the loader's
// own thread; in the browser, which has no threads here, on the game's
// thread: when a ticket is waited for, and one between two frames.
// Only the game's thread adds jobs, waits for them or stops.
#pragma once

#include <atomic>

// A job: `stopping` is set when the program ends; a long job may watch it
// and give up early.
using LoaderJob = void (*)(void* context, const std::atomic<bool>& stopping);

// A job's place in the order: waiting for it waits for every job before it.
using Ticket = long;

Ticket AddJob(LoaderJob job, void* context);
// Returns once the job of `ticket`, and so every job added before it, is done
// (or was dropped by StopLoader).
void WaitFor(Ticket ticket);
// Drops the jobs not started, tells the one under way to stop and waits for
// it, and ends the thread; the next AddJob starts another.
void StopLoader();
