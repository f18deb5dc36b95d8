#include "shell/run_link.h"

#include <cstdint>
#include <cstdio>

#include "platform/common/files.h"
#include "platform/shell.h"
#include "shell/demo.h"

std::string Base64Url(std::string_view bytes) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string text;
  text.reserve((bytes.size() * 4 + 2) / 3);
  uint32_t bits = 0;
  int held = 0;  // bits in `bits` not yet written
  for (const char byte : bytes) {
    bits = (bits << 8) | static_cast<unsigned char>(byte);
    held += 8;
    while (held >= 6) {
      held -= 6;
      text += kDigits[(bits >> held) & 63];
    }
  }
  if (held > 0) text += kDigits[(bits << (6 - held)) & 63];
  return text;
}

bool MakeRunLink(const std::string& path, const std::string& base, std::string* link,
                 std::string* error) {
  // Read as a demo first: a faulty one is told as the player would be told.
  Demo demo;
  if (!LoadDemo(path, &demo, error)) return false;
  // Read again, no further than the bound (a demo can be long in comments).
  std::string reason;
  std::FILE* file = OpenFile(path.c_str(), "rb", &reason);
  if (file == nullptr) {
    *error = path + ": " + reason;
    return false;
  }
  std::string text(RUN_LINK_MAX_BYTES + 1, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), file));
  const bool read_error = std::ferror(file) != 0;
  std::fclose(file);
  if (read_error) {
    *error = path + ": cannot read it again";
    return false;
  }
  if (text.size() > RUN_LINK_MAX_BYTES) {
    *error =
        path + ": too long for a link (more than " + std::to_string(RUN_LINK_MAX_BYTES) + " bytes)";
    return false;
  }
  std::string packed;
  if (!DeflateRaw(text, &packed, &reason)) {
    *error = path + ": " + reason;
    return false;
  }
  // The fragment replaces whatever the base had after a '#'.
  *link = base.substr(0, base.find('#')) + "#run=" + Base64Url(packed);
  return true;
}
