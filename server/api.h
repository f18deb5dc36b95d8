// The board's HTTP interface (see docs/server.md).
#pragma once

#include <httplib.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "board.h"
#include "rate_limit.h"
#include "store.h"

inline constexpr size_t BODY_MAX_BYTES = 256 * 1024;
// Threads serving connections: a kept connection holds one while it lasts,
// so fewer threads than busy clients leaves clients waiting for a turn.
inline constexpr size_t SERVING_THREADS = 128;

struct ApiSettings {
  double tickets_per_minute = 20;  // per client address, as many at once
  double runs_per_minute = 10;
  bool behind_proxy = false;  // the client's address is X-Forwarded-For's last
};

// Serves the board from `store`, with `verifier` replaying the runs; both
// outlive the server.
class Api {
 public:
  Api(Store* store, Verifier* verifier, const ApiSettings& settings);
  // Puts the routes, limits and the log line of every request on `server`.
  void Serve(httplib::Server* server);

 private:
  void PostTicket(const httplib::Request& request, httplib::Response& response);
  void PostRun(const httplib::Request& request, httplib::Response& response);
  void GetScores(const httplib::Request& request, httplib::Response& response);
  void GetRun(const httplib::Request& request, httplib::Response& response);
  void GetDemo(const httplib::Request& request, httplib::Response& response);
  std::string ClientAddress(const httplib::Request& request) const;
  bool WithinLimit(RateLimit* limit, const httplib::Request& request, httplib::Response& response);
  // The board's page as JSON.
  std::string BoardPage(int64_t limit, int64_t offset);
  // The first page, kept (see below); `age` is set to its age in seconds
  // when it is answered from memory because the database is away.
  std::string FirstPage(int64_t limit, int64_t* age);
  uint64_t BoardChanges() const;

  Store* store_;
  Verifier* verifier_;
  ApiSettings settings_;
  RateLimit tickets_;
  RateLimit runs_;

  // The board's first page is read far more often than the board changes:
  // it is kept, by its length, as it was answered, until a verdict is given
  // here or a submission answered here (with PostgreSQL another server may
  // have judged the run), and at most a second (another server's verdicts);
  // for as long as the database is away, when it went away since.
  struct KeptPage {
    std::string body;
    uint64_t changes = 0;  // BoardChanges() before it was read
    double made = 0;       // steady seconds, when its reading began
    bool reading = false;  // a request is reading it anew
    bool away = false;     // the database did not answer the last reading
    double asked = 0;      // steady seconds, when that reading began
  };
  std::mutex kept_mutex_;
  std::condition_variable kept_read_;
  std::map<int64_t, KeptPage> kept_first_pages_;
  std::atomic<uint64_t> runs_answered_{0};
};
