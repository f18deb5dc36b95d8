#include "board/protocol.h"

#include <nlohmann/json.hpp>

#include "platform/platform.h"

namespace {

using json = nlohmann::json;

// A number field of a board's answer; 0 when it is not there.
int64_t Number(const json& body, const char* field) {
  return body.contains(field) && body[field].is_number_integer() ? body[field].get<int64_t>() : 0;
}

// The line told for a listed run.
std::string ListedText(const std::string& url, const json& body) {
  return "the board listed the run: score " + std::to_string(Number(body, "score")) + ", stage " +
         std::to_string(Number(body, "stage")) + ", rank " + std::to_string(Number(body, "rank")) +
         " (" + url + "api/runs/" + std::to_string(Number(body, "id")) + ")";
}

}  // namespace

bool ReadTicket(const HttpAnswer& answer, BoardTicket* ticket) {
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
  return true;
}

std::string RunBody(const std::string& ticket, const std::string& name, const std::string& demo) {
  return json{{"ticket", ticket}, {"name", name}, {"demo", demo}}.dump(
      -1, ' ', false, json::error_handler_t::replace);
}

std::string RefusalText(const HttpAnswer& answer) {
  const json body = json::parse(answer.body, nullptr, false);
  if (body.is_object() && body.contains("error") && body["error"].is_string()) {
    return body["error"].get<std::string>();
  }
  return "the board answered " + std::to_string(answer.status);
}

RunAnswer ReadRunAnswer(const std::string& url, const HttpAnswer& answer, bool polled) {
  RunAnswer run;
  const json body = json::parse(answer.body, nullptr, false);
  if (polled) {
    // A run asked after: its status tells.
    if (answer.status != 200 || !body.is_object() || !body.contains("status")) return run;
    if (body["status"] == "listed") {
      run.verdict = RunVerdict::Listed;
      run.message = ListedText(url, body);
    } else if (body["status"] == "refused") {
      run.verdict = RunVerdict::Refused;
      run.message = "the board refused the run: " + RefusalText(answer);
    } else {
      run.verdict = RunVerdict::Queued;
    }
    return run;
  }
  if (answer.status == 202) {
    // The board replays it later: asked after (unless it names no run).
    run.verdict = RunVerdict::Queued;
    run.run_id = body.is_object() ? Number(body, "id") : 0;
    return run;
  }
  if (answer.status == 201 && body.is_object()) {
    run.verdict = RunVerdict::Listed;
    run.message = ListedText(url, body);
    return run;
  }
  // Worth sending again later: the board was not reached, was busy or broken,
  // or refused what may be mended (the name: the login name may have letters
  // a board does not list).
  run.worth_keeping =
      answer.status == 0 || answer.status == 422 || answer.status == 429 || answer.status >= 500;
  if (answer.status == 0) {
    run.message = "board offline (" + answer.error + ")";
  } else {
    run.verdict = RunVerdict::Refused;
    run.message = "the board refused the run: " + RefusalText(answer);
  }
  return run;
}

std::string BoardRoot(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url + "/";
}
