// The board's HTTP interface (see docs/server.md).
#pragma once

#include <httplib.h>

#include <cstdint>

#include "board.h"
#include "rate_limit.h"
#include "store.h"

inline constexpr size_t BODY_MAX_BYTES = 256 * 1024;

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

  Store* store_;
  Verifier* verifier_;
  ApiSettings settings_;
  RateLimit tickets_;
  RateLimit runs_;
};
