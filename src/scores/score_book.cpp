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
// lost: scores.txt.bad-YYYYMMDD-HHMMSS. False, with the reason, when it
// stays where it is.
bool SetAside(const std::string& path, int64_t now, std::string* aside, std::string* reason) {
  std::string stamp = FormatUtcTime(now);  // 2026-12-16T19:06:24Z
  stamp = stamp.substr(0, 4) + stamp.substr(5, 2) + stamp.substr(8, 2) + "-" + stamp.substr(11, 2) +
          stamp.substr(14, 2) + stamp.substr(17, 2);
  *aside = path + ".bad-" + stamp;
  std::error_code error;
  fs::rename(PathFromUtf8(path), PathFromUtf8(*aside), error);
  if (error) *reason = ErrorText(error.value());
  return !error;
}

// Reads the table in `folder`; none yet is an empty table. False, with what
// is wrong, when it is damaged or cannot be read.
bool ReadTableAsItStands(const std::string& folder, ScoreTable* table, std::string* fault) {
  table->clear();
  const std::string path = TablePath(folder);
  std::vector<unsigned char> bytes;
  std::string reason;
  // A table is a few hundred bytes: one of more than 64 KiB is not read at all.
  switch (ReadKeptFile(path.c_str(), 64 * 1024, &bytes, &reason)) {
    case KeptRead::kMissing:
      return true;
    case KeptRead::kRead: {
      const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
      if (ParseScoreTable(text, path, table, fault)) return true;
      break;
    }
    case KeptRead::kRefused:
      *fault = path + ": not a file";
      break;
    case KeptRead::kTooLarge:
      *fault = path + ": far too large for a score table";
      break;
    case KeptRead::kUnreadable:
      *fault = path + ": " + reason;
      break;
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

// Reads the table in `folder` into `table`; none yet is an empty table. A
// damaged one is set aside, with one line on stderr. False, with the
// reason, when a table is there that can be neither read nor set aside:
// nothing may then be written over it.
bool ReadTable(const std::string& folder, int64_t now, ScoreTable* table, std::string* fault) {
  if (!ReadTableAsItStands(folder, table, fault)) {
    std::string aside, reason;
    if (!SetAside(TablePath(folder), now, &aside, &reason)) {
      *fault += " (and it could not be set aside: " + reason + ")";
      return false;
    }
    Complain(*fault + "; set aside as " + aside + ", and the scores start empty");
  }
  fault->clear();
  DropLostReplays(folder, table);
  return true;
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

// Whether `name` is one the game gives a replay (NewReplayName):
// YYYYMMDD-HHMMSS-SCORE.demo, or YYYYMMDD-HHMMSS-SCORE-N.demo.
bool IsOwnReplayName(std::string_view name) {
  if (!name.ends_with(".demo")) return false;
  name.remove_suffix(5);
  auto digits = [&](size_t count) {
    if (name.size() < count) return false;
    for (size_t i = 0; i < count; ++i) {
      if (name[i] < '0' || name[i] > '9') return false;
    }
    name.remove_prefix(count);
    return true;
  };
  auto dash = [&] {
    if (!name.starts_with('-')) return false;
    name.remove_prefix(1);
    return true;
  };
  auto number = [&] {  // 1 to 9 digits
    size_t count = 0;
    while (count < name.size() && name[count] >= '0' && name[count] <= '9') ++count;
    return count >= 1 && count <= 9 && digits(count);
  };
  if (!digits(8) || !dash() || !digits(6) || !dash() || !number()) return false;
  return name.empty() || (dash() && number() && name.empty());
}

// Whether `replays` is a folder of the game's own: not a link to one
// elsewhere, whose files the game must neither write nor remove.
bool IsOwnFolder(const std::string& replays) {
  std::error_code error;
  return fs::is_directory(fs::symlink_status(PathFromUtf8(replays), error));
}

// Removes what a game that stopped in the middle of writing a replay left
// (NAME.demo.PID-N.part), and with `table` the replays no entry of it links
// to (those that fell off, and any left by a game that stopped between its
// replay and its table). Only files the game made are removed, and only in
// its own folder: a link, in replays/ or as replays/ itself, is never
// followed, and a file of another name never touched. Called under the lock,
// while no other copy writes there.
void SweepReplays(const std::string& folder, const ScoreTable* table) {
  const std::string replays = ReplayFolder(folder);
  if (!IsOwnFolder(replays)) return;
  std::set<std::string> linked;
  if (table != nullptr) {
    for (const ScoreEntry& entry : *table) linked.insert(entry.replay);
  }
  std::error_code error;
  std::vector<fs::path> unlinked;
  for (const fs::directory_entry& file : fs::directory_iterator(PathFromUtf8(replays), error)) {
    if (!fs::is_regular_file(file.symlink_status(error))) continue;  // a link, a folder
    const std::string name = Utf8FromPath(file.path().filename());
    const size_t demo = name.rfind(".demo.");
    const std::string_view target = std::string_view(name).substr(0, demo + 5);
    const bool part =
        demo != std::string::npos && IsOwnReplayName(target) && IsPartOf(name, target);
    const bool fell_off = table != nullptr && IsOwnReplayName(name) && !linked.count(name);
    if (part || fell_off) unlinked.push_back(file.path());
  }
  for (const fs::path& path : unlinked) fs::remove(path, error);
}

bool WriteTable(const std::string& folder, const ScoreTable& table, std::string* reason) {
  const std::string text = FormatScoreTable(table);
  return WriteKeptFile(TablePath(folder).c_str(), text.data(), text.size(), reason);
}

// What is said when a score could not be saved: it lives on in memory only.
void CannotSave(const std::string& folder, const std::string& reason) {
  Complain("cannot save the scores in " + folder + ": " + reason +
           "; the score is kept in memory for this game only");
}

}  // namespace

void OpenScoreBook(ScoreBook* book, const std::string& folder, int64_t now) {
  book->folder = folder;
  book->table.clear();
  book->fault.clear();
  if (folder.empty()) return;
  FileLock lock(LockPath(folder));  // a table half set aside by another copy is not read
  if (!ReadTable(folder, now, &book->table, &book->fault)) {
    Complain("cannot read the scores: " + book->fault);
    return;
  }
  if (lock.locked()) SweepReplays(folder, nullptr);
}

bool AddScore(ScoreBook* book, const ScoreEntry& entry, std::string_view replay,
              bool replay_too_long) {
  const ScoreEntry in_memory{entry.score, entry.made, entry.stage, entry.frames, ""};
  if (book->folder.empty()) {
    AddScoreEntry(&book->table, in_memory);
    return true;
  }
  const std::string& folder = book->folder;
  FileLock lock(LockPath(folder));
  if (!lock.locked()) {
    AddScoreEntry(&book->table, in_memory);
    CannotSave(folder, lock.reason());
    return false;
  }
  ScoreTable table;
  std::string fault;
  if (!ReadTable(folder, entry.made, &table, &fault)) {
    AddScoreEntry(&book->table, in_memory);  // the table there is not written over
    CannotSave(folder, fault);
    return false;
  }
  ScoreEntry added = in_memory;
  const std::string replays = ReplayFolder(folder);
  std::string reason, replay_fault;
  replay_too_long = replay_too_long || replay.size() > REPLAY_MAX_BYTES;
  if (!replay.empty() && !replay_too_long) {
    std::error_code error;
    if (fs::is_symlink(PathFromUtf8(replays), error)) {
      replay_fault = replays + " is a link, not a folder of the game's own";
    } else if (!MakeFolder(replays, &reason)) {
      replay_fault = "cannot keep the replay: " + reason;
    } else {
      added.replay = NewReplayName(replays, added);
    }
  }
  ScoreTable merged = table;
  if (!AddScoreEntry(&merged, added)) {
    book->table = table;  // not among the best, or there already
    return true;
  }
  if (!added.replay.empty()) {
    const std::string path = Join(replays, added.replay);
    if (!WriteKeptFile(path.c_str(), replay.data(), replay.size(), &reason)) {
      replay_fault = "cannot save the replay " + path + ": " + reason;
      for (ScoreEntry& kept : merged) {
        if (kept.replay == added.replay) kept.replay.clear();
      }
    }
  }
  book->table = merged;
  if (!WriteTable(folder, merged, &reason)) {
    for (ScoreEntry& kept : book->table) {
      if (!added.replay.empty() && kept.replay == added.replay) kept.replay.clear();  // swept now
    }
    CannotSave(folder, reason);
    SweepReplays(folder, &table);  // the replay just written has no entry on disk
    return false;
  }
  if (replay_too_long) {
    Complain("the replay of this run is longer than " +
             std::to_string(REPLAY_MAX_BYTES / 1024 / 1024) +
             " MiB, too long to keep; the score is saved without it");
  } else if (!replay_fault.empty()) {
    Complain(replay_fault + "; the score is saved without it");
  }
  SweepReplays(folder, &merged);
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
  std::string reason;
  if (!WriteTable(book->folder, {}, &reason)) {
    Complain("cannot forget the scores in " + TablePath(book->folder) + ": " + reason);
    return false;
  }
  const ScoreTable none;
  SweepReplays(book->folder, &none);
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
  const ScoreBook book{folder, table, ""};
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
