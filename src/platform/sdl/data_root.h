// The folder that holds the game's picture/ and sound/ folders.
#pragma once

#include <string>
#include <vector>

// The folders tried, in order: the working directory, the program's folder,
// <program's folder>/../share/rungs and the installed data folder (none on
// Windows, where the game is not installed: "").
std::vector<std::string> DataRootCandidates(const std::string& working_dir,
                                            const std::string& exe_dir,
                                            const std::string& installed_dir);

// The first candidate that holds a picture/ folder, or "" when none does.
std::string FirstDataRoot(const std::vector<std::string>& candidates);

// Finds the data root of this run once (later calls return the same). When
// no folder holds the pictures, says so (in a message box too, unless
// `quiet`) and returns "": every load then fails.
const std::string& DataRoot(bool quiet);

// The file `relative` (such as "picture/title.png") under the data root.
std::string DataPath(const char* relative);

// Forgets the data root, so that the next DataRoot looks again.
void ResetDataRoot();
