// Work done behind the game: letters made, sounds decoded and picture files
// read while the game starts. Jobs run one after the other, in the order
// added, on the loader's own thread (the sounds and the pictures on queues
// of their own beside it: SoundQueue, PictureQueue); in the browser, which
// has no threads here, on the game's thread: when a ticket is waited for,
// and one between two frames (the page's loop calls RunNextLoaderJob). Only
// the game's thread adds jobs, waits for them or stops.
#pragma once

#include "platform/common/job_queue.h"

using LoaderJob = JobQueue::Job;
using Ticket = JobQueue::Ticket;

Ticket AddJob(LoaderJob job, void* context);
// Returns once the job of `ticket`, and so every job added before it, is done
// (or was dropped by StopLoader).
void WaitFor(Ticket ticket);
// Drops the jobs not started, tells the one under way to stop and waits for
// it, and ends the thread; the next AddJob starts another.
void StopLoader();

// The loader's queue (sdl/loader_thread.cpp on the desktops, on a thread of
// its own; sdl/system_web.cpp in the page, run by the page's loop).
JobQueue& LoaderQueue();
// The sounds' decoding, beside the letters: a queue with a thread of its
// own on the desktops (the title's tune and letters are made side by side);
// in the page, the loader's queue.
JobQueue& SoundQueue();
// The picture files' decoding, likewise (video.cpp).
JobQueue& PictureQueue();

// Work in pieces side by side, for one job that can be split: runs
// work(context, 0) to work(context, pieces - 1) and returns once all are
// done. On threads of their own where the system has threads (the first
// piece on the caller's), one after the other in the page.
constexpr int kMaxSideBySide = 4;
void RunSideBySide(void (*work)(void* context, int piece), void* context, int pieces);
// How many pieces pay side by side: the processor's cores, at most
// kMaxSideBySide; 1 in the page.
int SideBySidePieces();
