/*
 * Replays a demo ahead of the game to keep its figure frame by frame, then shows that figure and
 * the stage times while the player plays. ReadRacedGhost finds and checks the demo, ReplayGhost
 * fills a GhostRun from it, and GhostRace keeps a pointer to that run and picks the figure to
 * show. Both sides feed a StageClock after each frame, so they line up by stage and by frames
 * since its start. Better times are merged into a text file by a save started behind the frames.
 */
#include "shell/ghost.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "board/board.h"
#include "core/game_state.h"
#include "flow/flow.h"
#include "flow/render.h"
#include "platform/common/file_lock.h"
#include "platform/common/files.h"
#include "platform/probe.h"
#include "shell/commands.h"
#include "shell/frame_loop.h"

namespace {

constexpr size_t kBestsFileMaxBytes = 4096;
// One frame short of 100 minutes, so the minutes never take a third digit.
constexpr int64_t kLongestShown = int64_t{100} * 60 * FRAMES_PER_SECOND - 1;

// The figure's pictures among the calls of the frame that ran last (the
// frame drew nothing else).
GhostFigure FigureOfFrame() {
  GhostFigure figure{};
  for (int i = 0; i < GetCallCount() && figure.count < 2; ++i) {
    const CallRecord& call = GetCall(i);
    if (call.kind != CallKind::Image && call.kind != CallKind::Rotated) continue;
    figure.draws[figure.count++] = {call.handle, call.x, call.y, call.kind == CallKind::Rotated,
                                    call.angle};
  }
  return figure;
}

// The bests in `path`, taken at their best with `bests`, written whole.
void SaveBests(const std::string& path, const StageBests& bests) {
  // Held until the function returns, so that reading, merging and writing are one step for whoever
  // takes the same lock.
  const FileLock lock(path + ".lock");
  StageBests merged = bests;
  std::vector<unsigned char> bytes;
  std::string reason;
  StageBests kept;
  // A file that is missing, unreadable or not a list adds nothing; the bests passed in are then
  // written alone.
  if (ReadKeptFile(path.c_str(), kBestsFileMaxBytes, &bytes, &reason) == KeptRead::kRead &&
      ReadStageBests(std::string(bytes.begin(), bytes.end()), &kept)) {
    for (int s = 0; s < STAGE_COUNT; ++s) {
      // NO_STAGE_TIME is -1 and would win a plain comparison, so it is tested on both sides first.
      // With 900 kept and 1000 passed in, 900 stays.
      if (kept[s] != NO_STAGE_TIME && (merged[s] == NO_STAGE_TIME || kept[s] < merged[s])) {
        merged[s] = kept[s];
      }
    }
  }
  const std::string text = StageBestsText(merged);
  if (!WriteKeptFile(path.c_str(), text.data(), text.size(), &reason)) {
    std::fprintf(stderr, "rungs: cannot save the stage times in %s: %s\n", path.c_str(),
                 reason.c_str());
  }
}

}  // namespace

void StageClock::FrameDone(int64_t frame) {
  // Both flags describe a single frame, so they are cleared before anything is decided.
  new_game = false;
  hut_reached = false;
  if (!game.in_game) {
    stage = -1;
    return;
  }
  // The start moves only when the stage changes. A scene begun again on the same stage keeps it,
  // so the time of failed tries counts.
  if (stage < 0 || game.stage_index != stage) {
    new_game = stage < 0;
    stage = game.stage_index;
    start = frame;
    cleared = -1;
  }
  // Taken once for each stage, as cleared is no longer negative afterwards. A stage started at
  // frame 300 whose scene reaches SCENE_CLEAR at frame 1500 gives 1200.
  if (cleared < 0 && InStage() && game.scene_counter >= SCENE_CLEAR) {
    cleared = frame - start;
    hut_reached = true;
  }
}

bool ReadGhost(const std::string& path, const std::string& text, Demo* demo, std::string* error) {
  // With text given, path serves only as the name told in errors.
  const bool read = text.empty() ? LoadDemo(path, demo, error) : ParseDemo(text, path, demo, error);
  if (!read) return false;
  // A demo that names no version (written by hand) plays as this one's.
  if (!demo->version.empty() && demo->version != RUNGS_VERSION) {
    *error = path + " was recorded by rungs " + demo->version +
             " (this is " RUNGS_VERSION "): its hazards may differ, so it does not race";
    return false;
  }
  if (demo->last_frame > GHOST_MAX_FRAMES) {
    *error = path + " runs " + std::to_string(demo->last_frame + 1) +
             " frames: a ghost runs an hour at most (" + std::to_string(GHOST_MAX_FRAMES) + ")";
    return false;
  }
  return true;
}

bool ReadRacedGhost(const std::string& ghost, int stage, const std::string& board_url,
                    const std::string& board_name, Demo* demo, std::string* error) {
  // An empty error on failure means that the reason was told already, so nothing old may remain in
  // it.
  error->clear();
  if (stage != 0) {
    *error = "a ghost races whole games, not practice at a stage (--stage)";
    return false;
  }
  if (ghost == "board" || ghost == "above") {
    BoardGhost fetched;
    if (!FetchBoardGhost(board_url, board_name, ghost == "above", &fetched, error)) return false;
    if (!ReadGhost(fetched.where, fetched.demo, demo, error)) return false;
    std::fprintf(stderr, "rungs: racing %s, from the board\n", fetched.whose.c_str());
    return true;
  }
  std::string path = ghost;
  if (path == "best") {
    path = SavedReplay(1);
    if (path.empty()) return false;  // told already
  }
  return ReadGhost(path, "", demo, error);
}

void ReplayGhost(const Demo& demo, GhostRun* run) {
  *run = {};
  // The replay uses the program's own sound, pictures, input and clock. Each is switched here and
  // put back after the loop, so a return added in between would leave the player's game on the
  // demo's settings.
  MuteFrames(true);
  SetPicturesDrawn(false);
  SetFigureKept(true);
  first_stage_index = 0;
  ResetGame();
  // Follows ResetGame, which would wipe the demo's scores again.
  SetHighScores(demo.scores.data());
  DemoPlayer player(demo);
  StageClock clock;
  for (int64_t frame = 0; frame <= demo.last_frame; ++frame) {
    // Input and clock are set for this frame before StepGame reads them, and the StageClock looks
    // at the state only after it.
    player.Seek(frame);
    SetScriptedInput(&player.input());
    SetScriptedClock(true, player.seconds());
    StepGame();
    clock.FrameDone(frame);
    if (clock.new_game) *run = {};  // a later game is the ghost
    if (clock.InStage()) {
      GhostStage& stage = (*run)[clock.stage];
      // One figure is added for each frame in the stage, even an empty one: that keeps index k
      // equal to k frames after the start.
      stage.frames.push_back(FigureOfFrame());
      if (clock.hut_reached) stage.clear_frames = clock.cleared;
    }
    // Comes after FigureOfFrame, which reads the calls of this frame.
    DropFramePicture();
  }
  SetFigureKept(false);
  SetPicturesDrawn(true);
  SetScriptedInput(nullptr);
  SetScriptedClock(false, 0);
  StopAllSounds();
  MuteFrames(false);
}

std::string StageBestsText(const StageBests& bests) {
  std::string text = "rungs-stage-times 1\n";
  for (int s = 0; s < STAGE_COUNT; ++s) {
    // Untimed stages get no line. Times of 1200 for the first stage and 900 for the third give the
    // lines "1 1200" and "3 900".
    if (bests[s] == NO_STAGE_TIME) continue;
    text += std::to_string(s + 1) + " " + std::to_string(bests[s]) + "\n";
  }
  return text;
}

bool ReadStageBests(const std::string& text, StageBests* bests) {
  // The result is filled only after the last line has passed, so one bad line leaves no times at
  // all.
  bests->fill(NO_STAGE_TIME);
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != "rungs-stage-times 1") return false;
  StageBests read;
  read.fill(NO_STAGE_TIME);
  while (std::getline(lines, line)) {
    int stage = 0;
    long long frames = 0;
    char rest = 0;
    // The %c catches anything after the number: "2 1500" converts two values and passes, "2 1500x"
    // converts three and fails. An empty line fails too.
    if (std::sscanf(line.c_str(), "%d %lld%c", &stage, &frames, &rest) != 2 || stage < 1 ||
        stage > STAGE_COUNT || frames < 0 || frames > GHOST_MAX_FRAMES) {
      return false;
    }
    read[stage - 1] = frames;
  }
  *bests = read;
  return true;
}

void StageTimeText(int64_t frames, char (&out)[16]) {
  // Up to 99:59.98, which no stage of an hour's ghost comes near.
  const int shown = static_cast<int>(std::clamp<int64_t>(frames, 0, kLongestShown));
  const int seconds = shown / FRAMES_PER_SECOND;
  // Evaluated from left to right: the frames left over in the second, times 100, then divided. The
  // division rounds down, so the result stays below 100.
  const int hundredths = shown % FRAMES_PER_SECOND * 100 / FRAMES_PER_SECOND;
  std::snprintf(out, sizeof out, "%d:%02d.%02d", seconds / 60, seconds % 60, hundredths);
}

void StageTimeDifference(int64_t frames, int64_t other, char (&out)[16]) {
  out[0] = '\0';
  if (other == NO_STAGE_TIME) return;
  const int64_t difference = frames - other;
  char* digits = out;
  // Equal times get no sign. A time of 100 frames against 130 writes '-' and then the text for 30
  // frames.
  if (difference != 0) *digits++ = difference > 0 ? '+' : '-';
  char magnitude[16];
  StageTimeText(difference < 0 ? -difference : difference, magnitude);
  std::memcpy(digits, magnitude, std::strlen(magnitude) + 1);  // at most 8 letters and the end
}

void GhostRace::Start(const GhostRun* ghost, const std::string& folder) {
  // Only the pointer is kept: the run must outlive the race and stay unchanged while it is shown.
  ghost_ = ghost;
  bests_.fill(NO_STAGE_TIME);
  path_ = folder.empty() ? "" : folder + "/stage-times.txt";
  if (!path_.empty()) {
    std::vector<unsigned char> bytes;
    std::string reason;
    const KeptRead read = ReadKeptFile(path_.c_str(), kBestsFileMaxBytes, &bytes, &reason);
    if (read == KeptRead::kRead) {
      if (!ReadStageBests(std::string(bytes.begin(), bytes.end()), &bests_)) {
        std::fprintf(stderr, "rungs: %s is not a list of stage times: it is written anew\n",
                     path_.c_str());
      }
    } else if (read != KeptRead::kMissing) {
      std::fprintf(stderr, "rungs: cannot read the stage times in %s: %s\n", path_.c_str(),
                   reason.c_str());
    }
  }
  StartAgain();
}

void GhostRace::StartAgain() {
  clock_ = {};
  row_count_ = 0;
  ShowGhost(nullptr);
  ShowStageTimes(nullptr, 0);
}

void GhostRace::FrameDone(int64_t frame, bool by_person) {
  // Read before the clock moves on, to notice the frame on which a game is left.
  const bool was_in_game = clock_.stage >= 0;
  clock_.FrameDone(frame);
  if (clock_.new_game || (was_in_game && clock_.stage < 0)) {
    row_count_ = 0;
    ShowStageTimes(nullptr, 0);
  }
  const GhostFigure* figure = nullptr;
  if (ghost_ && clock_.InStage()) {
    const std::vector<GhostFigure>& frames = (*ghost_)[clock_.stage].frames;
    const int64_t from_start = frame - clock_.start;
    // No figure is shown once the ghost has left this stage, or on a stage it never played.
    if (from_start < static_cast<int64_t>(frames.size())) figure = &frames[from_start];
  }
  ShowGhost(figure);
  if (trace_ != nullptr && frame >= traced_) {
    // After a seek back, frames below this mark run again without a second line.
    traced_ = frame + 1;
    if (figure == nullptr) {
      std::fprintf(trace_, "%lld -\n", static_cast<long long>(frame));
    } else {
      std::fprintf(trace_, "%lld %d %lld", static_cast<long long>(frame), clock_.stage + 1,
                   static_cast<long long>(frame - clock_.start));
      for (int i = 0; i < figure->count; ++i) {
        const FigureDraw& draw = figure->draws[i];
        std::fprintf(trace_, " %d %d %d %.6g", draw.x, draw.y, draw.turned ? 1 : 0, draw.angle);
      }
      std::fputc('\n', trace_);
    }
  }
  if (!clock_.hut_reached || row_count_ >= STAGE_COUNT) return;
  const int stage = clock_.stage;
  const int64_t time = clock_.cleared;
  StageTimeRow& row = rows_[row_count_++];
  row.stage = stage + 1;
  StageTimeText(time, row.time);
  StageTimeDifference(time, ghost_ ? (*ghost_)[stage].clear_frames : NO_STAGE_TIME, row.ghost);
  // Compared before bests_ is updated below, so the row shows the difference to the earlier best.
  StageTimeDifference(time, bests_[stage], row.best);
  ShowStageTimes(rows_.data(), row_count_);
  // A time equal to the best is not better and starts no save.
  if (!by_person || (bests_[stage] != NO_STAGE_TIME && bests_[stage] <= time)) return;
  bests_[stage] = time;
  if (path_.empty()) return;
  // The save reads saving_ behind the frames, so the one before must be over before saving_ is
  // overwritten. The race itself is passed as context and has to stay in place until then.
  Wait();
  saving_ = bests_;
  ticket_ = StartBehind(
      [](void* context, const std::atomic<bool>&) {
        GhostRace* race = static_cast<GhostRace*>(context);
        SaveBests(race->path_, race->saving_);
        KeepScores();
      },
      this);
}

bool GhostRace::TraceTo(const std::string& path, std::string* error) {
  // Ends a trace already open, so its file is not left behind.
  Close();
  std::string reason;
  trace_ = OpenFile(path.c_str(), "wb", &reason);  // the same bytes on every build
  if (trace_ == nullptr) {
    *error = "cannot write the ghost's trace " + path + ": " + reason;
    return false;
  }
  traced_ = 0;
  return true;
}

void GhostRace::Close() {
  if (trace_ == nullptr) return;
  // fclose writes out what is still buffered, so a full disk may first be noticed here.
  if (std::fclose(trace_) != 0) std::fprintf(stderr, "rungs: the ghost's trace is incomplete\n");
  trace_ = nullptr;
}

void GhostRace::Wait() {
  if (ticket_ >= 0) WaitBehind(ticket_);
  // Marks that no save is under way, so a second Wait returns at once.
  ticket_ = -1;
}
