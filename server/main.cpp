// rungs-server: the board of best runs. Every run submitted is replayed here
// before its score is listed (see docs/server.md).

#include <grp.h>
#include <pthread.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "api.h"
#include "board.h"
#include "board_page.h"
#include "http_server.h"
#include "names.h"
#include "sqlite_store.h"
#ifdef RUNGS_POSTGRESQL
#include "postgres_store.h"
#endif

namespace {

// For scripts: 2 means the command line was wrong, 1 that the command was understood but could not
// be carried out.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 2;
constexpr int kExitFailed = 1;
// The longest the requests under way are waited for at a stop.
constexpr double kStopGraceSeconds = 15;

// Printed on stdout for --help, and on stderr after a mistake in the options. The defaults are
// written out in the text, so a change to one in ServerOptions has to be made here too.
const char* UsageText() {
  return "Usage: rungs-server --data DIR [OPTION]...\n"
         "  or:  rungs-server --database postgresql://... [OPTION]...\n"
         "Serves a board of best runs of Rungs over HTTP. Every run is replayed before\n"
         "its score is listed. See docs/server.md.\n"
         "\n"
         "Options:\n"
         "  --data DIR                keep the board in DIR/rungs.db (made if missing)\n"
         "  --database ADDRESS        keep the board in PostgreSQL at ADDRESS\n"
         "                            (postgresql://USER@HOST:PORT/DATABASE); several\n"
         "                            servers may share one database\n"
         "  --listen HOST:PORT        the address to serve on (default 127.0.0.1:8080;\n"
         "                            port 0 takes a free one, told on stderr)\n"
         "  --user NAME               started as root: run as the user NAME once the\n"
         "                            port is open (root is refused without it)\n"
         "  --behind-proxy            a client's address is the last of X-Forwarded-For\n"
         "                            (and any number of connections come from one)\n"
         "  --allow-origin ORIGIN     only pages of ORIGIN (https://example.org) may\n"
         "                            read the answers in a browser; repeatable\n"
         "                            (default: pages of any site)\n"
         "  --page-url URL            the game's page (https://example.org/rungs/): the\n"
         "                            board's own page at / links each run there to be\n"
         "                            watched (default: no such links)\n"
         "  --tickets-per-minute N    tickets one address may take (default 20)\n"
         "  --runs-per-minute N       runs one address may submit (default 10)\n"
         "  --keep-refused-demos DAYS keep a refused run's demo DAYS days (default 7;\n"
         "                            its reason and size are kept for good)\n"
         "\n"
         "The operator's, on the board of --data or --database; each says what it\n"
         "did and exits:\n"
         "  --hide RUN|NAME           hide the run numbered RUN, or every run of NAME:\n"
         "                            never listed, ranked or served (a name of digits\n"
         "                            alone is given as name:DIGITS)\n"
         "  --show RUN|NAME           show a hidden run or name again\n"
         "  --release NAME            forget the name's owner: the next run of it listed\n"
         "                            makes it its player's (a player who lost the key)\n"
         "  --help                    show this help and exit\n"
         "  --version                 show the version and exit\n";
}

// The values here hold for each option that is not given. ParseServerOptions fills the rest, and
// main hands `api` on to the Api and the days of refused demos to the Verifier.
struct ServerOptions {
  std::string data;
  std::string database;
  std::string host = "127.0.0.1";
  int port = 8080;
  std::string user;
  ApiSettings api;
  int64_t refused_demo_seconds = REFUSED_DEMO_SECONDS;
  bool help = false;
  bool version = false;
  // The operator's action (hide, show, release) and what it is on.
  std::string action;
  // A run's number or a name, kept as typed; Moderate decides which of the two it is.
  std::string target;
};

// Digits alone are taken, so signs, fractions and exponents are refused and stod has nothing to
// throw on. Six digits allow up to 999999, and "0" fails the last test.
bool ParseRate(const std::string& text, double* rate) {
  if (text.empty() || text.size() > 6 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *rate = std::stod(text);
  return *rate >= 1;
}

bool ParseListen(const std::string& text, ServerOptions* options) {
  // The last colon splits host from port, so an IPv6 address keeps its own: "[::1]:8080" gives the
  // port 8080 and the host "[::1]", whose brackets are then taken off. An empty host, as in
  // ":8080", is refused.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return false;
  const std::string port = text.substr(colon + 1);
  // Five digits at most keep stoi within an int; 99999 passes here and is refused by the range
  // check below. Port 0 is accepted.
  if (port.empty() || port.size() > 5 ||
      port.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  options->port = std::stoi(port);
  if (options->port > 65535) return false;
  options->host = text.substr(0, colon);
  if (options->host.size() > 2 && options->host.front() == '[' && options->host.back() == ']') {
    options->host = options->host.substr(1, options->host.size() - 2);  // [::1]:8080
  }
  return true;
}

// An origin as a browser sends it: scheme://host[:port], nothing after.
bool ValidOrigin(const std::string& text) {
  const size_t scheme = text.find("://");
  if (scheme == std::string::npos || scheme == 0 || text.size() > 200) return false;
  const std::string host = text.substr(scheme + 3);
  return !host.empty() && host.find_first_of("/?# \t\r\n") == std::string::npos;
}

bool ParseServerOptions(const std::vector<std::string>& args, ServerOptions* options,
                        std::string* error) {
  // Starts at 1, as the first argument is the program's own name.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Takes the next argument as the option's value and moves `i` past it, so the loop does not
    // read it as an option. It is taken even when it begins with dashes. `arg` still refers to the
    // option for the messages.
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size()) {
        *error = "option " + arg + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    std::string text;
    if (arg == "--help") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (arg == "--hide" || arg == "--show" || arg == "--release") {
      // One action to a command, even the same one twice. Most other options may be repeated, the
      // last one holding, while each --allow-origin adds to the list.
      if (!options->action.empty()) {
        *error = "give one of --hide, --show and --release";
        return false;
      }
      // Kept without its dashes, as "hide", "show" or "release", which Moderate compares with.
      options->action = arg.substr(2);
      if (!value(&options->target)) return false;
    } else if (arg == "--data") {
      if (!value(&options->data)) return false;
    } else if (arg == "--database") {
      if (!value(&options->database)) return false;
      // Both spellings of the scheme are ones PostgreSQL's own client library accepts.
      if (options->database.rfind("postgresql://", 0) != 0 &&
          options->database.rfind("postgres://", 0) != 0) {
        *error = "--database needs a postgresql:// address";
        return false;
      }
    } else if (arg == "--listen") {
      if (!value(&text)) return false;
      if (!ParseListen(text, options)) {
        *error = "--listen needs HOST:PORT, not \"" + text + "\"";
        return false;
      }
    } else if (arg == "--user") {
      if (!value(&options->user)) return false;
    } else if (arg == "--behind-proxy") {
      options->api.behind_proxy = true;
    } else if (arg == "--allow-origin") {
      if (!value(&text)) return false;
      if (!ValidOrigin(text)) {
        *error = "--allow-origin needs an origin such as https://example.org, not \"" + text + "\"";
        return false;
      }
      options->api.allow_origins.push_back(text);
    } else if (arg == "--page-url") {
      if (!value(&options->api.page_url)) return false;
      if (!ValidPageUrl(options->api.page_url, error)) return false;
    } else if (arg == "--tickets-per-minute" || arg == "--runs-per-minute") {
      if (!value(&text)) return false;
      double* rate = arg == "--tickets-per-minute" ? &options->api.tickets_per_minute
                                                   : &options->api.runs_per_minute;
      if (!ParseRate(text, rate)) {
        *error = arg + " needs a whole number from 1, not \"" + text + "\"";
        return false;
      }
    } else if (arg == "--keep-refused-demos") {
      if (!value(&text)) return false;
      if (text.empty() || text.size() > 5 ||
          text.find_first_not_of("0123456789") != std::string::npos) {
        *error = arg + " needs a whole number of days, not \"" + text + "\"";
        return false;
      }
      // Days become seconds in 64 bits: 7 gives 604800, while the largest, 99999, gives
      // 8639913600, too much for 32 bits. 0 is accepted.
      options->refused_demo_seconds = std::stoll(text) * 86400;
    } else {
      *error = "unknown option \"" + arg + "\"";
      return false;
    }
  }
  // Neither needs a board, so the checks below are skipped. The whole line has been read by now,
  // so a wrong option is still an error beside --help.
  if (options->help || options->version) return true;
  if (options->data.empty() && options->database.empty()) {
    *error = "no --data DIR given (nor --database ADDRESS)";
    return false;
  }
  if (!options->data.empty() && !options->database.empty()) {
    *error = "give --data DIR or --database ADDRESS, not both";
    return false;
  }
  return true;
}

// The operator's --hide, --show or --release on `store`: says what was done
// on stdout; false, with the reason, when there is no such run or name.
bool Moderate(Store* store, const std::string& action, const std::string& target,
              std::string* error) {
  // Digits alone are a run's number, except for --release, which works on names only.
  const bool run = action != "release" && !target.empty() &&
                   target.find_first_not_of("0123456789") == std::string::npos;
  if (run) {
    // Any 18 digits fit in 64 bits, so stoll cannot overflow. A longer number is answered as a run
    // that does not exist.
    if (target.size() > 18) {
      *error = "there is no run " + target;
      return false;
    }
    const int64_t id = std::stoll(target);
    // One call both hides and shows, by its second argument. It gives the name the run is under,
    // or nothing when there is no such run.
    const std::optional<std::string> name = store->HideRun(id, action == "hide");
    if (!name) {
      *error = "there is no run " + target;
      return false;
    }
    std::printf("%s run %lld of %s\n", action == "hide" ? "hid" : "showed",
                static_cast<long long>(id), name->c_str());
    return true;
  }
  // The prefix lets a name of digits be told from a run: "name:123" is the name "123", where "123"
  // alone is run 123.
  const std::string given = target.rfind("name:", 0) == 0 ? target.substr(5) : target;
  std::string name;
  if (!CleanName(given, &name, error)) return false;
  // The store is asked by the name's skeleton and not by the spelling given, and the spelling it
  // answers with is the one printed.
  const std::string skeleton = NameSkeleton(name);
  const std::optional<std::string> spelling = action == "release"
                                                  ? store->ReleaseName(skeleton)
                                                  : store->HideName(skeleton, action == "hide");
  if (!spelling) {
    *error = "there is no name " + name + " on the board";
    return false;
  }
  if (action == "release") {
    std::printf("released the name %s: the next run of it listed makes it its player's\n",
                spelling->c_str());
  } else {
    std::printf("%s the name %s\n", action == "hide" ? "hid" : "showed", spelling->c_str());
  }
  return true;
}

// Opens the board of --data or --database; null, with the reason, when it
// cannot. `where` says which it is.
std::unique_ptr<Store> OpenStore(const ServerOptions& options, std::string* where,
                                 std::string* error) {
  *where = options.data;
  // ParseServerOptions has made sure that just one of the two is set, so an empty database means
  // the folder is to be used.
  if (options.database.empty()) return OpenSqliteStore(options.data, error);
#ifdef RUNGS_POSTGRESQL
  // `where` is passed on for this board to name itself, as it has no data folder to be told by.
  return OpenPostgresStore(options.database, where, error);
#else
  *error = "this rungs-server was built without PostgreSQL (libpqxx)";
  return nullptr;
#endif
}

// Started as root: makes the data folder (if any) the user's, then becomes
// the user for good. False, with the reason, when it cannot.
bool BecomeUser(const std::string& user, const std::string& data, std::string* error) {
  const passwd* entry = getpwnam(user.c_str());
  if (entry == nullptr) {
    *error = "there is no user \"" + user + "\"";
    return false;
  }
  // Copied now, because `entry` points to storage that a later lookup of a user may overwrite.
  const uid_t uid = entry->pw_uid;
  const gid_t gid = entry->pw_gid;
  // Tested by number, so another name for the user 0 is refused as well.
  if (uid == 0) {
    *error = "--user names root";
    return false;
  }
  if (!data.empty()) {
    std::error_code made;
    // A folder that is already there is no error. This and the chown come first, while the process
    // still has root's rights to do them.
    std::filesystem::create_directories(data, made);
    if (made) {
      *error = "cannot make " + data + ": " + made.message();
      return false;
    }
    if (chown(data.c_str(), uid, gid) != 0) {
      *error = "cannot give " + data + " to " + user;
      return false;
    }
  }
  // The order matters: setting the groups needs root, so the user is changed last. Called by root,
  // setuid changes the real, effective and saved ids together, which leaves no way back.
  if (initgroups(user.c_str(), gid) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
    *error = "cannot become " + user;
    return false;
  }
  // A test that must fail: if root can be taken again, the change did not hold and the server does
  // not go on.
  if (setuid(0) == 0) {
    *error = "root could be taken back after becoming " + user;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  ServerOptions options;
  std::string error;
  if (!ParseServerOptions(std::vector<std::string>(argv, argv + argc), &options, &error)) {
    std::fprintf(stderr, "rungs-server: %s\n\n%s", error.c_str(), UsageText());
    return kExitUsage;
  }
  // Answered before the checks on root, so that --help and --version work for any user.
  if (options.help) {
    std::fputs(UsageText(), stdout);
    return kExitOk;
  }
  if (options.version) {
    std::printf("rungs-server %s\n", RUNGS_VERSION);
    return kExitOk;
  }
  // The effective user counts, as it is the one whose rights the process has. Root and --user must
  // come together: either without the other is refused below.
  const bool root = geteuid() == 0;
  if (root && options.user.empty()) {
    std::fprintf(stderr, "rungs-server: will not run as root: give --user NAME to run as\n");
    return kExitUsage;
  }
  if (!root && !options.user.empty()) {
    std::fprintf(stderr, "rungs-server: --user needs the server started as root\n");
    return kExitUsage;
  }

  // The operator's actions end in this block: no port is opened and no server is started for them.
  if (!options.action.empty()) {
    // A board mistyped is not made anew, empty.
    std::error_code looked;
    // Looked for before BecomeUser, which would make a missing folder. With the error code given,
    // a folder that cannot be read does not throw but counts as having no board.
    if (!options.data.empty() &&
        !std::filesystem::exists(std::filesystem::path(options.data) / "rungs.db", looked)) {
      std::fprintf(stderr, "rungs-server: there is no board in %s\n", options.data.c_str());
      return kExitFailed;
    }
    // On the board as its server's user, so that the files SQLite makes
    // beside it stay the server's.
    if (root && !BecomeUser(options.user, options.data, &error)) {
      std::fprintf(stderr, "rungs-server: %s\n", error.c_str());
      return kExitFailed;
    }
    std::string where;
    std::unique_ptr<Store> store = OpenStore(options, &where, &error);
    try {
      // Three failures share the message below: a board that did not open, a run or name that was
      // not found or not valid, and an exception from the store.
      if (store && Moderate(store.get(), options.action, options.target, &error)) return kExitOk;
    } catch (const std::exception& e) {
      error = e.what();
    }
    std::fprintf(stderr, "rungs-server: %s\n", error.c_str());
    return kExitFailed;
  }

  // SIGTERM and SIGINT are taken by this thread alone (sigwait below); every
  // thread made from here on inherits the mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  // Writing to a connection its client has closed then gives an error instead of ending the
  // process.
  signal(SIGPIPE, SIG_IGN);

  // The connections: every one takes a file descriptor, so the limit is
  // raised as far as the system lets us.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
    // Read again for the limit that really holds, whether or not it could be raised.
    getrlimit(RLIMIT_NOFILE, &files);
  }
  HttpLimits limits;
  limits.body_max_bytes = BODY_MAX_BYTES;
  // 64 descriptors are kept for everything besides connections. The default of 4096 connections
  // needs a limit of 4160; a limit of 1024 leaves 960, and one of 128 or less gives 64.
  if (files.rlim_cur < limits.connections + 64) {
    limits.connections = files.rlim_cur > 128 ? static_cast<unsigned>(files.rlim_cur - 64) : 64;
  }
  // Behind a proxy every connection comes from it.
  if (options.api.behind_proxy) limits.connections_per_address = 0;
  // The count of processors may come back as 0 when it is not known, which becomes 2 here; 16
  // processors give 8 threads.
  limits.serving_threads = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
  int port = 0;
  // Done while still root, as a port below 1024 may need it. Clients that connect before Start
  // wait in the kernel's backlog.
  const int listening = ListenOn(options.host, options.port, limits.listen_backlog, &port, &error);
  if (listening < 0) {
    std::fprintf(stderr, "rungs-server: cannot listen on %s:%d: %s\n", options.host.c_str(),
                 options.port, error.c_str());
    return kExitFailed;
  }
  // Between the port and the board: the port may need root, while the files the board makes must
  // belong to the user who will go on using them. It also comes before the server's threads are
  // made.
  if (root && !BecomeUser(options.user, options.data, &error)) {
    std::fprintf(stderr, "rungs-server: %s\n", error.c_str());
    return kExitFailed;
  }
  std::string where;
  std::unique_ptr<Store> store = OpenStore(options, &where, &error);
  if (!store) {
    std::fprintf(stderr, "rungs-server: %s\n", error.c_str());
    return kExitFailed;
  }
  // Each of these three holds pointers to those made before it. They are destroyed in the reverse
  // order, the server first and the store last, so that order of declaration must be kept.
  Verifier verifier(store.get(), options.refused_demo_seconds);
  Api api(store.get(), &verifier, options.api);
  HttpServer server(&api, limits);
  if (!server.Start(listening, &error)) {
    std::fprintf(stderr, "rungs-server: %s\n", error.c_str());
    return kExitFailed;
  }
  // Prints the port that was bound, not the one asked for, so that with port 0 the operator can
  // read here which one was taken.
  std::fprintf(stderr, "rungs-server %s: listening on %s:%d, the board in %s\n", RUNGS_VERSION,
               options.host.c_str(), port, where.c_str());
  int signal_number = 0;
  // The main thread sleeps here for the server's whole life. The signals have to be blocked, as
  // they were above, for sigwait to receive them.
  sigwait(&stop_signals, &signal_number);
  std::fprintf(stderr, "rungs-server: %s: finishing the requests under way\n",
               signal_number == SIGTERM ? "SIGTERM" : "SIGINT");
  // Takes no more connections and lets the requests under way finish: a
  // submission waits at most 10 s for its replay.
  server.Stop(kStopGraceSeconds);
  // After the server, as requests still under way may be waiting for a replay until its Stop
  // returns.
  verifier.Stop();
  std::fprintf(stderr, "rungs-server: stopped\n");
  return kExitOk;
}
