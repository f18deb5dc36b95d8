// The saved table's text: what it reads, what it turns away, and where a new
// score goes.
#include "scores/score_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* const kHeader = "rungs-scores 1\n";

TEST(ScoreTable, ReadsWhatItWrites) {
  const ScoreTable table = {
      {5200, 1765843200, 2, 8123, "20251216-000000-5200.demo"},
      {5200, 1765843300, 1, 4000, ""},
      {100, 0, 1, 0, "a.demo"},
  };
  ScoreTable read;
  std::string error;
  ASSERT_TRUE(ParseScoreTable(FormatScoreTable(table), "s.txt", &read, &error)) << error;
  EXPECT_EQ(read, table);
  EXPECT_EQ(FormatUtcTime(1765843200), "2025-12-16T00:00:00Z");
  EXPECT_EQ(FormatUtcTime(253402300799), "9999-12-31T23:59:59Z");
}

// Each damaged table is turned away at its line, whatever was done to it.
TEST(ScoreTable, DamagedTablesAreTurnedAwayAtTheirLine) {
  const std::string row = "100 2026-12-16T19:06:24Z 1 60 -\n";
  struct Case {
    std::string text;
    const char* error;
  };
  const Case cases[] = {
      {"", "s.txt:1: not a score table: the first line must be \"rungs-scores 1\""},
      {"\x7f"
       "ELF\x01\x01",
       "s.txt:1: not a score table: the first line must be \"rungs-scores 1\""},
      {"rungs-scores 2\n",
       "s.txt:1: a score table of another format (this game reads \"rungs-scores 1\")"},
      {std::string(kHeader) + "-100 2026-12-16T19:06:24Z 1 60 -\n",
       "s.txt:2: expected a score, a multiple of 100 from 0 to 99999900, found \"-100\""},
      {std::string(kHeader) + "150 2026-12-16T19:06:24Z 1 60 -\n",
       "s.txt:2: expected a score, a multiple of 100 from 0 to 99999900, found \"150\""},
      {std::string(kHeader) + "99999999999999999999999 2026-12-16T19:06:24Z 1 60 -\n",
       "s.txt:2: expected a score, a multiple of 100 from 0 to 99999900, found "
       "\"99999999999999999999999\""},
      {std::string(kHeader) + "100 2026-02-30T19:06:24Z 1 60 -\n",
       "s.txt:2: expected the time the score was made (as 2026-12-16T19:06:24Z), found "
       "\"2026-02-30T19:06:24Z\""},
      {std::string(kHeader) + "100 2026-12-16T19:06:24Z 5 60 -\n",
       "s.txt:2: expected a stage from 1 to 4, found \"5\""},
      {std::string(kHeader) + "100 2026-12-16T19:06:24Z 1 -60 -\n",
       "s.txt:2: expected the frames played, from 0 to 2147483647, found \"-60\""},
      {std::string(kHeader) + "100 2026-12-16T19:06:24Z 1 60 ../../etc/passwd\n",
       "s.txt:2: expected a replay's file name (NAME.demo) or \"-\", found \"../../etc/passwd\""},
      {std::string(kHeader) + "100 2026-12-16T19:06:24Z 1 60 - extra\n",
       "s.txt:2: more than a score's six fields"},
      {std::string(kHeader) + row + row, "s.txt:3: the same run twice"},
      {std::string(kHeader) + "100 2026-12-16T19:06:24Z 1 60 -\n200 2026-12-16T19:06:25Z 1 60 -\n",
       "s.txt:3: not best first"},
      {std::string(kHeader) + "600 2026-12-16T19:06:24Z 1 60 -\n500 2026-12-16T19:06:24Z 1 60 -\n"
                              "400 2026-12-16T19:06:24Z 1 60 -\n300 2026-12-16T19:06:24Z 1 60 -\n"
                              "200 2026-12-16T19:06:24Z 1 60 -\n100 2026-12-16T19:06:24Z 1 60 -\n",
       "s.txt:7: more than 5 scores"},
      {std::string(kHeader) + "100 2026-12-16T19:06:24Z 1 60 -" + std::string(1, '\0') + "\n",
       "s.txt:2: not a text file (a NUL byte)"},
  };
  for (const Case& c : cases) {
    ScoreTable table = {{100, 0, 1, 0, ""}};
    std::string error;
    EXPECT_FALSE(ParseScoreTable(c.text, "s.txt", &table, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
    EXPECT_TRUE(table.empty());
  }
}

// Two runs with the same score in the same second (two copies of the game,
// or a clock given) but other frames are two runs: both are kept, and the
// table they make reads back. The later is put down a second later, as
// older games take two rows of the same score and second for one run; a
// table such a game wrote with them reads all the same.
TEST(ScoreTable, RunsOfTheSameScoreAndSecondAreBothKeptAndReadBack) {
  ScoreTable table;
  const ScoreEntry first = {5200, 1765843200, 2, 8123, "a.demo"};
  const ScoreEntry second = {5200, 1765843200, 2, 8150, "b.demo"};
  const ScoreEntry third = {5200, 1765843200, 1, 7000, ""};
  EXPECT_TRUE(AddScoreEntry(&table, first));
  EXPECT_TRUE(AddScoreEntry(&table, second));
  EXPECT_TRUE(AddScoreEntry(&table, third));
  EXPECT_FALSE(AddScoreEntry(&table, first));                     // the same run again
  EXPECT_FALSE(AddScoreEntry(&table, {100, 0, 1, 1, "b.demo"}));  // its replay is another's
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0], first);
  EXPECT_EQ(table[1].made, 1765843201);
  EXPECT_EQ(table[1].frames, 8150);
  EXPECT_EQ(table[2].made, 1765843202);
  ScoreTable read;
  std::string error;
  ASSERT_TRUE(ParseScoreTable(FormatScoreTable(table), "s.txt", &read, &error)) << error;
  EXPECT_EQ(read, table);

  const std::string older = std::string(kHeader) +
                            "5200 2025-12-16T00:00:00Z 2 8123 a.demo\n"
                            "5200 2025-12-16T00:00:00Z 2 8150 b.demo\n";
  ASSERT_TRUE(ParseScoreTable(older, "s.txt", &read, &error)) << error;
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[1].frames, 8150);
  EXPECT_TRUE(AddScoreEntry(&read, third));
  EXPECT_EQ(read[2].made, 1765843201);
  ASSERT_TRUE(ParseScoreTable(FormatScoreTable(read), "s.txt", &table, &error)) << error;
}

// The writer never puts down a row its reader would turn away.
TEST(ScoreTable, AnEntryNoTableCouldHoldIsNotAdded) {
  const ScoreEntry cases[] = {
      {150, 0, 1, 0, ""},                       // not a multiple of 100
      {SCORE_MAX + 100, 0, 1, 0, ""},           // too large
      {100, -1, 1, 0, ""},                      // before 1970
      {100, 253402300800, 1, 0, ""},            // after 9999
      {100, 0, 5, 0, ""},                       // no such stage
      {100, 0, 1, int64_t{INT32_MAX} + 1, ""},  // too many frames
      {100, 0, 1, 0, "../x.demo"},              // no replay's name
  };
  for (const ScoreEntry& entry : cases) {
    ScoreTable table;
    EXPECT_FALSE(AddScoreEntry(&table, entry)) << entry.score << " " << entry.made;
    EXPECT_TRUE(table.empty());
  }
  // The last second a table can say is kept, but no second after it.
  ScoreTable table;
  EXPECT_TRUE(AddScoreEntry(&table, {100, 253402300799, 1, 0, ""}));
  EXPECT_FALSE(AddScoreEntry(&table, {100, 253402300799, 1, 1, ""}));
}

// A byte order mark, as an editor may save the table, is no damage.
TEST(ScoreTable, AByteOrderMarkIsSkipped) {
  ScoreTable read;
  std::string error;
  ASSERT_TRUE(
      ParseScoreTable("\xEF\xBB\xBF" + std::string(kHeader) + "100 2026-12-16T19:06:24Z 1 60 -\n",
                      "s.txt", &read, &error))
      << error;
  EXPECT_EQ(read.size(), 1u);
  EXPECT_FALSE(ParseScoreTable("\xEF\xBB" + std::string(kHeader), "s.txt", &read, &error));
}

// A new score goes below every better or equal one, as in the game; the
// sixth falls off; the same run is not added twice.
TEST(ScoreTable, ANewScoreGoesBelowEqualOnes) {
  ScoreTable table;
  for (int32_t score : {300, 500, 300, 100, 200}) {
    EXPECT_TRUE(
        AddScoreEntry(&table, {score, score + static_cast<int64_t>(table.size()), 1, 0, ""}));
  }
  ScoreEntry late_300 = {300, 1000, 1, 0, "late.demo"};
  EXPECT_TRUE(AddScoreEntry(&table, late_300));
  ASSERT_EQ(table.size(), 5u);
  EXPECT_EQ(table[0].score, 500);
  EXPECT_EQ(table[1].made, 300);  // the first 300
  EXPECT_EQ(table[2].made, 302);  // the second
  EXPECT_EQ(table[3], late_300);
  EXPECT_EQ(table[4].score, 200);                              // 100 fell off
  EXPECT_FALSE(AddScoreEntry(&table, {100, 5000, 1, 0, ""}));  // not among the best
  EXPECT_FALSE(AddScoreEntry(&table, late_300));               // there already
  EXPECT_EQ(table.size(), 5u);
}

}  // namespace
