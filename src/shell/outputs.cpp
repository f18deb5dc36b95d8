/*
 * Checks and opens the files a run writes, adds to them frame by frame, and tells what could not
 * be written. Open must come first: it sizes shot_taken, which FrameDone marks and Close reads. A
 * fault in Open ends it at the first message with false, while later faults set `failed` and let
 * the run go on to its exit status.
 */
#include "shell/outputs.h"

#include "platform/common/files.h"
#include "platform/shell.h"
#include "shell/program.h"

bool Outputs::Open(const Options& options, const std::string& demo_path, const DemoScores& scores) {
  struct Named {
    const char* what;
    // Borrowed from `options`, which outlives the list.
    const std::string& path;
  };
  std::vector<Named> named = {{"trace", options.trace_path}, {"demo", options.record_path}};
  for (const Screenshot& shot : options.screenshots) named.push_back({"screenshot", shot.path});
  // Every name is checked before the first file is opened, so a bad screenshot path is told before
  // "wb" below can empty an existing recording.
  for (const Named& file : named) {
    if (!file.path.empty() && !demo_path.empty() &&
        SameFile(file.path.c_str(), demo_path.c_str())) {
      Complain(std::string("cannot write the ") + file.what + " " + file.path +
               ": it is the demo being played");
      return false;
    }
    const std::string reason = file.path.empty() ? "" : CheckFilePath(file.path.c_str());
    if (!reason.empty()) {
      Complain(std::string("cannot write the ") + file.what + " " + file.path + ": " + reason);
      return false;
    }
  }
  std::string reason;
  if (!options.trace_path.empty() && !trace.Open(options.trace_path, &reason)) {
    Complain("cannot write the trace " + options.trace_path + ": " + reason);
    return false;
  }
  if (!options.record_path.empty()) {
    std::FILE* file = OpenFile(options.record_path.c_str(), "wb", &reason);
    if (file == nullptr) {
      Complain("cannot write the demo " + options.record_path + ": " + reason);
      return false;
    }
    recorder.emplace(file, options.record_path, RUNGS_VERSION, scores);
    // The first line is written at once: a disk that is full already is
    // told now, not after a whole game.
    if (!recorder->Healthy(&reason)) {
      Complain("cannot write the demo " + options.record_path + ": " + reason);
      return false;
    }
  }
  shot_taken.assign(options.screenshots.size(), false);
  return true;
}

void Outputs::FrameDone(const Options& options, int64_t frame) {
  trace.WriteFrame(frame);
  // The loop goes on after a match, since two screenshots may name the same frame.
  for (size_t i = 0; i < options.screenshots.size(); ++i) {
    const Screenshot& shot = options.screenshots[i];
    if (shot.frame != frame) continue;
    std::string reason;
    // Marked before the save, so that a failed save is told once here and not again by Close as a
    // frame that never came.
    shot_taken[i] = true;
    if (!SaveScreenshot(shot.path.c_str(), &reason)) {
      Complain("cannot write the screenshot " + shot.path + ": " + reason);
      failed = true;
    }
  }
}

void Outputs::Close(const Options& options, int64_t end_frame) {
  std::string reason;
  if (!trace.Close(&reason)) {
    Complain("cannot write the trace " + options.trace_path + ": " + reason);
    failed = true;
  }
  if (recorder && !recorder->Finish(end_frame, &reason)) {
    Complain("cannot write the demo " + options.record_path + ": " + reason);
    failed = true;
  }
  // With `end_frame` 300, frames 0 to 299 ran, so a screenshot of frame 500 is still unmarked and
  // is told here.
  for (size_t i = 0; i < options.screenshots.size(); ++i) {
    if (shot_taken[i]) continue;
    const Screenshot& shot = options.screenshots[i];
    Complain("cannot write the screenshot " + shot.path + ": frame " + std::to_string(shot.frame) +
             " never came (the run ended after " + std::to_string(end_frame) + " frames)");
    failed = true;
  }
}
