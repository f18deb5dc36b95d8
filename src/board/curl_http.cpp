// HTTP with libcurl. On Linux the library is loaded when the board is first
// used (dlopen), so a game that plays for no board never loads it and the
// libraries it brings (TLS, Kerberos...); on Windows it is built into the
// program (tools/build-deps).
#include <curl/curl.h>

#include <mutex>

#include "board/http.h"

#if RUNGS_CURL_ON_DEMAND
#include <dlfcn.h>
#endif

namespace {

constexpr long kConnectSeconds = 5;

// The calls of libcurl used here.
struct Curl {
  CURLcode (*global_init)(long flags);
  CURL* (*easy_init)();
  CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...);
  CURLcode (*easy_perform)(CURL* curl);
  CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...);
  void (*easy_cleanup)(CURL* curl);
  const char* (*easy_strerror)(CURLcode code);
  curl_slist* (*slist_append)(curl_slist* list, const char* text);
  void (*slist_free_all)(curl_slist* list);
};

#if RUNGS_CURL_ON_DEMAND
template <typename Call>
bool Find(void* library, const char* name, Call* call) {
  *call = reinterpret_cast<Call>(dlsym(library, name));
  return *call != nullptr;
}

// libcurl from the system: Debian's libcurl4 (OpenSSL), or its GnuTLS twin.
bool LoadCurl(Curl* curl, std::string* reason) {
  void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) library = dlopen("libcurl-gnutls.so.4", RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    *reason = std::string("no HTTP client: ") + dlerror() + " (install libcurl4)";
    return false;
  }
  // Kept loaded to the program's end, as libcurl asks.
  if (!Find(library, "curl_global_init", &curl->global_init) ||
      !Find(library, "curl_easy_init", &curl->easy_init) ||
      !Find(library, "curl_easy_setopt", &curl->easy_setopt) ||
      !Find(library, "curl_easy_perform", &curl->easy_perform) ||
      !Find(library, "curl_easy_getinfo", &curl->easy_getinfo) ||
      !Find(library, "curl_easy_cleanup", &curl->easy_cleanup) ||
      !Find(library, "curl_easy_strerror", &curl->easy_strerror) ||
      !Find(library, "curl_slist_append", &curl->slist_append) ||
      !Find(library, "curl_slist_free_all", &curl->slist_free_all)) {
    *reason = "no HTTP client: the installed libcurl lacks a call";
    return false;
  }
  return true;
}
#else
bool LoadCurl(Curl* curl, std::string*) {
  *curl = {curl_global_init,   curl_easy_init,    curl_easy_setopt,
           curl_easy_perform,  curl_easy_getinfo, curl_easy_cleanup,
           curl_easy_strerror, curl_slist_append, curl_slist_free_all};
  return true;
}
#endif

// libcurl, loaded and set up once for the whole program; null, with the
// reason, when it cannot be had.
const Curl* TheCurl(std::string* reason) {
  static std::once_flag once;
  static Curl curl{};
  static bool ready = false;
  static std::string why;
  std::call_once(once, [] {
    ready = LoadCurl(&curl, &why) && curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!ready && why.empty()) why = "no HTTP client: libcurl did not start";
  });
  if (!ready) *reason = why;
  return ready ? &curl : nullptr;
}

// Where an answer's bytes go, and how many it may have.
struct AnswerBytes {
  std::string* body;
  size_t max_bytes;
  bool too_long = false;
};

size_t TakeAnswerBytes(char* data, size_t size, size_t count, void* context) {
  AnswerBytes* answer = static_cast<AnswerBytes*>(context);
  const size_t bytes = size * count;
  if (answer->body->size() + bytes > answer->max_bytes) {
    answer->too_long = true;
    return 0;  // ends the transfer
  }
  answer->body->append(data, bytes);
  return bytes;
}

// Ends a transfer early once the stop flag (the context) is set.
int StopWhenAsked(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<const std::atomic<bool>*>(context)->load() ? 1 : 0;
}

}  // namespace

HttpAnswer HttpRequest(const std::string& url, const std::string* json_body, double seconds,
                       const std::atomic<bool>& stop, size_t max_bytes) {
  HttpAnswer answer;
  const Curl* api = TheCurl(&answer.error);
  if (api == nullptr) return answer;
  if (stop || seconds <= 0) {
    answer.error = "the time ran out";
    return answer;
  }
  CURL* curl = api->easy_init();
  if (curl == nullptr) {
    answer.error = "no HTTP client";
    return answer;
  }
  const long milliseconds = static_cast<long>(seconds * 1000);
  char error[CURL_ERROR_SIZE] = "";
  curl_slist* headers = nullptr;
  api->easy_setopt(curl, CURLOPT_URL, url.c_str());
  api->easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  api->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  api->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                   milliseconds < kConnectSeconds * 1000 ? milliseconds : kConnectSeconds * 1000);
  api->easy_setopt(curl, CURLOPT_TIMEOUT_MS, milliseconds);
  api->easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
  api->easy_setopt(curl, CURLOPT_USERAGENT, "rungs");
  api->easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  api->easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, StopWhenAsked);
  api->easy_setopt(curl, CURLOPT_XFERINFODATA, &stop);
  api->easy_setopt(curl, CURLOPT_WRITEFUNCTION, TakeAnswerBytes);
  AnswerBytes taken{&answer.body, max_bytes};
  api->easy_setopt(curl, CURLOPT_WRITEDATA, &taken);
  if (json_body != nullptr) {
    headers = api->slist_append(headers, "Content-Type: application/json");
    api->easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    api->easy_setopt(curl, CURLOPT_POSTFIELDS, json_body->c_str());
    api->easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(json_body->size()));
  }
  const CURLcode code = api->easy_perform(curl);
  if (code == CURLE_OK) {
    api->easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  } else {
    answer.error = code == CURLE_ABORTED_BY_CALLBACK ? "the program is ending"
                   : taken.too_long
                       ? "its answer is longer than " + std::to_string(max_bytes) + " bytes"
                   : error[0] != '\0' ? error
                                      : api->easy_strerror(code);
    answer.body.clear();
    curl_off_t uploaded = 0;
    api->easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    answer.sent = json_body != nullptr && code != CURLE_ABORTED_BY_CALLBACK &&
                  uploaded == static_cast<curl_off_t>(json_body->size());
  }
  api->slist_free_all(headers);
  api->easy_cleanup(curl);
  return answer;
}
