/*
 * Reads a text source into numbered lines and gives its parsers words, checked numbers and paths
 * relative to the file. Errors are not returned: they go to the free Fail, which prints the place
 * and ends the program with status 1. Each file opened is noted in one list for the whole process,
 * from which WriteDepfile writes a make rule.
 */
#include "common/source_file.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace assets {

SourceFile::SourceFile(const std::string& path) : path_(path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) assets::Fail(path, 0, "cannot be read");
  GlobalFilesRead().Add(path);
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    // Binary mode keeps the carriage return of Windows line ends, so it is dropped here.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    lines_.push_back({text, number});
  }
}

void SourceFile::Fail(int line, const std::string& message) const {
  assets::Fail(path_, line, message);
}

void Fail(const std::string& path, int line, const std::string& message) {
  if (line > 0) {
    std::fprintf(stderr, "%s:%d: %s\n", path.c_str(), line, message.c_str());
  } else {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), message.c_str());
  }
  std::exit(1);
}

bool IsBlankOrComment(const std::string& line) {
  for (char c : line) {
    if (c == ' ' || c == '\t') continue;
    return c == '#';
  }
  return true;
}

std::vector<std::string> SplitWords(const SourceFile& file, const SourceLine& line) {
  std::vector<std::string> words;
  const std::string& s = line.text;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ' || s[i] == '\t') {
      ++i;
      continue;
    }
    std::string word;
    if (s[i] == '"') {
      // The closing quote ends the word even with no blank after it: "a b"c gives two words.
      // Nothing escapes a quote.
      size_t end = s.find('"', i + 1);
      if (end == std::string::npos) file.Fail(line.number, "a quoted text is not closed");
      word = s.substr(i + 1, end - i - 1);
      i = end + 1;
    } else {
      while (i < s.size() && s[i] != ' ' && s[i] != '\t') word += s[i++];
    }
    words.push_back(word);
  }
  return words;
}

int ParseInt(const SourceFile& file, int line, const std::string& word, const char* what) {
  char* end = nullptr;
  long value = std::strtol(word.c_str(), &end, 10);
  // The range also catches overflow, where strtol returns its largest or smallest value.
  if (word.empty() || *end != '\0' || value < -1000000 || value > 1000000) {
    file.Fail(line,
              std::string("expected a whole number for ") + what + ", found \"" + word + "\"");
  }
  return static_cast<int>(value);
}

double ParseNumber(const SourceFile& file, int line, const std::string& word, const char* what) {
  char* end = nullptr;
  double value = std::strtod(word.c_str(), &end);
  if (word.empty() || *end != '\0') {
    file.Fail(line, std::string("expected a number for ") + what + ", found \"" + word + "\"");
  }
  return value;
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  // Keeps the slash, so Beside can simply append: "a/b.txt" gives "a/", a bare name gives "".
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string Beside(const std::string& file, const std::string& relative) {
  if (!relative.empty() && relative[0] == '/') return relative;
  return FolderOf(file) + relative;
}

void FilesRead::Add(const std::string& path) {
  std::error_code error;
  // Normalised, so "x/../b" and "b" are listed once.
  std::string absolute = std::filesystem::absolute(path, error).lexically_normal().string();
  for (const std::string& known : paths_) {
    if (known == absolute) return;
  }
  paths_.push_back(absolute);
}

void FilesRead::WriteDepfile(const std::string& depfile, const std::string& target) const {
  std::ofstream out(depfile);
  if (!out) Fail(depfile, 0, "cannot be written");
  out << target << ":";
  for (const std::string& path : paths_) {
    out << " \\\n  ";
    for (char c : path) {
      // Make would otherwise split the path at the space.
      if (c == ' ') out << '\\';
      out << c;
    }
  }
  out << "\n";
}

FilesRead& GlobalFilesRead() {
  static FilesRead files;
  return files;
}

}  // namespace assets
