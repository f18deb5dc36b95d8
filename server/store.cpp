/*
 * Holds the rules that do not depend on the database, so that different stores answer alike. A
 * store reads a ticket's row and passes it with the time to DecideTicket or DecideReport, which
 * only judge: writing the outcome is left to the caller. Status texts go both ways through one
 * table, and ArrangeAround shapes rows already read. The one state kept here is the last write's
 * fault, which NoteWrite sets and Trouble reads under a mutex.
 */
#include "store.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>

namespace {

struct StatusRow {
  RunStatus status;
  const char* text;  // as stored and answered: clients and databases rely on it
};

// One row a status, in the order of RunStatus.
constexpr std::array<StatusRow, 4> kStatuses = {{
    {RunStatus::Queued, "queued"},
    {RunStatus::Verifying, "verifying"},
    {RunStatus::Listed, "listed"},
    {RunStatus::Refused, "refused"},
}};

// RunStatusText uses the status as an index, so a row out of place would give another status's
// text. The size is measured against Refused, so a new status goes before it to be noticed here.
constexpr bool InOrder() {
  for (size_t i = 0; i < kStatuses.size(); ++i) {
    if (static_cast<size_t>(kStatuses[i].status) != i) return false;
  }
  return static_cast<size_t>(RunStatus::Refused) + 1 == kStatuses.size();
}
static_assert(InOrder(), "kStatuses has one row for each RunStatus, in its order");

}  // namespace

const char* RunStatusText(RunStatus status) {
  return kStatuses[static_cast<size_t>(status)].text;
}

std::optional<RunStatus> RunStatusNamed(std::string_view text) {
  for (const StatusRow& row : kStatuses) {
    if (text == row.text) return row.status;
  }
  return std::nullopt;
}

RunStatus StoredStatus(std::string_view text, int64_t id) {
  if (const std::optional<RunStatus> status = RunStatusNamed(text)) return *status;
  throw std::runtime_error("run " + std::to_string(id) + " has the status \"" + std::string(text) +
                           "\", which is none of this server's");
}

bool Judged(RunStatus status) {
  return status == RunStatus::Listed || status == RunStatus::Refused;
}

TicketCheck DecideTicket(const std::optional<TicketRow>& row, int64_t now, int64_t run_clock,
                         const std::string& name) {
  if (!row) return TicketCheck::Unknown;
  if (row->used) return TicketCheck::Used;
  if (row->replaced) return TicketCheck::Replaced;
  if (row->expires <= now) return TicketCheck::Expired;
  // Matters only until the first report. `now` is in whole seconds: a ticket issued at 500 ms
  // passes at second 300 (300000 <= 300500) and fails at 301.
  if (row->started_ms == 0 && now * 1000 > row->issued_ms + START_WINDOW_SECONDS * 1000) {
    return TicketCheck::NotStarted;
  }
  if (row->name != name) return TicketCheck::OtherName;
  if (row->clock != run_clock) return TicketCheck::OtherClock;
  return TicketCheck::Taken;
}

ReportCheck DecideReport(const std::optional<TicketRow>& row, int64_t now_ms) {
  if (!row) return ReportCheck::Unknown;
  if (row->used) return ReportCheck::Used;
  if (row->replaced) return ReportCheck::Replaced;
  if (row->expires * 1000 <= now_ms) return ReportCheck::Expired;
  // The first report returns here, since the rate below needs a start to count from.
  if (row->started_ms == 0) {
    return now_ms > row->issued_ms + START_WINDOW_SECONDS * 1000 ? ReportCheck::NotStarted
                                                                 : ReportCheck::Kept;
  }
  // `reports` excludes the one offered. 2500 ms after the start the limit is 10 + 2, so the 12th
  // is kept and a 13th is TooMany.
  if (row->reports >= REPORTS_MAX ||
      row->reports >= REPORTS_AHEAD + (now_ms - row->started_ms) / 1000) {
    return ReportCheck::TooMany;
  }
  return ReportCheck::Kept;
}

std::string CopyError(int64_t id) {
  return "the run is a copy of run #" + std::to_string(id) +
         ": the same keys from its game's start, on a clock that gives the same game";
}

std::string NameTakenMeanwhile(const std::string& name) {
  return "the name " + name + " belongs to another player, whose run was listed first";
}

BestAround ArrangeAround(std::vector<StoredRun> rows, int64_t best, int64_t ahead, int64_t limit) {
  std::sort(rows.begin(), rows.end(), [](const StoredRun& a, const StoredRun& b) {
    return a.score != b.score ? a.score > b.score : a.id < b.id;
  });
  const auto at =
      std::find_if(rows.begin(), rows.end(), [&](const StoredRun& run) { return run.id == best; });
  if (at == rows.end()) throw std::logic_error("the name's best is not among its rows");
  const int64_t place = at - rows.begin();
  // With `limit` 2 and the best at place 1 of 6 rows, this keeps rows 0 to 3 and `best` is 1.
  const int64_t first = std::max<int64_t>(0, place - limit);
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(rows.size()), place + limit + 1);
  BestAround around;
  around.rows.assign(std::make_move_iterator(rows.begin() + first),
                     std::make_move_iterator(rows.begin() + end));
  around.best = static_cast<size_t>(place - first);
  // Taken from `ahead`, because `rows` may be only a part of the board.
  around.rank = ahead + 1;
  return around;
}

std::string Store::Trouble() {
  {
    // The lock ends with this block, so ReadFault runs without holding up NoteWrite.
    std::lock_guard lock(write_mutex_);
    if (!write_fault_.empty()) return write_fault_;
  }
  return ReadFault();
}

void Store::NoteWrite(const std::string& fault) {
  std::lock_guard lock(write_mutex_);
  write_fault_ = fault;
}
