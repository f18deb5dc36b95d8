// The scores folder the board's tests keep runs in: the one the test names
// in RUNGS_TEST_SCORES (made if need be), standing in for the platform's.
#include <cstdlib>
#include <filesystem>
#include <string>

std::string ScoresFolder(std::string* reason) {
  const char* folder = std::getenv("RUNGS_TEST_SCORES");
  if (folder == nullptr) {
    *reason = "no test folder";
    return "";
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  return folder;
}

// The settings folder (the board's keys): RUNGS_TEST_SETTINGS, else none.
std::string SettingsFolder(std::string* reason) {
  const char* folder = std::getenv("RUNGS_TEST_SETTINGS");
  if (folder == nullptr) {
    *reason = "no test folder";
    return "";
  }
  return folder;
}
