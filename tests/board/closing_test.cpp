// Closing while a run is being sent to a board that never answers: the
// program ends within BOARD_CLOSE_SECONDS, and the run is kept to send
// later, never lost. Real time: each case waits out the bound.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "board/board.h"

namespace {

enum class Silence {
  Always,       // takes the connection, never answers
  AfterQueued,  // answers the run with 202, then never answers its polls
};

// A board on 127.0.0.1 that falls silent.
class SilentBoard {
 public:
  explicit SilentBoard(Silence silence) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), size), 0);
    EXPECT_EQ(::listen(listener_, 16), 0);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
    // Always: the kernel takes the connections, nobody reads them.
    if (silence == Silence::AfterQueued) thread_ = std::thread([this] { Serve(); });
  }
  ~SilentBoard() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
    for (const int held : held_) ::close(held);
    ::close(listener_);
  }
  const std::string& url() const { return url_; }

 private:
  // The first request (the run) is read whole and answered "queued"; every
  // connection after it is taken and held without a word.
  void Serve() {
    bool answered = false;
    while (!done_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 50) <= 0) continue;
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      if (answered) {
        held_.push_back(connection);
        continue;
      }
      std::string request;
      char bytes[4096];
      size_t body_start = std::string::npos, length = 0;
      while (body_start == std::string::npos || request.size() < body_start + length) {
        const ssize_t got = ::recv(connection, bytes, sizeof bytes, 0);
        if (got <= 0) break;
        request.append(bytes, got);
        if (body_start == std::string::npos && request.find("\r\n\r\n") != std::string::npos) {
          body_start = request.find("\r\n\r\n") + 4;
          const size_t field = request.find("Content-Length: ");
          if (field != std::string::npos) length = std::stoul(request.substr(field + 16));
        }
      }
      const std::string answer =
          "HTTP/1.1 202 Accepted\r\nContent-Type: application/json\r\nContent-Length: 8\r\n"
          "Connection: close\r\n\r\n{\"id\":7}";
      ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
      ::close(connection);
      answered = true;
    }
  }

  int listener_ = -1;
  std::string url_;
  std::thread thread_;
  std::atomic<bool> done_ = false;
  std::vector<int> held_;
};

class BoardClosing : public testing::TestWithParam<Silence> {};

TEST_P(BoardClosing, EndsWithinItsBoundAndKeepsTheRun) {
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("rungs-closing-" + std::to_string(::getpid()));
  std::filesystem::remove_all(data);
  ::setenv("RUNGS_TEST_SCORES", (data / "rungs").c_str(), 1);
  SilentBoard board(GetParam());
  const std::string demo = "rungs-demo 1\n0 clock 1700000000\n10 quit\n";

  OpenBoard(board.url(), "Tester");
  OfferBoardRun({"T7silent", 1700000000}, demo);
  std::this_thread::sleep_for(std::chrono::seconds(2));  // the run well under way
  testing::internal::CaptureStderr();
  const auto start = std::chrono::steady_clock::now();
  CloseBoard();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const std::string told = testing::internal::GetCapturedStderr();
  RecordProperty("close_seconds", std::to_string(seconds));

  EXPECT_LE(seconds, BOARD_CLOSE_SECONDS) << told;
  EXPECT_GE(seconds, BOARD_CLOSE_SECONDS - 3) << "gave up without waiting: " << told;
  EXPECT_NE(told.find("the run is kept; send it"), std::string::npos) << told;
  std::ifstream in(data / "rungs" / "board-run-T7silent.demo", std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), "# board ticket T7silent\n" + demo) << told;
  std::filesystem::remove_all(data);
}

INSTANTIATE_TEST_SUITE_P(Boards, BoardClosing,
                         testing::Values(Silence::Always, Silence::AfterQueued),
                         [](const testing::TestParamInfo<Silence>& info) {
                           return info.param == Silence::Always ? "NeverAnswers"
                                                                : "AnswersQueuedThenNothing";
                         });

}  // namespace
