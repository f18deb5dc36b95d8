// The board's protocol read with no network: which answers are tickets, what
// each answer to a run says and whether the run is worth keeping, the kept
// runs' files and the names' keys.

#include "board/protocol.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "board/board_keys.h"
#include "board/kept_runs.h"
#include "platform/platform.h"

namespace {

// Feeds hand-built answers and texts straight to the functions that read and write the board's
// protocol, so no request is made. The tests mostly walk tables in which a row pairs an input with
// the result it must give, and single checks after a table cover what its columns do not show. The
// last two tests work on real files under the temporary directory. They point RUNGS_TEST_SCORES or
// RUNGS_TEST_SETTINGS at a folder of their own, which has to happen before the call that looks the
// folder up.
TEST(BoardProtocol, TakesOnlyTicketsOfTheBoardsShape) {
  // Exactly at the limit: the row that uses it as it is must be taken, and the row that adds one
  // more 'a' must be turned away. The clock gets the same pair, LATEST_CLOCK_SECONDS and one
  // second more.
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
    std::string key;
    EXPECT_EQ(ReadTicket({c.status, c.body, ""}, &ticket, &key), c.taken)
        << c.status << " " << c.body;
  }
  BoardTicket ticket;
  // Starts with text in it so that the check for an empty key proves ReadTicket clears it. A
  // string that began empty would pass even if the call never touched it.
  std::string key = "left over";
  // The extra "attempts" member must not spoil the reading: members the reader has no use for are
  // let through.
  ASSERT_TRUE(ReadTicket({201, R"({"ticket":"abc123","clock":1700000000,"attempts":3})", ""},
                         &ticket, &key));
  EXPECT_EQ(ticket.ticket, "abc123");
  EXPECT_EQ(ticket.clock, 1700000000);
  EXPECT_EQ(key, "");  // an owned name: no key given
  ASSERT_TRUE(ReadTicket({201, R"({"ticket":"t","clock":5,"key":"00ff"})", ""}, &ticket, &key));
  EXPECT_EQ(key, "00ff");
  // The bodies sent: the key only when there is one.
  EXPECT_EQ(TicketBody("Ada", ""), R"({"name":"Ada"})");
  // The whole text is compared, so the order of the members counts: they come out by name, "key"
  // before "name", and below "demo" before "name" before "ticket".
  EXPECT_EQ(TicketBody("Ada", "00ff"), R"({"key":"00ff","name":"Ada"})");
  // The expected text is a raw string: the demo's line break has to arrive as a backslash and an
  // n, since JSON allows no bare line break inside a string.
  EXPECT_EQ(RunBody("t", "Ada", "d\n", ""), R"({"demo":"d\n","name":"Ada","ticket":"t"})");
  EXPECT_EQ(ProgressBody("t", "d\"", true), R"({"demo":"d\"","paused":true,"ticket":"t"})");
}

// Every answer to a run: what the player is told, and whether the run is
// kept to send again. Only a listing, a run queued on the board and a
// refusal for good let it go; an answer the game does not understand (a
// proxy's redirection or refusal, a board of another kind) keeps it.
TEST(BoardProtocol, SaysWhatTheBoardAnsweredAndWhatIsWorthSendingAgain) {
  const std::string url = "http://board.example/";
  const std::string listed =
      "the board listed the run: score 4200, stage 2, rank 7 (http://board.example/api/runs/31)";
  // The ask changes how one and the same answer reads. A 409 for a used ticket is a plain refusal
  // on the first send, but on a second send the first may have used the ticket itself, so the
  // message points to the board instead. Under AskedAfter, a lost answer gives no message and is
  // not marked worth keeping.
  const RunAsk sent = RunAsk::Sent, again = RunAsk::SentAgain, after = RunAsk::AskedAfter;
  // Small differences between rows decide the outcome. A 422 with an "id" lets the run go, while
  // one without an id keeps it. A 403 with a JSON "error" is a refusal in the board's own words,
  // while a 403 with HTML counts as no answer; both keep the run. A 200 to a resend that lacks
  // "status" but has score, stage and rank still reads as Listed.
  const struct {
    long status;
    std::string body;
    RunAsk ask;
    RunVerdict verdict;
    std::string message;
    bool keep;
    bool went_out = false;  // no answer, but the request went out whole
  } cases[] = {
      {201, R"({"id":31,"score":4200,"stage":2,"rank":7})", sent, RunVerdict::Listed, listed,
       false},
      // The name's attempts, and a run listed among the slowed.
      {201, R"({"id":31,"score":4200,"stage":2,"rank":7,"attempts":12,"slowed":false})", sent,
       RunVerdict::Listed,
       "the board listed the run: score 4200, stage 2, rank 7, attempt 12 of the name "
       "(http://board.example/api/runs/31)",
       false},
      {201, R"({"id":31,"score":4200,"stage":2,"rank":1,"attempts":2,"slowed":true})", sent,
       RunVerdict::Listed,
       "the board listed the run as slowed (its frames came slower than 60 a second): score "
       "4200, stage 2, rank 1 among the slowed runs, attempt 2 of the name "
       "(http://board.example/api/runs/31)",
       false},
      {202, R"({"id":31})", sent, RunVerdict::Queued, "", false},
      // The same run sent again: the board answers with the run as it has it.
      {200, R"({"id":31,"status":"listed","score":4200,"stage":2,"rank":7})", again,
       RunVerdict::Listed, listed, false},
      {200, R"({"id":31,"score":4200,"stage":2,"frames":9,"rank":7})", again, RunVerdict::Listed,
       listed, false},
      {200, R"({"id":31,"status":"verifying"})", again, RunVerdict::Queued, "", false},
      {200, R"({"id":31,"status":"refused","error":"demo:4: a bad line"})", again,
       RunVerdict::Refused, "the board refused the run: demo:4: a bad line", false},
      // Refusals for good.
      {409, R"({"error":"the ticket was used by another run"})", sent, RunVerdict::Refused,
       "the board refused the run: the ticket was used by another run", false},
      {409, R"({"error":"the ticket was used by another run"})", again, RunVerdict::Refused,
       "the ticket was used (perhaps by this run: see http://board.example/)", false},
      {410, R"x({"error":"the ticket has expired (tickets last 6 hours)"})x", sent,
       RunVerdict::Refused,
       "the board refused the run: the ticket has expired (tickets last 6 hours)", false},
      {422, R"({"error":"the demo plays 2 games: a run is one","id":31})", sent,
       RunVerdict::Refused, "the board refused the run: the demo plays 2 games: a run is one",
       false},
      // Refusals that may be mended, or not the board's.
      {422, R"({"error":"a name of 1 to 16 letters"})", sent, RunVerdict::Refused,
       "the board refused the run: a name of 1 to 16 letters", true},
      {400, R"({"error":"the body is not JSON"})", sent, RunVerdict::Refused,
       "the board refused the run: the body is not JSON", true},
      {403, R"({"error":"the ticket is unknown"})", sent, RunVerdict::Refused,
       "the board refused the run: the ticket is unknown", true},
      {403, "<html>Forbidden</html>", sent, RunVerdict::NoAnswer, "the board answered 403", true},
      {401, "", sent, RunVerdict::NoAnswer, "the board answered 401", true},
      {413, "<html>", sent, RunVerdict::NoAnswer, "the board answered 413", true},
      {429, "", sent, RunVerdict::NoAnswer, "the board answered 429", true},
      {301, "", sent, RunVerdict::NoAnswer,
       "the board answered 301, which this game does not understand", true},
      {307, R"({"error":"elsewhere"})", again, RunVerdict::NoAnswer,
       "the board answered 307, which this game does not understand", true},
      {201, "not json", sent, RunVerdict::NoAnswer,
       "the board answered 201, which this game does not understand", true},
      {201, "{}", sent, RunVerdict::NoAnswer,
       "the board answered 201, which this game does not understand", true},
      {200, "{}", sent, RunVerdict::NoAnswer,
       "the board answered 200, which this game does not understand", true},
      {204, "", sent, RunVerdict::NoAnswer,
       "the board answered 204, which this game does not understand", true},
      {503, "<html>", sent, RunVerdict::NoAnswer, "the board answered 503 (it failed or is busy)",
       true},
      {503, R"({"error":"the board cannot write: the disk is full"})", sent, RunVerdict::NoAnswer,
       "the board could not take the run: the board cannot write: the disk is full", true},
      {0, "", sent, RunVerdict::NoAnswer, "board offline (Connection refused)", true},
      {0, "", sent, RunVerdict::NoAnswer,
       "the board's answer was cut off (Connection refused): it may have listed the run (see "
       "http://board.example/)",
       true, true},
      // Asked after.
      {200, R"({"status":"listed","id":3,"score":0,"stage":1,"rank":1})", after, RunVerdict::Listed,
       "the board listed the run: score 0, stage 1, rank 1 (http://board.example/api/runs/3)",
       false},
      {200, R"({"status":"refused","error":"the run is not one game"})", after, RunVerdict::Refused,
       "the board refused the run: the run is not one game", false},
      {200, R"({"status":"queued"})", after, RunVerdict::Queued, "", false},
      {0, "", after, RunVerdict::NoAnswer, "", false},  // asked after again
      {302, "", after, RunVerdict::NoAnswer, "", false},
  };
  for (const auto& c : cases) {
    // The connection error is set on all rows, though just those with status 0 may show it. The
    // exact comparison of messages therefore also proves that it does not slip into the others.
    HttpAnswer answer{c.status, c.body, "Connection refused"};
    // With status 0 this flag separates two cases: a request that never went out whole is "board
    // offline", while one that did may have been listed, so the player is told to look.
    answer.sent = c.went_out;
    const RunAnswer run = ReadRunAnswer(url, answer, c.ask);
    EXPECT_EQ(run.verdict, c.verdict) << c.status << " " << c.body;
    EXPECT_EQ(run.message, c.message) << c.status << " " << c.body;
    EXPECT_EQ(run.worth_keeping, c.keep) << c.status << " " << c.body;
  }
  // A queued run has an empty message, so its id is checked here on its own, for a first send
  // (202) and for a resend (200).
  EXPECT_EQ(ReadRunAnswer(url, {202, R"({"id":31})", ""}, sent).run_id, 31);
  EXPECT_EQ(ReadRunAnswer(url, {200, R"({"id":31,"status":"queued"})", ""}, again).run_id, 31);
  // Two slashes shrink to one and a missing one is added, so that a path such as "api/runs/31" can
  // be put straight after the root.
  EXPECT_EQ(BoardRoot("https://b.example//"), "https://b.example/");
  EXPECT_EQ(BoardRoot("https://b.example"), "https://b.example/");
}

// A kept run is its ticket's line and the demo as it was; a ticket that is
// not letters and digits never makes a path.
// The pages a ghost of the board is chosen from: the row around a name is
// only ever one of the page's rows.
TEST(BoardProtocol, ReadsScoresPagesAndTheRowAroundAName) {
  // A fragment without its outer braces, which the cases wrap and extend. Ada is row 0 and Bea row
  // 1.
  const std::string rows =
      R"("scores":[{"id":4,"name":"Ada","score":300},{"id":7,"name":"Bea","score":0}])";
  // The row around a name is rank - 1 - offset. Rank 12 at offset 10 gives 1, which is Bea. Rank
  // 13 gives 2, past the two rows, and rank 10 gives -1, before the first, so both pages are
  // refused whole. A page that names nobody reads well and has -1.
  const struct {
    long status;
    std::string body;
    bool read;
    int64_t around;
    std::string next;
  } cases[] = {
      {200, "{" + rows + R"(,"limit":2,"offset":0,"next":"0,7"})", true, -1, "0,7"},
      {200, R"({"scores":[],"limit":1,"offset":0})", true, -1, ""},
      {200, "{" + rows + R"(,"around":"Bea","rank":12,"offset":10})", true, 1, ""},
      {200, "{" + rows + R"(,"around":"Ada","rank":1,"offset":0})", true, 0, ""},
      {200, "{" + rows + R"(,"around":"Bea","rank":13,"offset":10})", false, -1, ""},
      {200, "{" + rows + R"(,"around":"Bea","rank":10,"offset":10})", false, -1, ""},
      {200, R"({"scores":[{"name":"Ada","score":300}]})", false, -1, ""},  // no id
      {200, R"({"scores":[{"id":4,"name":5}]})", false, -1, ""},
      {200, R"({"rows":[]})", false, -1, ""},
      {200, "not json", false, -1, ""},
      {404, R"({"error":"there is no run of Dee on the board"})", false, -1, ""},
  };
  for (const auto& c : cases) {
    HttpAnswer answer;
    answer.status = c.status;
    answer.body = c.body;
    ScoresPage page;
    ASSERT_EQ(ReadScoresPage(answer, &page), c.read) << c.body;
    // A refused page is not looked at further, so the -1 and "" in those rows are mere fillers.
    if (!c.read) continue;
    EXPECT_EQ(page.around, c.around) << c.body;
    EXPECT_EQ(page.next, c.next) << c.body;
  }
  HttpAnswer answer;
  answer.status = 200;
  // The rows alone make a page: limit, offset and next may all be absent.
  answer.body = "{" + rows + "}";
  ScoresPage page;
  ASSERT_TRUE(ReadScoresPage(answer, &page));
  ASSERT_EQ(page.rows.size(), 2u);
  EXPECT_EQ(page.rows[1].id, 7);
  EXPECT_EQ(page.rows[1].name, "Bea");
  EXPECT_EQ(page.rows[0].score, 300);

  EXPECT_EQ(QueryValue("Bea-2_x.~"), "Bea-2_x.~");
  // Encoding goes byte by byte with upper-case hex, so the two UTF-8 bytes of one letter become
  // %C3%96. A space becomes %20, not a plus sign.
  EXPECT_EQ(QueryValue("B a&b=c/\xc3\x96"), "B%20a%26b%3Dc%2F%C3%96");
  // The same form as the "next" value in the pages above, whose comma has to be encoded before it
  // can go into a query.
  EXPECT_EQ(QueryValue("0,7"), "0%2C7");
}

TEST(BoardKeptRuns, KeepsTheRunWholeUnderItsTicketAndReadsItBack) {
  // The process id keeps test programs that run side by side out of each other's files. The folder
  // is cleared first in case an earlier process with the same id left one behind.
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("rungs-kept-" + std::to_string(::getpid()));
  std::filesystem::remove_all(data);
  ::setenv("RUNGS_TEST_SCORES", (data / "rungs").c_str(), 1);
  const std::string demo = "rungs-demo 1\n0 clock 1700000000\n10 quit\n";
  // The "rungs" folder does not exist yet; ScoresFolder makes it during this call. The returned
  // line is meant for the player in success and failure alike, so its text is what tells the two
  // apart.
  const std::string line = KeepBoardRun("http://b/", "Ada", {"T1x", 1700000000}, demo);
  const std::filesystem::path kept = data / "rungs" / "board-run-T1x.demo";
  EXPECT_EQ(line, "the run is kept; send it within 2 hours of its ticket with: rungs --submit " +
                      kept.string() + " --board http://b/ --name \"Ada\"");
  std::ifstream in(kept, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "# board ticket T1x\n" + demo);
  std::string ticket, sent, error;
  ASSERT_TRUE(ReadKeptRun(text.str(), kept.string(), &ticket, &sent, &error));
  EXPECT_EQ(ticket, "T1x");
  EXPECT_EQ(sent, demo);
  // A ticket line ending in CR LF is accepted, and the CR does not become part of the ticket.
  EXPECT_TRUE(ReadKeptRun("# board ticket T2\r\nrest", "f", &ticket, &sent, &error));
  EXPECT_EQ(ticket, "T2");

  // The ticket becomes part of the file's name, as in board-run-T1x.demo, so a slash or dots in it
  // could lead out of the folder. These are refused before a file is made.
  for (const char* bad : {"../x", "a/b", "a b", ""}) {
    EXPECT_EQ(KeepBoardRun("http://b/", "Ada", {bad, 0}, demo), "the run is not kept: a bad ticket")
        << bad;
  }
  EXPECT_FALSE(ReadKeptRun("rungs-demo 1\n", "run.demo", &ticket, &sent, &error));
  EXPECT_EQ(error, "run.demo:1: not a kept run: its first line is not \"# board ticket...\"");
  // The ticket line has no line break after it, so the ticket may be cut short and there is no
  // demo: not a kept run.
  EXPECT_FALSE(ReadKeptRun("# board ticket T", "run.demo", &ticket, &sent, &error));

  // A folder that cannot be written (a file in its way): told, nothing kept.
  std::filesystem::remove_all(data);
  // The unnamed stream closes at the end of this statement, so the file is in place before the
  // next call. ScoresFolder ignores the failure to make a folder there and still returns the path,
  // which leaves KeepBoardRun to meet the error.
  std::ofstream(data.string()) << "in the way";
  ::setenv("RUNGS_TEST_SCORES", data.c_str(), 1);
  // Finding the prefix at position 0 means the line starts with it. The reason that follows is
  // left out of the comparison.
  EXPECT_EQ(KeepBoardRun("http://b/", "Ada", {"T3", 0}, demo).rfind("the run is not kept: ", 0),
            0u);
  std::filesystem::remove_all(data);
}

// The keys file: what reads as one, and a key kept, found again after the
// file is read anew, written for its owner alone; a damaged file is set
// aside and the keys start empty.
TEST(BoardKeys, KeepsEachNamesKeyPerBoardInAFileOfItsOwnersOwn) {
  const std::string key1(32, 'a'), key2 = "0123456789abcdef0123456789abcdef";
  // An empty text and one of comments are good files with no keys, so they do not count as damage.
  // The name is the rest of the line, spaces included, and the last line needs no line break.
  const struct {
    std::string text;
    bool read;
    size_t keys;
  } cases[] = {
      {"", true, 0},
      {"# a comment\n\n", true, 0},
      {"http://b/ " + key1 + " Ada Lovelace\r\n", true, 1},
      {"http://b/ " + key1 + " Ada\nhttp://c/ " + key2 + " Ada", true, 2},
      {"http://b/ " + key1 + "\n", false, 0},                      // no name
      {"http://b/ " + key1.substr(1) + " Ada\n", false, 0},        // a key too short
      {"http://b/ " + std::string(32, 'A') + " Ada\n", false, 0},  // not lower-case hex
      {"garbage\n", false, 0},
  };
  for (const auto& c : cases) {
    std::vector<BoardKey> keys;
    std::string error;
    EXPECT_EQ(ReadBoardKeys(c.text, &keys, &error), c.read) << c.text;
    // A text that fails to read must leave no keys behind.
    EXPECT_EQ(keys.size(), c.read ? c.keys : 0) << c.text;
  }

  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("rungs-keys-" + std::to_string(::getpid()));
  std::filesystem::remove_all(data);
  ::setenv("RUNGS_TEST_SETTINGS", (data / "rungs").c_str(), 1);
  BoardKeys keys;
  keys.Load();
  // No file exists yet: loading then finding gives an empty key rather than a fault.
  EXPECT_EQ(keys.Find("http://b/", "Ada"), "");
  // Keep returns an empty string when it worked and the reason when it did not, hence EXPECT_NE
  // for the two bad calls below.
  EXPECT_EQ(keys.Keep("http://b/", "Ada", key1), "");
  EXPECT_EQ(keys.Keep("http://c/", "Ada", key1), "");
  EXPECT_EQ(keys.Keep("http://b/", "Ada", key2), "");  // the newest replaces it
  // A line break in the name would split the entry over two lines of the file, and the next
  // reading would fail.
  EXPECT_NE(keys.Keep("http://b/", "Ada\nx", key2), "");
  EXPECT_NE(keys.Keep("http://b/", "Ada", "not a key"), "");
  BoardKeys again;
  again.Load();
  EXPECT_EQ(again.Find("http://b/", "Ada"), key2);
  EXPECT_EQ(again.Find("http://c/", "Ada"), key1);
  EXPECT_EQ(again.Find("http://b/", "Bob"), "");
  // The mask leaves out the set-id and sticky bits, so the comparison is with read and write for
  // the owner and nothing for group or others.
  const auto permissions = std::filesystem::status(again.path()).permissions();
  EXPECT_EQ(permissions & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

  std::ofstream(again.path(), std::ios::trunc) << "damaged\n";
  // Capturing has to begin before Load, which is where the warning is printed.
  testing::internal::CaptureStderr();
  BoardKeys damaged;
  damaged.Load();
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_EQ(damaged.Find("http://b/", "Ada"), "");
  // The check stops after "set aside as ", leaving the new file's name open.
  EXPECT_NE(said.find(again.path() + " is damaged (line 1: not \"URL KEY NAME\"): set aside as "),
            std::string::npos)
      << said;
  // The damaged file must be gone from its usual path, not merely ignored, so that a later Load
  // does not meet it again.
  EXPECT_FALSE(std::filesystem::exists(again.path()));
  std::filesystem::remove_all(data);
}

}  // namespace
