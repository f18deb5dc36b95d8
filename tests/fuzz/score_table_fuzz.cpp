// Fuzz target for the saved score table: any bytes are read as scores.txt; a
// table that reads is written and read back to the same table and the same
// text. Then the bytes are taken as runs to add (scores, seconds and frames
// drawn close together, so that runs meet), and every table the writer
// makes from them is one the reader reads back as it was. Built with clang's
// libFuzzer (tools/run-fuzz).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scores/score_table.h"

namespace {

// Whether two rows share a score and a second (older games took them for
// one run).
bool SharesASecond(const ScoreTable& table) {
  for (size_t a = 0; a < table.size(); ++a) {
    for (size_t b = 0; b < a; ++b) {
      if (table[a].score == table[b].score && table[a].made == table[b].made) return true;
    }
  }
  return false;
}

// Reads `text` back and checks it is `table`, and that it writes as `text`.
void ExpectReadsBack(const std::string& text, const ScoreTable& table) {
  ScoreTable again;
  std::string error;
  if (!ParseScoreTable(text, "again.txt", &again, &error)) std::abort();
  if (again != table) std::abort();
  if (FormatScoreTable(again) != text) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ScoreTable table;
  std::string error;
  if (ParseScoreTable(text, "fuzz.txt", &table, &error)) {
    if (table.size() > SCORE_TABLE_ROWS) std::abort();
    ExpectReadsBack(FormatScoreTable(table), table);
  } else {
    if (error.rfind("fuzz.txt:", 0) != 0) std::abort();  // every fault names the file and line
    if (!table.empty()) std::abort();
  }

  // Runs added one by one, 8 bytes each, to the table read (or to none).
  const bool shared_before = SharesASecond(table);
  constexpr const char* kReplays[] = {
      "", "", "a.demo", "b.demo", "20261216-190624-5200.demo", "../x.demo"};
  constexpr int64_t kBase = 1765843200;  // 2025-12-16T00:00:00Z
  constexpr int64_t kLastSecond = 253402300799;
  for (size_t at = 0; at + 8 <= size; at += 8) {
    const uint8_t* run = data + at;
    ScoreEntry entry;
    entry.score = run[0] == 255 ? 150 : (run[0] % 16) * 100;  // 150: no score the game makes
    switch (run[1] % 8) {
      case 0:
        entry.made = kLastSecond - (run[2] % 3);
        break;
      case 1:
        entry.made = -(run[2] % 2);
        break;
      default:
        entry.made = kBase + run[2] % 4;
    }
    entry.stage = run[3] % 6;
    entry.frames = run[4] == 255 ? int64_t{INT32_MAX} + run[5] % 2 : run[4] % 4;
    entry.replay = kReplays[run[6] % std::size(kReplays)];
    const ScoreTable before = table;
    const bool added = AddScoreEntry(&table, entry);
    if (!added && table.size() > before.size()) std::abort();
    if (table.size() > SCORE_TABLE_ROWS) std::abort();
    ExpectReadsBack(FormatScoreTable(table), table);
    if (!shared_before && SharesASecond(table)) std::abort();
  }
  return 0;
}
