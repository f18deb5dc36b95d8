// What both of the board's stores share: the ticket rule and a run's status
// with its stored text, and the shared statements run on a real SQLite store.
#include "store.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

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

TEST_F(SqliteStoreTest, NameTakenWhileItsRunWaitedIsRefusedAtTheVerdict) {
  // Two players took tickets of a name no one owned, each given a key of
  // its own; both runs were sent before either was judged. Then the owner
  // plays again.
  const std::pair<const char*, const char*> tickets[] = {
      {"a1", "hash one"}, {"b2", "hash two"}, {"c3", "hash one"}};
  int64_t ids[3] = {};
  for (int i = 0; i < 3; ++i) {
    store_->AddTicket(tickets[i].first, kClock, kNow + 3600, kNow);
    store_->SetTicketKey(tickets[i].first, "ada", tickets[i].second);
    EXPECT_EQ(store_->KeepName("ada", i == 0 ? "Ada" : "ADA"), "Ada");
    ASSERT_EQ(store_->TakeTicket(tickets[i].first, kClock, kNow, "Ada", "demo", &ids[i]),
              TicketCheck::Taken);
  }
  const bool listed[] = {true, false, true};
  for (int i = 0; i < 3; ++i) {
    QueuedRun run;
    ASSERT_TRUE(store_->ClaimRun(&run));
    ASSERT_EQ(run.id, ids[i]);
    EXPECT_EQ(store_->ListRun(run.id, 100 * (i + 1), 1, 900), listed[i]) << i;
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
  EXPECT_EQ(board[0].id, ids[2]);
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
  bool ListRun(int64_t, int, int, int64_t) override {
    Verdict();
    return true;
  }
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
  std::optional<StoredRun> BestOf(const std::string&) override { return std::nullopt; }
  int64_t Rank(int64_t) override { return 1; }
  std::optional<NameRow> FindName(const std::string&) override { return std::nullopt; }
  std::string KeepName(const std::string&, const std::string& spelling) override {
    return spelling;
  }
  void SetTicketKey(const std::string&, const std::string&, const std::string&) override {}
  std::optional<TicketKey> FindTicketKey(const std::string&) override { return std::nullopt; }
  bool RunHidden(int64_t) override { return false; }
  std::optional<std::string> HideRun(int64_t, bool) override { return std::nullopt; }
  std::optional<std::string> HideName(const std::string&, bool) override { return std::nullopt; }
  std::optional<std::string> ReleaseName(const std::string&) override { return std::nullopt; }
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
