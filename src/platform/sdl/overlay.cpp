// The pause box (or the settings box opened from it), the sound note, the replay viewer's
// line, and the program's lines for the player (the keys on the title, the board's line and
// notes): drawn into a picture of their own, the size of the game's, which the window shows
// over the game's picture where the game's own has no text (overlay_layout.h).

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/sdl/overlay_layout.h"
#include "platform/sdl/platform_state.h"
#include "platform/sdl/settings.h"

namespace {

constexpr Uint32 kNoteMilliseconds = 1000;
constexpr Uint32 kBoardNoteMilliseconds = BOARD_NOTE_SECONDS * 1000;
constexpr int kBoardNotesKept = 4;  // on show and waiting; a fifth takes the last's place
constexpr int kNoteMargin = kOverlayMargin;
constexpr int kBoxWidth = 480, kBoxHeight = 100;
constexpr SDL_Color kDim = {0, 0, 0, 140};
constexpr SDL_Color kBoxFill = {16, 24, 64, 255};
constexpr SDL_Color kBoxEdge = {255, 255, 255, 255};

struct OverlayState {
  bool wanted = false;             // in a window: the picture is made once the title is shown
  SDL_Texture* picture = nullptr;  // what is shown over the game's picture
  int title_font = -1, line_font = -1;
  bool box_shown = false;
  const char* note = nullptr;
  Uint32 note_until = 0;                    // SDL_GetTicks() when the note goes
  char viewer_line[192] = {};               // "" when no replay is watched; rows split at \n
  SceneShown screen = SceneShown::Playing;  // until the program says (the page never does)
  const char* board_line = nullptr;
  // The board's notes: the first on show, the others waiting their turn.
  char board_notes[kBoardNotesKept][512] = {};
  int board_note_count = 0;
  Uint32 board_note_until = 0;  // when the one on show goes
  StageTimeRow stage_times[kStageTimesRows] = {};
  int stage_time_count = 0;
  bool changed = true;  // redrawn since TakeOverlayChange
};
OverlayState overlay;

void Fill(const SDL_Rect& rect, SDL_Color color) {
  SDL_SetRenderDrawColor(platform.renderer, color.r, color.g, color.b, color.a);
  SDL_RenderFillRect(platform.renderer, &rect);
}

// A box with a white edge and its lines of text, centred in it: the title,
// a line under it, and `rows` more lines at the bottom.
void DrawBox(const SDL_Rect& box, const char* title, const char* line,
             const char* const* rows = nullptr, int row_count = 0) {
  Fill(box, kBoxFill);
  SDL_SetRenderDrawColor(platform.renderer, kBoxEdge.r, kBoxEdge.g, kBoxEdge.b, kBoxEdge.a);
  SDL_RenderDrawRect(platform.renderer, &box);
  const unsigned white = MakeColor(255, 255, 255);
  const int centre_x = box.x + box.w / 2;
  DrawUnloggedText(centre_x - TextWidth(title, overlay.title_font) / 2, box.y + 14, title, white,
                   overlay.title_font);
  const int rows_top = box.y + box.h - 16 - row_count * kOverlayRowHeight;
  if (line) {
    const int line_y = rows_top - 18 - (row_count > 0 ? 8 : 0);  // apart from the rows
    DrawUnloggedText(centre_x - TextWidth(line, overlay.line_font) / 2, line_y, line, white,
                     overlay.line_font);
  }
  for (int i = 0; i < row_count; ++i) {
    DrawUnloggedText(centre_x - TextWidth(rows[i], overlay.line_font) / 2,
                     rows_top + i * kOverlayRowHeight, rows[i], white, overlay.line_font);
  }
}

// A line in a box of its own from (x, y); `centred`: about x instead.
void DrawLine(int x, int y, const char* text, bool centred) {
  const int width = TextWidth(text, overlay.line_font) + 2 * kNoteMargin;
  if (centred) x -= width / 2;
  Fill({x, y, width, kOverlayLineHeight}, kBoxFill);
  DrawUnloggedText(x + kNoteMargin, y + 6, text, MakeColor(255, 255, 255), overlay.line_font);
}

// The board's note in rows of at most `widest` pixels (broken at spaces,
// `max_rows` at most: the rest is cut), in a box from (x, y); `centred`:
// about x instead.
void DrawBoardNote(int x, int y, int widest, int max_rows, bool centred) {
  char rows[kTitleNoteRows > kBelowHudRows ? kTitleNoteRows : kBelowHudRows]
           [sizeof overlay.board_notes[0]];
  max_rows = std::min(max_rows, static_cast<int>(std::size(rows)));
  int count = 0, width = 0;
  const char* rest = overlay.board_notes[0];
  while (*rest != '\0' && count < max_rows) {
    // The longest run of whole words that fits (or one word, cut, that does not).
    size_t taken = std::strlen(rest);
    char* row = rows[count];
    for (;;) {
      std::memcpy(row, rest, taken);
      row[taken] = '\0';
      if (TextWidth(row, overlay.line_font) <= widest) break;
      size_t space = taken - 1;
      while (space > 0 && rest[space] != ' ') --space;
      if (space == 0) {
        while (taken > 1 && TextWidth(row, overlay.line_font) > widest) row[--taken] = '\0';
        break;
      }
      taken = space;
    }
    width = std::max(width, TextWidth(row, overlay.line_font));
    ++count;
    rest += taken;
    while (*rest == ' ') ++rest;
  }
  const int box_width = width + 2 * kNoteMargin;
  const SDL_Rect box = {centred ? x - box_width / 2 : x, y, box_width,
                        count * kOverlayRowHeight + kOverlayLineHeight - kOverlayRowHeight};
  Fill(box, kBoxFill);
  for (int i = 0; i < count; ++i) {
    DrawUnloggedText(box.x + kNoteMargin, y + 6 + i * kOverlayRowHeight, rows[i],
                     MakeColor(255, 255, 255), overlay.line_font);
  }
}

// The program's lines for the player: on the title the board's line and
// the keys under the title picture, the board's note under them; on the
// instructions and in a game one line under the HUD's rows, the board's
// note or else, on the instructions and between games, the board's line
// (on the instructions it says whether the game is for the board, or that
// the game waits for its ticket).
bool BoardLineBelowHud() {
  return overlay.screen == SceneShown::Over || overlay.screen == SceneShown::Instructions;
}

void DrawPlayerLines() {
  const bool note = overlay.board_note_count > 0;
  if (overlay.screen == SceneShown::Title) {
    if (overlay.board_line) {
      DrawLine(SCREEN_WIDTH / 2, kTitleBoardLineTop, overlay.board_line, true);
    }
    char keys[2][128];
    ActionsLine(CurrentSettings(), false, keys[0], sizeof keys[0]);
    ActionsLine(CurrentSettings(), true, keys[1], sizeof keys[1]);
    const int width =
        std::max(TextWidth(keys[0], overlay.line_font), TextWidth(keys[1], overlay.line_font)) +
        2 * kNoteMargin;
    const SDL_Rect box = {(SCREEN_WIDTH - width) / 2, kTitleKeysTop, width,
                          kOverlayLineHeight + kOverlayRowHeight};
    Fill(box, kBoxFill);
    for (int i = 0; i < 2; ++i) {
      DrawUnloggedText((SCREEN_WIDTH - TextWidth(keys[i], overlay.line_font)) / 2,
                       box.y + 6 + i * kOverlayRowHeight, keys[i], MakeColor(255, 255, 255),
                       overlay.line_font);
    }
    if (note) {
      DrawBoardNote(SCREEN_WIDTH / 2, kTitleNoteTop, SCREEN_WIDTH - 4 * kNoteMargin, kTitleNoteRows,
                    true);
    }
  } else if (note) {
    DrawBoardNote(kNoteMargin, kBelowHudTop, kBelowHudRight - 3 * kNoteMargin, kBelowHudRows,
                  false);
  } else if (overlay.board_line && BoardLineBelowHud()) {
    DrawLine(kNoteMargin, kBelowHudTop, overlay.board_line, false);
  }
}

// The stage times in a game, under a head row, one row a stage cleared:
// "1  0:41.50  -0:01.20  +0:00.50" under "STAGE  TIME  GHOST  BEST",
// ahead green, behind red.
void DrawStageTimes() {
  if (overlay.stage_time_count == 0 || overlay.screen != SceneShown::Playing) return;
  const unsigned white = MakeColor(255, 255, 255);
  const unsigned grey = MakeColor(160, 168, 200);
  const unsigned ahead = MakeColor(96, 240, 96);
  const unsigned behind = MakeColor(255, 96, 96);
  const int count = overlay.stage_time_count;
  const int left = kStageTimesLeft;
  const int columns[4] = {left + kNoteMargin, left + 60, left + 130, left + 205};
  Fill({left, kStageTimesTop, SCREEN_WIDTH - kNoteMargin - left,
        kOverlayLineHeight + count * kOverlayRowHeight},
       kBoxFill);
  const char* heads[4] = {"STAGE", "TIME", "GHOST", "BEST"};
  for (int c = 0; c < 4; ++c) {
    DrawUnloggedText(columns[c], kStageTimesTop + 6, heads[c], grey, overlay.line_font);
  }
  for (int i = 0; i < count; ++i) {
    const StageTimeRow& row = overlay.stage_times[i];
    const int y = kStageTimesTop + 6 + (i + 1) * kOverlayRowHeight;
    char stage[8];
    std::snprintf(stage, sizeof stage, "%d", row.stage);
    DrawUnloggedText(columns[0] + 14, y, stage, white, overlay.line_font);
    DrawUnloggedText(columns[1], y, row.time, white, overlay.line_font);
    const char* differences[2] = {row.ghost, row.best};
    for (int d = 0; d < 2; ++d) {
      const char* text = differences[d][0] != '\0' ? differences[d] : "-";
      const unsigned color = text[0] == '-' && text[1] != '\0' ? ahead
                             : text[0] == '+'                  ? behind
                                                               : white;
      DrawUnloggedText(columns[2 + d], y, text, color, overlay.line_font);
    }
  }
}

void AskForLetters() {
  overlay.title_font = CreateFontToHandle(kOverlayFace, 22);
  overlay.line_font = CreateFontToHandle(kOverlayFace, 14);
}

// Draws the overlay's picture afresh from what is shown now.
void Redraw() {
  overlay.changed = true;
  MakeOverlayPicture();  // shown before the first picture
  if (!overlay.picture) return;
  if (overlay.title_font < 0) AskForLetters();  // shown before the first picture
  ForgetShownTexts();
  SDL_Texture* target = SDL_GetRenderTarget(platform.renderer);
  SDL_SetRenderTarget(platform.renderer, overlay.picture);
  SDL_SetRenderDrawBlendMode(platform.renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(platform.renderer, 0, 0, 0, 0);
  SDL_RenderClear(platform.renderer);
  if (SettingsBoxOpen()) {
    Fill({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, kDim);
    DrawSettingsBox(overlay.title_font, overlay.line_font);
  } else if (overlay.box_shown) {
    Fill({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, kDim);
    char line[96], keys[2][128];
    PauseBoxLine(PadInUse(), line, sizeof line);
    ActionsLine(CurrentSettings(), false, keys[0], sizeof keys[0]);
    ActionsLine(CurrentSettings(), true, keys[1], sizeof keys[1]);
    const char* const rows[] = {keys[0], keys[1]};
    int width = kBoxWidth;
    for (const char* text : {line, keys[0], keys[1]}) {
      width = std::max(width, TextWidth(text, overlay.line_font) + 2 * kNoteMargin);
    }
    const int height = kBoxHeight + 2 * kOverlayRowHeight + 8;
    const SDL_Rect box = {(SCREEN_WIDTH - width) / 2, (SCREEN_HEIGHT - height) / 2, width, height};
    DrawBox(box, "PAUSE", line, rows, 2);
  } else {
    DrawPlayerLines();
    DrawStageTimes();
  }
  if (overlay.viewer_line[0] != '\0') {
    // Its rows: the frame and speed, then how the viewer is worked.
    char rows[2][sizeof overlay.viewer_line] = {};
    const char* split = std::strchr(overlay.viewer_line, '\n');
    const size_t first =
        split ? static_cast<size_t>(split - overlay.viewer_line) : std::strlen(overlay.viewer_line);
    std::memcpy(rows[0], overlay.viewer_line, first);
    if (split) std::snprintf(rows[1], sizeof rows[1], "%s", split + 1);
    const int count = split ? 2 : 1;
    const int width =
        std::max(TextWidth(rows[0], overlay.line_font), TextWidth(rows[1], overlay.line_font)) +
        2 * kNoteMargin;
    const SDL_Rect box = {kNoteMargin, kBelowHudTop, width,
                          kOverlayLineHeight + (count - 1) * kOverlayRowHeight};
    Fill(box, kBoxFill);
    for (int i = 0; i < count; ++i) {
      DrawUnloggedText(box.x + kNoteMargin, box.y + 6 + i * kOverlayRowHeight, rows[i],
                       MakeColor(255, 255, 255), overlay.line_font);
    }
  }
  if (overlay.note) {
    const int width = TextWidth(overlay.note, overlay.title_font) + 2 * kNoteMargin;
    const SDL_Rect box = {SCREEN_WIDTH - width - kNoteMargin, SCREEN_HEIGHT - 48 - kNoteMargin,
                          width, 48};
    DrawBox(box, overlay.note, nullptr);
  }
  SDL_SetRenderTarget(platform.renderer, target);
}

}  // namespace

void PauseBoxLine(bool from_pad, char* line, size_t size) {
  const Settings& settings = CurrentSettings();
  if (from_pad) {
    std::snprintf(line, size, "%s: PLAY ON   %s: SETTINGS",
                  ButtonLabel(settings.buttons[ACTION_PAUSE]),
                  ButtonLabel(SDL_CONTROLLER_BUTTON_BACK));
  } else {
    char key[16];
    KeyLabel(settings.keys[ACTION_PAUSE], key, sizeof key);
    std::snprintf(line, size, "%s: PLAY ON   S: SETTINGS   Q: QUIT", key);
  }
}

void ActionsLine(const Settings& settings, bool pad, char* line, size_t size) {
  char names[kActionCount][16];
  for (int a = 0; a < kActionCount; ++a) {
    if (pad) {
      std::snprintf(names[a], sizeof names[a], "%s", ButtonLabel(settings.buttons[a]));
    } else {
      KeyLabel(settings.keys[a], names[a], sizeof names[a]);
    }
  }
  std::snprintf(line, size, "%s  WALK: %s/%s  CLIMB: %s/%s  JUMP: %s  PAUSE: %s",
                pad ? "PAD" : "KEYS", names[ACTION_LEFT], names[ACTION_RIGHT], names[ACTION_UP],
                names[ACTION_DOWN], names[ACTION_JUMP], names[ACTION_PAUSE]);
}

void InitOverlay() {
  overlay = {};
  overlay.wanted = !platform.config.headless && platform.renderer;
}

void MakeOverlayPicture() {
  if (!overlay.wanted || overlay.picture) return;
  overlay.picture = SDL_CreateTexture(platform.renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_TARGET, SCREEN_WIDTH, SCREEN_HEIGHT);
  if (overlay.picture) SDL_SetTextureBlendMode(overlay.picture, SDL_BLENDMODE_BLEND);
}

void InitOverlayLetters() {
  if (!overlay.wanted || overlay.title_font >= 0) return;
  AskForLetters();
}

void EndOverlay() {
  SDL_DestroyTexture(overlay.picture);
  overlay = {};
}

void ShowPauseBox(bool from_pad) {
  overlay.box_shown = true;
  NoteDeviceUsed(from_pad);  // the box names what paused it
  Redraw();
}

void HidePauseBox() {
  overlay.box_shown = false;
  Redraw();
}

void ShowNote(const char* text) {
  overlay.note = text;
  overlay.note_until = SDL_GetTicks() + kNoteMilliseconds;
  Redraw();
}

void SetViewerLine(const char* text) {
  if (!text) text = "";
  if (std::strncmp(text, overlay.viewer_line, sizeof overlay.viewer_line - 1) == 0) return;
  std::snprintf(overlay.viewer_line, sizeof overlay.viewer_line, "%s", text);
  Redraw();
}

void SetOverlayScreen(SceneShown screen) {
  if (screen == overlay.screen) return;
  overlay.screen = screen;
  Redraw();
}

void SetOverlayBoardLine(const char* text) {
  if (text == overlay.board_line) return;
  overlay.board_line = text;
  Redraw();
}

void ShowOverlayBoardNote(const char* text) {
  if (!text || text[0] == '\0') return;
  if (overlay.board_note_count == 0) {
    overlay.board_note_until = SDL_GetTicks() + kBoardNoteMilliseconds;
  } else if (overlay.board_note_count == kBoardNotesKept) {
    --overlay.board_note_count;
  }
  char* note = overlay.board_notes[overlay.board_note_count++];
  std::snprintf(note, sizeof overlay.board_notes[0], "%s", text);
  Redraw();
}

void SetOverlayStageTimes(const StageTimeRow* rows, int count) {
  count = std::clamp(count, 0, kStageTimesRows);
  if (count == overlay.stage_time_count &&
      (count == 0 || std::memcmp(rows, overlay.stage_times, count * sizeof *rows) == 0)) {
    return;
  }
  if (count > 0) std::memcpy(overlay.stage_times, rows, count * sizeof *rows);
  overlay.stage_time_count = count;
  Redraw();
}

void RedrawOverlay() {
  Redraw();
}

void RedrawOverlayForPad() {
  if (overlay.picture) Redraw();  // else it is drawn with the pad when first made
}

bool TakeOverlayChange() {
  if (overlay.note && SDL_TICKS_PASSED(SDL_GetTicks(), overlay.note_until)) {
    overlay.note = nullptr;
    Redraw();
  }
  if (overlay.board_note_count > 0 && SDL_TICKS_PASSED(SDL_GetTicks(), overlay.board_note_until)) {
    // The next one's turn.
    --overlay.board_note_count;
    std::memmove(overlay.board_notes[0], overlay.board_notes[1],
                 overlay.board_note_count * sizeof overlay.board_notes[0]);
    overlay.board_note_until = SDL_GetTicks() + kBoardNoteMilliseconds;
    Redraw();
  }
  const bool changed = overlay.changed;
  overlay.changed = false;
  return changed;
}

void ComposeOverlay(const SDL_Rect& picture, bool whole_factor) {
  const bool player_lines = overlay.screen == SceneShown::Title ||
                            (overlay.board_line && BoardLineBelowHud()) ||
                            overlay.board_note_count > 0 ||
                            (overlay.stage_time_count > 0 && overlay.screen == SceneShown::Playing);
  const bool shown = overlay.box_shown || overlay.note || SettingsBoxOpen() ||
                     overlay.viewer_line[0] != '\0' || player_lines;
  if (!overlay.picture || !shown) return;
  SDL_SetTextureScaleMode(overlay.picture,
                          whole_factor ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  SDL_RenderCopy(platform.renderer, overlay.picture, nullptr, &picture);
}
