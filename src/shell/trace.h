// The trace: one JSON object per frame with the game state, the drawing calls
// and the sound calls of that frame (JSON Lines).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class TraceWriter {
 public:
  TraceWriter();
  ~TraceWriter();
  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // Creates the file; false, with the reason, when it cannot be written.
  bool Open(const std::string& path, std::string* reason);
  bool is_open() const { return file_ != nullptr; }
  // Formats the line of `frame` from the game state and the platform's call log.
  const std::string& FormatFrame(int64_t frame);
  // Formats and writes the line of `frame`. After a failed write no further
  // line is written.
  void WriteFrame(int64_t frame);
  // Closes the file. False, with the reason, when a write failed.
  bool Close(std::string* reason);

 private:
  FILE* file_ = nullptr;
  int write_error_ = 0;  // errno of the first failed write
  std::string line_;
};
