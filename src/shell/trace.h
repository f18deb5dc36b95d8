// The trace: one JSON object per frame with the game state, the drawing calls
// and the sound calls of that frame (JSON Lines).
#pragma once

#include <cstdio>
#include <string>

class TraceWriter {
 public:
  TraceWriter();
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  bool Open(const std::string& path);
  // Formats the line of `frame` from the game state and the platform's call log.
  const std::string& FormatFrame(int frame);
  // Formats and writes the line of `frame`.
  bool WriteFrame(int frame);
  bool Close();

 private:
  FILE* file_ = nullptr;
  std::string line_;
};
