// Closing while a run (and the game's last report before it) is being sent
// to a board that never answers: the program ends within
// BOARD_CLOSE_SECONDS, and the run is kept to send later, never lost. Real
// time: each case waits out the bound.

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

// Reads one request whole from `connection`: its header, then the body its
// Content-Length names.
void ReadRequest(int connection) {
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
}

// A listening socket on 127.0.0.1 and its URL.
int Listen(std::string* url) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
  EXPECT_EQ(::listen(listener, 16), 0);
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  *url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  return listener;
}

// A board on 127.0.0.1 that falls silent.
class SilentBoard {
 public:
  explicit SilentBoard(Silence silence) {
    listener_ = Listen(&url_);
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
      ReadRequest(connection);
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
  ReportBoardProgress({"T7silent", 1700000000}, demo, false);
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

// A board on 127.0.0.1 that answers each connection's request with the
// next of its answers, whole HTTP answers; an empty one reads the request
// and closes the connection without a word (the run taken, its answer lost).
class ScriptedBoard {
 public:
  explicit ScriptedBoard(std::vector<std::string> answers) : answers_(std::move(answers)) {
    listener_ = Listen(&url_);
    thread_ = std::thread([this] {
      for (const std::string& answer : answers_) {
        const int connection = ::accept(listener_, nullptr, nullptr);
        if (connection < 0) return;
        ReadRequest(connection);
        ::send(connection, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(connection);
      }
    });
  }
  ~ScriptedBoard() {
    ::shutdown(listener_, SHUT_RDWR);  // an accept still waiting ends
    thread_.join();
    ::close(listener_);
  }
  const std::string& url() const { return url_; }

 private:
  std::vector<std::string> answers_;
  int listener_ = -1;
  std::string url_;
  std::thread thread_;
};

std::string Answer(const std::string& status, const std::string& body) {
  return "HTTP/1.1 " + status +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// A run sent as a game ends, to boards that answer it otherwise than hoped:
// the line the player reads, and whether the run is kept to send again.
TEST(BoardAnswers, TellWhatIsKnownAndKeepTheRunUnlessItIsSettled) {
  const std::filesystem::path data =
      std::filesystem::temp_directory_path() / ("rungs-answers-" + std::to_string(::getpid()));
  const std::string demo = "rungs-demo 1\n0 clock 1700000000\n10 quit\n";
  const std::string lost = "";  // the connection closed after the request
  const std::string listed =
      Answer("200 OK", R"({"id":9,"status":"listed","score":700,"stage":1,"frames":5,"rank":3})");
  const struct {
    std::vector<std::string> answers;
    std::string told;  // the line's beginning, after "rungs: "
    bool kept;
  } cases[] = {
      // The board took it but its answer was lost: sent again, the board
      // answers with the run it has.
      {{lost, listed}, "the board listed the run: score 700, stage 1, rank 3 (", false},
      {{lost, Answer("409 Conflict", R"({"error":"the ticket was used by another run"})")},
       "the ticket was used (perhaps by this run: see http://127.0.0.1:",
       false},
      {{lost, lost}, "the board's answer was cut off (", true},
      {{"HTTP/1.1 301 Moved Permanently\r\nLocation: https://elsewhere/\r\n"
        "Content-Length: 0\r\nConnection: close\r\n\r\n"},
       "the board answered 301, which this game does not understand; the run is kept; send it",
       true},
      {{Answer("403 Forbidden", "<html>no</html>")},
       "the board answered 403; the run is kept",
       true},
      {{Answer("413 Payload Too Large", "")}, "the board answered 413; the run is kept", true},
      {{Answer("201 Created", "[]")},
       "the board answered 201, which this game does not understand",
       true},
      {{Answer("422 Unprocessable Entity", R"({"error":"the demo plays 2 games","id":4})")},
       "the board refused the run: the demo plays 2 games",
       false},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(data);
    ::setenv("RUNGS_TEST_SCORES", (data / "rungs").c_str(), 1);
    ScriptedBoard board(c.answers);
    testing::internal::CaptureStderr();
    OpenBoard(board.url(), "Tester");
    OfferBoardRun({"T8answer", 1700000000}, demo);
    CloseBoard();
    const std::string told = testing::internal::GetCapturedStderr();
    EXPECT_NE(told.find("\nrungs: " + c.told), std::string::npos)
        << c.answers[0] << "\ntold: " << told;
    EXPECT_EQ(std::filesystem::exists(data / "rungs" / "board-run-T8answer.demo"), c.kept)
        << c.answers[0] << "\ntold: " << told;
  }
  std::filesystem::remove_all(data);
}

// A ticket's answer that is not a ticket is named for what it is, not taken
// for a board offline, and says that no ticket is coming.
TEST(BoardAnswers, TellATicketThatIsNotOne) {
  const struct {
    std::string answer;
    std::string told;
  } cases[] = {
      {Answer("201 Created", "[]"),
       "rungs: no ticket from the board (the board answered 201, which this game does not "
       "understand): this game is not for the board\n"},
      {Answer("429 Too Many Requests", R"({"error":"too many requests; try again in 3 s"})"),
       "rungs: no ticket from the board (too many requests; try again in 3 s): this game is not "
       "for the board\n"},
  };
  for (const auto& c : cases) {
    ScriptedBoard board({c.answer});
    testing::internal::CaptureStderr();
    OpenBoard(board.url(), "Tester");
    AskBoardTicket();
    BoardTicket ticket{"left over", 1};
    bool taken = false;
    for (int i = 0; i < 100 && !(taken = TakeBoardTicket(&ticket)); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the answer told meanwhile
    }
    CloseBoard();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.told);
    // Handed over empty: none is coming, so the game need not wait for it.
    EXPECT_TRUE(taken && ticket.ticket.empty()) << ticket.ticket;
  }
}

}  // namespace
