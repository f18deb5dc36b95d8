// Players' names on the board.
#pragma once

#include <string>

inline constexpr int NAME_MAX_CHARACTERS = 16;

// The name `given` as the board keeps it: spaces trimmed at both ends, in
// Unicode's composed form (NFC), 1 to NAME_MAX_CHARACTERS characters, each a
// letter (with its marks) or a digit of any script, a space, '-' or '_'.
// False, with the reason, when it is not such a name.
bool CleanName(const std::string& given, std::string* name, std::string* error);
