/*
 * Turns the game state and the platform's call log into one JSON line per frame and writes it to a
 * file. WriteFrame calls FormatFrame, which clears one reused string and passes it through helpers
 * that each append their piece at the end. Scalars come from the state list through a macro, while
 * the tables and calls have loops of their own. The first write error is remembered, stops later
 * lines and is reported by Close.
 */
#include "shell/trace.h"

#include <fmt/format.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <type_traits>

#include "core/game_state.h"
#include "platform/common/files.h"
#include "platform/probe.h"
#include "world/stage_map.h"

namespace {

// Room reserved once for the line, not a limit: a longer line makes the string grow.
constexpr size_t kLineCapacity = 1 << 20;
constexpr size_t kFileBuffer = 1 << 20;

void AppendInt(std::string* out, long long value) {
  // The longest 64-bit value, -9223372036854775808, takes 20 characters, so to_chars has room and
  // its error code needs no test.
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, end);
}

// The shortest decimal that reads back to the same double, written the same
// way by every build on every system.
void AppendDouble(std::string* out, double value) {
  fmt::format_to(std::back_inserter(*out), "{}", value);
}

void AppendString(std::string* out, const char* text) {
  out->push_back('"');
  for (const char* p = text; *p != '\0'; ++p) {
    // Where plain char is signed, a byte of a UTF-8 sequence would be negative and be taken for a
    // control character below.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(c));
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out->append(escaped);
    } else {
      out->push_back(static_cast<char>(c));
    }
  }
  out->push_back('"');
}

// The key is not escaped, so it must hold no quote or backslash; the callers pass field names.
void AppendKey(std::string* out, const char* key) {
  out->push_back('"');
  out->append(key);
  out->append("\":");
}

// A scalar of the state list that the trace lists: ,"name":value
template <class Field>
void AppendField(std::string* out, const char* key, const Field& value, TraceAs trace) {
  // Decided while compiling: the body is dropped for an array field, whose cast to long long would
  // not compile.
  if constexpr (std::is_scalar_v<Field>) {
    if (trace != TRACED) return;
    out->push_back(',');
    AppendKey(out, key);
    if constexpr (std::is_floating_point_v<Field>) {
      AppendDouble(out, value);
    } else {
      AppendInt(out, static_cast<long long>(value));
    }
  }
}

// The tables are listed apart, after the scalars; none is marked TRACED.
#define RUNGS_CHECK_TRACED(name, type, start, run_ends, attempt_starts, trace) \
  static_assert(trace != TRACED || std::is_scalar_v<type>, #name " is a table: trace it apart");
// Makes one check per field, so a table marked TRACED stops the build instead of being silently
// skipped by AppendField.
RUNGS_GAME_STATE(RUNGS_CHECK_TRACED)
#undef RUNGS_CHECK_TRACED

void AppendObjects(std::string* out) {
  out->push_back('[');
  // Outside the stages there is no table to index, and the result is an empty array.
  if (game.stage_index >= 0 && game.stage_index < STAGE_COUNT) {
    const int count = game.active_object_count;
    for (int i = 0; i < count && i < OBJECT_TABLE_SIZE; ++i) {
      const StageObject& o = game.object_table[game.stage_index][i];
      if (i > 0) out->push_back(',');
      out->push_back('[');
      // Each of these integers is followed by a comma, so vy can come straight after as the last
      // element.
      for (const int32_t value : {o.x, o.y, o.kind, o.live, o.dir, o.climb_up, o.climb_down}) {
        AppendInt(out, value);
        out->push_back(',');
      }
      AppendDouble(out, o.vy);
      out->push_back(']');
    }
  }
  out->push_back(']');
}

// The cells of the current stage that differ from its listed layout.
void AppendTiles(std::string* out) {
  out->push_back('[');
  if (game.stage_index >= 0 && game.stage_index < STAGE_COUNT) {
    const LayoutGrid& layout = StageRecordOf(game.stage_index).layout;
    bool first = true;
    for (int row = 0; row < MAP_ROWS; ++row) {
      for (int column = 0; column < MAP_COLUMNS; ++column) {
        const int32_t code = game.stage_map[game.stage_index][row][column];
        // Unchanged cells are left out to keep the line short; a cell at row 5, column 7 that now
        // holds 0 is written as [5,7,0].
        if (code == layout.cells[row][column]) continue;
        if (!first) out->push_back(',');
        first = false;
        out->push_back('[');
        AppendInt(out, row);
        out->push_back(',');
        AppendInt(out, column);
        out->push_back(',');
        AppendInt(out, code);
        out->push_back(']');
      }
    }
  }
  out->push_back(']');
}

// FormatFrame runs this twice over the same log, once for the drawing calls and once for the
// sounds. Each list keeps the log's order, but how the two kinds interleaved is not recorded.
void AppendCalls(std::string* out, bool sounds) {
  out->push_back('[');
  bool first = true;
  for (int i = 0; i < GetCallCount(); ++i) {
    const CallRecord& call = GetCall(i);
    const bool is_sound = call.kind == CallKind::SoundStart || call.kind == CallKind::SoundStop;
    if (is_sound != sounds) continue;
    // The index cannot tell whether a comma is due, since calls of the other kind are skipped.
    if (!first) out->push_back(',');
    first = false;
    out->push_back('[');
    switch (call.kind) {
      case CallKind::Image:
        out->append("\"image\",");
        AppendString(out, call.name);
        for (const int value : {call.x, call.y, call.transparent}) {
          out->push_back(',');
          AppendInt(out, value);
        }
        break;
      case CallKind::Rotated:
        out->append("\"rotated\",");
        AppendString(out, call.name);
        out->push_back(',');
        AppendInt(out, call.x);
        out->push_back(',');
        AppendInt(out, call.y);
        out->push_back(',');
        AppendDouble(out, call.scale);
        out->push_back(',');
        AppendDouble(out, call.angle);
        break;
      case CallKind::Text:
        out->append("\"text\",");
        AppendString(out, call.name);
        for (const int value : {call.x, call.y, call.font_size}) {
          out->push_back(',');
          AppendInt(out, value);
        }
        break;
      case CallKind::SoundStart:
        out->append("\"start\",");
        AppendString(out, call.name);
        out->push_back(',');
        AppendInt(out, call.mode);
        break;
      case CallKind::SoundStop:
        out->append("\"stop\",");
        AppendString(out, call.name);
        break;
    }
    out->push_back(']');
  }
  out->push_back(']');
}

}  // namespace

TraceWriter::TraceWriter() {
  line_.reserve(kLineCapacity);
}

// Closes a file that was left open, but a failure here goes unreported; call Close to learn of it.
TraceWriter::~TraceWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

bool TraceWriter::Open(const std::string& path, std::string* reason) {
  file_ = OpenFile(path.c_str(), "wb", reason);
  if (file_ == nullptr) return false;
  // Must come after the opening and before the first write, as setvbuf requires.
  std::setvbuf(file_, nullptr, _IOFBF, kFileBuffer);
  return true;
}

// Needs no open file. The returned reference is to the reused line, so the next call overwrites
// its text.
const std::string& TraceWriter::FormatFrame(int64_t frame) {
  std::string* out = &line_;
  out->clear();
  out->append("{\"frame\":");
  AppendInt(out, frame);
// Each field brings its own leading comma, which is why the frame number is written first without
// one.
#define RUNGS_TRACE_FIELD(name, type, start, run_ends, attempt_starts, trace) \
  AppendField(out, #name, game.name, trace);
  RUNGS_GAME_STATE(RUNGS_TRACE_FIELD)
#undef RUNGS_TRACE_FIELD
  out->append(",\"objects\":");
  AppendObjects(out);
  out->append(",\"tiles\":");
  AppendTiles(out);
  out->append(",\"high_scores\":[");
  for (int i = 0; i < HIGH_SCORE_ROWS; ++i) {
    if (i > 0) out->push_back(',');
    AppendInt(out, game.high_scores[i]);
  }
  out->append("],\"keys\":[");
  for (int i = 0; i < GAME_KEY_COUNT; ++i) {
    if (i > 0) out->push_back(',');
    AppendInt(out, game.key_count[i]);
  }
  out->append("],\"draws\":");
  AppendCalls(out, false);
  out->append(",\"sounds\":");
  AppendCalls(out, true);
  out->append("}\n");
  return line_;
}

void TraceWriter::WriteFrame(int64_t frame) {
  if (file_ == nullptr || write_error_ != 0) return;
  const std::string& line = FormatFrame(frame);
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) write_error_ = errno;
}

bool TraceWriter::Close(std::string* reason) {
  if (file_ == nullptr) return true;
  // Closing flushes what is still buffered, so a full disk may show only here. An earlier write
  // error is kept in preference to this one.
  if (std::fclose(file_) != 0 && write_error_ == 0) write_error_ = errno;
  // Keeps the destructor from closing the file a second time.
  file_ = nullptr;
  if (write_error_ == 0) return true;
  *reason = ErrorText(write_error_);
  return false;
}
