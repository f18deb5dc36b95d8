// The board as pages for a person: its best runs at `/`, each run's own page
// at `/runs/ID`. Plain HTML with its style inline: no script, nothing fetched
// from anywhere else, every text from the store escaped.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store.h"

// What every page is answered with beside its Content-Type: a policy that
// lets the page have its inline style and nothing else.
inline constexpr const char* PAGE_CONTENT_SECURITY_POLICY =
    "default-src 'none'; style-src 'unsafe-inline'; img-src 'self'; base-uri 'none'; "
    "form-action 'none'; frame-ancestors 'none'";
inline constexpr const char* PAGE_CONTENT_TYPE = "text/html; charset=utf-8";

// `text` with `&`, `<`, `>`, `"` and `'` written as character references, for
// an element's text or a quoted attribute's value.
std::string HtmlEscaped(std::string_view text);

// Whether `url` may be given as the game's page: an absolute http:// or
// https:// URL with a host, no fragment, no spaces or control characters;
// false with the reason otherwise.
bool ValidPageUrl(const std::string& url, std::string* error);

// The link that plays the demo `text` in the game's page at `page_url`, as
// the page makes it when it shares a run: "#run=" and the demo compressed
// with raw DEFLATE in base64url. Empty when it cannot be made.
std::string WatchLink(const std::string& page_url, const std::string& text);

// A row of the board's page: the run, and the link that plays it (empty
// when the server knows no game's page, or the demo is gone).
struct BoardPageRow {
  StoredRun run;
  std::string watch;
};

// The board's best, in the order given (rank 1 first).
std::string BoardHtml(const std::vector<BoardPageRow>& rows);

// One run's page; `rank` for a listed run, `watch` as for a row.
std::string RunHtml(const StoredRun& run, int64_t rank, const std::string& watch);

// A page that says only `message`, under the heading `heading`.
std::string MessageHtml(const std::string& heading, const std::string& message);
