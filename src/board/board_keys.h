// The keys of the names a player plays under on boards, kept in
// `board-keys` in the settings folder: one line per board and name,
//
//   URL KEY NAME
//
// the board's root, the name's key (32 hexadecimal digits, as the board gave
// it) and the name (the rest of the line). The file is written whole or not
// at all, readable by its owner alone. To play under a name on another
// machine, its line is copied into that machine's file.
#pragma once

#include <string>
#include <vector>

struct BoardKey {
  std::string url;  // the board's root, ending with '/'
  std::string key;
  std::string name;
};

// Reads the text of a keys file. False, with "line N: what" in `error`, when
// a line is not one.
bool ReadBoardKeys(const std::string& text, std::vector<BoardKey>* keys, std::string* error);
// The text of a keys file holding `keys`.
std::string BoardKeysText(const std::vector<BoardKey>& keys);

// Whether `key` has the shape of a name's key.
bool IsBoardKey(const std::string& key);

// The keys file of the settings folder, read once and written on every
// change. Not for the frames: it reads and writes files.
class BoardKeys {
 public:
  // Reads the file; a damaged one is set aside (PATH.bad-SECONDS) and told
  // on stderr, and the keys start empty.
  void Load();
  // The key kept for `name` on the board at `url`; "" when none.
  std::string Find(const std::string& url, const std::string& name) const;
  // Keeps `key` as the key of `name` on the board at `url`, and writes the
  // file. "" when kept, else why not (told by the caller).
  std::string Keep(const std::string& url, const std::string& name, const std::string& key);
  const std::string& path() const { return path_; }

 private:
  std::string path_;  // "" when there is no settings folder
  std::vector<BoardKey> keys_;
};
