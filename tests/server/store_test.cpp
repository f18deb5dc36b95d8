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
constexpr int64_t kClock = kNow - 600;

TEST(TicketRule, DecidesEachCaseInOrder) {
  const TicketRow good{kClock, kNow + 3600, false};
  struct Case {
    const char* what;
    std::optional<TicketRow> row;
    int64_t run_clock;
    TicketCheck expected;
  };
  const Case cases[] = {
      {"a good ticket", good, kClock, TicketCheck::Taken},
      {"no such ticket", std::nullopt, kClock, TicketCheck::Unknown},
      {"used", TicketRow{kClock, kNow + 3600, true}, kClock, TicketCheck::Used},
      {"used outweighs expired", TicketRow{kClock, kNow - 1, true}, kClock, TicketCheck::Used},
      {"used outweighs another clock", TicketRow{kClock, kNow + 3600, true}, kClock + 1,
       TicketCheck::Used},
      {"expires this second", TicketRow{kClock, kNow, false}, kClock, TicketCheck::Expired},
      {"expires the next second", TicketRow{kClock, kNow + 1, false}, kClock, TicketCheck::Taken},
      {"expired outweighs another clock", TicketRow{kClock, kNow - 1, false}, kClock - 1,
       TicketCheck::Expired},
      {"a clock a second late", good, kClock + 1, TicketCheck::OtherClock},
      {"a clock a second early", good, kClock - 1, TicketCheck::OtherClock},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecideTicket(c.row, kNow, c.run_clock), c.expected) << c.what;
  }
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
    EXPECT_EQ(Judged(status), status == RunStatus::Listed || status == RunStatus::Refused) << text;
  }
  for (const char* text : {"", "Listed", "listed ", "judged"}) {
    EXPECT_EQ(RunStatusNamed(text), std::nullopt) << '"' << text << '"';
  }
  EXPECT_THROW(StoredStatus("Listed", 7), std::runtime_error);
}

class SqliteStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = ::testing::TempDir() + "store-" + std::to_string(getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::remove_all(folder_);
    Open();
  }
  void TearDown() override {
    store_.reset();
    std::filesystem::remove_all(folder_);
  }
  // Opens the board; with `spare_pages`, it may grow by that many pages
  // only, as on a full disk (the server's test hook).
  void Open(const char* spare_pages = nullptr) {
    store_.reset();
    std::string error;
    if (spare_pages) setenv("RUNGS_SERVER_TEST_SPARE_PAGES", spare_pages, 1);
    store_ = OpenSqliteStore(folder_, &error);
    unsetenv("RUNGS_SERVER_TEST_SPARE_PAGES");
    ASSERT_TRUE(store_) << error;
  }
  // A run queued with a ticket of its own, submitted at `now`.
  int64_t Queue(const std::string& ticket, const std::string& name, int64_t now = kNow) {
    store_->AddTicket(ticket, kClock, now + 3600, now);
    int64_t id = 0;
    EXPECT_EQ(store_->TakeTicket(ticket, kClock, now, name, "demo of " + name, &id),
              TicketCheck::Taken);
    return id;
  }
  RunStatus StatusOf(int64_t id) {
    const std::optional<StoredRun> run = store_->FindRun(id);
    EXPECT_TRUE(run) << id;
    return run ? run->status : RunStatus::Queued;
  }

  std::string folder_;
  std::unique_ptr<Store> store_;
};

TEST_F(SqliteStoreTest, TicketIsTakenOnceAndItsRunQueued) {
  const int64_t id = Queue("a1", "Ada");
  EXPECT_EQ(StatusOf(id), RunStatus::Queued);
  int64_t again = 0;
  EXPECT_EQ(store_->TakeTicket("a1", kClock, kNow, "Ben", "demo", &again), TicketCheck::Used);
  EXPECT_EQ(store_->TakeTicket("b2", kClock, kNow, "Ben", "demo", &again), TicketCheck::Unknown);
  store_->AddTicket("c3", kClock, kNow + 3600, kNow);
  EXPECT_EQ(store_->TakeTicket("c3", kClock + 1, kNow, "Ben", "demo", &again),
            TicketCheck::OtherClock);
  // A ticket refused is still there to be taken.
  EXPECT_EQ(store_->TakeTicket("c3", kClock, kNow, "Ben", "demo", &again), TicketCheck::Taken);
  EXPECT_NE(again, id);
}

TEST_F(SqliteStoreTest, ClaimOutlivesTheProcessAndIsQueuedAgainAtStart) {
  const int64_t first = Queue("a1", "Ada");
  const int64_t second = Queue("b2", "Ben");
  QueuedRun run;
  ASSERT_TRUE(store_->ClaimRun(&run));
  EXPECT_EQ(run.id, first);
  EXPECT_EQ(run.demo, "demo of Ada");
  EXPECT_EQ(StatusOf(first), RunStatus::Verifying);

  Open();  // the server stopped during the replay
  store_->RequeueUnfinished();
  EXPECT_EQ(StatusOf(first), RunStatus::Queued);

  ASSERT_TRUE(store_->ClaimRun(&run));
  EXPECT_EQ(run.id, first);
  store_->ListRun(first, 5300, 2, 8000);
  ASSERT_TRUE(store_->ClaimRun(&run));
  EXPECT_EQ(run.id, second);
  store_->RefuseRun(second, "the demo starts no game from the title");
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
  EXPECT_EQ(store_->ListedDemo(second), std::nullopt);
  const std::vector<StoredRun> board = store_->Board(10, 0);
  ASSERT_EQ(board.size(), 1u);
  EXPECT_EQ(board[0].id, first);
}

TEST_F(SqliteStoreTest, FullDiskIsToldByItsCauseUntilAWriteSucceeds) {
  Open("4");
  store_->AddTicket("a1", kClock, kNow + 3600, kNow);
  int64_t id = 0;
  try {
    store_->TakeTicket("a1", kClock, kNow, "Ada", std::string(200000, 'x'), &id);
    FAIL() << "a run larger than the room left was queued";
  } catch (const StoreUnavailable& e) {
    // Not the rollback's own complaint after SQLite ended the transaction.
    EXPECT_EQ(e.cause(), "the disk is full") << e.what();
    EXPECT_EQ(std::string(e.what()).find("rollback"), std::string::npos) << e.what();
  }
  EXPECT_NE(store_->Trouble().find("the disk is full"), std::string::npos) << store_->Trouble();
  // Nothing of it was kept: the ticket is still good for a run that fits.
  EXPECT_EQ(store_->TakeTicket("a1", kClock, kNow, "Ada", "demo", &id), TicketCheck::Taken);
  EXPECT_EQ(store_->Trouble(), "");
}

TEST_F(SqliteStoreTest, RefusedDemosAreRemovedOldestFirstInBatches) {
  const int64_t day = 86400;
  const int64_t oldest = Queue("a1", "Ada", kNow - 9 * day);
  const int64_t old = Queue("b2", "Ben", kNow - 8 * day);
  const int64_t recent = Queue("c3", "Cy", kNow - day);
  const int64_t listed = Queue("d4", "Dee", kNow - 9 * day);
  QueuedRun run;
  while (store_->ClaimRun(&run)) {
    if (run.id == listed) {
      store_->ListRun(run.id, 100, 1, 900);
    } else {
      store_->RefuseRun(run.id, "the demo starts no game from the title");
    }
  }
  const int64_t before = kNow - 7 * day;
  EXPECT_EQ(store_->ForgetRefusedDemos(before, 1), 1);
  EXPECT_EQ(store_->ForgetRefusedDemos(before, 5), 1);
  EXPECT_EQ(store_->ForgetRefusedDemos(before, 5), 0);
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
  const auto list = [&](const std::string& name, int score) {
    const int64_t id = Queue("t" + std::to_string(score) + name, name);
    QueuedRun run;
    ASSERT_TRUE(store_->ClaimRun(&run));
    store_->ListRun(run.id, score, 1, 5000);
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
    list("P" + std::to_string(n), n % 10 == 0 ? 25300 : n % 5 == 0 ? 900 : n % 5 == 4 ? 100 : 500);
  }
  list("P4", 500);  // was 100
  list("P7", 100);  // worse: changes nothing
  std::sort(whole.begin(), whole.end(), [](const StoredRun& a, const StoredRun& b) {
    return a.score != b.score ? a.score > b.score : a.id < b.id;
  });
  ASSERT_EQ(whole.size(), 60u);
  const auto ids = [](auto first, auto last) {
    std::vector<int64_t> out;
    for (auto run = first; run != last; ++run) out.push_back(run->id);
    return out;
  };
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
    const int64_t first = std::max<int64_t>(0, place - rows);
    const int64_t end = std::min<int64_t>(60, place + rows + 1);
    const std::optional<BestAround> around = store_->BestWithRowsAround(at.name);
    ASSERT_TRUE(around) << at.name;
    EXPECT_EQ(ids(around->rows.begin(), around->rows.end()),
              ids(whole.begin() + first, whole.begin() + end))
        << at.name << " at " << place;
    EXPECT_EQ(around->best, static_cast<size_t>(place - first)) << at.name;
    EXPECT_EQ(around->rank, place + 1) << at.name;
    EXPECT_EQ(store_->Rank(at.id), place + 1) << at.name;
    const std::vector<StoredRun> after = store_->BoardBeside(rows, at.score, at.id, true);
    EXPECT_EQ(ids(after.begin(), after.end()), ids(whole.begin() + place + 1, whole.begin() + end))
        << "after " << at.name;
    const std::vector<StoredRun> before = store_->BoardBeside(rows, at.score, at.id, false);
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
  void AddTicket(const std::string&, int64_t, int64_t, int64_t) override {}
  TicketCheck TakeTicket(const std::string&, int64_t, int64_t, const std::string&,
                         const std::string&, int64_t*) override {
    return TicketCheck::Unknown;
  }
  bool ClaimRun(QueuedRun* run) override {
    std::lock_guard lock(mutex_);
    if (status_ != RunStatus::Queued) return false;
    status_ = RunStatus::Verifying;
    *run = QueuedRun{1, "not a demo"};
    return true;
  }
  void ListRun(int64_t, int, int, int64_t) override { Verdict(); }
  void RefuseRun(int64_t, const std::string&) override { Verdict(); }
  void RequeueUnfinished() override {
    std::lock_guard lock(mutex_);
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
  std::string ReadFault() override { return {}; }

 private:
  void Verdict() {
    std::lock_guard lock(mutex_);
    if (failures_ > 0) {
      --failures_;
      throw StoreUnavailable("the disk is full", "a test's");
    }
    status_ = RunStatus::Refused;
  }
  std::mutex mutex_;
  int failures_;
  RunStatus status_ = RunStatus::Queued;
};

TEST(VerifierTest, RunWhoseVerdictCouldNotBeWrittenIsJudgedOnceTheStoreWrites) {
  FailingStore store(2);
  Verifier verifier(&store);
  // Tried again after 1 s, then 2 s: judged within a few seconds.
  EXPECT_TRUE(verifier.WaitFor(1, std::chrono::seconds(10)));
  EXPECT_EQ(store.FindRun(1)->status, RunStatus::Refused);
}

}  // namespace
