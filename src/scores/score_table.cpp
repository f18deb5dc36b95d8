/*
 * Turns the text of a score table into rows and back, and puts new runs in their place.
 * ParseScoreTable cuts lines into words with NextWord, checks each field and stops at the first
 * fault; FormatScoreTable writes rows the parser accepts, provided they satisfy Writable.
 * AddScoreEntry tests Writable and SameRun before it changes the table, so what it inserts can be
 * read back. Better gives both reader and writer one order, and the two calendar functions carry
 * times between text and seconds. Nothing here touches the disk or keeps state between calls.
 */
#include "scores/score_table.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>

namespace {

// Written out and quoted in errors from here, but ParseScoreTable compares the two words
// separately with its own literals; a new format number must be changed there too.
constexpr std::string_view kHeader = "rungs-scores 1";

// Returns an empty view once only blanks are left, which callers use both for "field missing" and
// for "nothing more on the line". The view points into the caller's text, so it lives no longer
// than that text.
std::string_view NextWord(std::string_view* rest) {
  const size_t start = rest->find_first_not_of(" \t\r");
  if (start == std::string_view::npos) {
    *rest = {};
    return {};
  }
  const size_t end = rest->find_first_of(" \t\r", start);
  const std::string_view word = rest->substr(start, end - start);
  *rest = end == std::string_view::npos ? std::string_view{} : rest->substr(end);
  return word;
}

bool ParseNumber(std::string_view word, int64_t* value) {
  // Eighteen digits always fit an int64_t, so the conversion cannot overflow; longer words are
  // refused even if they are only leading zeros.
  if (word.empty() || word.size() > 18) return false;
  for (char c : word) {
    if (c < '0' || c > '9') return false;
  }
  return std::from_chars(word.data(), word.data() + word.size(), *value).ec == std::errc();
}

// Days since 1970-01-01 of a date in the Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Counts years from March, so that a leap day falls at the end of its year: January and February
  // belong to the year before. For 2026-12-16, era is 5, yoe 26, doy 290 and doe 9786, which gives
  // day 20803.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, int64_t* m, int64_t* d) {
  // Moves day 0 from 1970-01-01 to 0000-03-01, where a 400-year era of 146097 days begins.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp + (mp < 10 ? 3 : -9);
  *y = yoe + era * 400 + (*m <= 2);
}

// The last second a table can say: 9999-12-31T23:59:59Z.
constexpr int64_t kLastSecond = 253402300799;

// Whether the reader takes `entry` as a row.
bool Writable(const ScoreEntry& entry) {
  // These limits repeat the ones ParseScoreTable applies to each field. Loosen one here alone and
  // a saved table would be refused when next read.
  return entry.score >= 0 && entry.score <= SCORE_MAX && entry.score % 100 == 0 &&
         entry.made >= 0 && entry.made <= kLastSecond && entry.stage >= 1 && entry.stage <= 4 &&
         entry.frames >= 0 && entry.frames <= INT32_MAX &&
         (entry.replay.empty() || IsReplayName(entry.replay));
}

bool Better(const ScoreEntry& a, const ScoreEntry& b) {
  // Strict: two entries with equal score and time are neither better than the other, so the
  // reader's order check lets such neighbours through.
  return a.score > b.score || (a.score == b.score && a.made < b.made);
}

}  // namespace

bool SameRun(const ScoreEntry& a, const ScoreEntry& b) {
  // Empty replay names are left out of the comparison; otherwise any two runs without a replay
  // would count as one.
  return (a.score == b.score && a.made == b.made && a.frames == b.frames) ||
         (!a.replay.empty() && a.replay == b.replay);
}

// Expects zero or more seconds, since division and remainder round toward zero and a negative time
// would give negative hours.
std::string FormatUtcTime(int64_t seconds) {
  int64_t y, m, d;
  CivilFromDays(seconds / 86400, &y, &m, &d);
  const int64_t in_day = seconds % 86400;
  char text[32];
  std::snprintf(text, sizeof text,
                "%04" PRId64 "-%02" PRId64 "-%02" PRId64 "T%02" PRId64 ":%02" PRId64 ":%02" PRId64
                "Z",
                y, m, d, in_day / 3600, in_day / 60 % 60, in_day % 60);
  return text;
}

bool ParseUtcTime(std::string_view text, int64_t* seconds) {
  // YYYY-MM-DDTHH:MM:SSZ, from 1970 to 9999.
  if (text.size() != 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != 'Z') {
    return false;
  }
  int64_t y, mo, d, h, mi, s;
  if (!ParseNumber(text.substr(0, 4), &y) || !ParseNumber(text.substr(5, 2), &mo) ||
      !ParseNumber(text.substr(8, 2), &d) || !ParseNumber(text.substr(11, 2), &h) ||
      !ParseNumber(text.substr(14, 2), &mi) || !ParseNumber(text.substr(17, 2), &s)) {
    return false;
  }
  // The day has no upper limit here; the round trip below finds days past the month's end.
  if (y < 1970 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 59) return false;
  const int64_t days = DaysFromCivil(y, mo, d);
  int64_t y2, m2, d2;
  CivilFromDays(days, &y2, &m2, &d2);
  // For example 2026-02-30 counts on to 2 March, and 2 is not 30.
  if (d2 != d) return false;  // no such day in that month
  *seconds = days * 86400 + h * 3600 + mi * 60 + s;
  return true;
}

bool IsReplayName(std::string_view name) {
  // The suffix test must come before front(), which may not be called on an empty name.
  if (name.size() > 64 || !name.ends_with(".demo") || name.front() == '.') return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' ||
           c == '_' || c == '.';
  });
}

bool ParseScoreTable(std::string_view text, const std::string& path, ScoreTable* table,
                     std::string* error) {
  table->clear();
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // as some editors save it
  bool have_header = false;
  int number = 0;
  // Clears the rows read so far, so a caller never gets part of a table along with an error.
  auto fail = [&](const std::string& what) {
    *error = path + ":" + std::to_string(number) + ": " + what;
    table->clear();
    return false;
  };
  while (!text.empty()) {
    ++number;
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // Tested before the comment is cut off, so a NUL inside a comment is refused as well.
    if (line.find('\0') != std::string_view::npos) return fail("not a text file (a NUL byte)");
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) {
      line = line.substr(0, hash);
    }
    std::string_view rest = line;
    const std::string_view first = NextWord(&rest);
    // Blank and comment lines are skipped but have been counted, which keeps the line numbers in
    // errors true to the file.
    if (first.empty()) continue;
    if (!have_header) {
      if (first != "rungs-scores")
        return fail("not a score table: the first line must be \"" + std::string(kHeader) + "\"");
      if (NextWord(&rest) != "1" || !NextWord(&rest).empty()) {
        return fail("a score table of another format (this game reads \"" + std::string(kHeader) +
                    "\")");
      }
      have_header = true;
      continue;
    }
    ScoreEntry entry;
    int64_t value = 0;
    if (!ParseNumber(first, &value) || value > SCORE_MAX || value % 100 != 0) {
      return fail("expected a score, a multiple of 100 from 0 to " + std::to_string(SCORE_MAX) +
                  ", found \"" + std::string(first) + "\"");
    }
    entry.score = static_cast<int32_t>(value);
    const std::string_view made = NextWord(&rest);
    if (!ParseUtcTime(made, &entry.made)) {
      return fail("expected the time the score was made (as 2026-12-16T19:06:24Z), found \"" +
                  std::string(made) + "\"");
    }
    const std::string_view stage = NextWord(&rest);
    if (!ParseNumber(stage, &value) || value < 1 || value > 4) {
      return fail("expected a stage from 1 to 4, found \"" + std::string(stage) + "\"");
    }
    entry.stage = static_cast<int32_t>(value);
    const std::string_view frames = NextWord(&rest);
    if (!ParseNumber(frames, &entry.frames) || entry.frames > INT32_MAX) {
      return fail("expected the frames played, from 0 to " + std::to_string(INT32_MAX) +
                  ", found \"" + std::string(frames) + "\"");
    }
    const std::string_view replay = NextWord(&rest);
    // A missing column arrives as an empty word, which IsReplayName refuses; a row without a
    // replay must say "-".
    if (replay != "-" && !IsReplayName(replay)) {
      return fail("expected a replay's file name (NAME.demo) or \"-\", found \"" +
                  std::string(replay) + "\"");
    }
    if (replay != "-") entry.replay = replay;
    if (!NextWord(&rest).empty()) return fail("more than a score's six fields");
    if (static_cast<int>(table->size()) == SCORE_TABLE_ROWS) {
      return fail("more than " + std::to_string(SCORE_TABLE_ROWS) + " scores");
    }
    // Comparing with the row just before is enough, as the rows before that are already in order.
    // Duplicates need the full loop below, because a replay name can recur at any distance.
    if (!table->empty() && Better(entry, table->back())) return fail("not best first");
    for (const ScoreEntry& other : *table) {
      if (SameRun(other, entry)) return fail("the same run twice");
    }
    table->push_back(entry);
  }
  if (!have_header) {
    number = 1;
    return fail("not a score table: the first line must be \"" + std::string(kHeader) + "\"");
  }
  return true;
}

std::string FormatScoreTable(const ScoreTable& table) {
  std::string text = std::string(kHeader) + "\n# score  made  stage  frames  replay\n";
  for (const ScoreEntry& entry : table) {
    // A row within Writable's limits takes at most 108 characters, 64 of them the replay's name,
    // so nothing is cut short.
    char line[160];
    std::snprintf(line, sizeof line, "%d %s %d %" PRId64 " %s\n", entry.score,
                  FormatUtcTime(entry.made).c_str(), entry.stage, entry.frames,
                  entry.replay.empty() ? "-" : entry.replay.c_str());
    text += line;
  }
  return text;
}

bool AddScoreEntry(ScoreTable* table, const ScoreEntry& added) {
  if (!Writable(added)) return false;  // a row no game could read back
  // Must precede the change of time below: once moved to another second, the same run would no
  // longer match on score, time and frames.
  for (const ScoreEntry& other : *table) {
    if (SameRun(other, added)) return false;
  }
  ScoreEntry entry = added;
  auto taken = [&] {
    return std::any_of(table->begin(), table->end(), [&](const ScoreEntry& other) {
      return other.score == entry.score && other.made == entry.made;
    });
  };
  // With 5200 already at 19:06:24 and 19:06:25, a different run of 5200 made at 19:06:24 goes down
  // as 19:06:26.
  while (taken()) {
    if (++entry.made > kLastSecond) return false;
  }
  const auto place = std::find_if(table->begin(), table->end(),
                                  [&](const ScoreEntry& other) { return Better(entry, other); });
  const auto at = table->insert(place, entry);
  // Worked out before the resize, which may remove the new row and leave `at` invalid. In a full
  // table of five, an entry worse than all lands at index 5, is cut off again, and the result is
  // false.
  const bool kept = at - table->begin() < SCORE_TABLE_ROWS;
  if (static_cast<int>(table->size()) > SCORE_TABLE_ROWS) table->resize(SCORE_TABLE_ROWS);
  return kept;
}
