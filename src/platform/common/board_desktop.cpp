// The board on a desktop: HTTP with libcurl on a thread of its own, so no
// frame ever waits for the network. The frames ask for tickets and hand
// over finished runs; the thread does one request after another and leaves
// the tickets for the frames to take.
#include <curl/curl.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "platform/common/files.h"
#include "platform/shell.h"

namespace {

using json = nlohmann::json;

constexpr long kConnectSeconds = 5;
constexpr long kTicketSeconds = 10;
constexpr long kSubmitSeconds = 30;
// A run the board is still replaying is asked after again this often, for
// this long in all.
constexpr int kPollMilliseconds = 500;
constexpr int kPollTimes = 120;
// The most of an answer read: the board's answers are a few hundred bytes.
constexpr size_t kMaxAnswerBytes = 64 * 1024;
// The longest ticket taken from a board (its tickets are 32 characters).
constexpr size_t kMaxTicketBytes = 128;
constexpr int64_t kMaxClockSeconds = 253402300799;  // 9999-12-31 23:59:59 UTC

struct Answer {
  long status = 0;    // 0: no answer (the board could not be reached)
  std::string body;   // at most kMaxAnswerBytes
  std::string error;  // why there is no answer
};

size_t TakeAnswerBytes(char* data, size_t size, size_t count, void* context) {
  std::string* body = static_cast<std::string*>(context);
  const size_t bytes = size * count;
  if (body->size() + bytes > kMaxAnswerBytes) return 0;  // ends the transfer
  body->append(data, bytes);
  return bytes;
}

// Ends a transfer early once `*stop` (the context) is set.
int StopWhenAsked(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const std::atomic<bool>* stop = static_cast<const std::atomic<bool>*>(context);
  return stop != nullptr && stop->load() ? 1 : 0;
}

// One request: a GET, or a POST of `json_body` when it is not null; given
// up when `stop` is set.
Answer Request(const std::string& url, const std::string* json_body, long seconds,
               const std::atomic<bool>* stop = nullptr) {
  Answer answer;
  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    answer.error = "no HTTP client";
    return answer;
  }
  char error[CURL_ERROR_SIZE] = "";
  curl_slist* headers = nullptr;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, seconds);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  curl_easy_setopt(curl, CURLOPT_USERAGENT, "rungs");
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, StopWhenAsked);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, stop);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeAnswerBytes);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  if (json_body != nullptr) {
    headers = curl_slist_append(headers, "Content-Type: application/json");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, json_body->c_str());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json_body->size()));
  }
  const CURLcode code = curl_easy_perform(curl);
  if (code == CURLE_OK) {
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  } else {
    answer.error = error[0] != '\0' ? error : curl_easy_strerror(code);
    answer.body.clear();
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  return answer;
}

// The board's reason for a refusal, or a line for an answer that is not
// the board's.
std::string RefusalText(const Answer& answer) {
  const json body = json::parse(answer.body, nullptr, false);
  if (body.is_object() && body.contains("error") && body["error"].is_string()) {
    return body["error"].get<std::string>();
  }
  return "the board answered " + std::to_string(answer.status);
}

// A number field of a board's answer; 0 when it is not there.
int64_t Number(const json& body, const char* field) {
  return body.contains(field) && body[field].is_number_integer() ? body[field].get<int64_t>() : 0;
}

// The line told for a listed run.
std::string ListedText(const std::string& url, const json& body) {
  const int64_t id = Number(body, "id");
  return "the board listed the run: score " + std::to_string(Number(body, "score")) + ", stage " +
         std::to_string(Number(body, "stage")) + ", rank " + std::to_string(Number(body, "rank")) +
         " (" + url + "api/runs/" + std::to_string(id) + ")";
}

// Whether a failed submission is worth sending again later: the board was
// not reached, was busy or broken, or refused what may be mended (the name:
// the login name may have letters a board does not list).
bool WorthKeeping(const Answer& answer) {
  return answer.status == 0 || answer.status == 422 || answer.status == 429 || answer.status >= 500;
}

// Sends a run and waits for the board's verdict. True when it was listed.
bool Submit(const std::string& url, const std::string& name, const std::string& ticket,
            const std::string& demo, std::string* message, bool* keep) {
  *keep = false;
  const std::string body = json{{"ticket", ticket}, {"name", name}, {"demo", demo}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
  Answer answer = Request(url + "api/runs", &body, kSubmitSeconds);
  if (answer.status == 202) {
    // The board replays it later: asked after until it has.
    const json queued = json::parse(answer.body, nullptr, false);
    const int64_t id = queued.is_object() ? Number(queued, "id") : 0;
    const std::string where = url + "api/runs/" + std::to_string(id);
    for (int i = 0; i < kPollTimes && id > 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(kPollMilliseconds));
      const Answer asked = Request(where, nullptr, kTicketSeconds);
      const json run = json::parse(asked.body, nullptr, false);
      if (asked.status != 200 || !run.is_object() || !run.contains("status")) continue;
      if (run["status"] == "listed") {
        *message = ListedText(url, run);
        return true;
      }
      if (run["status"] == "refused") {
        *message = "the board refused the run: " + RefusalText(asked);
        return false;
      }
    }
    *message = "the board has not replayed the run yet: see " + where;
    return false;
  }
  if (answer.status == 201) {
    const json listed = json::parse(answer.body, nullptr, false);
    if (listed.is_object()) {
      *message = ListedText(url, listed);
      return true;
    }
  }
  *keep = WorthKeeping(answer);
  if (answer.status == 0) {
    *message = "board offline (" + answer.error + ")";
  } else {
    *message = "the board refused the run: " + RefusalText(answer);
  }
  return false;
}

// The login name, the player's name on the board when --name gives none.
std::string LoginName() {
  for (const char* variable : {"USER", "LOGNAME", "USERNAME"}) {
    const char* value = std::getenv(variable);
    if (value != nullptr && value[0] != '\0') return value;
  }
  return "player";
}

// Keeps a run the board could not take in the scores folder, with its
// ticket in its first line, and returns the line that says how to send it.
std::string KeepRun(const std::string& url, const std::string& name, const BoardTicket& ticket,
                    const std::string& demo) {
  std::string reason;
  const std::string folder = ScoresFolder(&reason);
  if (folder.empty()) return "the run is not kept: " + reason;
  // A ticket is letters and digits: anything else would make a path.
  for (const char c : ticket.ticket) {
    if (!std::isalnum(static_cast<unsigned char>(c))) return "the run is not kept: a bad ticket";
  }
  const std::string path =
      Utf8FromPath(PathFromUtf8(folder) / ("board-run-" + ticket.ticket + ".demo"));
  const std::string text = "# board ticket " + ticket.ticket + "\n" + demo;
  if (!WriteWholeFile(path.c_str(), text.data(), text.size(), &reason)) {
    return "the run is not kept: " + reason;
  }
  return "the run is kept; send it within 6 hours of its start with: rungs --submit " + path +
         " --board " + url + " --name \"" + name + "\"";
}

struct Job {
  bool submit = false;  // else: a ticket
  BoardTicket ticket;
  std::string demo;
};

struct Board {
  std::string url;   // ends with '/'
  std::string name;  // the player's
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Job> jobs;
  std::optional<BoardTicket> ticket;  // came, not yet taken
  bool sending = false;               // a run is being sent
  bool closing = false;
  bool told_offline = false;
  std::atomic<bool> closing_now{false};  // a ticket asked for is not wanted any more
  std::thread thread;

  void Work() {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [this] { return closing || !jobs.empty(); });
      if (jobs.empty()) return;
      Job job = std::move(jobs.front());
      jobs.pop_front();
      sending = job.submit;
      lock.unlock();
      if (job.submit) {
        SendRun(job);
      } else {
        FetchTicket();
      }
      lock.lock();
      sending = false;
    }
  }

  void FetchTicket() {
    const std::string empty = "{}";
    const Answer answer = Request(url + "api/tickets", &empty, kTicketSeconds, &closing_now);
    if (closing_now) return;
    const json body = json::parse(answer.body, nullptr, false);
    if (answer.status == 201 && body.is_object() && body.contains("ticket") &&
        body["ticket"].is_string() && body.contains("clock") && body["clock"].is_number_integer()) {
      BoardTicket taken{body["ticket"].get<std::string>(), body["clock"].get<int64_t>()};
      if (!taken.ticket.empty() && taken.ticket.size() <= kMaxTicketBytes && taken.clock >= 0 &&
          taken.clock <= kMaxClockSeconds) {
        std::lock_guard lock(mutex);
        ticket = taken;
        told_offline = false;
        return;
      }
    }
    std::lock_guard lock(mutex);
    if (told_offline) return;
    told_offline = true;
    const std::string why = answer.status == 0 ? answer.error : RefusalText(answer);
    std::fprintf(stderr, "rungs: board offline (%s): this game is not for the board\n",
                 why.c_str());
  }

  void SendRun(const Job& job) {
    std::string message;
    bool keep = false;
    Submit(url, name, job.ticket.ticket, job.demo, &message, &keep);
    if (keep) message += "; " + KeepRun(url, name, job.ticket, job.demo);
    std::fprintf(stderr, "rungs: %s\n", message.c_str());
  }

  void Add(Job job) {
    std::lock_guard lock(mutex);
    if (closing) return;
    jobs.push_back(std::move(job));
    if (!thread.joinable()) thread = std::thread([this] { Work(); });
    changed.notify_all();
  }
};

Board* board = nullptr;  // while the board is open

// The board's root with one '/' at its end.
std::string RootUrl(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + "/";
}

}  // namespace

void OpenBoard(const std::string& url, const std::string& name) {
  if (board != nullptr) return;
  curl_global_init(CURL_GLOBAL_DEFAULT);
  board = new Board;
  board->url = RootUrl(url);
  board->name = name.empty() ? LoginName() : name;
}

void AskBoardTicket() {
  if (board != nullptr) board->Add(Job{});
}

bool TakeBoardTicket(BoardTicket* ticket) {
  if (board == nullptr) return false;
  std::lock_guard lock(board->mutex);
  if (!board->ticket) return false;
  *ticket = *board->ticket;
  board->ticket.reset();
  return true;
}

void OfferBoardRun(const BoardTicket& ticket, const std::string& demo_text) {
  if (board != nullptr) board->Add(Job{true, ticket, demo_text});
}

bool SubmitBoardRun(const std::string& url, const std::string& name, const std::string& ticket,
                    const std::string& demo_text, std::string* message) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  bool keep = false;
  const bool listed =
      Submit(RootUrl(url), name.empty() ? LoginName() : name, ticket, demo_text, message, &keep);
  curl_global_cleanup();
  return listed;
}

void CloseBoard() {
  if (board == nullptr) return;
  {
    // Tickets not yet asked for are not wanted any more; runs are sent.
    std::unique_lock lock(board->mutex);
    std::erase_if(board->jobs, [](const Job& job) { return !job.submit; });
    if (board->sending || !board->jobs.empty()) {
      std::fprintf(stderr, "rungs: sending the run to the board...\n");
    }
    board->closing = true;
    board->closing_now = true;
    board->changed.notify_all();
  }
  if (board->thread.joinable()) board->thread.join();
  delete board;
  board = nullptr;
  curl_global_cleanup();
}
