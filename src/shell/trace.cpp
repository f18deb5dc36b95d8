#include "shell/trace.h"

#include <cerrno>
#include <charconv>
#include <cstdio>

#include "platform/files.h"
#include "platform/platform.h"
#include "shell/game_state.h"
#include "shell/input.h"

namespace {

constexpr size_t kLineCapacity = 1 << 20;
constexpr size_t kFileBuffer = 1 << 20;

void AppendInt(std::string* out, long long value) {
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, end);
}

// The shortest decimal that reads back to the same double.
void AppendDouble(std::string* out, double value) {
  char digits[32];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, end);
}

void AppendString(std::string* out, const char* text) {
  out->push_back('"');
  for (const char* p = text; *p != '\0'; ++p) {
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

void AppendKey(std::string* out, const char* key) {
  out->push_back('"');
  out->append(key);
  out->append("\":");
}

struct IntField {
  const char* key;
  const int32_t* value;
};

void AppendObjects(std::string* out) {
  out->push_back('[');
  if (game.stage_index >= 0 && game.stage_index < STAGE_COUNT) {
    const int count = game.active_object_count;
    for (int i = 0; i < count && i < OBJECT_TABLE_SIZE; ++i) {
      const StageObject& o = game.object_table[game.stage_index][i];
      if (i > 0) out->push_back(',');
      out->push_back('[');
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
    const LayoutGrid& layout = StageLayout(game.stage_index);
    bool first = true;
    for (int row = 0; row < MAP_ROWS; ++row) {
      for (int column = 0; column < MAP_COLUMNS; ++column) {
        const int32_t code = game.stage_map[game.stage_index][row][column];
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

void AppendCalls(std::string* out, bool sounds) {
  out->push_back('[');
  bool first = true;
  for (int i = 0; i < GetCallCount(); ++i) {
    const CallRecord& call = GetCall(i);
    const bool is_sound = call.kind == CallKind::SoundStart || call.kind == CallKind::SoundStop;
    if (is_sound != sounds) continue;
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

TraceWriter::~TraceWriter() {
  if (file_ != nullptr) std::fclose(file_);
}

bool TraceWriter::Open(const std::string& path, std::string* reason) {
  file_ = OpenFileToWrite(path.c_str(), reason);
  if (file_ == nullptr) return false;
  std::setvbuf(file_, nullptr, _IOFBF, kFileBuffer);
  return true;
}

const std::string& TraceWriter::FormatFrame(int64_t frame) {
  std::string* out = &line_;
  out->clear();
  out->append("{\"frame\":");
  AppendInt(out, frame);
  const IntField before_vy[] = {
      {"title_phase", &game.title_phase},
      {"in_game", &game.in_game},
      {"scene_counter", &game.scene_counter},
      {"stage_index", &game.stage_index},
      {"stage_frame", &game.stage_frame},
      {"score", &game.score},
      {"lives", &game.lives},
      {"bonus", &game.bonus},
      {"death_counter", &game.death_counter},
      {"player_x", &game.player_x},
      {"player_y", &game.player_y},
  };
  for (const IntField& field : before_vy) {
    out->push_back(',');
    AppendKey(out, field.key);
    AppendInt(out, *field.value);
  }
  out->push_back(',');
  AppendKey(out, "player_vy");
  AppendDouble(out, game.player_vy);
  const IntField after_vy[] = {
      {"jumping", &game.jumping},
      {"climbing_up", &game.climbing_up},
      {"climbing_down", &game.climbing_down},
      {"player_pose", &game.player_pose},
      {"player_dead", &game.player_dead},
      {"climb_frame", &game.climb_frame},
      {"jump_over_bonus", &game.jump_over_bonus},
      {"item_popup_frame", &game.item_popup_frame},
      {"active_object_count", &game.active_object_count},
  };
  for (const IntField& field : after_vy) {
    out->push_back(',');
    AppendKey(out, field.key);
    AppendInt(out, *field.value);
  }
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
  const int keys[] = {KEY_X, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT};
  for (int i = 0; i < 5; ++i) {
    if (i > 0) out->push_back(',');
    AppendInt(out, GetKeyCount(keys[i]));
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
  if (std::fclose(file_) != 0 && write_error_ == 0) write_error_ = errno;
  file_ = nullptr;
  if (write_error_ == 0) return true;
  *reason = ErrorText(write_error_);
  return false;
}
