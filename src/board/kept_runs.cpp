/*
 * Writes a run as one text, its ticket on the first line and the demo after it, and splits such a
 * text back into the two. Both directions share one prefix, so a change to it leaves runs already
 * kept unreadable.
 */
#include "board/kept_runs.h"

#include <cctype>
#include <string_view>

#include "platform/common/files.h"
#include "platform/shell.h"

namespace {

// The space at its end counts: the ticket starts right after it, and the error message below drops
// it.
constexpr std::string_view kTicketLine = "# board ticket ";

}  // namespace

std::string KeepBoardRun(const std::string& url, const std::string& name, const BoardTicket& ticket,
                         const std::string& demo) {
  std::string reason;
  const std::string folder = ScoresFolder(&reason);
  if (folder.empty()) return "the run is not kept: " + reason;
  // A ticket is letters and digits: anything else would make a path.
  if (ticket.ticket.empty()) return "the run is not kept: a bad ticket";
  for (const char c : ticket.ticket) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return "the run is not kept: a bad ticket";
  }
  const std::string path =
      Utf8FromPath(PathFromUtf8(folder) / ("board-run-" + ticket.ticket + ".demo"));
  const std::string text = std::string(kTicketLine) + ticket.ticket + "\n" + demo;
  if (!WriteWholeFile(path.c_str(), text.data(), text.size(), &reason)) {
    return "the run is not kept: " + reason;
  }
  return "the run is kept; send it within 2 hours of its ticket with: rungs --submit " + path +
         " --board " + url + " --name \"" + name + "\"";
}

bool ReadKeptRun(const std::string& text, const std::string& path, std::string* ticket,
                 std::string* demo, std::string* error) {
  const size_t line_end = text.find('\n');
  // Searching back from 0 can match only at the very start, so this is a prefix test.
  if (text.rfind(kTicketLine, 0) != 0 || line_end == std::string::npos) {
    *error = path + ":1: not a kept run: its first line is not \"" +
             std::string(kTicketLine.substr(0, kTicketLine.size() - 1)) + "...\"";
    return false;
  }
  *ticket = text.substr(kTicketLine.size(), line_end - kTicketLine.size());
  // With CRLF line ends the cut leaves "ab12\r", which becomes "ab12"; the demo's own line ends
  // stay as they are.
  if (!ticket->empty() && ticket->back() == '\r') ticket->pop_back();
  *demo = text.substr(line_end + 1);
  return true;
}
