#include "shell/options.h"

#include <charconv>
#include <string_view>

#include "shell/demo.h"

namespace {

template <typename Number>
bool ParseNumber(std::string_view text, Number* value) {
  if (text.empty()) return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace

bool ParseStage(const std::string& text, int* stage, std::string* error) {
  if (!ParseNumber(text, stage) || *stage < 1 || *stage > 4) {
    *error = "--stage needs a stage number from 1 to 4, not \"" + text + "\"";
    return false;
  }
  return true;
}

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
         "                         (a run on a board's ticket)\n"
         "  --link FILE            print the link that plays the demo FILE in the page,\n"
         "                         and exit\n"
         "  --base URL             the page's address for --link (by default the\n"
         "                         build's: " RUNGS_PAGE_URL
         ")\n"
         "  --board URL            play for the board at URL: each game starts on the\n"
         "                         board's ticket and is sent to it when it ends\n"
         "  --name NAME            the player's name on the board (by default the\n"
         "                         login name)\n"
         "  --submit FILE          send FILE, a run kept when the board could not be\n"
         "                         reached, to the board of --board, and exit\n"
         "  --forget-scores        empty the saved scores (and their replays), and exit\n"
         "  --reset-settings       remove the saved settings (volumes, keys), and exit\n"
         "  --help                 show this help and exit\n"
         "  --version              show the version and exit\n"
         "\n"
         "Keys: arrows move and climb; X, C, Space or Z jumps and starts; P or Esc\n"
         "pauses (Q then leaves, S opens the settings); M switches the sound off and\n"
         "on; Alt+Enter or F11 switches between window and full screen.\n";
}

bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error) {
  *options = Options{};
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Options that take a value.
    auto value = [&](std::string* out) {
      if (i + 1 >= argc) {
        *error = "option " + std::string(arg) + " needs a value";
        return false;
      }
      *out = argv[++i];
      return true;
    };
    if (arg == "--windowed") {
      options->windowed = true;
    } else if (arg == "--fullscreen") {
      options->fullscreen = true;
    } else if (arg == "--headless") {
      options->headless = true;
    } else if (arg == "--integer-scale") {
      options->integer_scale = true;
    } else if (arg == "--help") {
      options->help = true;
    } else if (arg == "--version") {
      options->version = true;
    } else if (arg == "--scores") {
      options->scores = true;
    } else if (arg == "--forget-scores") {
      options->forget_scores = true;
    } else if (arg == "--reset-settings") {
      options->reset_settings = true;
    } else if (arg == "--watch") {
      std::string text;
      if (!value(&text)) return false;
      if (!ParseNumber(text, &options->watch) || options->watch < 1 || options->watch > 5) {
        *error = "--watch needs a place in the scores from 1 to 5, not \"" + text + "\"";
        return false;
      }
    } else if (arg == "--record") {
      if (!value(&options->record_path)) return false;
    } else if (arg == "--playdemo") {
      if (!value(&options->playdemo_path)) return false;
    } else if (arg == "--playrun") {
      if (!value(&options->playdemo_path)) return false;
      options->playdemo_or_title = true;
    } else if (arg == "--clock") {
      std::string text;
      if (!value(&text)) return false;
      if (!ParseNumber(text, &options->clock) || options->clock < 0 ||
          options->clock > DEMO_MAX_CLOCK_SECONDS) {
        *error = "--clock needs seconds from 0 to " + std::to_string(DEMO_MAX_CLOCK_SECONDS) +
                 ", not \"" + text + "\"";
        return false;
      }
    } else if (arg == "--link") {
      if (!value(&options->link_path)) return false;
    } else if (arg == "--base") {
      if (!value(&options->link_base)) return false;
    } else if (arg == "--board") {
      if (!value(&options->board_url)) return false;
      if (options->board_url.rfind("http://", 0) != 0 &&
          options->board_url.rfind("https://", 0) != 0) {
        *error = "--board needs the board's address, http://... or https://..., not \"" +
                 options->board_url + "\"";
        return false;
      }
    } else if (arg == "--name") {
      if (!value(&options->board_name)) return false;
    } else if (arg == "--submit") {
      if (!value(&options->submit_path)) return false;
      if (options->submit_path.empty()) {
        *error = "--submit needs the file of a kept run";
        return false;
      }
    } else if (arg == "--timedemo") {
      if (!value(&options->timedemo_path)) return false;
    } else if (arg == "--trace") {
      if (!value(&options->trace_path)) return false;
    } else if (arg == "--stage") {
      std::string text;
      if (!value(&text) || !ParseStage(text, &options->stage, error)) return false;
    } else if (arg == "--screenshot") {
      std::string text;
      if (!value(&text)) return false;
      const size_t colon = text.find(':');
      Screenshot shot{};
      if (colon == std::string::npos ||
          !ParseNumber(std::string_view(text).substr(0, colon), &shot.frame) || shot.frame < 0 ||
          colon + 1 == text.size()) {
        *error = "--screenshot needs FRAME:FILE.png, not \"" + text + "\"";
        return false;
      }
      shot.path = text.substr(colon + 1);
      options->screenshots.push_back(shot);
    } else {
      *error = "unknown option \"" + std::string(arg) + "\"";
      return false;
    }
  }
  if (!options->link_base.empty() && options->link_path.empty()) {
    *error = "--base goes with --link FILE";
    return false;
  }
  if (!options->submit_path.empty() && options->board_url.empty()) {
    *error = "--submit FILE needs --board URL";
    return false;
  }
  if (!options->board_name.empty() && options->board_url.empty()) {
    *error = "--name goes with --board URL";
    return false;
  }
  if (!options->board_url.empty() && options->submit_path.empty() &&
      (options->headless || !options->timedemo_path.empty() || !options->playdemo_path.empty() ||
       options->watch > 0 || options->stage > 0 || options->clock >= 0 ||
       !options->record_path.empty() || !options->trace_path.empty() ||
       !options->screenshots.empty())) {
    *error =
        "--board plays live games from the title on the board's clock: not with a demo, "
        "--stage, --clock, --record, --trace or --screenshot";
    return false;
  }
  if (options->windowed && options->fullscreen) {
    *error = "--windowed and --fullscreen cannot both be given";
    return false;
  }
  if (options->headless && options->playdemo_path.empty() && options->watch == 0) {
    *error = "--headless needs --playdemo FILE or --watch N";
    return false;
  }
  if (!options->timedemo_path.empty() && !options->playdemo_path.empty()) {
    *error = "--timedemo and --playdemo cannot both be given";
    return false;
  }
  if (options->watch > 0 && (!options->playdemo_path.empty() || !options->timedemo_path.empty())) {
    *error = "--watch plays a saved replay: not with --playdemo or --timedemo";
    return false;
  }
  if (!options->record_path.empty() && (options->headless || !options->timedemo_path.empty())) {
    *error = "--record needs a live game, not --headless or --timedemo";
    return false;
  }
  return true;
}
