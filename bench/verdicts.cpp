// rungs_verdicts: the time of a verdict's write as the server makes it, on
// the board's own store: claims the runs queued in the board one after
// another and lists each, timing the listing alone (its statements, its
// transaction and its commit, through the same store code as the server).
// The runs are queued beforehand by bench/server-million.py, with no
// server running that would claim them.
//
// Usage: rungs_verdicts (--data DIR | --database ADDRESS) SCORE
//   Prints one line: p50, p99 and max in milliseconds, and the count; with
//   SQLite also the size of the log's file at the end, the most the log
//   held (SQLite reuses the file from its start, never shortening it).

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sqlite_store.h"
#ifdef RUNGS_POSTGRESQL
#include "postgres_store.h"
#endif

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: rungs_verdicts (--data DIR | --database ADDRESS) SCORE\n");
    return 2;
  }
  const std::string how = argv[1];
  std::string error;
  std::unique_ptr<Store> store;
  if (how == "--data") {
    store = OpenSqliteStore(argv[2], &error);
#ifdef RUNGS_POSTGRESQL
  } else if (how == "--database") {
    std::string where;
    store = OpenPostgresStore(argv[2], &where, &error);
#endif
  } else {
    error = "no store " + how;
  }
  if (!store) {
    std::fprintf(stderr, "rungs_verdicts: %s\n", error.c_str());
    return 1;
  }
  const int score = std::atoi(argv[3]);
  std::vector<double> times;
  QueuedRun run;
  while (store->ClaimRun(&run)) {
    const auto started = std::chrono::steady_clock::now();
    store->ListRun(run.id, RunFacts{score, 2, 8000, 20, "copy key " + std::to_string(run.id)});
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started)
            .count());
  }
  if (times.empty()) {
    std::fprintf(stderr, "rungs_verdicts: no run was queued\n");
    return 1;
  }
  std::sort(times.begin(), times.end());
  const size_t p99 = std::min(times.size() - 1, times.size() * 99 / 100);
  std::printf("p50 %.2f, p99 %.2f, max %.2f ms (%zu)", times[times.size() / 2], times[p99],
              times.back(), times.size());
  std::error_code none;
  const auto log =
      std::filesystem::file_size(std::filesystem::path(argv[2]) / "rungs.db-wal", none);
  if (how == "--data" && !none) std::printf(", the log at most %.1f MB", log / 1e6);
  std::printf("\n");
  return 0;
}
