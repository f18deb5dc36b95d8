// What both of the board's stores share: the ticket rule and a run's status
// with its stored text, and the shared statements run on a real SQLite store.
#include "store.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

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
  void Open() {
    store_.reset();
    std::string error;
    store_ = OpenSqliteStore(folder_, &error);
    ASSERT_TRUE(store_) << error;
  }
  // A run queued with a ticket of its own.
  int64_t Queue(const std::string& ticket, const std::string& name) {
    store_->AddTicket(ticket, kClock, kNow + 3600, kNow);
    int64_t id = 0;
    EXPECT_EQ(store_->TakeTicket(ticket, kClock, kNow, name, "demo of " + name, &id),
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

}  // namespace
