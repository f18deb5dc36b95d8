// The board's client talks HTTP through this one call; board/curl_http.cpp
// gives it with libcurl.
#pragma once

#include <atomic>
#include <string>

struct HttpAnswer {
  long status = 0;    // 0: no answer (the board could not be reached, or time ran out)
  std::string body;   // at most HTTP_MAX_ANSWER_BYTES, or the bound asked
  std::string error;  // why there is no answer
  // No answer, but the request went out whole: the board may have acted on
  // it (its answer lost on the way back).
  bool sent = false;
};

// The most of an answer read: the board's answers are a few hundred bytes.
inline constexpr size_t HTTP_MAX_ANSWER_BYTES = 64 * 1024;

// A GET of `url`, or a POST of `json_body` when it is not null, given up
// after `seconds` in all (5 of them at most to connect) or within about a
// second of `stop` being set. An answer longer than `max_bytes` is cut off
// and is none.
HttpAnswer HttpRequest(const std::string& url, const std::string* json_body, double seconds,
                       const std::atomic<bool>& stop, size_t max_bytes = HTTP_MAX_ANSWER_BYTES);
