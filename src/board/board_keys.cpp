/*
 * Turns the text of a keys file into entries and back, and looks keys up by board and name in a
 * list held in memory. Load settles the path and fills the list, so it has to run before Keep,
 * which refuses while the path is empty. Keep builds a changed copy, writes it out and only then
 * swaps it in, so a failed write leaves the earlier keys in use. Nothing here locks, so threads
 * sharing one object must take turns.
 */
#include "board/board_keys.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "platform/common/files.h"
#include "platform/shell.h"

namespace {

// Far more lines than anyone keeps.
constexpr size_t kMaxFileBytes = 1 << 20;

// Whether `text` can stand in a line of the file as a word (`spaces`: as the
// line's last field).
bool FitsALine(const std::string& text, bool spaces) {
  if (text.empty()) return false;
  for (const char c : text) {
    // A line break would split the entry in two, and a space inside the URL would shift the fields
    // when read back.
    if (c == '\n' || c == '\r' || (!spaces && (c == ' ' || c == '\t'))) return false;
  }
  return true;
}

}  // namespace

bool IsBoardKey(const std::string& key) {
  if (key.size() != 32) return false;
  for (const char c : key) {
    // Capital hex digits are refused too.
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

bool ReadBoardKeys(const std::string& text, std::vector<BoardKey>* keys, std::string* error) {
  keys->clear();
  size_t start = 0;
  for (int number = 1; start < text.size(); ++number) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    // For a last line without a newline this goes one past the size, which ends the loop.
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const size_t first = line.find(' ');
    // Only the first two spaces separate fields: "U K Ada B" gives the name "Ada B".
    const size_t second = first == std::string::npos ? first : line.find(' ', first + 1);
    if (second == std::string::npos) {
      *error = "line " + std::to_string(number) + ": not \"URL KEY NAME\"";
      return false;
    }
    BoardKey key{line.substr(0, first), line.substr(first + 1, second - first - 1),
                 line.substr(second + 1)};
    // Two spaces in a row after the URL make an empty key, which fails here.
    if (!IsBoardKey(key.key) || key.name.empty() || key.url.empty()) {
      *error = "line " + std::to_string(number) + ": not \"URL KEY NAME\"";
      return false;
    }
    keys->push_back(std::move(key));
  }
  return true;
}

std::string BoardKeysText(const std::vector<BoardKey>& keys) {
  std::string text =
      "# The keys of your names on Rungs boards: BOARD KEY NAME. Keep this file to\n"
      "# yourself; copy a line to another machine's file to play there as that name.\n";
  for (const BoardKey& key : keys) text += key.url + " " + key.key + " " + key.name + "\n";
  return text;
}

void BoardKeys::Load() {
  keys_.clear();
  std::string reason;
  const std::string folder = SettingsFolder(&reason);
  if (folder.empty()) {
    path_.clear();
    return;
  }
  path_ = Utf8FromPath(PathFromUtf8(folder) / "board-keys");
  std::vector<unsigned char> bytes;
  // Stays true for a refused or oversized file; only a clean parse clears it.
  bool damaged = true;
  switch (ReadKeptFile(path_.c_str(), kMaxFileBytes, &bytes, &reason)) {
    case KeptRead::kMissing:
      // The path stays set, so the first Keep can create the file.
      return;
    case KeptRead::kUnreadable:
      std::fprintf(stderr, "rungs: cannot read %s: %s; no name's key is sent\n", path_.c_str(),
                   reason.c_str());
      return;
    case KeptRead::kRefused:
      break;
    case KeptRead::kTooLarge:
      reason = "far too large for keys";
      break;
    case KeptRead::kRead:
      damaged = !ReadBoardKeys(std::string(bytes.begin(), bytes.end()), &keys_, &reason);
      break;
  }
  if (!damaged) return;
  // A failed parse leaves the entries before the bad line in the list.
  keys_.clear();
  const std::string aside = path_ + ".bad-" + std::to_string(std::time(nullptr));
  std::error_code error;
  std::filesystem::rename(PathFromUtf8(path_), PathFromUtf8(aside), error);
  std::fprintf(
      stderr, "rungs: %s is damaged (%s): %s; no name's key is sent\n", path_.c_str(),
      reason.c_str(),
      error ? ("it stays, " + error.message()).c_str() : ("set aside as " + aside).c_str());
}

std::string BoardKeys::Find(const std::string& url, const std::string& name) const {
  for (const BoardKey& key : keys_) {
    if (key.url == url && key.name == name) return key.key;
  }
  return "";
}

std::string BoardKeys::Keep(const std::string& url, const std::string& name,
                            const std::string& key) {
  if (path_.empty()) return "there is no settings folder";
  if (!IsBoardKey(key) || !FitsALine(url, false) || !FitsALine(name, true)) {
    return "the name or the board's address does not fit the keys file";
  }
  // A key already held costs no write.
  if (Find(url, name) == key) return "";
  std::vector<BoardKey> keys;
  for (const BoardKey& kept : keys_) {
    // Dropping the pair's old entry keeps a new key from being hidden, since Find returns the
    // first match.
    if (kept.url != url || kept.name != name) keys.push_back(kept);
  }
  keys.push_back({url, key, name});
  std::string reason;
  const std::string folder = Utf8FromPath(PathFromUtf8(path_).parent_path());
  const std::string text = BoardKeysText(keys);
  if (!MakeFolder(folder, &reason) ||
      !WriteOwnersFile(path_.c_str(), text.data(), text.size(), &reason)) {
    return "cannot write " + path_ + ": " + reason;
  }
  keys_ = std::move(keys);
  return "";
}
