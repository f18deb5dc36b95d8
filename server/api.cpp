#include "api.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "board_page.h"
#include "fair.h"
#include "names.h"

namespace {

using nlohmann::json;

// How long a submission waits for its replay before it is answered 202,
// to be asked after at its run's address.
constexpr std::chrono::milliseconds kVerifyWait{10000};
constexpr int64_t kBoardMaxLimit = 100;
constexpr int64_t kBoardDefaultLimit = 20;
constexpr int64_t kBoardMaxOffset = 1000000000;
// A score is below this (and a multiple of 100).
constexpr int64_t kScoreBound = 1000000;
// The rows of the board's HTML page.
constexpr int64_t kBoardPageRows = 100;
// The longest watch link a row of the board's page carries: a whole game's
// is a few kilobytes, and a run padded far beyond that is watched from its
// own page, so that the board's page stays small whatever was sent.
constexpr size_t kBoardRowLinkMax = 16 * 1024;
// The key of the HTML page among the kept first pages (whose keys are their
// lengths, from 1).
constexpr int64_t kHtmlPageKey = 0;
// How long a browser may keep a page of the board.
constexpr const char* kPageCacheControl = "max-age=5";
// The longest a kept first page of the board is answered, in seconds: the
// delay before a verdict given by another server sharing the database shows.
constexpr double kKeptPageLifetime = 1.0;

double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// A test hook, for the checks of a game's pace without playing it for
// minutes: the server's calendar clock runs this many times as fast from the
// server's start. Never set in use.
constexpr const char* kTestClockRate = "RUNGS_SERVER_TEST_CLOCK_RATE";

int64_t RealMilliseconds() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The server's calendar clock, in milliseconds: when tickets are issued and
// reports and runs come.
int64_t CalendarMilliseconds() {
  static const int64_t origin = RealMilliseconds();
  static const int64_t rate = [] {
    const char* rate = std::getenv(kTestClockRate);
    return rate ? std::max<int64_t>(1, std::atoll(rate)) : 1;
  }();
  return origin + (RealMilliseconds() - origin) * rate;
}

void Reply(HttpResponse& response, int status, const json& body) {
  response.status = status;
  response.set_content(body.dump(), "application/json");
}

void Refuse(HttpResponse& response, int status, const std::string& error) {
  Reply(response, status, json{{"error", error}});
}

std::string UtcDate(int64_t seconds) {
  const std::time_t time = static_cast<std::time_t>(seconds);
  std::tm utc{};
  gmtime_r(&time, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

// Seconds to the hundredth, as the board shows them.
double Hundredths(double seconds) {
  return std::round(seconds * 100) / 100;
}

// The facts of a listed run beside its score: its name's attempts and its
// pace.
void AddFacts(const StoredRun& run, json* row) {
  (*row)["attempts"] = run.attempts;
  (*row)["game_seconds"] = Hundredths(run.game_seconds);
  (*row)["wall_seconds"] = Hundredths(run.wall_seconds);
  (*row)["paused_seconds"] = Hundredths(run.paused_seconds);
}

json RowJson(const StoredRun& run) {
  json row{{"id", run.id},       {"name", run.name},     {"score", run.score},
           {"stage", run.stage}, {"frames", run.frames}, {"date", UtcDate(run.submitted)}};
  AddFacts(run, &row);
  return row;
}

// The body of a POST as a JSON object whose `strings` are strings; false,
// with the answer given, otherwise.
bool ParseBody(const HttpRequest& request, std::initializer_list<const char*> strings, json* body,
               HttpResponse& response) {
  *body = json::parse(request.body, nullptr, false);
  if (body->is_discarded()) {
    Refuse(response, 400, "the body is not JSON");
    return false;
  }
  if (!body->is_object()) {
    Refuse(response, 400, "the body is not a JSON object");
    return false;
  }
  for (const char* field : strings) {
    if (!body->contains(field)) {
      Refuse(response, 400, std::string("\"") + field + "\" is missing");
      return false;
    }
    if (!(*body)[field].is_string()) {
      Refuse(response, 400, std::string("\"") + field + "\" is not a string");
      return false;
    }
  }
  return true;
}

// A whole number from 0 to `max` written in decimal digits alone; false for
// anything else.
// Rows of the board as a page's JSON, `limit` the rows it may hold.
json RowsJson(const std::vector<StoredRun>& runs, int64_t limit) {
  json rows = json::array();
  for (const StoredRun& run : runs) rows.push_back(RowJson(run));
  json page{{"scores", rows}, {"limit", limit}};
  // A full page has a next, read from its last row.
  if (!runs.empty() && static_cast<int64_t>(runs.size()) == limit) {
    page["next"] = std::to_string(runs.back().score) + "," + std::to_string(runs.back().id);
  }
  return page;
}

bool ParseCount(const std::string& text, int64_t max, int64_t* value) {
  if (text.empty() || text.size() > 18) return false;
  int64_t number = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    number = number * 10 + (c - '0');
  }
  if (number > max) return false;
  *value = number;
  return true;
}

// A path or address as it may go in a log line: no control characters,
// no spaces, not too long.
std::string Loggable(const std::string& text) {
  std::string out;
  for (const char c : text.substr(0, 200)) {
    const unsigned char byte = static_cast<unsigned char>(c);
    out += byte <= 0x20 || byte == 0x7f ? '?' : c;
  }
  return out;
}

// A Content-Type of JSON: application/json, with parameters or without.
bool IsJson(const std::string& type) {
  std::string media = type.substr(0, type.find(';'));
  while (!media.empty() && (media.back() == ' ' || media.back() == '\t')) media.pop_back();
  while (!media.empty() && (media.front() == ' ' || media.front() == '\t')) media.erase(0, 1);
  return SameNoCase(media, "application/json");
}

// The answer to a request that a fault ended: 503 when the database cannot
// do it for a while (a full disk, a database read-only or away), else 500;
// as a page for a person when `html`, else as JSON.
void AnswerFault(HttpResponse& response, std::exception_ptr error, bool html = false) {
  const auto say = [&](int status, const std::string& heading, const std::string& message) {
    if (!html) return Refuse(response, status, message);
    response.status = status;
    response.set_header("Cache-Control", "no-store");
    response.set_content(MessageHtml(heading, message), PAGE_CONTENT_TYPE);
  };
  try {
    if (error) std::rethrow_exception(error);
  } catch (const StoreUnavailable& e) {
    std::fprintf(stderr, "rungs-server: %s\n", e.what());
    response.set_header("Retry-After", "30");
    if (html) {
      return say(503, "The board cannot answer now",
                 "The board cannot read its runs at the moment (" + e.cause() +
                     "). Try again in a minute.");
    }
    return say(503, "", "the board cannot answer now: " + e.cause() + "; try again later");
  } catch (const std::exception& e) {
    std::fprintf(stderr, "rungs-server: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "rungs-server: an unknown fault\n");
  }
  if (html) return say(500, "The board failed", "The board failed to answer. Try again later.");
  say(500, "", "the server failed; try again later");
}

// The headers of a page for a person: what it may load (nothing but its
// own style), and that the address it is left from is not told.
void PageHeaders(HttpResponse& response) {
  response.set_header("Content-Security-Policy", PAGE_CONTENT_SECURITY_POLICY);
  response.set_header("Referrer-Policy", "no-referrer");
}

}  // namespace

Api::Api(Store* store, Verifier* verifier, const ApiSettings& settings)
    : store_(store),
      verifier_(verifier),
      settings_(settings),
      tickets_(settings.tickets_per_minute, settings.tickets_per_minute),
      runs_(settings.runs_per_minute, settings.runs_per_minute) {
  CalendarMilliseconds();  // a test's clock rate counts from here
}

bool Api::Admit(const HttpRequest& request, HttpResponse& response) {
  AllowOrigin(request, response);
  // Bodies are taken as they are sent: an inflated one could be far
  // bigger than its limit.
  const std::string encoding = request.get_header_value("Content-Encoding");
  if (!encoding.empty() && encoding != "identity") {
    Refuse(response, 415, "bodies are taken without Content-Encoding");
    return false;
  }
  const std::string length = request.get_header_value("Content-Length");
  int64_t bytes = 0;
  if (!length.empty() && (!ParseCount(length, INT64_MAX / 10, &bytes) ||
                          static_cast<uint64_t>(bytes) > BODY_MAX_BYTES)) {
    Refuse(response, 413, "the body is larger than " + std::to_string(BODY_MAX_BYTES) + " bytes");
    return false;
  }
  // A page of another site can post a form or plain text without asking
  // the browser first, but not JSON: only JSON is taken.
  if (request.method == "POST" && !IsJson(request.get_header_value("Content-Type"))) {
    Refuse(response, 415, "bodies are taken as application/json only");
    return false;
  }
  return true;
}

bool Api::MayWait(const HttpRequest& request) const {
  // A submission waits for its replay; a ticket for the database's writer.
  return request.method == "POST";
}

void Api::TooLarge(HttpResponse& response) {
  Refuse(response, 413, "the body is larger than " + std::to_string(BODY_MAX_BYTES) + " bytes");
}

void Api::Answered(const HttpRequest& request, const HttpResponse& response, double milliseconds) {
  std::fprintf(stderr, "request method=%s path=%s status=%d ms=%.1f address=%s\n",
               Loggable(request.method).c_str(), Loggable(request.path).c_str(), response.status,
               milliseconds, Loggable(ClientAddress(request)).c_str());
}

void Api::AllowOrigin(const HttpRequest& request, HttpResponse& response) const {
  // Demos are served as text: a browser is not to take them for anything else.
  response.set_header("X-Content-Type-Options", "nosniff");
  // A game's page on another site reads the board and submits to it: any
  // site may, as the API carries no cookies or credentials of anyone's,
  // unless the sites are named.
  if (settings_.allow_origins.empty()) {
    response.set_header("Access-Control-Allow-Origin", "*");
    return;
  }
  response.set_header("Vary", "Origin");
  const std::string origin = request.get_header_value("Origin");
  for (const std::string& allowed : settings_.allow_origins) {
    if (origin == allowed) {
      response.set_header("Access-Control-Allow-Origin", origin);
      return;
    }
  }
}

void Api::Answer(HttpRequest& request, HttpResponse& response) {
  try {
    Route(request, response);
  } catch (...) {
    // The pages' handlers set their type first: their faults are pages too.
    AnswerFault(response, std::current_exception(), response.content_type == PAGE_CONTENT_TYPE);
  }
}

void Api::Route(HttpRequest& request, HttpResponse& response) {
  const std::string& path = request.path;
  const bool get = request.method == "GET" || request.method == "HEAD";
  request.matches = {path};
  if (request.method == "POST" && path == "/api/tickets") return PostTicket(request, response);
  if (request.method == "POST" && path == "/api/runs") return PostRun(request, response);
  if (request.method == "POST" && path == "/api/progress") return PostProgress(request, response);
  if (get && path == "/api/scores") return GetScores(request, response);
  if (get && path == "/") return GetBoardHtml(request, response);
  // /api/runs/N and /api/runs/N/demo, N of 1 to 18 digits.
  const std::string runs = "/api/runs/";
  if (get && path.rfind(runs, 0) == 0) {
    const size_t end = path.find_first_not_of("0123456789", runs.size());
    const std::string number = path.substr(runs.size(), end - runs.size());
    const std::string rest = end == std::string::npos ? "" : path.substr(end);
    if (!number.empty() && number.size() <= 18 && (rest.empty() || rest == "/demo")) {
      request.matches.push_back(number);
      return rest.empty() ? GetRun(request, response) : GetDemo(request, response);
    }
  }
  // /runs/N, a run's page.
  const std::string run_pages = "/runs/";
  if (get && path.rfind(run_pages, 0) == 0) {
    const std::string number = path.substr(run_pages.size());
    if (!number.empty() && number.size() <= 18 &&
        number.find_first_not_of("0123456789") == std::string::npos) {
      request.matches.push_back(number);
      return GetRunHtml(request, response);
    }
    PageHeaders(response);
    response.status = 404;
    return response.set_content(MessageHtml("No such run", "There is no run at this address."),
                                PAGE_CONTENT_TYPE);
  }
  // A browser asks before it posts JSON from another site.
  if (request.method == "OPTIONS" && path.rfind("/api/", 0) == 0) {
    response.status = 204;
    response.set_header("Access-Control-Allow-Methods", "GET, POST");
    response.set_header("Access-Control-Allow-Headers", "Content-Type");
    response.set_header("Access-Control-Max-Age", "86400");
    return;
  }
  if (get && path == "/healthz") {
    const std::string trouble = store_->Trouble();
    if (trouble.empty()) return Reply(response, 200, json{{"status", "ok"}});
    return Reply(response, 503, json{{"status", "unhealthy"}, {"error", trouble}});
  }
  Refuse(response, 404, "no such address");
}

std::string Api::ClientAddress(const HttpRequest& request) const {
  if (settings_.behind_proxy) {
    const std::string forwarded = request.get_header_value("X-Forwarded-For");
    const size_t comma = forwarded.rfind(',');
    std::string last = comma == std::string::npos ? forwarded : forwarded.substr(comma + 1);
    while (!last.empty() && last.front() == ' ') last.erase(0, 1);
    if (!last.empty()) return last;
  }
  return request.remote_addr;
}

bool Api::WithinLimit(RateLimit* limit, const HttpRequest& request, HttpResponse& response) {
  int64_t retry_after = 0;
  if (limit->Take(ClientAddress(request), SteadySeconds(), &retry_after)) return true;
  response.set_header("Retry-After", std::to_string(retry_after));
  Refuse(response, 429, "too many requests; try again in " + std::to_string(retry_after) + " s");
  return false;
}

bool Api::CheckNameOwner(const json& body, NameCheck* check, HttpResponse& response) {
  if (!body["name"].is_string()) {
    Refuse(response, 400, "\"name\" is not a string");
    return false;
  }
  if (body.contains("key") && !body["key"].is_string()) {
    Refuse(response, 400, "\"key\" is not a string");
    return false;
  }
  std::string error;
  if (!CleanName(body["name"].get<std::string>(), &check->name, &error)) {
    Refuse(response, 422, error);
    return false;
  }
  check->skeleton = NameSkeleton(check->name);
  if (check->skeleton.empty()) throw std::runtime_error("names cannot be compared here (ICU)");
  if (ReservedName(check->skeleton)) {
    Refuse(response, 422, "the name " + check->name + " is reserved");
    return false;
  }
  const std::optional<NameRow> row = store_->FindName(check->skeleton);
  if (!row) return true;
  if (row->hidden) {
    Refuse(response, 403, "the name " + row->spelling + " is hidden on this board");
    return false;
  }
  check->owner_hash = row->owner_hash;
  if (check->owner_hash.empty()) return true;
  if (!body.contains("key")) {
    Refuse(response, 403,
           "the name " + row->spelling +
               " belongs to another player: its runs are sent with its owner's key");
    return false;
  }
  if (OwnerKeyHash(body["key"].get<std::string>()) != check->owner_hash) {
    Refuse(response, 403,
           "the name " + row->spelling + " belongs to another player: the key is not its owner's");
    return false;
  }
  return true;
}

bool Api::CheckRunName(const std::string& ticket, const NameCheck& check, std::string* name,
                       HttpResponse& response) {
  *name = check.name;
  const std::optional<TicketKey> key = store_->FindTicketKey(ticket);
  if (!key) return true;  // no such ticket: taking it says so
  if (key->name.empty() || NameSkeleton(key->name) != check.skeleton) {
    Refuse(response, 422, "the run's name " + check.name + " is not its ticket's");
    return false;
  }
  // The owner's key sent with the run vouches for it, whatever key its
  // ticket was given (one of the owner's own tickets, asked for before the
  // name was theirs, or one asked for without a name).
  if (!check.owner_hash.empty() && key->key_hash != check.owner_hash) {
    store_->SetTicketKey(ticket, check.owner_hash);
  }
  *name = store_->KeepName(check.skeleton, check.name);
  return true;
}

void Api::PostTicket(const HttpRequest& request, HttpResponse& response) {
  if (!WithinLimit(&tickets_, request, response)) return;
  json body;
  if (!ParseBody(request, {"name"}, &body, response)) return;
  NameCheck check;
  if (!CheckNameOwner(body, &check, response)) return;
  // The name as the board lists it: a look-alike takes the first spelling's
  // tickets, and counts among its attempts.
  const std::string name = store_->KeepName(check.skeleton, check.name);
  // The ticket carries the owner's key: the owner's own when the name is
  // owned (checked above), else the key the player sent, which becomes the
  // owner's when this ticket's run is the name's first listed; a player
  // without one is given a new key.
  std::string key;
  std::string key_hash = check.owner_hash;
  if (key_hash.empty() && body.contains("key")) {
    key_hash = OwnerKeyHash(body["key"].get<std::string>());
  } else if (key_hash.empty()) {
    key = NewOwnerKey();
    key_hash = OwnerKeyHash(key);
  }
  const Ticket ticket = IssueTicket(store_, name, check.skeleton, key_hash, CalendarMilliseconds());
  json answer{{"ticket", ticket.ticket},
              {"clock", ticket.clock},
              {"start_seconds", START_WINDOW_SECONDS},
              {"attempts", ticket.attempts}};
  if (!key.empty()) answer["key"] = key;
  Reply(response, 201, answer);
}

namespace {

// The answers to a ticket that cannot take a run or a report, for the
// checks both share.
void RefuseTicket(TicketCheck check, HttpResponse& response) {
  switch (check) {
    case TicketCheck::Unknown:
      return Refuse(response, 403, "the ticket is unknown");
    case TicketCheck::Used:
      return Refuse(response, 409, "the ticket was used by another run");
    case TicketCheck::Replaced:
      return Refuse(response, 409, "the ticket was replaced by a later ticket of its name");
    case TicketCheck::Expired:
      return Refuse(response, 410,
                    "the ticket has expired (a ticket's run comes within " +
                        std::to_string(TICKET_LIFETIME_SECONDS / 3600) + " hours)");
    case TicketCheck::NotStarted:
      return Refuse(response, 410,
                    "the ticket has expired: its game did not start within " +
                        std::to_string(START_WINDOW_SECONDS) + " s of the ticket");
    default:
      return Refuse(response, 500, "the ticket's check failed");
  }
}

}  // namespace

void Api::PostRun(const HttpRequest& request, HttpResponse& response) {
  if (!WithinLimit(&runs_, request, response)) return;
  json body;
  if (!ParseBody(request, {"ticket", "name", "demo"}, &body, response)) return;
  // The board's runs start at the title: a practice stage is not listed.
  if (body.contains("stage")) {
    return Refuse(response, 422, "practice runs (--stage) are not listed");
  }
  NameCheck checked;
  if (!CheckNameOwner(body, &checked, response)) return;
  const std::string demo = body["demo"].get<std::string>();
  int64_t clock = 0;
  std::string error;
  if (!CheckDemo(demo, &clock, &error)) return Refuse(response, 422, error);
  const std::string ticket = body["ticket"].get<std::string>();
  std::string name;
  if (!CheckRunName(ticket, checked, &name, response)) return;
  int64_t id = 0;
  const TicketCheck check =
      store_->TakeTicket(ticket, clock, CalendarMilliseconds(), name, demo, &id);
  switch (check) {
    case TicketCheck::Taken:
    case TicketCheck::Resent:  // answered as the first time it was sent
      break;
    case TicketCheck::OtherName:
      return Refuse(response, 422, "the run's name " + name + " is not its ticket's");
    case TicketCheck::OtherClock:
      return Refuse(response, 422,
                    "the demo's clock " + std::to_string(clock) + " is not its ticket's");
    default:
      return RefuseTicket(check, response);
  }
  const std::string location = "/api/runs/" + std::to_string(id);
  if (!verifier_->WaitFor(id, kVerifyWait)) {
    response.set_header("Location", location);
    return Reply(
        response, 202,
        json{{"id", id}, {"status", RunStatusText(RunStatus::Queued)}, {"location", location}});
  }
  ++runs_answered_;
  const std::optional<StoredRun> run = store_->FindRun(id);
  if (!run) return Refuse(response, 500, "the run was lost");
  if (run->status != RunStatus::Listed) {
    return Reply(response, 422, json{{"error", run->error}, {"id", id}});
  }
  response.set_header("Location", location);
  json answer{{"id", id},
              {"score", run->score},
              {"stage", run->stage},
              {"frames", run->frames},
              {"rank", RankOf(*run)},
              {"slowed", run->slowed}};
  AddFacts(*run, &answer);
  Reply(response, 201, answer);
}

void Api::PostProgress(const HttpRequest& request, HttpResponse& response) {
  json body;
  if (!ParseBody(request, {"ticket", "demo"}, &body, response)) return;
  if (!body.contains("paused")) return Refuse(response, 400, "\"paused\" is missing");
  if (!body["paused"].is_boolean()) return Refuse(response, 400, "\"paused\" is not true or false");
  Demo demo;
  std::string error;
  if (!ParseDemo(body["demo"].get<std::string>(), "demo", &demo, &error)) {
    return Refuse(response, 422, error);
  }
  if (demo.last_frame < 0) return Refuse(response, 422, "the demo has no frame");
  if (demo.last_frame >= RUN_MAX_FRAMES) {
    return Refuse(response, 422,
                  "the demo is longer than " + std::to_string(RUN_MAX_FRAMES) + " frames");
  }
  const ProgressReport report{CalendarMilliseconds(), demo.last_frame, body["paused"].get<bool>(),
                              DemoDigestUpTo(demo, demo.last_frame)};
  switch (store_->AddReport(body["ticket"].get<std::string>(), report)) {
    case ReportCheck::Kept:
      response.status = 204;
      return;
    case ReportCheck::Unknown:
      return RefuseTicket(TicketCheck::Unknown, response);
    case ReportCheck::Used:
      return Refuse(response, 409, "the ticket's run came already");
    case ReportCheck::Replaced:
      return RefuseTicket(TicketCheck::Replaced, response);
    case ReportCheck::Expired:
      return RefuseTicket(TicketCheck::Expired, response);
    case ReportCheck::NotStarted:
      return RefuseTicket(TicketCheck::NotStarted, response);
    case ReportCheck::TooMany:
      return Refuse(response, 429,
                    "too many reports on the ticket: at most one a second, and " +
                        std::to_string(REPORTS_MAX) + " in all");
  }
}

int64_t Api::RankOf(const StoredRun& run) {
  return run.slowed ? store_->SlowedRank(run.id) : store_->Rank(run.id);
}

void Api::GetScores(const HttpRequest& request, HttpResponse& response) {
  int64_t limit = kBoardDefaultLimit;
  int64_t offset = 0;
  if (request.has_param("limit") &&
      (!ParseCount(request.get_param_value("limit"), kBoardMaxLimit, &limit) || limit == 0)) {
    return Refuse(response, 400,
                  "limit is a whole number from 1 to " + std::to_string(kBoardMaxLimit));
  }
  if (request.has_param("offset") &&
      !ParseCount(request.get_param_value("offset"), kBoardMaxOffset, &offset)) {
    return Refuse(response, 400,
                  "offset is a whole number from 0 to " + std::to_string(kBoardMaxOffset));
  }
  const bool after = request.has_param("after");
  const bool around = request.has_param("around");
  if (request.has_param("list")) {
    // The slowed runs, in a list of their own, by offset.
    if (request.get_param_value("list") != "slowed" || after || around) {
      return Refuse(response, 400, "list is slowed, with limit and offset");
    }
    std::vector<StoredRun> rows = store_->SlowedBoard(limit, offset);
    store_->AddRunFacts(&rows);
    json page = RowsJson(rows, limit);
    page["list"] = "slowed";
    page["offset"] = offset;
    return Reply(response, 200, page);
  }
  if (after + around + request.has_param("offset") > 1 || (around && request.has_param("limit"))) {
    return Refuse(response, 400,
                  "a page is asked by one of offset, after and around (with no limit)");
  }
  if (after) {
    // "SCORE,ID": the last row of the page before.
    const std::string key = request.get_param_value("after");
    const size_t comma = key.find(',');
    int64_t score = 0;
    int64_t id = 0;
    if (comma == std::string::npos || !ParseCount(key.substr(0, comma), kScoreBound - 1, &score) ||
        !ParseCount(key.substr(comma + 1), INT64_MAX, &id)) {
      return Refuse(response, 400, "after is SCORE,ID: the score and id of a row of the board");
    }
    std::vector<StoredRun> rows = store_->BoardBeside(limit, static_cast<int>(score), id, true);
    store_->AddRunFacts(&rows);
    json page = RowsJson(rows, limit);
    page["after"] = key;
    return Reply(response, 200, page);
  }
  if (around) return GetAround(request.get_param_value("around"), response);
  response.status = 200;
  if (offset != 0) return response.set_content(BoardPage(limit, offset), "application/json");
  int64_t age = -1;
  response.set_content(FirstPage(limit, &age), "application/json");
  if (age >= 0) response.set_header("Age", std::to_string(age));
}

std::string Api::FirstPage(int64_t limit, int64_t* age) {
  return KeptPage(
      limit, [&] { return BoardPage(limit, 0); }, age);
}

template <typename Read>
std::string Api::KeptPage(int64_t key, Read&& read, int64_t* age) {
  const uint64_t changes = BoardChanges();
  std::unique_lock lock(kept_mutex_);
  Kept& kept = kept_first_pages_[key];
  const auto kept_page = [&] {
    if (kept.away) *age = static_cast<int64_t>(SteadySeconds() - kept.made);
    return kept.body;
  };
  for (;;) {
    // A page that only grew old is answered while one request reads it
    // anew; one that a verdict made out of date is waited for. While the
    // database is away the page is answered as it was, with its age, and
    // the database asked again once a second.
    const bool current = kept.made > 0 && kept.changes >= changes;
    const double now = SteadySeconds();
    if (current && (kept.reading || now - kept.made < kKeptPageLifetime ||
                    (kept.away && now - kept.asked < kKeptPageLifetime))) {
      return kept_page();
    }
    if (!kept.reading) break;
    kept_read_.wait(lock);
  }
  kept.reading = true;
  lock.unlock();
  const double started = SteadySeconds();
  std::string body;
  try {
    body = read();
  } catch (const StoreUnavailable&) {
    lock.lock();
    kept.reading = false;
    kept_read_.notify_all();
    if (kept.made == 0) throw;
    kept.away = true;
    kept.asked = started;
    return kept_page();
  } catch (...) {
    lock.lock();
    kept.reading = false;
    kept_read_.notify_all();
    throw;
  }
  lock.lock();
  kept = Kept{body, changes, started, false};
  kept_read_.notify_all();
  return body;
}

std::string Api::BoardPage(int64_t limit, int64_t offset) {
  std::vector<StoredRun> rows = store_->Board(limit, offset);
  store_->AddRunFacts(&rows);
  json page = RowsJson(rows, limit);
  page["offset"] = offset;
  return page.dump();
}

void Api::GetAround(const std::string& given, HttpResponse& response) {
  std::string name;
  std::string error;
  if (!CleanName(given, &name, &error)) return Refuse(response, 400, "around: " + error);
  // The name it is, as listed: a look-alike finds it too.
  const std::optional<NameRow> row = store_->FindName(NameSkeleton(name));
  if (row) name = row->spelling;
  std::optional<BestAround> around;
  if (!row || !row->hidden) around = store_->BestWithRowsAround(name);
  if (!around) return Refuse(response, 404, "there is no run of " + name + " on the board");
  store_->AddRunFacts(&around->rows);
  json page = RowsJson(around->rows, 2 * ROWS_AROUND_BEST + 1);
  page["around"] = name;
  page["rank"] = around->rank;
  page["offset"] = around->rank - 1 - static_cast<int64_t>(around->best);
  Reply(response, 200, page);
}

uint64_t Api::BoardChanges() const {
  return verifier_->Verdicts() + runs_answered_.load();
}

void Api::GetRun(const HttpRequest& request, HttpResponse& response) {
  int64_t id = 0;
  std::optional<StoredRun> run;
  if (ParseCount(request.matches[1], INT64_MAX, &id)) run = store_->FindRun(id);
  if (!run || store_->RunHidden(id)) return Refuse(response, 404, "there is no such run");
  json body{{"id", run->id},
            {"name", run->name},
            {"status", RunStatusText(run->status)},
            {"date", UtcDate(run->submitted)}};
  if (run->status == RunStatus::Listed) {
    body["score"] = run->score;
    body["stage"] = run->stage;
    body["frames"] = run->frames;
    body["rank"] = RankOf(*run);
    body["slowed"] = run->slowed;
    AddFacts(*run, &body);
  } else if (run->status == RunStatus::Refused) {
    body["error"] = run->error;
  }
  Reply(response, 200, body);
}

void Api::GetDemo(const HttpRequest& request, HttpResponse& response) {
  int64_t id = 0;
  std::optional<std::string> demo;
  if (ParseCount(request.matches[1], INT64_MAX, &id)) demo = store_->ListedDemo(id);
  if (!demo || store_->RunHidden(id))
    return Refuse(response, 404, "there is no listed run of that number");
  response.status = 200;
  response.set_content(*demo, "text/plain; charset=utf-8");
}

std::string Api::BoardHtmlPage() {
  std::vector<BoardPageRow> rows;
  std::vector<StoredRun> runs = store_->Board(kBoardPageRows, 0);
  store_->AddRunFacts(&runs);
  for (StoredRun& run : runs) {
    std::string watch;
    if (!settings_.page_url.empty()) {
      const std::optional<std::string> demo = store_->ListedDemo(run.id);
      if (demo) watch = WatchLink(settings_.page_url, *demo);
      if (watch.size() > kBoardRowLinkMax) watch.clear();
    }
    rows.push_back({std::move(run), std::move(watch)});
  }
  return BoardHtml(rows);
}

void Api::GetBoardHtml(const HttpRequest&, HttpResponse& response) {
  PageHeaders(response);
  response.content_type = PAGE_CONTENT_TYPE;  // a fault is answered as a page
  int64_t age = -1;
  std::string page = KeptPage(
      kHtmlPageKey, [&] { return BoardHtmlPage(); }, &age);
  response.status = 200;
  response.set_header("Cache-Control", kPageCacheControl);
  if (age >= 0) response.set_header("Age", std::to_string(age));
  response.set_content(std::move(page), PAGE_CONTENT_TYPE);
}

void Api::GetRunHtml(const HttpRequest& request, HttpResponse& response) {
  PageHeaders(response);
  response.content_type = PAGE_CONTENT_TYPE;  // a fault is answered as a page
  int64_t id = 0;
  std::optional<StoredRun> run;
  if (ParseCount(request.matches[1], INT64_MAX, &id)) run = store_->FindRun(id);
  if (!run || store_->RunHidden(id)) {
    response.status = 404;
    return response.set_content(
        MessageHtml("No such run", "The board has no run " + request.matches[1] + "."),
        PAGE_CONTENT_TYPE);
  }
  int64_t rank = 0;
  std::string watch;
  if (run->status == RunStatus::Listed) {
    rank = RankOf(*run);
    if (!settings_.page_url.empty()) {
      const std::optional<std::string> demo = store_->ListedDemo(run->id);
      if (demo) watch = WatchLink(settings_.page_url, *demo);
    }
  }
  response.status = 200;
  // A run on its way to the board changes as soon as it is judged.
  response.set_header("Cache-Control", Judged(run->status) ? kPageCacheControl : "no-store");
  response.set_content(RunHtml(*run, rank, watch), PAGE_CONTENT_TYPE);
}
