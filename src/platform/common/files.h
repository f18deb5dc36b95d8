// The files the player names on the command line (demos, traces,
// screenshots) and those the game keeps (the scores, the replays, the
// settings), opened the same way on every system. Paths are UTF-8.
// Every failure comes with its reason in words, such as "is a directory" or
// "no space left on device".
#pragma once

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The game keeps every path as a UTF-8 string; these turn one into the
// system's own kind of path and back (on Windows a path is UTF-16).
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// Opens `path` with fopen's `mode` ("rb" to read, "wb" to create or empty
// it); null, with the reason, when it cannot be opened so.
std::FILE* OpenFile(const char* path, const char* mode, std::string* reason);

// Reads all of `path` into `bytes`; false, with the reason, when it cannot.
bool ReadWholeFile(const char* path, std::vector<unsigned char>* bytes, std::string* reason);

// Why a file could not be made at `path` (a folder, or a folder that does
// not exist); "" when nothing speaks against it before it is written.
std::string CheckFilePath(const char* path);

// Whether `a` and `b` name the same existing file, also through another
// path or a link.
bool SameFile(const char* a, const char* b);

// Writes `size` bytes to `path`, completely or not at all: a regular file is
// written beside the target and renamed over it once whole, so a failure
// leaves no partial file and any earlier file as it was. A device or a pipe
// (/dev/stdout) is written in place.
bool WriteWholeFile(const char* path, const void* data, size_t size, std::string* reason);

// As WriteWholeFile, for a file the game keeps: always written beside the
// target and renamed over whatever has the name, never into a device or a
// pipe. The file beside it is named PATH.PID-N.part (the process's id and a
// count of its own), so two copies of the game, or two threads, never write
// the same one.
bool WriteKeptFile(const char* path, const void* data, size_t size, std::string* reason);

// As WriteKeptFile, for a file only its owner may read or write (a secret
// key): created with mode 0600 before anything is written to it. (On
// Windows the user's own folder keeps it.)
bool WriteOwnersFile(const char* path, const void* data, size_t size, std::string* reason);

// Whether `name` is one WriteKeptFile gives the file beside `target_name`
// while it is written (a game killed meanwhile leaves it behind): also the
// older TARGET.part.
bool IsPartOf(std::string_view name, std::string_view target_name);

// What ReadKeptFile found.
enum class KeptRead {
  kRead,        // `bytes` hold the file
  kMissing,     // no file of that name: none kept yet
  kRefused,     // not a regular file (a folder, a device, a pipe)
  kTooLarge,    // larger than the bound
  kUnreadable,  // a regular file that could not be read (no permission, a disk fault)
};

// Reads a file the game keeps into `bytes`, from a regular file only (a link
// to one is followed; a device or a pipe is never read, nor waited on) and at
// most `max_bytes` of it, the bound held while reading whatever size the
// file claims. Anything but kRead comes with the reason.
KeptRead ReadKeptFile(const char* path, size_t max_bytes, std::vector<unsigned char>* bytes,
                      std::string* reason);

// Makes the folder `path` and those above it where missing; false, with
// the reason, when it cannot be made or something else is in the way.
bool MakeFolder(const std::string& path, std::string* reason);

// The system's words for an errno value, starting in lower case.
std::string ErrorText(int error_number);
