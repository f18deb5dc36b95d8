// The board's HTTP transport, on GNU libmicrohttpd: a few threads wait on
// every connection at once (epoll), each connection bounded in memory, in
// idle time and in number (per address and in all), bodies in size whether
// chunked or not. Requests that may wait (the submissions, which wait for
// their replay) are answered by threads of their own while their connection
// is put aside, so that they never hold up the board's readers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "http.h"

struct MHD_Daemon;
struct MHD_Connection;

// What the server answers with; `HttpServer` calls it from several threads.
class HttpHandler {
 public:
  virtual ~HttpHandler() = default;
  // The request's head is in, its body not yet: true to read the body and
  // answer, false when `response` is the answer already (the body is then
  // not read, and the connection closed).
  virtual bool Admit(const HttpRequest& head, HttpResponse& response) = 0;
  // True when answering `head` may wait (it is then answered on a thread
  // that serves no connection).
  virtual bool MayWait(const HttpRequest& head) const = 0;
  virtual void Answer(HttpRequest& request, HttpResponse& response) = 0;
  // A body over the limit: the answer to it.
  virtual void TooLarge(HttpResponse& response) = 0;
  // Every answer sent, with the time from the request's head to the answer.
  virtual void Answered(const HttpRequest& request, const HttpResponse& response,
                        double milliseconds) = 0;
};

struct HttpLimits {
  size_t body_max_bytes = 256 * 1024;
  // A connection's own memory: its request's head (header lines beyond it
  // are refused) and its answer's head.
  size_t connection_memory_bytes = 32 * 1024;
  unsigned connections = 4096;             // in all
  unsigned connections_per_address = 256;  // 0: any number (behind a proxy)
  unsigned idle_seconds = 10;              // without a byte, a connection is closed
  double head_seconds = 15;                // the most a request\'s head may take to come
  double body_seconds = 60;                // the most its body may take after its head
  unsigned listen_backlog = 1024;          // connections the kernel holds for us
  unsigned serving_threads = 4;            // waiting on the connections
  unsigned waiting_threads = 32;           // answering the requests that may wait
};

// Opens a listening TCP socket on host:port (port 0: a free one), with the
// given backlog. The socket, or -1 with the reason.
int ListenOn(const std::string& host, int port, unsigned backlog, int* bound_port,
             std::string* error);

class HttpServer {
 public:
  HttpServer(HttpHandler* handler, const HttpLimits& limits);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Serves the connections of `listening` (from ListenOn; the server closes
  // it). False, with the reason, when it cannot.
  bool Start(int listening, std::string* error);
  // Takes no more connections, lets the requests under way finish (at most
  // `grace_seconds`), then closes every connection.
  void Stop(double grace_seconds);

  // For the transport's callbacks.
  struct Exchange;
  // Puts the request aside for a waiting thread; false when stopping.
  bool Queue(Exchange* exchange);
  void Begun(MHD_Connection* connection);
  void Ended(MHD_Connection* connection);
  void Opened(MHD_Connection* connection);
  void Closed(MHD_Connection* connection);

 private:
  void Wait();
  void Sweep();

  HttpHandler* handler_;
  HttpLimits limits_;
  MHD_Daemon* daemon_ = nullptr;
  int listening_ = -1;

  std::mutex mutex_;
  std::condition_variable work_;      // a request for the waiting threads, or the stop
  std::condition_variable finished_;  // the last request under way answered
  std::condition_variable swept_;     // the sweep's second, or the stop
  std::deque<Exchange*> waiting_;     // requests for the waiting threads
  bool stopping_ = false;
  size_t under_way_ = 0;  // requests begun and not yet answered
  std::vector<std::thread> threads_;
  // The open connections: one that sends a request's head too slowly (a
  // byte now and then keeps it from being idle) is shut down.
  struct Link {
    int socket;
    double waiting_since;  // for a request's head, steady seconds; 0 while one is under way
  };
  std::unordered_map<MHD_Connection*, Link> links_;
  std::thread sweeping_;

  friend struct HttpCallbacks;
};
