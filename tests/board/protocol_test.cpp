// The board's protocol read with no network: which answers are tickets, what
// each answer to a run says and whether the run is worth keeping, and the
// kept runs' files.

#include "board/protocol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "board/kept_runs.h"
#include "platform/platform.h"

namespace {

TEST(BoardProtocol, TakesOnlyTicketsOfTheBoardsShape) {
  const std::string longest(BOARD_MAX_TICKET_BYTES, 'a');
  const struct {
    long status;
    std::string body;
    bool taken;
  } cases[] = {
      {201, R"({"ticket":"abc123","clock":1700000000})", true},
      {201, R"({"ticket":")" + longest + R"(","clock":0})", true},
      {201, R"({"ticket":")" + longest + R"(a","clock":0})", false},  // too long
      {201, R"({"ticket":"abc","clock":)" + std::to_string(LATEST_CLOCK_SECONDS) + "}", true},
      {201, R"({"ticket":"abc","clock":)" + std::to_string(LATEST_CLOCK_SECONDS + 1) + "}", false},
      {201, R"({"ticket":"abc","clock":-1})", false},
      {201, R"({"ticket":"","clock":5})", false},
      {201, R"({"ticket":"abc","clock":"5"})", false},
      {201, R"({"ticket":7,"clock":5})", false},
      {201, R"({"clock":5})", false},
      {201, "not json", false},
      {200, R"({"ticket":"abc","clock":5})", false},  // not a ticket given out
      {0, "", false},
  };
  for (const auto& c : cases) {
    BoardTicket ticket;
    EXPECT_EQ(ReadTicket({c.status, c.body, ""}, &ticket), c.taken) << c.status << " " << c.body;
  }
  BoardTicket ticket;
  ASSERT_TRUE(ReadTicket({201, R"({"ticket":"abc123","clock":1700000000})", ""}, &ticket));
  EXPECT_EQ(ticket.ticket, "abc123");
  EXPECT_EQ(ticket.clock, 1700000000);
}

TEST(BoardProtocol, SaysWhatTheBoardAnsweredAndWhatIsWorthSendingAgain) {
  const std::string url = "http://board.example/";
  const struct {
    long status;
    std::string body;
    bool polled;
    RunVerdict verdict;
    std::string message;
    bool keep;
  } cases[] = {
      {201, R"({"id":31,"score":4200,"stage":2,"rank":7})", false, RunVerdict::Listed,
       "the board listed the run: score 4200, stage 2, rank 7 (http://board.example/api/runs/31)",
       false},
      {202, R"({"id":31})", false, RunVerdict::Queued, "", false},
      {400, R"({"error":"the ticket has expired"})", false, RunVerdict::Refused,
       "the board refused the run: the ticket has expired", false},
      {422, R"({"error":"a name of 1 to 16 letters"})", false, RunVerdict::Refused,
       "the board refused the run: a name of 1 to 16 letters", true},
      {429, "", false, RunVerdict::Refused, "the board refused the run: the board answered 429",
       true},
      {503, "<html>", false, RunVerdict::Refused,
       "the board refused the run: the board answered 503", true},
      {0, "", false, RunVerdict::NoAnswer, "board offline (Connection refused)", true},
      {200, R"({"status":"listed","id":3,"score":0,"stage":1,"rank":1})", true, RunVerdict::Listed,
       "the board listed the run: score 0, stage 1, rank 1 (http://board.example/api/runs/3)",
       false},
      {200, R"({"status":"refused","error":"the run is not one game"})", true, RunVerdict::Refused,
       "the board refused the run: the run is not one game", false},
      {200, R"({"status":"queued"})", true, RunVerdict::Queued, "", false},
      {0, "", true, RunVerdict::NoAnswer, "", false},  // asked after again
  };
  for (const auto& c : cases) {
    const RunAnswer run = ReadRunAnswer(url, {c.status, c.body, "Connection refused"}, c.polled);
    EXPECT_EQ(run.verdict, c.verdict) << c.status << " " << c.body;
    EXPECT_EQ(run.message, c.message) << c.status << " " << c.body;
    EXPECT_EQ(run.worth_keeping, c.keep) << c.status << " " << c.body;
  }
  EXPECT_EQ(ReadRunAnswer(url, {202, R"({"id":31})", ""}, false).run_id, 31);
  EXPECT_EQ(BoardRoot("https://b.example//"), "https://b.example/");
  EXPECT_EQ(BoardRoot("https://b.example"), "https://b.example/");
}

// A kept run is its ticket's line and the demo as it was; a ticket that is
// not letters and digits never makes a path.
TEST(BoardKeptRuns, KeepsTheRunWholeUnderItsTicketAndReadsItBack) {
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("rungs-kept-" + std::to_string(::getpid()));
  std::filesystem::remove_all(data);
  ::setenv("RUNGS_TEST_SCORES", (data / "rungs").c_str(), 1);
  const std::string demo = "rungs-demo 1\n0 clock 1700000000\n10 quit\n";
  const std::string line = KeepBoardRun("http://b/", "Ada", {"T1x", 1700000000}, demo);
  const std::filesystem::path kept = data / "rungs" / "board-run-T1x.demo";
  EXPECT_EQ(line, "the run is kept; send it within 6 hours of its start with: rungs --submit " +
                      kept.string() + " --board http://b/ --name \"Ada\"");
  std::ifstream in(kept, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "# board ticket T1x\n" + demo);
  std::string ticket, sent, error;
  ASSERT_TRUE(ReadKeptRun(text.str(), kept.string(), &ticket, &sent, &error));
  EXPECT_EQ(ticket, "T1x");
  EXPECT_EQ(sent, demo);
  EXPECT_TRUE(ReadKeptRun("# board ticket T2\r\nrest", "f", &ticket, &sent, &error));
  EXPECT_EQ(ticket, "T2");

  for (const char* bad : {"../x", "a/b", "a b", ""}) {
    EXPECT_EQ(KeepBoardRun("http://b/", "Ada", {bad, 0}, demo), "the run is not kept: a bad ticket")
        << bad;
  }
  EXPECT_FALSE(ReadKeptRun("rungs-demo 1\n", "run.demo", &ticket, &sent, &error));
  EXPECT_EQ(error, "run.demo:1: not a kept run: its first line is not \"# board ticket...\"");
  EXPECT_FALSE(ReadKeptRun("# board ticket T", "run.demo", &ticket, &sent, &error));

  // A folder that cannot be written (a file in its way): told, nothing kept.
  std::filesystem::remove_all(data);
  std::ofstream(data.string()) << "in the way";
  ::setenv("RUNGS_TEST_SCORES", data.c_str(), 1);
  EXPECT_EQ(KeepBoardRun("http://b/", "Ada", {"T3", 0}, demo).rfind("the run is not kept: ", 0),
            0u);
  std::filesystem::remove_all(data);
}

}  // namespace
