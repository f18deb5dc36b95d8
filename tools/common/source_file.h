// Reading the asset sources: text files of directives, one per line, with
// "# ..." comment lines. Every complaint names the file and the line.
#pragma once

#include <string>
#include <vector>

namespace assets {

struct SourceLine {
  std::string text;
  int number = 0;  // 1-based line number in the file
};

class SourceFile {
 public:
  // Reads the whole file; a file that cannot be read is a fatal error.
  explicit SourceFile(const std::string& path);

  const std::string& path() const { return path_; }
  const std::vector<SourceLine>& lines() const { return lines_; }

  [[noreturn]] void Fail(int line, const std::string& message) const;

 private:
  std::string path_;
  std::vector<SourceLine> lines_;
};

[[noreturn]] void Fail(const std::string& path, int line, const std::string& message);

// True for a blank line or one whose first non-space character is '#'.
bool IsBlankOrComment(const std::string& line);

// Splits a line into words at spaces; a word in double quotes keeps its spaces
// (the quotes are removed). An unclosed quote is reported against `line`.
std::vector<std::string> SplitWords(const SourceFile& file, const SourceLine& line);

// Parses an integer or a number; reports `what` when the word is not one.
int ParseInt(const SourceFile& file, int line, const std::string& word, const char* what);
double ParseNumber(const SourceFile& file, int line, const std::string& word, const char* what);

// The folder part of a path ("" for a bare name), and a path relative to the
// folder of another file.
std::string FolderOf(const std::string& path);
std::string Beside(const std::string& file, const std::string& relative);

// Every file read while making one output, for the build's dependency file.
class FilesRead {
 public:
  void Add(const std::string& path);
  // Writes "target: dep dep ..." with absolute paths.
  void WriteDepfile(const std::string& depfile, const std::string& target) const;

 private:
  std::vector<std::string> paths_;
};

FilesRead& GlobalFilesRead();

}  // namespace assets
