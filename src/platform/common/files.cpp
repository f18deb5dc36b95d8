#include "platform/common/files.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

constexpr const char* kIsADirectory = "is a directory";

bool IsDirectory(const char* path) {
  std::error_code error;
  return fs::is_directory(PathFromUtf8(path), error);
}

// Asks the system to put what was written to `file` on the disk itself, so
// that a file renamed into place after this is whole even after a power cut.
int SyncToDisk(std::FILE* file) {
#ifdef _WIN32
  return _commit(_fileno(file)) == 0 ? 0 : errno;
#else
  return fsync(fileno(file)) == 0 || errno == EINVAL ? 0 : errno;  // EINVAL: a device, a pipe
#endif
}

// Writes all of `data` to `file`, puts it on the disk and closes it; the
// errno of the first failure, or 0.
int WriteAndClose(std::FILE* file, const void* data, size_t size) {
  int error = 0;
  if (std::fwrite(data, 1, size, file) != size) error = errno;
  if (std::fflush(file) != 0 && error == 0) error = errno;
  if (error == 0) error = SyncToDisk(file);
  if (std::fclose(file) != 0 && error == 0) error = errno;
  return error;
}

// Opens the file at the UTF-8 `path`; errno tells why not. Windows opens
// non-ASCII names only through its wide-character calls.
std::FILE* OpenUtf8File(const char* path, const char* mode) {
#ifdef _WIN32
  const std::wstring wide_mode(mode, mode + std::strlen(mode));
  return _wfopen(PathFromUtf8(path).c_str(), wide_mode.c_str());
#else
  return std::fopen(path, mode);
#endif
}

std::string LowerFirst(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

// Opens `path` to read it only when it is a regular file: a device or a pipe
// put at its name is neither read nor waited on (on Linux the open does not
// block, and what was opened is asked again). Null, with the reason, when it
// cannot be opened (*missing when it is gone); *refused when it is no
// regular file.
std::FILE* OpenRegularFile(const char* path, bool* missing, bool* refused, std::string* reason) {
  *missing = false;
  *refused = false;
#ifdef _WIN32
  std::FILE* file = _wfopen(PathFromUtf8(path).c_str(), L"rb");
  if (file == nullptr) {
    *missing = errno == ENOENT;
    *reason = ErrorText(errno);
    return nullptr;
  }
  struct _stat64 info;
  const bool regular = _fstat64(_fileno(file), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
#else
  const int handle = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (handle < 0) {
    *missing = errno == ENOENT;
    *reason = ErrorText(errno);
    return nullptr;
  }
  struct stat info;
  const bool regular = fstat(handle, &info) == 0 && S_ISREG(info.st_mode);
  std::FILE* file = regular ? fdopen(handle, "rb") : nullptr;
  if (regular && file == nullptr) {
    *reason = ErrorText(errno);
    close(handle);
    return nullptr;
  }
  if (!regular) close(handle);
#endif
  if (!regular) {
#ifdef _WIN32
    std::fclose(file);
#endif
    *refused = true;
    *reason = "not a regular file";
    return nullptr;
  }
  return file;
}

int ProcessId() {
#ifdef _WIN32
  return _getpid();
#else
  return static_cast<int>(getpid());
#endif
}

// The name of the file a kept file is written to before it is renamed into
// place: PATH.PID-N.part, this process's own.
std::string PartName(const char* path) {
  static std::atomic<unsigned> count{0};
  return std::string(path) + "." + std::to_string(ProcessId()) + "-" + std::to_string(++count) +
         ".part";
}

// Creates the file at `path` to be written, for its owner alone to read and
// write where the system has modes. Null, with the reason, when it cannot.
std::FILE* OpenOwnersFile(const char* path, std::string* reason) {
#ifdef _WIN32
  return OpenFile(path, "wb", reason);  // the user's own folder keeps it from others
#else
  const int handle = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0600);
  std::FILE* file = handle >= 0 ? fdopen(handle, "wb") : nullptr;
  if (file == nullptr) {
    *reason = ErrorText(errno);
    if (handle >= 0) close(handle);
  }
  return file;
#endif
}

// Writes `data` to a file beside `path` and renames it over `path` once it is
// whole and on the disk (a file for its owner alone when `owners`).
bool WriteBesideAndRename(const char* path, const std::string& part, const void* data, size_t size,
                          std::string* reason, bool owners = false) {
  std::error_code error;
  fs::remove(PathFromUtf8(part), error);  // left by a game that had this process's id
  std::FILE* file =
      owners ? OpenOwnersFile(part.c_str(), reason) : OpenFile(part.c_str(), "wb", reason);
  if (file == nullptr) return false;
  int failure = WriteAndClose(file, data, size);
  if (failure == 0) {
    fs::rename(PathFromUtf8(part), PathFromUtf8(path), error);
    failure = error.value();
    if (failure != 0) *reason = LowerFirst(error.message());
  } else {
    *reason = ErrorText(failure);
  }
  if (failure != 0) fs::remove(PathFromUtf8(part), error);
  return failure == 0;
}

}  // namespace

fs::path PathFromUtf8(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8FromPath(const fs::path& path) {
  const std::u8string utf8 = path.u8string();
  return std::string(utf8.begin(), utf8.end());
}

std::string ErrorText(int error_number) {
  return LowerFirst(std::strerror(error_number));
}

std::FILE* OpenFile(const char* path, const char* mode, std::string* reason) {
  if (IsDirectory(path)) {
    *reason = kIsADirectory;
    return nullptr;
  }
  std::FILE* file = OpenUtf8File(path, mode);
  if (file == nullptr) *reason = ErrorText(errno);
  return file;
}

bool ReadWholeFile(const char* path, std::vector<unsigned char>* bytes, std::string* reason) {
  std::FILE* file = OpenFile(path, "rb", reason);
  if (file == nullptr) return false;
  bytes->clear();
  unsigned char block[64 * 1024];
  size_t got;
  while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
    bytes->insert(bytes->end(), block, block + got);
  }
  const int error = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (error != 0) *reason = ErrorText(error);
  return error == 0;
}

std::string CheckFilePath(const char* path) {
  if (IsDirectory(path)) return kIsADirectory;
  const fs::path folder = PathFromUtf8(path).parent_path();
  if (folder.empty()) return "";
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (!fs::exists(status)) return "the folder " + Utf8FromPath(folder) + " does not exist";
  if (!fs::is_directory(status)) return Utf8FromPath(folder) + " is not a folder";
  return "";
}

bool SameFile(const char* a, const char* b) {
  std::error_code error;
  return fs::equivalent(PathFromUtf8(a), PathFromUtf8(b), error);
}

bool WriteWholeFile(const char* path, const void* data, size_t size, std::string* reason) {
  std::error_code error;
  const fs::file_status status = fs::status(PathFromUtf8(path), error);
  if (fs::is_directory(status)) {
    *reason = kIsADirectory;
    return false;
  }
  // A device or a pipe cannot be replaced; it is written in place.
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    std::FILE* file = OpenFile(path, "wb", reason);
    if (file == nullptr) return false;
    const int failure = WriteAndClose(file, data, size);
    if (failure != 0) *reason = ErrorText(failure);
    return failure == 0;
  }
  return WriteBesideAndRename(path, PartName(path), data, size, reason);
}

bool WriteKeptFile(const char* path, const void* data, size_t size, std::string* reason) {
  if (IsDirectory(path)) {
    *reason = kIsADirectory;
    return false;
  }
  return WriteBesideAndRename(path, PartName(path), data, size, reason);
}

bool WriteOwnersFile(const char* path, const void* data, size_t size, std::string* reason) {
  if (IsDirectory(path)) {
    *reason = kIsADirectory;
    return false;
  }
  return WriteBesideAndRename(path, PartName(path), data, size, reason, true);
}

bool IsPartOf(std::string_view name, std::string_view target_name) {
  if (!name.starts_with(target_name) || !name.ends_with(".part")) return false;
  std::string_view middle = name.substr(target_name.size());
  middle.remove_suffix(5);          // ".part"
  if (middle.empty()) return true;  // TARGET.part, as older games named it
  if (middle.front() != '.') return false;
  middle.remove_prefix(1);
  const size_t dash = middle.find('-');
  auto digits = [](std::string_view text) {
    return !text.empty() && text.size() <= 20 &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
  };
  return dash != std::string_view::npos && digits(middle.substr(0, dash)) &&
         digits(middle.substr(dash + 1));
}

KeptRead ReadKeptFile(const char* path, size_t max_bytes, std::vector<unsigned char>* bytes,
                      std::string* reason) {
  bytes->clear();
  std::error_code error;
  const fs::file_status status = fs::status(PathFromUtf8(path), error);
  if (status.type() == fs::file_type::not_found) return KeptRead::kMissing;
  if (error) {
    *reason = LowerFirst(error.message());
    return KeptRead::kUnreadable;
  }
  if (!fs::is_regular_file(status)) {
    *reason = fs::is_directory(status) ? kIsADirectory : "not a regular file";
    return KeptRead::kRefused;
  }
  bool missing = false, refused = false;
  std::FILE* file = OpenRegularFile(path, &missing, &refused, reason);
  if (file == nullptr) {
    if (refused) return KeptRead::kRefused;
    return missing ? KeptRead::kMissing : KeptRead::kUnreadable;
  }
  // One byte past the bound tells a file too large, whatever its size said.
  bytes->resize(max_bytes + 1);
  size_t have = 0;
  while (have < bytes->size()) {
    const size_t got = std::fread(bytes->data() + have, 1, bytes->size() - have, file);
    if (got == 0) break;
    have += got;
  }
  const int failure = std::ferror(file) ? errno : 0;
  std::fclose(file);
  bytes->resize(have);
  if (failure != 0) {
    *reason = ErrorText(failure);
    bytes->clear();
    return KeptRead::kUnreadable;
  }
  if (have > max_bytes) {
    *reason = "larger than " + std::to_string(max_bytes) + " bytes";
    bytes->clear();
    return KeptRead::kTooLarge;
  }
  return KeptRead::kRead;
}

bool MakeFolder(const std::string& path, std::string* reason) {
  std::error_code error;
  const fs::path folder = PathFromUtf8(path);
  fs::create_directories(folder, error);
  if (fs::is_directory(folder)) return true;
  *reason = error ? "cannot make the folder " + path + ": " + LowerFirst(error.message())
                  : path + " is not a folder";
  return false;
}
