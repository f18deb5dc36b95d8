// What both of the board's stores share: the ticket rule and a run's status
// with its stored text, and the shared statements run on a real SQLite store.
#include "store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "board.h"
#include "sqlite_store.h"

namespace {

constexpr int64_t kNow = 1765843200;  // 2025-12-16T00:00:00Z
// The clock each ticket in these tests is issued with, in seconds. A run has to bring exactly this
// value: one second more or less is answered with OtherClock.
constexpr int64_t kClock = kNow - 600;

// Each row spoils the good ticket in one way, and the rows that say "outweighs" spoil it in two,
// which fixes the order of the checks: used and replaced come before expired, expired and another
// name before another clock. A change of that order in DecideTicket changes the reason a player is
// told.
TEST(TicketRule, DecidesEachCaseInOrder) {
  // Ticket rows mix units: expiry and clock are in seconds, issue and start in milliseconds, hence
  // the factor of 1000.
  const int64_t issued = (kNow - 600) * 1000;
  // Valid for another hour, first report 5 s after its issue, three reports so far. It passes each
  // check, so a refused row below is refused for its own change alone.
  const TicketRow good{kClock, kNow + 3600, false, "Ada", false, issued, issued + 5000, 3};
  // Works on a copy, so no case can leak its change into the next.
  const auto with = [&](auto change) {
    TicketRow row = good;
    change(row);
    return row;
  };
  const TicketRow used = with([](TicketRow& row) { row.used = true; });
  const TicketRow replaced = with([](TicketRow& row) { row.replaced = true; });
  // The expiry is the first second in which the ticket no longer holds: expires equal to kNow is
  // refused, kNow + 1 is still taken.
  const TicketRow expired = with([](TicketRow& row) { row.expires = kNow; });
  // A start of 0 means that no report has come yet. This ticket was issued 600 s ago, which is
  // past the start window.
  const TicketRow unstarted = with([](TicketRow& row) { row.started_ms = 0; });
  // Issued exactly START_WINDOW_SECONDS ago and still without a report. The window's last moment
  // counts as inside it, so this one is taken.
  const TicketRow starting = with([&](TicketRow& row) {
    row.started_ms = 0;
    row.issued_ms = (kNow - START_WINDOW_SECONDS) * 1000;
  });
  struct Case {
    const char* what;
    // Empty when the store has no row for the ticket, which is how Unknown comes about.
    std::optional<TicketRow> row;
    int64_t run_clock;
    const char* name;
    TicketCheck expected;
  };
  const Case cases[] = {
      {"a good ticket", good, kClock, "Ada", TicketCheck::Taken},
      {"no such ticket", std::nullopt, kClock, "Ada", TicketCheck::Unknown},
      {"used", used, kClock, "Ada", TicketCheck::Used},
      {"used outweighs expired",
       with([](TicketRow& row) { row.used = true, row.expires = kNow - 1; }), kClock, "Ada",
       TicketCheck::Used},
      {"used outweighs another clock", used, kClock + 1, "Ada", TicketCheck::Used},
      {"replaced", replaced, kClock, "Ada", TicketCheck::Replaced},
      {"replaced outweighs expired",
       with([](TicketRow& row) { row.replaced = true, row.expires = kNow - 1; }), kClock, "Ada",
       TicketCheck::Replaced},
      {"expires this second", expired, kClock, "Ada", TicketCheck::Expired},
      {"expires the next second", with([](TicketRow& row) { row.expires = kNow + 1; }), kClock,
       "Ada", TicketCheck::Taken},
      {"expired outweighs another clock", expired, kClock - 1, "Ada", TicketCheck::Expired},
      {"no report 600 s after its issue", unstarted, kClock, "Ada", TicketCheck::NotStarted},
      {"no report yet at the start window's end", starting, kClock, "Ada", TicketCheck::Taken},
      {"another name", good, kClock, "Bob", TicketCheck::OtherName},
      {"another name outweighs another clock", good, kClock + 1, "Bob", TicketCheck::OtherName},
      {"a clock a second late", good, kClock + 1, "Ada", TicketCheck::OtherClock},
      {"a clock a second early", good, kClock - 1, "Ada", TicketCheck::OtherClock},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideTicket(c.row, kNow, c.run_clock, c.name), c.expected) << c.what;
  }
}

// The same ticket rows judged for a progress report rather than for a finished run. Neither name
// nor clock is asked for here; the pace of the reports is checked instead.
TEST(ReportRule, DecidesEachCaseInOrder) {
  const int64_t now_ms = kNow * 1000;
  const int64_t issued = now_ms - 100000;
  const int64_t started = now_ms - 60000;  // a minute ago
  // Started 60 s ago with 30 reports, half of what one report a second allows.
  const TicketRow good{kClock, kNow + 3600, false, "Ada", false, issued, started, 30};
  const auto with = [&](auto change) {
    TicketRow row = good;
    change(row);
    return row;
  };
  struct Case {
    const char* what;
    std::optional<TicketRow> row;
    ReportCheck expected;
  };
  // The allowance is one report for each second since the start, plus REPORTS_AHEAD. At the very
  // start REPORTS_AHEAD - 1 earlier reports still leave room for one; after 60 s, 60 +
  // REPORTS_AHEAD earlier ones leave none.
  const Case cases[] = {
      {"a report under way", good, ReportCheck::Kept},
      {"no such ticket", std::nullopt, ReportCheck::Unknown},
      {"its run came", with([](TicketRow& row) { row.used = true; }), ReportCheck::Used},
      {"replaced", with([](TicketRow& row) { row.replaced = true; }), ReportCheck::Replaced},
      {"expired", with([](TicketRow& row) { row.expires = kNow; }), ReportCheck::Expired},
      {"the first report within the start window",
       with([](TicketRow& row) { row.started_ms = 0, row.reports = 0; }), ReportCheck::Kept},
      {"the first report after the start window", with([&](TicketRow& row) {
         // 301 s after the issue, written as a plain number and not through START_WINDOW_SECONDS,
         // so a start window made longer than that shows up as a failure here.
         row.started_ms = 0, row.reports = 0, row.issued_ms = now_ms - 301000;
       }),
       ReportCheck::NotStarted},
      {"a burst of reports as the game starts",
       with([&](TicketRow& row) { row.started_ms = now_ms, row.reports = REPORTS_AHEAD - 1; }),
       ReportCheck::Kept},
      {"more than a report a second",
       with([](TicketRow& row) { row.reports = 60 + REPORTS_AHEAD; }), ReportCheck::TooMany},
      {"the most reports a ticket takes", with([&](TicketRow& row) {
         // Three hours at one report a second would allow 10,800, so with REPORTS_MAX below that
         // it is the fixed limit that refuses here and not the pace.
         row.started_ms = now_ms - 3 * 3600 * 1000, row.reports = REPORTS_MAX;
       }),
       ReportCheck::TooMany},
  };
  for (const Case& c : cases) EXPECT_EQ(DecideReport(c.row, now_ms), c.expected) << c.what;
}

TEST(RunStatus, ReadsBackTheTextItIsStoredAs) {
  // Clients and existing databases read these texts: they never change.
  const std::pair<RunStatus, const char*> texts[] = {
      {RunStatus::Queued, "queued"},
      {RunStatus::Verifying, "verifying"},
      {RunStatus::Listed, "listed"},
      {RunStatus::Refused, "refused"},
  };
  for (const auto& [status, text] : texts) {
    EXPECT_STREQ(RunStatusText(status), text);
    EXPECT_EQ(RunStatusNamed(text), status) << text;
    // Listed and Refused are the two final states; a run that is queued or being verified still
    // waits for its verdict.
    EXPECT_EQ(Judged(status), status == RunStatus::Listed || status == RunStatus::Refused) << text;
  }
  // The match is exact: another case, a trailing space or an empty text names no status.
  for (const char* text : {"", "Listed", "listed ", "judged"}) {
    EXPECT_EQ(RunStatusNamed(text), std::nullopt) << '"' << text << '"';
  }
  // RunStatusNamed answers an unknown text with nullopt, but StoredStatus throws, so a damaged row
  // cannot pass for a run in some valid state.
  EXPECT_THROW(StoredStatus("Listed", 7), std::runtime_error);
}

// Gives each test a board of its own on disk. The helpers take a run through the store's real
// steps in their order: ticket, report, taking the ticket, claim, verdict. Tests that need a
// single step to fail call the store directly.
class SqliteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test programs that run at the same time out of each
    // other's folders.
    folder_ = ::testing::TempDir() + "store-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Process ids come round again, so a folder left by a crashed run could carry this same name.
    std::filesystem::remove_all(folder_);
    Open();
  }
  void TearDown() override {
    // The database has to be closed before its files are deleted.
    store_.reset();
    std::filesystem::remove_all(folder_);
  }
  // Opens the board; with `spare_pages`, it may grow by that many pages
  // only, as on a full disk (the server's test hook).
  void Open(const char* spare_pages = nullptr) {
    // Closes the old store first. Assigning the new one alone would open the folder a second time
    // while the first connection was still there.
    store_.reset();
    std::string error;
    // Set only around the opening, so the limit holds for this store and not for a later Open() in
    // the same process.
    if (spare_pages) setenv("RUNGS_SERVER_TEST_SPARE_PAGES", spare_pages, 1);
    store_ = OpenSqliteStore(folder_, &error);
    unsetenv("RUNGS_SERVER_TEST_SPARE_PAGES");
    // Comes after the variable is cleared, so a failed opening does not leave the limit behind. A
    // failure here during SetUp also keeps the test's body from running.
    ASSERT_TRUE(store_) << error;
  }
  // A run queued with a ticket of its own, submitted at `now`.
  int64_t Queue(const std::string& ticket, const std::string& name, int64_t now = kNow) {
    AddTicket(ticket, name, now);
    // Its game started as it was issued.
    store_->AddReport(ticket, ProgressReport{now * 1000, 20, false, "digest"});
    int64_t id = 0;
    // EXPECT and not ASSERT, since ASSERT returns without a value and cannot stand in a function
    // that returns one. The demo's text carries the name, so tests can tell whose demo they get
    // back.
    EXPECT_EQ(store_->TakeTicket(ticket, kClock, now * 1000, name, "demo of " + name, &id),
              TicketCheck::Taken);
    return id;
  }
  // A new ticket of `name`; the name's attempts with it.
  int64_t AddTicket(const std::string& ticket, const std::string& name, int64_t now = kNow) {
    // The name serves both as the spelling shown and as the key it is kept under; the test of name
    // owners passes the two separately. The ticket lives an hour from `now`, while the clock stays
    // kClock whatever `now` is.
    return store_->AddTicket(NewTicket{ticket, kClock, now + 3600, name, now * 1000, name, ""},
                             now);
  }
  // Claims the next run and lists it with `facts`; the run it copies, if any.
  int64_t ClaimAndList(int64_t id, const RunFacts& facts) {
    QueuedRun run;
    EXPECT_TRUE(store_->ClaimRun(&run));
    // Runs are handed out in the order they were queued, so callers have to list them in that
    // order too.
    EXPECT_EQ(run.id, id);
    // The result is 0 for a run that was listed, the earlier run's id for a copy, or
    // LIST_NAME_TAKEN if the name has another owner.
    return store_->ListRun(run.id, facts);
  }
  RunStatus StatusOf(int64_t id) {
    const std::optional<StoredRun> run = store_->FindRun(id);
    EXPECT_TRUE(run) << id;
    // A missing run has already failed the test above; Queued is only there to have a value to
    // return.
    return run ? run->status : RunStatus::Queued;
  }

  // Stays the same through a test, so a second Open() finds the board the first one wrote.
  std::string folder_;
  std::unique_ptr<Store> store_;
};

TEST_F(SqliteStoreTest, TicketIsTakenOnceAndItsRunQueued) {
  const int64_t id = Queue("a1", "Ada");
  EXPECT_EQ(StatusOf(id), RunStatus::Queued);
  const int64_t now_ms = kNow * 1000;
  int64_t again = 0;
  EXPECT_EQ(store_->TakeTicket("a1", kClock, now_ms, "Ada", "demo", &again), TicketCheck::Used);
  // "b2" was never issued. The refused calls before and after it must leave no run behind and
  // spend no ticket.
  EXPECT_EQ(store_->TakeTicket("b2", kClock, now_ms, "Ben", "demo", &again), TicketCheck::Unknown);
  AddTicket("c3", "Ben");
  EXPECT_EQ(store_->TakeTicket("c3", kClock + 1, now_ms, "Ben", "demo", &again),
            TicketCheck::OtherClock);
  EXPECT_EQ(store_->TakeTicket("c3", kClock, now_ms, "Cy", "demo", &again), TicketCheck::OtherName);
  // A ticket refused is still there to be taken.
  EXPECT_EQ(store_->TakeTicket("c3", kClock, now_ms, "Ben", "demo", &again), TicketCheck::Taken);
  // The second ticket made a run of its own and did not hand back the first one's id.
  EXPECT_NE(again, id);
  // Once the run has come in, the ticket takes no more reports.
  EXPECT_EQ(store_->AddReport("c3", ProgressReport{now_ms, 20, false, "d"}), ReportCheck::Used);
}

TEST_F(SqliteStoreTest, EachTicketIsAnAttemptAndANameHasOneLiveTicket) {
  // AddTicket returns how many tickets the name has had, this one included, and counts each name
  // apart: Ben's first is 1 although Ada already has one.
  EXPECT_EQ(AddTicket("a1", "Ada"), 1);
  EXPECT_EQ(AddTicket("b1", "Ben"), 1);
  EXPECT_EQ(AddTicket("a2", "Ada"), 2);  // ends a1, never used: still counted
  const int64_t now_ms = kNow * 1000;
  int64_t id = 0;
  // The newer ticket a2 ended a1 for runs and for reports alike, while Ben's ticket is untouched.
  EXPECT_EQ(store_->TakeTicket("a1", kClock, now_ms, "Ada", "demo", &id), TicketCheck::Replaced);
  EXPECT_EQ(store_->AddReport("a1", ProgressReport{now_ms, 20, false, "d"}), ReportCheck::Replaced);
  EXPECT_EQ(store_->AddReport("a2", ProgressReport{now_ms, 20, false, "d"}), ReportCheck::Kept);
  EXPECT_EQ(store_->AddReport("b1", ProgressReport{now_ms, 20, false, "d"}), ReportCheck::Kept);
  EXPECT_EQ(store_->AddReport("a2", ProgressReport{now_ms + 600, 620, true, "e"}),
            ReportCheck::Kept);
  const std::optional<TicketPace> pace = store_->PaceOf("a2");
  ASSERT_TRUE(pace);
  EXPECT_EQ(pace->issued_ms, now_ms);
  // Only a2's own reports, in the order they came: b1's report, sent between the two, is not among
  // them.
  ASSERT_EQ(pace->reports.size(), 2u);
  EXPECT_EQ(pace->reports[1].frame, 620);
  EXPECT_TRUE(pace->reports[1].paused);
  EXPECT_EQ(pace->reports[1].digest, "e");
  EXPECT_EQ(store_->PaceOf("zz"), std::nullopt);
  // A day after the ticket expired, a new ticket's sweep forgets it and
  // its reports; the attempts stay.
  EXPECT_EQ(AddTicket("a3", "Ada", kNow + 3600 + 86401), 3);
  // a2 expired at kNow + 3600 and the sweep ran 86401 s later, one second past the day. A
  // forgotten ticket then reads just like "zz", which never existed.
  EXPECT_EQ(store_->PaceOf("a2"), std::nullopt);
}

TEST_F(SqliteStoreTest, CopyOfAListedRunIsRefusedAndSlowedRunsAreListedApart) {
  const int64_t first = Queue("a1", "Ada");
  const int64_t copy = Queue("b1", "Ben");
  const int64_t slowed = Queue("c1", "Cy");
  const int64_t other = Queue("d1", "Dee");
  // The text "key-1" is the copy key. Two runs with the same key count as the same play, whoever
  // sends them, and the one listed first wins.
  RunFacts facts{300, 1, 4000, 20, "key-1", 66.3, 70.1, 2.5, false};
  EXPECT_EQ(ClaimAndList(first, facts), 0);
  // Ben's run has Ada's key, so it is refused and the result names the run it copies.
  EXPECT_EQ(ClaimAndList(copy, facts), first);
  const std::optional<StoredRun> refused = store_->FindRun(copy);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, RunStatus::Refused);
  EXPECT_NE(refused->error.find("a copy of run #" + std::to_string(first)), std::string::npos);
  RunFacts slow = facts;
  // A key of its own, or this run would be refused as a copy before its speed mattered. The score
  // of 900 against 300 would put it first if slowed runs were on the main board.
  slow.copy_key = "key-2";
  slow.score = 900;
  slow.slowed = true;
  EXPECT_EQ(ClaimAndList(slowed, slow), 0);
  RunFacts plain = facts;
  // Same score as the first run but another key, so it is no copy. It ties at 300 and stands
  // second because its id is higher.
  plain.copy_key = "key-3";
  EXPECT_EQ(ClaimAndList(other, plain), 0);

  std::vector<StoredRun> board = store_->Board(10, 0);
  ASSERT_EQ(board.size(), 2u);  // the slowed run is not on it, though its score is best
  EXPECT_EQ(board[0].id, first);
  EXPECT_EQ(board[1].id, other);
  // The slowed run's 900 does not push this rank down to 3.
  EXPECT_EQ(store_->Rank(other), 2);
  // Fills in the attempts and times on the rows in place. The checks of those fields below depend
  // on this call having been made.
  store_->AddRunFacts(&board);
  EXPECT_EQ(board[0].attempts, 1);
  EXPECT_DOUBLE_EQ(board[0].game_seconds, 66.3);
  EXPECT_DOUBLE_EQ(board[0].wall_seconds, 70.1);
  EXPECT_DOUBLE_EQ(board[0].paused_seconds, 2.5);
  const std::vector<StoredRun> apart = store_->SlowedBoard(10, 0);
  ASSERT_EQ(apart.size(), 1u);
  EXPECT_EQ(apart[0].id, slowed);
  // Slowed runs are ranked among themselves, starting again from 1.
  EXPECT_EQ(store_->SlowedRank(slowed), 1);
  const std::optional<StoredRun> found = store_->FindRun(slowed);
  ASSERT_TRUE(found);
  // FindRun brings the slowed mark and the attempts by itself, with no call of AddRunFacts.
  EXPECT_TRUE(found->slowed);
  EXPECT_EQ(found->attempts, 1);
}

TEST_F(SqliteStoreTest, ClaimOutlivesTheProcessAndIsQueuedAgainAtStart) {
  const int64_t first = Queue("a1", "Ada");
  const int64_t second = Queue("b2", "Ben");
  QueuedRun run;
  ASSERT_TRUE(store_->ClaimRun(&run));
  EXPECT_EQ(run.id, first);
  EXPECT_EQ(run.demo, "demo of Ada");
  EXPECT_EQ(StatusOf(first), RunStatus::Verifying);

  // The claim is on disk and not in the store object, so it outlasts the reopening;
  // RequeueUnfinished then gives the run back.
  Open();  // the server stopped during the replay
  store_->RequeueUnfinished();
  EXPECT_EQ(StatusOf(first), RunStatus::Queued);

  ASSERT_TRUE(store_->ClaimRun(&run));
  // The requeued run keeps its place ahead of the second one and does not go to the back of the
  // queue.
  EXPECT_EQ(run.id, first);
  // The times and the slowed mark are left at their defaults, which makes it a run for the main
  // board.
  store_->ListRun(first, RunFacts{5300, 2, 8000, 20, "k"});
  ASSERT_TRUE(store_->ClaimRun(&run));
  EXPECT_EQ(run.id, second);
  store_->RefuseRun(second, "the demo starts no game from the title");
  // Both runs are judged, so there is nothing left to claim.
  EXPECT_FALSE(store_->ClaimRun(&run));

  const std::optional<StoredRun> listed = store_->FindRun(first);
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status, RunStatus::Listed);
  EXPECT_EQ(listed->score, 5300);
  EXPECT_EQ(store_->ListedDemo(first), "demo of Ada");
  EXPECT_EQ(store_->Rank(first), 1);
  const std::optional<StoredRun> refused = store_->FindRun(second);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, RunStatus::Refused);
  EXPECT_EQ(refused->error, "the demo starts no game from the title");
  // A refused run's demo is not given out, though the run and its reason can still be read.
  EXPECT_EQ(store_->ListedDemo(second), std::nullopt);
  const std::vector<StoredRun> board = store_->Board(10, 0);
  ASSERT_EQ(board.size(), 1u);
  EXPECT_EQ(board[0].id, first);
}

TEST_F(SqliteStoreTest, NameTakenWhileItsRunWaitedIsRefusedAtTheVerdict) {
  // Two players took tickets of a name no one owned, each given a key of
  // its own; both runs were sent before either was judged. Then the owner
  // plays again.
  const std::pair<const char*, const char*> tickets[] = {
      {"a1", "hash one"}, {"b2", "hash two"}, {"c3", "hash one"}};
  int64_t ids[3] = {};
  for (int i = 0; i < 3; ++i) {
    // The first spelling kept for a key stays: "ADA" asked for later still gives "Ada".
    EXPECT_EQ(store_->KeepName("ada", i == 0 ? "Ada" : "ADA"), "Ada");
    store_->AddTicket(
        NewTicket{tickets[i].first, kClock, kNow + 3600, "Ada", kNow * 1000, "ada", "unused"},
        kNow);
    // The first and third ticket carry the same hash and so belong to one player; the second
    // belongs to someone else. No one owns the name yet.
    store_->SetTicketKey(tickets[i].first, tickets[i].second);
    store_->AddReport(tickets[i].first, ProgressReport{kNow * 1000, 20, false, "digest"});
    // Each ticket is taken before the loop adds the next one of the name. A ticket still open at
    // that point would be replaced, and its run could not be queued.
    ASSERT_EQ(store_->TakeTicket(tickets[i].first, kClock, kNow * 1000, "Ada",
                                 "demo " + std::to_string(i), &ids[i]),
              TicketCheck::Taken);
  }
  // The first run listed makes "hash one" the owner. The second run brings another hash and is
  // refused, the third brings the owner's and is listed.
  const int64_t listed[] = {0, LIST_NAME_TAKEN, 0};
  for (int i = 0; i < 3; ++i) {
    QueuedRun run;
    ASSERT_TRUE(store_->ClaimRun(&run));
    ASSERT_EQ(run.id, ids[i]);
    // Different copy keys, so that only the name's owner decides and no run is refused as a copy.
    const std::string copy_key = "k" + std::to_string(i);
    EXPECT_EQ(store_->ListRun(run.id, RunFacts{100 * (i + 1), 1, 900, 20, copy_key}), listed[i])
        << i;
  }
  const std::optional<NameRow> name = store_->FindName("ada");
  ASSERT_TRUE(name);
  EXPECT_EQ(name->owner_hash, "hash one");
  const std::optional<StoredRun> refused = store_->FindRun(ids[1]);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, RunStatus::Refused);
  EXPECT_EQ(refused->error, "the name Ada belongs to another player, whose run was listed first");
  const std::vector<StoredRun> board = store_->Board(10, 0);
  ASSERT_EQ(board.size(), 1u);
  // The board shows one row a name, its best: the third run's 300 takes the place of the first
  // run's 100.
  EXPECT_EQ(board[0].id, ids[2]);
}

TEST_F(SqliteStoreTest, FullDiskIsToldByItsCauseUntilAWriteSucceeds) {
  // Eight pages leave room for the ticket. At SQLite's usual 4,096 bytes a page they hold 32,768
  // bytes, far less than the demo of 200,000 sent below.
  Open("8");
  AddTicket("a1", "Ada");
  int64_t id = 0;
  try {
    store_->TakeTicket("a1", kClock, kNow * 1000, "Ada", std::string(200000, 'x'), &id);
    FAIL() << "a run larger than the room left was queued";
  } catch (const StoreUnavailable& e) {
    // Not the rollback's own complaint after SQLite ended the transaction.
    EXPECT_EQ(e.cause(), "the disk is full") << e.what();
    EXPECT_EQ(std::string(e.what()).find("rollback"), std::string::npos) << e.what();
  }
  // The trouble stays readable after the exception, so it can be told to others than the caller
  // who met it.
  EXPECT_NE(store_->Trouble().find("the disk is full"), std::string::npos) << store_->Trouble();
  // Nothing of it was kept: the ticket is still good for a run that fits.
  EXPECT_EQ(store_->TakeTicket("a1", kClock, kNow * 1000, "Ada", "demo", &id), TicketCheck::Taken);
  // The write that went through cleared it.
  EXPECT_EQ(store_->Trouble(), "");
}

TEST_F(SqliteStoreTest, RefusedDemosAreRemovedOldestFirstInBatches) {
  const int64_t day = 86400;
  // Of four runs, two refused ones are older than a week. The third is refused but a day old, the
  // fourth is nine days old but listed, and both of those must keep their demos.
  const int64_t oldest = Queue("a1", "Ada", kNow - 9 * day);
  const int64_t old = Queue("b2", "Ben", kNow - 8 * day);
  const int64_t recent = Queue("c3", "Cy", kNow - day);
  const int64_t listed = Queue("d4", "Dee", kNow - 9 * day);
  QueuedRun run;
  while (store_->ClaimRun(&run)) {
    // Chosen by id and not by order, so the right run is listed whichever is claimed first.
    if (run.id == listed) {
      store_->ListRun(run.id, RunFacts{100, 1, 900, 20, "k"});
    } else {
      store_->RefuseRun(run.id, "the demo starts no game from the title");
    }
  }
  const int64_t before = kNow - 7 * day;
  // The second argument limits the batch: 1 takes one of the two old refused demos, 5 then finds
  // only the other, and the last call finds none.
  EXPECT_EQ(store_->ForgetRefusedDemos(before, 1), 1);
  EXPECT_EQ(store_->ForgetRefusedDemos(before, 5), 1);
  EXPECT_EQ(store_->ForgetRefusedDemos(before, 5), 0);
  // Only the demo goes. The run's row and the reason for its refusal stay, so a player can still
  // look it up.
  for (const int64_t id : {oldest, old, recent}) {
    const std::optional<StoredRun> kept = store_->FindRun(id);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->error, "the demo starts no game from the title");
  }
  EXPECT_EQ(store_->ListedDemo(listed), "demo of Dee");
}

// The pages by offset (from the counts per block and score), a name's
// neighbours and the pages by key (read from the index in ranges: the names
// tied at its score on either side, then the higher or lower scores) are
// the board's own rows at every place: here a tie of 36 names, more than a
// side holds, between 12 names above (in two blocks) and 12 below, and a
// name whose best rose into the tie.
TEST_F(SqliteStoreTest, PagesAndRowsAroundABestAreTheBoardsAtEveryPlace) {
  EXPECT_TRUE(store_->Board(10, 0).empty()) << "an empty board";
  EXPECT_FALSE(store_->BestWithRowsAround("Ada")) << "an empty board";
  EXPECT_TRUE(store_->BoardBeside(10, 500, 1, true).empty()) << "an empty board";
  std::vector<StoredRun> whole;  // the board, kept here
  // Queues, claims and lists a run in the store, then does the same in `whole`: a name's row
  // changes only for a higher score, so an equal score keeps the earlier run.
  const auto list = [&](const std::string& name, int score) {
    const int64_t id = Queue("t" + std::to_string(score) + name, name);
    QueuedRun run;
    ASSERT_TRUE(store_->ClaimRun(&run));
    // The run's id makes the copy key unique; names with equal scores would otherwise be refused
    // as copies.
    store_->ListRun(run.id, RunFacts{score, 1, 5000, 20, "k" + std::to_string(run.id)});
    StoredRun best;
    best.id = id;
    best.name = name;
    best.score = score;
    const auto kept = std::find_if(whole.begin(), whole.end(),
                                   [&](const StoredRun& other) { return other.name == name; });
    if (kept == whole.end()) {
      whole.push_back(best);
    } else if (score > kept->score) {
      *kept = best;
    }
  };
  for (int n = 0; n < 60; ++n) {
    // Of 60 names, 6 get 25300, 6 get 900, 36 get 500 and 12 get 100. The changes below move P4
    // up, so places 0 to 11 lie above the tie, 12 to 48 in it and 49 to 59 below.
    list("P" + std::to_string(n), n % 10 == 0 ? 25300 : n % 5 == 0 ? 900 : n % 5 == 4 ? 100 : 500);
  }
  // The new run has the highest id among those at 500, so P4 stands last in the tie, at place 48.
  list("P4", 500);  // was 100
  list("P7", 100);  // worse: changes nothing
  // The board's order: higher score first, then the lower id, which is the earlier run. With ids
  // unique, each place is settled.
  std::sort(whole.begin(), whole.end(), [](const StoredRun& a, const StoredRun& b) {
    return a.score != b.score ? a.score > b.score : a.id < b.id;
  });
  ASSERT_EQ(whole.size(), 60u);
  // Takes any pair of iterators, since the check of the rows before a best walks `whole`
  // backwards.
  const auto ids = [](auto first, auto last) {
    std::vector<int64_t> out;
    for (auto run = first; run != last; ++run) out.push_back(run->id);
    return out;
  };
  // Runs past the end on purpose: offset 55 gives the last 5 rows, 60 and 61 give an empty page.
  // The minimum keeps the iterators within `whole`.
  for (int64_t offset = 0; offset <= 61; ++offset) {
    const std::vector<StoredRun> page = store_->Board(7, offset);
    const int64_t first = std::min<int64_t>(60, offset);
    EXPECT_EQ(ids(page.begin(), page.end()),
              ids(whole.begin() + first, whole.begin() + std::min<int64_t>(60, offset + 7)))
        << "the page at " << offset;
  }
  const int64_t rows = ROWS_AROUND_BEST;
  for (int64_t place = 0; place < 60; ++place) {
    const StoredRun& at = whole[place];
    // The window is cut at both ends of the board, so the top name has no rows before it and the
    // last name none after.
    const int64_t first = std::max<int64_t>(0, place - rows);
    const int64_t end = std::min<int64_t>(60, place + rows + 1);
    const std::optional<BestAround> around = store_->BestWithRowsAround(at.name);
    ASSERT_TRUE(around) << at.name;
    EXPECT_EQ(ids(around->rows.begin(), around->rows.end()),
              ids(whole.begin() + first, whole.begin() + end))
        << at.name << " at " << place;
    // An index into the rows returned, not a place on the board: it is less than ROWS_AROUND_BEST
    // near the top, where fewer rows come first.
    EXPECT_EQ(around->best, static_cast<size_t>(place - first)) << at.name;
    // Places count from 0 here, ranks from 1, and names with equal scores still get ranks of their
    // own.
    EXPECT_EQ(around->rank, place + 1) << at.name;
    EXPECT_EQ(store_->Rank(at.id), place + 1) << at.name;
    // Starts from a score and id and not from an offset; the run with that key is itself left out.
    const std::vector<StoredRun> after = store_->BoardBeside(rows, at.score, at.id, true);
    EXPECT_EQ(ids(after.begin(), after.end()), ids(whole.begin() + place + 1, whole.begin() + end))
        << "after " << at.name;
    const std::vector<StoredRun> before = store_->BoardBeside(rows, at.score, at.id, false);
    // Rows before a best come nearest first, hence the reverse iterators. For place 3, rbegin() +
    // 57 is whole[2], and the range ends after whole[first].
    EXPECT_EQ(ids(before.begin(), before.end()),
              ids(whole.rbegin() + (60 - place), whole.rbegin() + (60 - first)))
        << "before " << at.name;
  }
}

// A store of runs in memory whose verdicts cannot be written the first
// `failures` times, as on a full disk: a claimed run stays claimed until it
// is queued again.
class FailingStore : public Store {
 public:
  explicit FailingStore(int failures) : failures_(failures) {}
  // The ticket, name and board calls give fixed answers. The one run, with id 1, is seen and
  // changed only by the claim, the verdicts, the requeueing and FindRun.
  int64_t AddTicket(const NewTicket&, int64_t) override { return 1; }
  TicketCheck TakeTicket(const std::string&, int64_t, int64_t, const std::string&,
                         const std::string&, int64_t*) override {
    return TicketCheck::Unknown;
  }
  ReportCheck AddReport(const std::string&, const ProgressReport&) override {
    return ReportCheck::Unknown;
  }
  std::optional<TicketPace> PaceOf(const std::string&) override { return std::nullopt; }
  bool ClaimRun(QueuedRun* run) override {
    std::lock_guard lock(mutex_);
    // A run being verified or already judged is not handed out, so after a failed verdict it comes
    // back only through RequeueUnfinished.
    if (status_ != RunStatus::Queued) return false;
    status_ = RunStatus::Verifying;
    *run = QueuedRun{1, "not a demo", "", 0};
    return true;
  }
  int64_t ListRun(int64_t, const RunFacts&) override {
    Verdict();
    return 0;
  }
  void RefuseRun(int64_t, const std::string&) override { Verdict(); }
  void RequeueUnfinished() override {
    std::lock_guard lock(mutex_);
    // Leaves a judged run alone; queueing it again would have it judged twice.
    if (status_ == RunStatus::Verifying) status_ = RunStatus::Queued;
  }
  int64_t ForgetRefusedDemos(int64_t, int64_t) override { return 0; }
  std::optional<StoredRun> FindRun(int64_t id) override {
    std::lock_guard lock(mutex_);
    StoredRun run;
    run.id = id;
    run.status = status_;
    return run;
  }
  std::optional<std::string> ListedDemo(int64_t) override { return std::nullopt; }
  std::vector<StoredRun> Board(int64_t, int64_t) override { return {}; }
  std::vector<StoredRun> BoardBeside(int64_t, int, int64_t, bool) override { return {}; }
  std::optional<BestAround> BestWithRowsAround(const std::string&) override { return std::nullopt; }
  int64_t Rank(int64_t) override { return 1; }
  std::vector<StoredRun> SlowedBoard(int64_t, int64_t) override { return {}; }
  int64_t SlowedRank(int64_t) override { return 1; }
  void AddRunFacts(std::vector<StoredRun>*) override {}
  std::optional<NameRow> FindName(const std::string&) override { return std::nullopt; }
  std::string KeepName(const std::string&, const std::string& spelling) override {
    return spelling;
  }
  void SetTicketKey(const std::string&, const std::string&) override {}
  std::optional<TicketKey> FindTicketKey(const std::string&) override { return std::nullopt; }
  bool RunHidden(int64_t) override { return false; }
  std::optional<std::string> HideRun(int64_t, bool) override { return std::nullopt; }
  std::optional<std::string> HideName(const std::string&, bool) override { return std::nullopt; }
  std::optional<std::string> ReleaseName(const std::string&) override { return std::nullopt; }
  std::string ReadFault() override { return {}; }

 private:
  // Both kinds of verdict end here. A failing one throws before the status changes, so the run is
  // left at Verifying, just as a write that was rolled back would leave it.
  void Verdict() {
    std::lock_guard lock(mutex_);
    if (failures_ > 0) {
      --failures_;
      throw StoreUnavailable("the disk is full", "a test's");
    }
    status_ = RunStatus::Refused;
  }
  // Guards failures_ and status_, which may be used from the verifier and the test at the same
  // time.
  std::mutex mutex_;
  int failures_;
  RunStatus status_ = RunStatus::Queued;
};

TEST(VerifierTest, RunWhoseVerdictCouldNotBeWrittenIsJudgedOnceTheStoreWrites) {
  FailingStore store(2);
  // Declared after the store, so it is destroyed first and never holds a pointer to a store that
  // is gone.
  Verifier verifier(&store);
  // Tried again after 1 s, then 2 s: judged within a few seconds.
  EXPECT_TRUE(verifier.WaitFor(1, std::chrono::seconds(10)));
  // The first two verdicts throw and the third is kept. With waits of 1 s and 2 s that takes about
  // 3 s of the 10 allowed.
  EXPECT_EQ(store.FindRun(1)->status, RunStatus::Refused);
}

}  // namespace
