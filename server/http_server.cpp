/*
 * Bridges libmicrohttpd's callbacks and the handler. Access is called several times for one
 * request and keeps its progress in an Exchange: the head is admitted, the body gathered, then the
 * answer is made on the serving thread or, through Queue, on a waiting thread. That thread resumes
 * the connection, which brings the library back into Access to send the answer. Completed frees
 * the Exchange. One mutex guards the queue, the stop flag, the count of requests under way and the
 * table of open connections; Stop depends on that count and on a fixed order of steps.
 */
#include "http_server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace {

// The most of a body over the limit that is read (and let go) to answer it.
constexpr size_t kDroppedMaxBytes = 1 << 20;

// Read from the steady clock, so that a change of the system's time cannot stretch or cut a limit.
// Only differences between two readings mean anything.
double SteadySeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Gives "" for a null address and for a family other than IPv4 and IPv6: `text` starts empty and
// stays so when neither branch fills it.
std::string AddressText(const sockaddr* address) {
  char text[INET6_ADDRSTRLEN] = "";
  if (address == nullptr) return "";
  if (address->sa_family == AF_INET) {
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
  } else if (address->sa_family == AF_INET6) {
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text,
              sizeof text);
  }
  return text;
}

// Called by the library once for each header or query argument. Past 200 values the rest are
// dropped without failing the request. A null value, as for a query argument with no "=", is kept
// as "".
MHD_Result TakeValue(void* into, MHD_ValueKind, const char* key, const char* value) {
  auto* values = static_cast<std::vector<std::pair<std::string, std::string>>*>(into);
  if (values->size() < 200) values->emplace_back(key, value != nullptr ? value : "");
  return MHD_YES;
}

}  // namespace

// One request on its connection, from its head to its answer.
struct HttpServer::Exchange {
  // Reading until the whole body is in, Waiting while a waiting thread has the request, Answered
  // once `response` is filled. Access picks its next step from this when it is called with no body
  // bytes.
  enum class Stage { Reading, Waiting, Answered };
  HttpServer* server = nullptr;
  MHD_Connection* connection = nullptr;
  HttpRequest request;
  HttpResponse response;
  double started = 0;
  Stage stage = Stage::Reading;
  bool close = false;  // the connection ends after the answer
  // Set as soon as Send begins, so that the answer is neither queued twice nor reported to the
  // handler again by Completed.
  bool sent = false;
  size_t dropped = 0;  // bytes of a body over the limit, let go
};

// The functions given to libmicrohttpd, each with the HttpServer as its context. Returning MHD_NO
// from Send or Access makes the library close the connection.
struct HttpCallbacks {
  static MHD_Result Send(HttpServer::Exchange* exchange) {
    HttpServer* server = exchange->server;
    HttpResponse& answer = exchange->response;
    exchange->sent = true;
    // Reported before the response is built, so the time covers the work on the answer but not its
    // way over the network.
    server->handler_->Answered(exchange->request, answer,
                               (SteadySeconds() - exchange->started) * 1000);
    // The library takes its own copy of the body, as the one in `exchange` is freed in Completed.
    MHD_Response* response = MHD_create_response_from_buffer(answer.body.size(), answer.body.data(),
                                                             MHD_RESPMEM_MUST_COPY);
    if (response == nullptr) return MHD_NO;
    if (!answer.content_type.empty()) {
      MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.content_type.c_str());
    }
    for (const auto& [name, value] : answer.headers) {
      MHD_add_response_header(response, name.c_str(), value.c_str());
    }
    if (exchange->close) MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result queued =
        MHD_queue_response(exchange->connection, static_cast<unsigned>(answer.status), response);
    // Gives up our reference only: a queued response is held by the library until it has been
    // sent.
    MHD_destroy_response(response);
    return queued;
  }

  // The library calls this first with the head alone and an empty `request_context`, then with
  // each piece of the body, and last with an upload size of 0. Setting the size to 0 says that a
  // piece was taken.
  static MHD_Result Access(void* context, MHD_Connection* connection, const char* url,
                           const char* method, const char*, const char* upload, size_t* upload_size,
                           void** request_context) {
    auto* server = static_cast<HttpServer*>(context);
    auto* exchange = static_cast<HttpServer::Exchange*>(*request_context);
    if (exchange == nullptr) {
      // The head is in.
      exchange = new HttpServer::Exchange;
      *request_context = exchange;
      // Counted before the handler sees the request, so that a refused one counts too; Completed
      // makes the matching call to Ended.
      server->Begun(connection);
      exchange->server = server;
      exchange->connection = connection;
      exchange->started = SteadySeconds();
      HttpRequest& request = exchange->request;
      request.method = method;
      request.path = url;
      MHD_get_connection_values(connection, MHD_HEADER_KIND, TakeValue, &request.headers);
      MHD_get_connection_values(connection, MHD_GET_ARGUMENT_KIND, TakeValue, &request.params);
      const MHD_ConnectionInfo* peer =
          MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
      request.remote_addr = AddressText(peer != nullptr ? peer->client_addr : nullptr);
      // A refusal is sent from this first call, before any of the body is taken.
      if (!server->handler_->Admit(request, exchange->response)) {
        exchange->close = true;  // its body, if any, is not read
        return Send(exchange);
      }
      return MHD_YES;
    }
    if (*upload_size > 0) {
      std::string& body = exchange->request.body;
      // Looked at only when bytes come in, and counted from the head. A body that stops coming
      // altogether is left to the idle timeout.
      if (SteadySeconds() - exchange->started > server->limits_.body_seconds) return MHD_NO;
      if (exchange->close) {
        // Over the limit: what is left is let go, if it is short, to answer
        // 413 at its end (the library answers only a whole request); a
        // longer one is cut off.
        exchange->dropped += *upload_size;
        // The pieces add up, the one that crossed the limit included: up to 1,048,576 bytes are
        // let go, and one more ends the connection without an answer.
        if (exchange->dropped > kDroppedMaxBytes) return MHD_NO;
        *upload_size = 0;
        return MHD_YES;
      }
      // Checked before the piece is added, so the body held never passes the limit. With a limit
      // of 262,144 bytes, 262,000 held and a piece of 200 make 262,200, and the body is refused.
      if (body.size() + *upload_size > server->limits_.body_max_bytes) {
        // Chunked, or more than its Content-Length said.
        exchange->close = true;
        exchange->dropped = *upload_size;
        body.clear();
        body.shrink_to_fit();
        server->handler_->TooLarge(exchange->response);
        // The answer is ready but cannot go out yet. This stage makes the last call send it
        // without asking the handler for another.
        exchange->stage = HttpServer::Exchange::Stage::Answered;
        *upload_size = 0;
        return MHD_YES;
      }
      body.append(upload, *upload_size);
      *upload_size = 0;
      return MHD_YES;
    }
    switch (exchange->stage) {
      case HttpServer::Exchange::Stage::Reading:
        if (exchange->sent) return MHD_YES;
        // Put aside for a waiting thread; when the server stops, answered
        // here.
        if (server->handler_->MayWait(exchange->request) && server->Queue(exchange)) {
          return MHD_YES;
        }
        server->handler_->Answer(exchange->request, exchange->response);
        exchange->stage = HttpServer::Exchange::Stage::Answered;
        return Send(exchange);
      case HttpServer::Exchange::Stage::Waiting:
        return MHD_YES;
      // Reached when a waiting thread has resumed the connection, or at the end of a body that was
      // too large.
      case HttpServer::Exchange::Stage::Answered:
        if (exchange->sent) return MHD_YES;
        return Send(exchange);
    }
    return MHD_NO;
  }

  static void Notified(void* context, MHD_Connection* connection, void**,
                       MHD_ConnectionNotificationCode code) {
    auto* server = static_cast<HttpServer*>(context);
    if (code == MHD_CONNECTION_NOTIFY_STARTED) {
      server->Opened(connection);
    } else {
      server->Closed(connection);
    }
  }

  // Runs when a request ends, whether answered or broken off. The context is empty when Access
  // never made an Exchange, and then there is nothing to count down.
  static void Completed(void* context, MHD_Connection* connection, void** request_context,
                        MHD_RequestTerminationCode) {
    auto* exchange = static_cast<HttpServer::Exchange*>(*request_context);
    if (exchange == nullptr) return;
    *request_context = nullptr;
    // A body past what is let go was never sent an answer, but the handler is still told of it,
    // with the answer it had prepared.
    if (exchange->close && !exchange->sent) {  // a body cut off
      exchange->server->handler_->Answered(exchange->request, exchange->response,
                                           (SteadySeconds() - exchange->started) * 1000);
    }
    delete exchange;
    // Comes after the delete, so that when Stop sees the count reach 0 no Exchange is left.
    static_cast<HttpServer*>(context)->Ended(connection);
  }
};

// Tries each address the host name gives, in order, and keeps the first that can be bound and
// listened on. On failure the reason is that of the last bind or listen that failed.
int ListenOn(const std::string& host, int port, unsigned backlog, int* bound_port,
             std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  const int looked = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (looked != 0) {
    *error = "cannot find " + host + ": " + gai_strerror(looked);
    return -1;
  }
  int listening = -1;
  std::string why = "no address";
  for (const addrinfo* address = found; address != nullptr; address = address->ai_next) {
    listening = socket(address->ai_family, address->ai_socktype | SOCK_CLOEXEC, 0);
    if (listening < 0) continue;
    const int on = 1;
    // Lets a restarted server take its port again while old connections on it are still in
    // TIME_WAIT.
    setsockopt(listening, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The connections take it from here: an answer's head and body go out
    // at once, not 40 ms apart.
    setsockopt(listening, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    if (bind(listening, address->ai_addr, address->ai_addrlen) == 0 &&
        listen(listening, static_cast<int>(backlog)) == 0) {
      break;
    }
    // Read before close, which may change errno.
    why = std::strerror(errno);
    close(listening);
    listening = -1;
  }
  freeaddrinfo(found);
  if (listening < 0) {
    *error = why;
    return -1;
  }
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  // Asks the socket for its port, as with port 0 the system has chosen it.
  getsockname(listening, reinterpret_cast<sockaddr*>(&bound), &size);
  *bound_port =
      ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port
                                        : reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);
  return listening;
}

HttpServer::HttpServer(HttpHandler* handler, const HttpLimits& limits)
    : handler_(handler), limits_(limits) {}

HttpServer::~HttpServer() {
  if (daemon_ != nullptr) Stop(0);
}

bool HttpServer::Start(int listening, std::string* error) {
  listening_ = listening;
  // The threads are started before the library, as a request may be put aside as soon as it
  // serves.
  for (unsigned i = 0; i < limits_.waiting_threads; ++i) threads_.emplace_back([this] { Wait(); });
  sweeping_ = std::thread([this] { Sweep(); });
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  getsockname(listening, reinterpret_cast<sockaddr*>(&bound), &size);
  // Without MHD_ALLOW_SUSPEND_RESUME, Queue could not suspend a connection.
  unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME;
  if (bound.ss_family == AF_INET6) flags |= MHD_USE_IPv6;
  daemon_ = MHD_start_daemon(flags, 0, nullptr, nullptr, &HttpCallbacks::Access, this,  //
                             MHD_OPTION_LISTEN_SOCKET, static_cast<MHD_socket>(listening),
                             MHD_OPTION_THREAD_POOL_SIZE, limits_.serving_threads,  //
                             MHD_OPTION_CONNECTION_LIMIT, limits_.connections,      //
                             MHD_OPTION_PER_IP_CONNECTION_LIMIT, limits_.connections_per_address,
                             MHD_OPTION_CONNECTION_TIMEOUT, limits_.idle_seconds,  //
                             MHD_OPTION_CONNECTION_MEMORY_LIMIT, limits_.connection_memory_bytes,
                             MHD_OPTION_NOTIFY_COMPLETED, &HttpCallbacks::Completed, this,  //
                             MHD_OPTION_NOTIFY_CONNECTION, &HttpCallbacks::Notified, this,  //
                             MHD_OPTION_END);
  if (daemon_ == nullptr) {
    *error = "cannot serve HTTP (libmicrohttpd would not start)";
    // With no daemon, this only ends the threads just started and closes the listening socket.
    Stop(0);
    return false;
  }
  return true;
}

void HttpServer::Stop(double grace_seconds) {
  if (daemon_ != nullptr) {
    // Stops the accepting but leaves the open connections served, so the requests under way can
    // still be answered during the grace time.
    const MHD_socket listening = MHD_quiesce_daemon(daemon_);
    if (listening != MHD_INVALID_SOCKET) close(listening);
    listening_ = -1;
    std::unique_lock lock(mutex_);
    finished_.wait_for(lock, std::chrono::duration<double>(grace_seconds),
                       [this] { return under_way_ == 0; });
  }
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  swept_.notify_all();
  // The waiting threads end only once the queue is empty, so requests already put aside are
  // answered before the joins return.
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
  if (sweeping_.joinable()) sweeping_.join();
  // Any left put aside: answered here, as the library stops no connection
  // that is put aside.
  for (;;) {
    Exchange* exchange = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (waiting_.empty()) break;
      exchange = waiting_.front();
      waiting_.pop_front();
    }
    handler_->Answer(exchange->request, exchange->response);
    exchange->stage = Exchange::Stage::Answered;
    MHD_resume_connection(exchange->connection);
  }
  if (daemon_ != nullptr) MHD_stop_daemon(daemon_);
  daemon_ = nullptr;
  if (listening_ >= 0) close(listening_);
  listening_ = -1;
}

bool HttpServer::Queue(Exchange* exchange) {
  {
    // Under the lock, so that no request is put aside once the waiting
    // threads may have ended. The library takes only locks of its own
    // connection's thread here, and calls back into us from that thread.
    std::lock_guard lock(mutex_);
    if (stopping_) return false;  // no waiting thread is left to answer it
    // The order matters: the connection is suspended before the request can be taken from the
    // queue, so it cannot be resumed too early.
    exchange->stage = Exchange::Stage::Waiting;
    MHD_suspend_connection(exchange->connection);
    waiting_.push_back(exchange);
  }
  work_.notify_one();
  return true;
}

void HttpServer::Begun(MHD_Connection* connection) {
  std::lock_guard lock(mutex_);
  ++under_way_;
  // The head has come, so the sweep leaves this connection alone until Ended starts its clock
  // again. A connection that Opened could not record has no entry.
  if (auto link = links_.find(connection); link != links_.end()) link->second.waiting_since = 0;
}

void HttpServer::Ended(MHD_Connection* connection) {
  std::lock_guard lock(mutex_);
  if (auto link = links_.find(connection); link != links_.end()) {
    link->second.waiting_since = SteadySeconds();
  }
  if (--under_way_ == 0) finished_.notify_all();
}

void HttpServer::Opened(MHD_Connection* connection) {
  const MHD_ConnectionInfo* info =
      MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
  if (info == nullptr) return;
  std::lock_guard lock(mutex_);
  links_[connection] = Link{info->connect_fd, SteadySeconds()};
}

void HttpServer::Closed(MHD_Connection* connection) {
  // Called before the library closes the socket: the sweep below never
  // touches a socket number that may have been given to another.
  std::lock_guard lock(mutex_);
  links_.erase(connection);
}

void HttpServer::Sweep() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    swept_.wait_for(lock, std::chrono::seconds(1));
    const double now = SteadySeconds();
    for (auto& [connection, link] : links_) {
      if (link.waiting_since > 0 && now - link.waiting_since > limits_.head_seconds) {
        // Shut down and not closed: the descriptor belongs to the library, and closing it here
        // would free its number for another connection.
        shutdown(link.socket, SHUT_RDWR);  // the library sees it ended, and closes it
        link.waiting_since = 0;
      }
    }
  }
}

void HttpServer::Wait() {
  for (;;) {
    Exchange* exchange = nullptr;
    {
      std::unique_lock lock(mutex_);
      work_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
      if (waiting_.empty()) return;  // stopping, and nothing left to answer
      exchange = waiting_.front();
      waiting_.pop_front();
    }
    handler_->Answer(exchange->request, exchange->response);
    // Set before the resume, as the serving thread may call Access at once and reads the stage
    // there.
    exchange->stage = Exchange::Stage::Answered;
    MHD_resume_connection(exchange->connection);
  }
}

bool SameNoCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Only A to Z are changed ('A', 65, becomes 97); other bytes must match exactly, whatever the
    // locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool HttpRequest::has_param(const std::string& name) const {
  // Names in the query are matched with their case, unlike those of headers.
  for (const auto& [key, value] : params) {
    if (key == name) return true;
  }
  return false;
}

std::string HttpRequest::get_param_value(const std::string& name) const {
  for (const auto& [key, value] : params) {
    if (key == name) return value;
  }
  // An empty value gives the same result as a missing one; has_param tells them apart.
  return "";
}

bool HttpRequest::has_header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (SameNoCase(key, name)) return true;
  }
  return false;
}

std::string HttpRequest::get_header_value(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (SameNoCase(key, name)) return value;
  }
  return "";
}

void HttpResponse::set_header(const std::string& name, const std::string& value) {
  for (auto& [key, old] : headers) {
    if (SameNoCase(key, name)) {
      // The header keeps its place and the spelling it was first given; only the value changes.
      old = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}
