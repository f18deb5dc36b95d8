#include "platform/common/files.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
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
  const std::string part = std::string(path) + ".part";
  std::FILE* file = OpenFile(part.c_str(), "wb", reason);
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

bool MakeFolder(const std::string& path, std::string* reason) {
  std::error_code error;
  const fs::path folder = PathFromUtf8(path);
  fs::create_directories(folder, error);
  if (fs::is_directory(folder)) return true;
  *reason = error ? "cannot make the folder " + path + ": " + LowerFirst(error.message())
                  : path + " is not a folder";
  return false;
}
