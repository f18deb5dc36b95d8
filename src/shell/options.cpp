/*
 * Turns the command line into an Options, or into one line saying what is wrong with it.
 * ParseOptions walks the arguments and TakeOption looks each one up in two tables: kSwitches sets
 * a bool, kValued hands the next argument to a function that checks and stores it. Once all are
 * read, kRules tests the combinations, so the order of the arguments does not matter to them. The
 * rules tell whether an option was given from its value alone, so each field needs a value that
 * means "not given".
 */
#include "shell/options.h"

#include <charconv>
#include <string_view>

#include "shell/demo.h"

namespace {

// Accepts a decimal number only when it fills the whole text: "3" passes, while "3x", " 3", "+3"
// and a number too large for the type fail. A minus sign is accepted for signed types, so callers
// check the range. The value may be changed even on failure, as "3x" stores 3 before the rest is
// noticed.
template <typename Number>
bool ParseNumber(std::string_view text, Number* value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool ParseStage(const std::string& text, int* stage, std::string* error) {
  // The range is tested only after the number was read. A number out of range, such as 7, is left
  // in *stage when this returns false.
  if (!ParseNumber(text, stage) || *stage < 1 || *stage > 4) {
    *error = "--stage needs a stage number from 1 to 4, not \"" + text + "\"";
    return false;
  }
  return true;
}

// One literal joined from many, so RUNGS_PAGE_URL has to be a string literal itself. Nothing ties
// this text to the tables below: an option added to them must be described here by hand.
const char* UsageText() {
  return "Usage: rungs [OPTION]...\n"
         "A single-screen platformer of floors and ladders.\n"
         "\n"
         "  --windowed             play in a window (no start-up question)\n"
         "  --fullscreen           play full screen (no start-up question)\n"
         "  --integer-scale        enlarge the picture by whole factors only\n"
         "  --stage N              practice: every run starts at stage N (1 to 4)\n"
         "  --record FILE          write the input of this game to FILE as a demo\n"
         "  --playdemo FILE        play the demo FILE, then hand over to the player\n"
         "  --headless             no window, sound or pacing (needs --playdemo or\n"
         "                         --watch); exits after the demo's last frame\n"
         "  --timedemo FILE        play FILE headless as fast as possible and report\n"
         "                         frames per second\n"
         "  --trace FILE           write the state of every frame to FILE (JSON Lines)\n"
         "  --screenshot N:FILE    save the picture of frame N to FILE (PNG); repeatable\n"
         "  --scores               list the saved scores and their replays, and exit\n"
         "  --watch N              play the replay of saved score N, then hand over\n"
         "  --playrun FILE         as --playdemo, but a faulty FILE is told and the game\n"
         "                         starts at the title (the page's run links)\n"
         "  --clock SECONDS        the game's calendar clock starts at SECONDS (since\n"
         "                         1970, UTC) and runs with the frames, as a demo's does\n"
         "                         (a run for a board sets it where its game starts)\n"
         "  --link FILE            print the link that plays the demo FILE in the page,\n"
         "                         and exit\n"
         "  --base URL             the page's address for --link (by default the\n"
         "                         build's: " RUNGS_PAGE_URL
         ")\n"
         "  --board URL            play for the board at URL: each game asks for the\n"
         "                         board's ticket as it starts, plays on its clock and\n"
         "                         is sent to the board when it ends\n"
         "  --name NAME            the player's name on the board (by default the\n"
         "                         login name)\n"
         "  --submit FILE          send FILE, a run kept when the board could not be\n"
         "                         reached, to the board of --board, and exit\n"
         "  --ghost FILE|best      race a ghost: the run of the demo FILE, or of the\n"
         "                         best saved score, drawn over the game (G hides it)\n"
         "  --ghost board|above    with --board: race the board's best run, or the\n"
         "                         one just above the player's best\n"
         "  --ghost-trace FILE     write the ghost's figure shown on each frame to FILE\n"
         "  --forget-scores        empty the saved scores (and their replays), and exit\n"
         "  --reset-settings       remove the saved settings (volumes, keys), and exit\n"
         "  --help                 show this help and exit\n"
         "  --version              show the version and exit\n"
         "\n"
         "Keys: arrows move and climb; X, C, Space or Z jumps and starts; P or Esc\n"
         "pauses (Q then leaves, S opens the settings); M switches the sound off and\n"
         "on; G hides and shows the ghost; Alt+Enter or F11 switches between window\n"
         "and full screen.\n";
}

namespace {

// The switches: each sets its field.
constexpr struct {
  const char* name;
  // TakeOption sets the field through this member pointer, so a new switch needs a bool in Options
  // and a row here, but no code of its own.
  bool Options::*field;
} kSwitches[] = {
    {"--windowed", &Options::windowed},
    {"--fullscreen", &Options::fullscreen},
    {"--headless", &Options::headless},
    {"--integer-scale", &Options::integer_scale},
    {"--help", &Options::help},
    {"--version", &Options::version},
    {"--scores", &Options::scores},
    {"--forget-scores", &Options::forget_scores},
    {"--reset-settings", &Options::reset_settings},
};

// An option's value taken into the options; false, with the reason, when it
// is not one.
using TakeValue = bool (*)(const std::string& text, Options* options, std::string* error);

// A value taken as it is: a file's path, an address, a name.
template <std::string Options::*field>
bool Text(const std::string& text, Options* options, std::string*) {
  // The field is a template argument, so each instance is a plain function that fits TakeValue. An
  // empty value is accepted, and the rules then see the option as not given.
  options->*field = text;
  return true;
}

bool Watch(const std::string& text, Options* options, std::string* error) {
  // Refusing 0 keeps it free to mean "not given", which is how the rules read it.
  if (ParseNumber(text, &options->watch) && options->watch >= 1 && options->watch <= 5) return true;
  *error = "--watch needs a place in the scores from 1 to 5, not \"" + text + "\"";
  return false;
}

bool PlayRun(const std::string& text, Options* options, std::string*) {
  // Shares the path of --playdemo, so the rules for that option hold for this one too. The flag
  // alone tells them apart.
  options->playdemo_path = text;
  options->playdemo_or_title = true;
  return true;
}

bool Clock(const std::string& text, Options* options, std::string* error) {
  // 0 is a real time here, so the rules take clock >= 0 as given, and the value for "not given"
  // has to be negative.
  if (ParseNumber(text, &options->clock) && options->clock >= 0 &&
      options->clock <= DEMO_MAX_CLOCK_SECONDS) {
    return true;
  }
  *error = "--clock needs seconds from 0 to " + std::to_string(DEMO_MAX_CLOCK_SECONDS) +
           ", not \"" + text + "\"";
  return false;
}

bool Board(const std::string& text, Options* options, std::string* error) {
  options->board_url = text;
  // rfind with position 0 can match only at the start, which makes it a test for a prefix. The
  // letters must be lower case.
  if (text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0) return true;
  *error = "--board needs the board's address, http://... or https://..., not \"" + text + "\"";
  return false;
}

bool Submit(const std::string& text, Options* options, std::string* error) {
  options->submit_path = text;
  // The rules read an empty path as no --submit at all, so an empty one is refused here rather
  // than passed over.
  if (!text.empty()) return true;
  *error = "--submit needs the file of a kept run";
  return false;
}

bool Ghost(const std::string& text, Options* options, std::string* error) {
  // Any text but an empty one is taken. Whether it is a keyword or a file's path is settled when
  // the ghost is read.
  options->ghost = text;
  if (!text.empty()) return true;
  *error = "--ghost needs a demo's file, best, board or above";
  return false;
}

bool Stage(const std::string& text, Options* options, std::string* error) {
  // Stored as typed, 1 to 4, which leaves 0 to mean that no stage was chosen.
  return ParseStage(text, &options->stage, error);
}

bool Shot(const std::string& text, Options* options, std::string* error) {
  // Split at the first colon, so the path may hold more of them: "120:C:/a.png" is frame 120 and
  // the file "C:/a.png".
  const size_t colon = text.find(':');
  Screenshot shot{};
  // Refuses a text without a colon, one with no frame before it (ParseNumber fails on an empty
  // text), a negative frame, and one with no file after the colon.
  if (colon == std::string::npos ||
      !ParseNumber(std::string_view(text).substr(0, colon), &shot.frame) || shot.frame < 0 ||
      colon + 1 == text.size()) {
    *error = "--screenshot needs FRAME:FILE.png, not \"" + text + "\"";
    return false;
  }
  shot.path = text.substr(colon + 1);
  // Added to a list, so each --screenshot counts. The other options with a value overwrite their
  // field, and the last one given wins.
  options->screenshots.push_back(shot);
  return true;
}

// The options that take a value, the next argument.
constexpr struct {
  const char* name;
  TakeValue take;
} kValued[] = {
    {"--watch", Watch},
    {"--record", Text<&Options::record_path>},
    {"--playdemo", Text<&Options::playdemo_path>},
    {"--playrun", PlayRun},
    {"--clock", Clock},
    {"--link", Text<&Options::link_path>},
    {"--base", Text<&Options::link_base>},
    {"--board", Board},
    {"--name", Text<&Options::board_name>},
    {"--submit", Submit},
    {"--timedemo", Text<&Options::timedemo_path>},
    {"--trace", Text<&Options::trace_path>},
    {"--stage", Stage},
    {"--screenshot", Shot},
    {"--ghost", Ghost},
    {"--ghost-trace", Text<&Options::ghost_trace_path>},
};

// Tells whether a demo plays in any of its forms, for the rule that keeps --board to live games.
// PlayRun is covered through playdemo_path.
bool PlaysADemo(const Options& o) {
  return o.headless || !o.timedemo_path.empty() || !o.playdemo_path.empty() || o.watch > 0;
}

// The options that do not go together, checked in this order once all are
// read: the first rule broken is told.
constexpr struct {
  // A plain function pointer, so the lambdas below cannot capture and have to judge by the Options
  // alone. With "--name A --ghost board" and no --board, two rules are broken and the one for
  // --name is told, as it stands first.
  bool (*broken)(const Options& o);
  const char* error;
} kRules[] = {
    {[](const Options& o) { return !o.link_base.empty() && o.link_path.empty(); },
     "--base goes with --link FILE"},
    {[](const Options& o) { return !o.submit_path.empty() && o.board_url.empty(); },
     "--submit FILE needs --board URL"},
    {[](const Options& o) { return !o.board_name.empty() && o.board_url.empty(); },
     "--name goes with --board URL"},
    {[](const Options& o) {
       // With --submit the board only receives a file and no game is played, so the limits on live
       // games do not apply.
       return !o.board_url.empty() && o.submit_path.empty() &&
              (PlaysADemo(o) || o.stage > 0 || o.clock >= 0 || !o.record_path.empty() ||
               !o.trace_path.empty() || !o.screenshots.empty());
     },
     "--board plays live games from the title on the board's clock: not with a demo, "
     "--stage, --clock, --record, --trace or --screenshot"},
    {[](const Options& o) {
       return (o.ghost == "board" || o.ghost == "above") && o.board_url.empty();
     },
     "--ghost board and --ghost above race the board's runs: they need --board URL"},
    {[](const Options& o) { return !o.ghost_trace_path.empty() && o.ghost.empty(); },
     "--ghost-trace FILE goes with --ghost"},
    {[](const Options& o) { return o.windowed && o.fullscreen; },
     "--windowed and --fullscreen cannot both be given"},
    {[](const Options& o) { return o.headless && o.playdemo_path.empty() && o.watch == 0; },
     "--headless needs --playdemo FILE or --watch N"},
    {[](const Options& o) { return !o.timedemo_path.empty() && !o.playdemo_path.empty(); },
     "--timedemo and --playdemo cannot both be given"},
    {[](const Options& o) {
       // Together with the rule above, this leaves one source at most among --playdemo, --timedemo
       // and --watch.
       return o.watch > 0 && (!o.playdemo_path.empty() || !o.timedemo_path.empty());
     },
     "--watch plays a saved replay: not with --playdemo or --timedemo"},
    {[](const Options& o) {
       // --playdemo and --watch are not refused, because they hand over to the player afterwards
       // and there is then live input to record.
       return !o.record_path.empty() && (o.headless || !o.timedemo_path.empty());
     },
     "--record needs a live game, not --headless or --timedemo"},
};

// The option named `arg`, taken; `*next` is the index of its value, moved on
// past it.
bool TakeOption(const std::string& arg, int argc, const char* const* argv, int* next,
                Options* options, std::string* error) {
  for (const auto& option : kSwitches) {
    if (arg != option.name) continue;
    options->*option.field = true;
    return true;
  }
  for (const auto& option : kValued) {
    if (arg != option.name) continue;
    // *next is already past the option's name, so reaching argc means that the option came last.
    // Any other argument is taken as the value, even one that begins with dashes.
    if (*next >= argc) {
      *error = "option " + arg + " needs a value";
      return false;
    }
    // Moves the index past the value before it is checked. For "rungs --watch 2 --windowed" it
    // goes from 2 to 3, and the walk goes on at --windowed.
    return option.take(argv[(*next)++], options, error);
  }
  *error = "unknown option \"" + arg + "\"";
  return false;
}

}  // namespace

bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
  *options = Options{};
  // Starts at 1 to pass over the program's name. The loop has no step of its own: i moves by one
  // here for the name and by one more in TakeOption when there is a value.
  for (int i = 1; i < argc;) {
    const std::string arg = argv[i++];
    // The first bad argument ends the walk, leaving the options partly filled, so they are of use
    // only when this function returns true.
    if (!TakeOption(arg, argc, argv, &i, options, error)) return false;
  }
  for (const auto& rule : kRules) {
    // Each rule says when it is broken, so one that does not apply is passed over.
    if (!rule.broken(*options)) continue;
    *error = rule.error;
    return false;
  }
  return true;
}
