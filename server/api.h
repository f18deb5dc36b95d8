// The board's HTTP interface (see docs/server.md).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "board.h"
#include "http.h"
#include "http_server.h"
#include "rate_limit.h"
#include "store.h"

inline constexpr size_t BODY_MAX_BYTES = 256 * 1024;

struct ApiSettings {
  double tickets_per_minute = 20;  // per client address, as many at once
  double runs_per_minute = 10;
  bool behind_proxy = false;  // the client's address is X-Forwarded-For's last
  // The sites whose pages may read the board and post to it; any, when none.
  std::vector<std::string> allow_origins;
  // The game's page (https://example.org/rungs/), where the board's pages
  // link each run to be watched; none when empty.
  std::string page_url;
};

// Serves the board from `store`, with `verifier` replaying the runs; both
// outlive the server.
class Api : public HttpHandler {
 public:
  Api(Store* store, Verifier* verifier, const ApiSettings& settings);

  // The routes, the checks of every request's head and its log line.
  bool Admit(const HttpRequest& head, HttpResponse& response) override;
  bool MayWait(const HttpRequest& head) const override;
  void Answer(HttpRequest& request, HttpResponse& response) override;
  void TooLarge(HttpResponse& response) override;
  void Answered(const HttpRequest& request, const HttpResponse& response,
                double milliseconds) override;

 private:
  void Route(HttpRequest& request, HttpResponse& response);
  // The headers that tell a browser which sites' pages may read the answer.
  void AllowOrigin(const HttpRequest& request, HttpResponse& response) const;
  // The name a ticket or a run is sent under (names.h).
  struct NameCheck {
    std::string name;        // cleaned, as given
    std::string skeleton;    // what it looks like: the name it is
    std::string owner_hash;  // its owner key's hash; empty while not owned
  };
  // Checks the name of a ticket's or a run's body: cleaned, not reserved,
  // not hidden, and, when it is owned, sent with its owner's key. False
  // when it is none of these, with the answer that says why.
  bool CheckNameOwner(const nlohmann::json& body, NameCheck* check, HttpResponse& response);
  // The checks of a run's name against its ticket's; the spelling the run
  // is kept under in `name`. False with the answer when they fail.
  bool CheckRunName(const std::string& ticket, const NameCheck& check, std::string* name,
                    HttpResponse& response);
  void PostTicket(const HttpRequest& request, HttpResponse& response);
  void PostRun(const HttpRequest& request, HttpResponse& response);
  // A progress report of a ticket's game while it is played.
  void PostProgress(const HttpRequest& request, HttpResponse& response);
  // The place of a listed run: on the board, or on the slowed list.
  int64_t RankOf(const StoredRun& run);
  void GetScores(const HttpRequest& request, HttpResponse& response);
  void GetRun(const HttpRequest& request, HttpResponse& response);
  void GetDemo(const HttpRequest& request, HttpResponse& response);
  // The pages for a person (board_page.h): the best runs, and one run.
  void GetBoardHtml(const HttpRequest& request, HttpResponse& response);
  void GetRunHtml(const HttpRequest& request, HttpResponse& response);
  std::string ClientAddress(const HttpRequest& request) const;
  bool WithinLimit(RateLimit* limit, const HttpRequest& request, HttpResponse& response);
  // The board's page as JSON.
  std::string BoardPage(int64_t limit, int64_t offset);
  // The rows above and below the best of the name `given`.
  void GetAround(const std::string& given, HttpResponse& response);
  // The best runs as an HTML page.
  std::string BoardHtmlPage();
  // The first page of `limit` rows, kept (see below); `age` is set to its age
  // in seconds when it is answered from memory because the database is away.
  std::string FirstPage(int64_t limit, int64_t* age);
  // A kept page, by its key, read with `read` when it is out of date.
  template <typename Read>
  std::string KeptPage(int64_t key, Read&& read, int64_t* age);
  uint64_t BoardChanges() const;

  Store* store_;
  Verifier* verifier_;
  ApiSettings settings_;
  RateLimit tickets_;
  RateLimit runs_;

  // The board's first page is read far more often than the board changes:
  // it is kept, by its length (the HTML page by 0), as it was answered, until a verdict is given
  // here or a submission answered here (with PostgreSQL another server may
  // have judged the run), and at most a second (another server's verdicts);
  // for as long as the database is away, when it went away since.
  struct Kept {
    std::string body;
    uint64_t changes = 0;  // BoardChanges() before it was read
    double made = 0;       // steady seconds, when its reading began
    bool reading = false;  // a request is reading it anew
    bool away = false;     // the database did not answer the last reading
    double asked = 0;      // steady seconds, when that reading began
  };
  std::mutex kept_mutex_;
  std::condition_variable kept_read_;
  std::map<int64_t, Kept> kept_first_pages_;
  std::atomic<uint64_t> runs_answered_{0};
};
