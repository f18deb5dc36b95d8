#include "board/protocol.h"

#include <nlohmann/json.hpp>

#include "platform/platform.h"

namespace {

using json = nlohmann::json;

// A number field of a board's answer; 0 when it is not there.
int64_t Number(const json& body, const char* field) {
  return body.contains(field) && body[field].is_number_integer() ? body[field].get<int64_t>() : 0;
}

// The line told for a listed run: a slowed one is listed apart, and the
// name's attempts are told where the board counts them.
std::string ListedText(const std::string& url, const json& body) {
  const bool slowed = body.contains("slowed") && body["slowed"] == true;
  std::string text = slowed ? "the board listed the run as slowed (its frames came slower than 60 "
                              "a second): score "
                            : "the board listed the run: score ";
  text += std::to_string(Number(body, "score")) + ", stage " +
          std::to_string(Number(body, "stage")) + ", rank " + std::to_string(Number(body, "rank"));
  if (slowed) text += " among the slowed runs";
  const int64_t attempts = Number(body, "attempts");
  if (attempts > 0) text += ", attempt " + std::to_string(attempts) + " of the name";
  return text + " (" + url + "api/runs/" + std::to_string(Number(body, "id")) + ")";
}

// The board's own reason in a refusal (4xx or 5xx); "" when the answer has
// none (a proxy's page, a redirection).
std::string BoardError(const HttpAnswer& answer) {
  if (answer.status < 400) return "";
  const json body = json::parse(answer.body, nullptr, false);
  if (!body.is_object() || !body.contains("error") || !body["error"].is_string()) return "";
  return body["error"].get<std::string>();
}

}  // namespace

std::string TicketBody(const std::string& name, const std::string& key) {
  json body{{"name", name}};
  if (!key.empty()) body["key"] = key;
  return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

bool ReadTicket(const HttpAnswer& answer, BoardTicket* ticket, std::string* key) {
  const json body = json::parse(answer.body, nullptr, false);
  if (answer.status != 201 || !body.is_object() || !body.contains("ticket") ||
      !body["ticket"].is_string() || !body.contains("clock") ||
      !body["clock"].is_number_integer()) {
    return false;
  }
  BoardTicket taken{body["ticket"].get<std::string>(), body["clock"].get<int64_t>()};
  if (taken.ticket.empty() || taken.ticket.size() > BOARD_MAX_TICKET_BYTES || taken.clock < 0 ||
      taken.clock > LATEST_CLOCK_SECONDS) {
    return false;
  }
  *ticket = std::move(taken);
  key->clear();
  if (body.contains("key") && body["key"].is_string()) *key = body["key"].get<std::string>();
  return true;
}

std::string RunBody(const std::string& ticket, const std::string& name, const std::string& demo,
                    const std::string& key) {
  json body{{"ticket", ticket}, {"name", name}, {"demo", demo}};
  if (!key.empty()) body["key"] = key;
  return body.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string ProgressBody(const std::string& ticket, const std::string& demo, bool paused) {
  return json{{"ticket", ticket}, {"demo", demo}, {"paused", paused}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
}

std::string AnswerText(const HttpAnswer& answer) {
  if (answer.status == 0) return answer.error;
  const std::string error = BoardError(answer);
  if (!error.empty()) return error;
  const std::string status = "the board answered " + std::to_string(answer.status);
  if (answer.status >= 500) return status + " (it failed or is busy)";
  if (answer.status >= 400) return status;
  return status + ", which this game does not understand";
}

namespace {

// A run as the board has it (a run asked after, or sent again): its status
// tells.
RunAnswer ReadRunStatus(const std::string& url, const HttpAnswer& answer, const json& body) {
  RunAnswer run;
  const json status = body.contains("status") ? body["status"] : json("listed");
  if (status == "listed" && Number(body, "id") > 0) {
    run.verdict = RunVerdict::Listed;
    run.message = ListedText(url, body);
  } else if (status == "refused") {
    run.verdict = RunVerdict::Refused;
    run.message =
        "the board refused the run: " + (body.contains("error") && body["error"].is_string()
                                             ? body["error"].get<std::string>()
                                             : std::string("it gave no reason"));
  } else if (status == "queued" || status == "verifying") {
    run.verdict = RunVerdict::Queued;
    run.run_id = Number(body, "id");
  } else {
    run.message = AnswerText(answer);
  }
  return run;
}

}  // namespace

RunAnswer ReadRunAnswer(const std::string& url, const HttpAnswer& answer, RunAsk ask) {
  const json body = json::parse(answer.body, nullptr, false);
  if (ask == RunAsk::AskedAfter) {
    // Anything but the run's status is asked again.
    if (answer.status != 200 || !body.is_object() || !body.contains("status")) return {};
    return ReadRunStatus(url, answer, body);
  }
  RunAnswer run;
  if (answer.status == 201 && body.is_object() && Number(body, "id") > 0) {
    run.verdict = RunVerdict::Listed;
    run.message = ListedText(url, body);
    return run;
  }
  if (answer.status == 200 && body.is_object()) {
    // A run the board had already on this ticket, with this demo: as it is.
    run = ReadRunStatus(url, answer, body);
    if (run.verdict != RunVerdict::NoAnswer) return run;
  }
  if (answer.status == 202) {
    // The board replays it later: asked after (unless it names no run).
    run.verdict = RunVerdict::Queued;
    run.run_id = body.is_object() ? Number(body, "id") : 0;
    return run;
  }
  // Refusals for good: the replay's verdict (a 422 that names the run),
  // a ticket used or expired.
  const bool replayed = answer.status == 422 && body.is_object() && Number(body, "id") > 0;
  if (replayed || answer.status == 409 || answer.status == 410) {
    run.verdict = RunVerdict::Refused;
    run.message = answer.status == 409 && ask == RunAsk::SentAgain
                      ? "the ticket was used (perhaps by this run: see " + url + ")"
                      : "the board refused the run: " + AnswerText(answer);
    return run;
  }
  // Everything else may be mended by sending again later: the board was not
  // reached, was busy or broken, refused what may be mended (the name: the
  // login name may have letters a board does not list), or answered what
  // this game does not understand (a proxy's redirection or refusal).
  run.worth_keeping = true;
  if (answer.status == 0 && answer.sent) {
    run.message = "the board's answer was cut off (" + answer.error +
                  "): it may have listed the run (see " + url + ")";
  } else if (answer.status == 0) {
    run.message = "board offline (" + answer.error + ")";
  } else if (answer.status < 500 && !BoardError(answer).empty()) {
    run.verdict = RunVerdict::Refused;
    run.message = "the board refused the run: " + BoardError(answer);
  } else if (!BoardError(answer).empty()) {
    run.message = "the board could not take the run: " + BoardError(answer);
  } else {
    run.message = AnswerText(answer);
  }
  return run;
}

std::string BoardRoot(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + "/";
}

bool ReadScoresPage(const HttpAnswer& answer, ScoresPage* page) {
  *page = {};
  if (answer.status != 200) return false;
  const json body = json::parse(answer.body, nullptr, false);
  if (!body.is_object() || !body.contains("scores") || !body["scores"].is_array()) return false;
  for (const json& row : body["scores"]) {
    if (!row.is_object() || Number(row, "id") <= 0 || !row.contains("name") ||
        !row["name"].is_string()) {
      return false;
    }
    page->rows.push_back({Number(row, "id"), row["name"].get<std::string>(), Number(row, "score")});
  }
  if (body.contains("next") && body["next"].is_string()) page->next = body["next"];
  if (body.contains("around")) {
    // The name's place less the place of the page's first row.
    page->around = Number(body, "rank") - 1 - Number(body, "offset");
    if (page->around < 0 || page->around >= static_cast<int64_t>(page->rows.size())) return false;
  }
  return true;
}

std::string QueryValue(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string value;
  for (const char letter : text) {
    const unsigned char byte = static_cast<unsigned char>(letter);
    if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
        (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      value += letter;
    } else {
      value += '%';
      value += kHex[byte >> 4];
      value += kHex[byte & 15];
    }
  }
  return value;
}
