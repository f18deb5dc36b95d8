#include "scores/score_book.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <set>
#include <system_error>
#include <vector>

#include "platform/common/file_lock.h"
#include "platform/common/files.h"

namespace fs = std::filesystem;

namespace {

// `name` in `folder`, with the system's own separator.
std::string Join(const std::string& folder, const std::string& name) {
  return Utf8FromPath(PathFromUtf8(folder) / PathFromUtf8(name));
}

std::string TablePath(const std::string& folder) {
  return Join(folder, "scores.txt");
}

std::string LockPath(const std::string& folder) {
  return Join(folder, "scores.lock");
}

std::string ReplayFolder(const std::string& folder) {
  return Join(folder, "replays");
}

void Complain(const std::string& message) {
  std::fprintf(stderr, "rungs: %s\n", message.c_str());
}

// Moves a damaged table out of the way, so that it is neither trusted nor
// lost: scores.txt.bad-YYYYMMDD-HHMMSS.
void SetAside(const std::string& path, const std::string& what, int64_t now) {
  std::string stamp = FormatUtcTime(now);  // 2026-12-16T19:06:24Z
  stamp = stamp.substr(0, 4) + stamp.substr(5, 2) + stamp.substr(8, 2) + "-" + stamp.substr(11, 2) +
          stamp.substr(14, 2) + stamp.substr(17, 2);
  const std::string aside = path + ".bad-" + stamp;
  std::error_code error;
  fs::rename(PathFromUtf8(path), PathFromUtf8(aside), error);
  if (error) {
    Complain(what + "; it could not be set aside (" + error.message() +
             "), and the scores start empty");
  } else {
    Complain(what + "; set aside as " + aside + ", and the scores start empty");
  }
}

// Reads the table in `folder`; none yet is an empty table. False, with what
// is wrong, when it is damaged.
bool ReadTableAsItStands(const std::string& folder, ScoreTable* table, std::string* fault) {
  table->clear();
  const std::string path = TablePath(folder);
  std::error_code error;
  const fs::file_status status = fs::status(PathFromUtf8(path), error);
  if (!fs::exists(status)) return true;
  std::vector<unsigned char> bytes;
  std::string reason;
  // A table is a few hundred bytes: one of more than 64 KiB is not read at all.
  if (!fs::is_regular_file(status)) {
    *fault = path + ": not a file";
  } else if (fs::file_size(PathFromUtf8(path), error) > 64 * 1024) {
    *fault = path + ": far too large for a score table";
  } else if (!ReadWholeFile(path.c_str(), &bytes, &reason)) {
    *fault = path + ": " + reason;
  } else {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (ParseScoreTable(text, path, table, fault)) return true;
  }
  table->clear();
  return false;
}

// A replay that is gone, or is not a file of a replay's size, loses its
// link; the score stays.
void DropLostReplays(const std::string& folder, ScoreTable* table) {
  std::error_code error;
  for (ScoreEntry& entry : *table) {
    if (entry.replay.empty()) continue;
    const fs::path replay = PathFromUtf8(Join(ReplayFolder(folder), entry.replay));
    const bool usable = fs::is_regular_file(replay, error) &&
                        fs::file_size(replay, error) <= REPLAY_MAX_BYTES && !error;
    if (!usable) entry.replay.clear();
  }
}

// Reads the table in `folder`; none yet is an empty table. A damaged one is
// set aside.
ScoreTable ReadTable(const std::string& folder, int64_t now) {
  ScoreTable table;
  std::string fault;
  if (!ReadTableAsItStands(folder, &table, &fault)) SetAside(TablePath(folder), fault, now);
  DropLostReplays(folder, &table);
  return table;
}

// `text` as a JSON string.
void AppendJsonString(std::string* out, const std::string& text) {
  out->push_back('"');
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out->push_back('\\');
      out->push_back(c);
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
      out->append(escaped);
    } else {
      out->push_back(c);
    }
  }
  out->push_back('"');
}

// A name for the replay of `entry` that no file in `replays` has yet.
std::string NewReplayName(const std::string& replays, const ScoreEntry& entry) {
  const std::string made = FormatUtcTime(entry.made);
  const std::string stem = made.substr(0, 4) + made.substr(5, 2) + made.substr(8, 2) + "-" +
                           made.substr(11, 2) + made.substr(14, 2) + made.substr(17, 2) + "-" +
                           std::to_string(entry.score);
  std::string name = stem + ".demo";
  std::error_code error;
  for (int n = 2; fs::exists(PathFromUtf8(Join(replays, name)), error); ++n) {
    name = stem + "-" + std::to_string(n) + ".demo";
  }
  return name;
}

// Removes the replays no entry of `table` links to (those that fell off, and
// any left by a game that stopped between its replay and its table).
void SweepReplays(const std::string& folder, const ScoreTable& table) {
  std::set<std::string> linked;
  for (const ScoreEntry& entry : table) linked.insert(entry.replay);
  std::error_code error;
  std::vector<fs::path> unlinked;
  for (const fs::directory_entry& file :
       fs::directory_iterator(PathFromUtf8(ReplayFolder(folder)), error)) {
    const std::string name = Utf8FromPath(file.path().filename());
    if (IsReplayName(name) && !linked.count(name)) unlinked.push_back(file.path());
  }
  for (const fs::path& path : unlinked) fs::remove(path, error);
}

bool WriteTable(const std::string& folder, const ScoreTable& table) {
  const std::string text = FormatScoreTable(table);
  std::string reason;
  if (WriteWholeFile(TablePath(folder).c_str(), text.data(), text.size(), &reason)) return true;
  Complain("cannot save the scores in " + TablePath(folder) + ": " + reason);
  return false;
}

}  // namespace

void OpenScoreBook(ScoreBook* book, const std::string& folder, int64_t now) {
  book->folder = folder;
  book->table.clear();
  if (folder.empty()) return;
  FileLock lock(LockPath(folder));  // a table half set aside by another copy is not read
  book->table = ReadTable(folder, now);
}

bool AddScore(ScoreBook* book, const ScoreEntry& entry, std::string_view replay) {
  if (book->folder.empty()) {
    AddScoreEntry(&book->table, ScoreEntry{entry.score, entry.made, entry.stage, entry.frames, ""});
    return true;
  }
  const std::string& folder = book->folder;
  FileLock lock(LockPath(folder));
  if (!lock.locked()) {
    AddScoreEntry(&book->table, ScoreEntry{entry.score, entry.made, entry.stage, entry.frames, ""});
    Complain("cannot save the scores in " + folder + ": " + lock.reason());
    return false;
  }
  ScoreTable table = ReadTable(folder, entry.made);
  ScoreEntry added = entry;
  added.replay.clear();
  const std::string replays = ReplayFolder(folder);
  std::string reason;
  if (!replay.empty() && replay.size() <= REPLAY_MAX_BYTES && MakeFolder(replays, &reason)) {
    added.replay = NewReplayName(replays, added);
  }
  ScoreTable merged = table;
  if (!AddScoreEntry(&merged, added)) {
    book->table = table;  // not among the best, or there already
    return true;
  }
  if (!added.replay.empty()) {
    const std::string path = Join(replays, added.replay);
    if (!WriteWholeFile(path.c_str(), replay.data(), replay.size(), &reason)) {
      Complain("cannot save the replay " + path + ": " + reason + " (the score is kept)");
      for (ScoreEntry& kept : merged) {
        if (kept.replay == added.replay) kept.replay.clear();
      }
    }
  }
  if (!WriteTable(folder, merged)) {
    book->table = merged;
    SweepReplays(folder, table);  // the replay just written has no entry on disk
    return false;
  }
  book->table = merged;
  SweepReplays(folder, merged);
  return true;
}

bool ForgetScores(ScoreBook* book) {
  book->table.clear();
  if (book->folder.empty()) return true;
  FileLock lock(LockPath(book->folder));
  if (!lock.locked()) {
    Complain("cannot forget the scores in " + book->folder + ": " + lock.reason());
    return false;
  }
  if (!WriteTable(book->folder, {})) return false;
  SweepReplays(book->folder, {});
  return true;
}

std::string ReplayPath(const ScoreBook& book, const ScoreEntry& entry) {
  if (book.folder.empty() || entry.replay.empty()) return "";
  return Join(ReplayFolder(book.folder), entry.replay);
}

std::string ScoreTableJson(const std::string& folder) {
  ScoreTable table;
  std::string fault;
  if (!ReadTableAsItStands(folder, &table, &fault)) return "[]";
  DropLostReplays(folder, &table);
  const ScoreBook book{folder, table};
  std::string out = "[";
  for (size_t row = 0; row < table.size(); ++row) {
    const ScoreEntry& entry = table[row];
    if (row > 0) out += ",";
    out += "{\"rank\":" + std::to_string(row + 1) + ",\"score\":" + std::to_string(entry.score) +
           ",\"made\":\"" + FormatUtcTime(entry.made) +
           "\",\"stage\":" + std::to_string(entry.stage) + ",\"replay\":";
    if (entry.replay.empty()) {
      out += "null";
    } else {
      AppendJsonString(&out, ReplayPath(book, entry));
    }
    out += "}";
  }
  return out + "]";
}
