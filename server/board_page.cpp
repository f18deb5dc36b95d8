/*
 * Turns runs already read from the store into whole HTML pages, held as strings. A page starts
 * with Head, grows by appending, and ends with kFoot on each way out. Text is escaped once, where
 * it enters the markup (in Head, Link, RunHtml's item, or by a direct HtmlEscaped call), so
 * callers hand over raw text. WatchLink's results come back in as the `watch` strings, where empty
 * means no link. Nothing is kept between calls.
 */
#include "board_page.h"

#include <cstdio>
#include <ctime>

#include "platform/platform.h"
#include "platform/shell.h"
#include "shell/run_link.h"

namespace {

// The whole style of the pages: the policy allows this inline and nothing
// fetched.
constexpr const char* kStyle =
    "body{font:16px/1.5 system-ui,sans-serif;margin:0 auto;padding:1em;max-width:46em;"
    "background:#101018;color:#e8e8f0}"
    "a{color:#8cc8ff}"
    "h1{font-size:1.5em;margin:.2em 0}"
    "p.note{color:#b8b8c8}"
    "table{border-collapse:collapse;width:100%}"
    "th,td{padding:.35em .5em;text-align:left;border-bottom:1px solid #30304a}"
    "td.n{text-align:right;font-variant-numeric:tabular-nums}"
    "td.name{overflow-wrap:anywhere;unicode-bidi:isolate}"
    "td.date,td.run{white-space:nowrap}"
    "td.run a{display:inline-block;line-height:2.2em}"
    "@media (max-width:36em){body{font-size:14px;padding:.5em}th,td{padding:.3em .25em}"
    ".time{display:none}}"
    "dl{display:grid;grid-template-columns:max-content 1fr;gap:.3em 1em}"
    "dt{color:#b8b8c8}dd{margin:0;overflow-wrap:anywhere;unicode-bidi:isolate}";

// What the board proves, and what it does not.
constexpr const char* kProof =
    "Every run here was replayed by the server: these keys make this score on this version of "
    "Rungs, from this clock, at this pace. It cannot prove that a person pressed them.";
// How a run's pace is told: its game time, and the time it was played.
constexpr const char* kPaceNote =
    "A run's clock was drawn by the board for its ticket and set as its game started; its "
    "game sent the board a report every ten seconds of play, so the board knows the time it "
    "was played (less its pauses). A run whose frames came slower than the game's 60 a second "
    "is on the list of slowed runs (/api/scores?list=slowed), never among these.";

// Leaves `body` open, so whatever calls this must end its page with kFoot. The title is escaped
// here: passing it already escaped would show the references as text. The charset stands before
// the title, so that a name in it is read as UTF-8, and the referrer line keeps the page's address
// from going along when a link is followed.
std::string Head(const std::string& title) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<meta name=\"referrer\" content=\"no-referrer\">\n<title>" +
         HtmlEscaped(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n";
}

constexpr const char* kFoot = "</body>\n</html>\n";

// "2026-12-17 02:54 UTC", in `format`'s strftime form.
std::string UtcDate(int64_t seconds, const char* format = "%Y-%m-%d %H:%M UTC") {
  // gmtime_r fills the caller's own `utc`, where gmtime would share one static result between
  // threads. The formatted text must fit in 31 characters and its terminator, since strftime
  // leaves the buffer's contents undefined when it does not; the default form takes 20.
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32];
  std::strftime(text, sizeof text, format, &utc);
  return text;
}

// The game time of `frames`: "m:ss", or "h:mm:ss" from an hour.
std::string GameTime(int64_t frames) {
  // Whole seconds, rounded down. At 60 frames a second, 215999 frames are 3599 s and give "59:59",
  // while 216000 give "1:00:00".
  const int64_t seconds = frames / FRAMES_PER_SECOND;
  char text[32];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  }
  return text;
}

// The time a run was played in, less its pauses, and the pauses; "not
// told" for a run listed before the board kept it.
std::string PlayedIn(const StoredRun& run) {
  if (run.wall_seconds <= 0) return "not told";
  // Seconds become frames, at 60 a second, only so that GameTime can write them; the 0.5 rounds to
  // the nearest frame, so that a value just under a whole second is not cut to the one before.
  // With 125 s of wall time and 5 s paused, 120 s make 7200 frames: "2:00 (paused 0:05)".
  std::string text =
      GameTime(static_cast<int64_t>((run.wall_seconds - run.paused_seconds) * 60 + 0.5));
  // A pause under a second is still taken off the time above, but not told, as it would read
  // "0:00".
  if (run.paused_seconds >= 1) {
    text += " (paused " + GameTime(static_cast<int64_t>(run.paused_seconds * 60 + 0.5)) + ")";
  }
  return text;
}

// Escapes both parts, so an `&` or a quote in an address cannot end the attribute. It takes the
// address as it is; the ones given here are the server's own paths and the links from WatchLink.
std::string Link(const std::string& href, const std::string& text) {
  return "<a href=\"" + HtmlEscaped(href) + "\">" + HtmlEscaped(text) + "</a>";
}

std::string RunPath(int64_t id) {
  return "/runs/" + std::to_string(id);
}

std::string DemoPath(int64_t id) {
  return "/api/runs/" + std::to_string(id) + "/demo";
}

}  // namespace

std::string HtmlEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // One pass, so the `&` of a reference just written is not escaped again. Text that already holds
  // "&lt;" becomes "&amp;lt;" and shows as it was typed. The bytes of a multibyte UTF-8 character
  // are all 0x80 or more, so they match no case and pass unchanged.
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool ValidPageUrl(const std::string& url, std::string* error) {
  // Writes the reason and returns false, so each check below can refuse in one statement. `error`
  // is left alone when the URL passes.
  const auto refuse = [&](const std::string& why) {
    *error = "--page-url needs the game's page as http://HOST/PATH or https://HOST/PATH (" + why +
             "), not \"" + url + "\"";
    return false;
  };
  if (url.size() > 1000) return refuse("at most 1000 characters");
  for (const char c : url) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte >= 0x7f || c == '"' || c == '<' || c == '>' || c == '\\') {
      return refuse("printable ASCII without spaces, quotes or angle brackets");
    }
  }
  size_t host = 0;
  // rfind from position 0 only tests the start of the text. The scheme must be in lower case, and
  // `host` becomes the index just after it.
  if (url.rfind("https://", 0) == 0) {
    host = 8;
  } else if (url.rfind("http://", 0) == 0) {
    host = 7;
  } else {
    return refuse("an absolute http or https URL");
  }
  // WatchLink appends its own "#run=", and a URL has only one fragment.
  if (url.find('#') != std::string::npos) return refuse("without a fragment");
  // The host part ends at the first `/` or `?`, or at the end of the text when there is neither. A
  // slash right after the scheme makes it empty, which is refused. An `@` is refused only in this
  // part; in the path it may stand.
  const size_t host_end = url.find_first_of("/?", host);
  const std::string authority = url.substr(host, host_end - host);
  if (authority.empty() || authority.find('@') != std::string::npos) {
    return refuse("a host, without a user");
  }
  return true;
}

std::string WatchLink(const std::string& page_url, const std::string& text) {
  // The size limit is on the demo before it is compressed. Each failure, a failed compression too,
  // gives an empty string and drops the reason: the pages then simply leave the link out.
  if (page_url.empty() || text.empty() || text.size() > RUN_LINK_MAX_BYTES) return {};
  std::string packed;
  std::string reason;
  if (!DeflateRaw(text, &packed, &reason)) return {};
  return page_url + "#run=" + Base64Url(packed);
}

// Ranks are counted from the rows' order, not read from the runs, so `rows` must start at the
// board's first place; a part from its middle would be numbered from 1 again. Equal scores still
// get different ranks.
std::string BoardHtml(const std::vector<BoardPageRow>& rows) {
  std::string page = Head("Rungs \u2014 best runs");
  page += "<h1>Rungs \u2014 best runs</h1>\n<p class=\"note\">";
  page += kProof;
  page += "</p>\n<p class=\"note\">";
  page += kPaceNote;
  page += "</p>\n";
  if (rows.empty()) {
    page += "<p>No run is listed yet.</p>\n";
    return page + kFoot;
  }
  page +=
      "<table>\n<thead><tr><th>#</th><th>Name</th><th>Score</th><th>Stage</th><th>Date</th>"
      "<th>Attempts</th><th>Game time</th><th>Played in</th><th>Run</th></tr></thead>\n"
      "<tbody>\n";
  int64_t rank = 0;
  for (const BoardPageRow& row : rows) {
    const StoredRun& run = row.run;
    // The name is the only free text in the row, so it alone needs escaping here; the rest are
    // numbers and dates. The hour sits in its own `time` span because the style hides that class
    // on narrow screens, leaving the day.
    page += "<tr><td class=\"n\">" + std::to_string(++rank) + "</td><td class=\"name\">" +
            HtmlEscaped(run.name) + "</td><td class=\"n\">" + std::to_string(run.score) +
            "</td><td class=\"n\">" + std::to_string(run.stage) + "</td><td class=\"date\">" +
            UtcDate(run.submitted, "%Y-%m-%d") + "<span class=\"time\"> " +
            UtcDate(run.submitted, "%H:%M UTC") + "</span></td><td class=\"n\">" +
            std::to_string(run.attempts) + "</td><td class=\"n\">" + GameTime(run.frames) +
            "</td><td class=\"n\">" + PlayedIn(run) + "</td><td class=\"run\">";
    if (!row.watch.empty()) page += Link(row.watch, "watch") + " \u00b7 ";
    page += Link(RunPath(run.id), "the run") + "</td></tr>\n";
  }
  page += "</tbody>\n</table>\n";
  return page + kFoot;
}

std::string RunHtml(const StoredRun& run, int64_t rank, const std::string& watch) {
  std::string page = Head("Rungs \u2014 the run of " + run.name);
  page += "<h1>The run of " + HtmlEscaped(run.name) + "</h1>\n<dl>\n";
  // Escapes term and value both, so the rows below pass the name and the refusal's reason raw. The
  // heading above is built without it and escapes the name itself.
  const auto item = [&](const std::string& term, const std::string& value) {
    page += "<dt>" + HtmlEscaped(term) + "</dt><dd>" + HtmlEscaped(value) + "</dd>\n";
  };
  item("Name", run.name);
  // `rank` is read only for a listed run; for the other states its value does not matter. A state
  // without a case here would show only its name and the time it was sent.
  switch (run.status) {
    case RunStatus::Listed:
      item("Status", "listed, rank " + std::to_string(rank));
      item("Score", std::to_string(run.score));
      item("Stage", std::to_string(run.stage));
      item("Game time", GameTime(run.frames) + " (" + std::to_string(run.frames) + " frames)");
      item("Played in", PlayedIn(run));
      item("Attempts", std::to_string(run.attempts) + " tickets of " + run.name);
      if (run.slowed) {
        item("Pace",
             "slowed: its frames came slower than the game's 60 a second, so it is "
             "listed with the slowed runs alone");
      }
      break;
    case RunStatus::Queued:
    case RunStatus::Verifying:
      item("Status", "being replayed by the board; its score is listed once it is checked");
      break;
    case RunStatus::Refused:
      item("Status", "not listed: " + run.error);
      break;
  }
  item("Sent", UtcDate(run.submitted));
  page += "</dl>\n";
  // The links and the statement of proof are for runs whose replay has passed; a queued or refused
  // run gets neither.
  if (run.status == RunStatus::Listed) {
    page += "<p>";
    if (!watch.empty()) page += Link(watch, "Watch this run") + " \u00b7 ";
    page += Link(DemoPath(run.id), "its demo") +
            " (play it with <code>rungs --playdemo FILE</code>, or check it with "
            "<code>rungs-verify FILE</code>)</p>\n";
    page += "<p class=\"note\">";
    page += kProof;
    page += "</p>\n";
  }
  page += "<p>" + Link("/", "The best runs") + "</p>\n";
  return page + kFoot;
}

// Both arguments are raw text, so a message may quote what a visitor sent; markup in it shows as
// text.
std::string MessageHtml(const std::string& heading, const std::string& message) {
  std::string page = Head("Rungs \u2014 " + heading);
  page += "<h1>" + HtmlEscaped(heading) + "</h1>\n<p>" + HtmlEscaped(message) + "</p>\n<p>" +
          Link("/", "The best runs") + "</p>\n";
  return page + kFoot;
}
