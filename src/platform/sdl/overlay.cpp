// The pause box (or the settings box opened from it), the sound note and the replay viewer's
// line: drawn into a picture of their own, the size of the game's, which the window shows over
// the game's picture.

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/sdl/platform_state.h"
#include "platform/sdl/settings.h"

namespace {

constexpr Uint32 kNoteMilliseconds = 1000;
constexpr int kNoteMargin = 12;
constexpr int kBoxWidth = 480, kBoxHeight = 100;
constexpr SDL_Color kDim = {0, 0, 0, 140};
constexpr SDL_Color kBoxFill = {16, 24, 64, 255};
constexpr SDL_Color kBoxEdge = {255, 255, 255, 255};

struct OverlayState {
  bool wanted = false;             // in a window: the picture is made once the title is shown
  SDL_Texture* picture = nullptr;  // what is shown over the game's picture
  int title_font = -1, line_font = -1;
  bool box_shown = false;
  bool box_from_pad = false;  // the box says how to play on with the pad
  const char* note = nullptr;
  Uint32 note_until = 0;      // SDL_GetTicks() when the note goes
  char viewer_line[96] = {};  // "" when no replay is watched
  bool changed = true;        // redrawn since TakeOverlayChange
};
OverlayState overlay;

void Fill(const SDL_Rect& rect, SDL_Color color) {
  SDL_SetRenderDrawColor(platform.renderer, color.r, color.g, color.b, color.a);
  SDL_RenderFillRect(platform.renderer, &rect);
}

// A box with a white edge and its lines of text, centred in it.
void DrawBox(const SDL_Rect& box, const char* title, const char* line) {
  Fill(box, kBoxFill);
  SDL_SetRenderDrawColor(platform.renderer, kBoxEdge.r, kBoxEdge.g, kBoxEdge.b, kBoxEdge.a);
  SDL_RenderDrawRect(platform.renderer, &box);
  const unsigned white = MakeColor(255, 255, 255);
  const int centre_x = box.x + box.w / 2;
  DrawUnloggedText(centre_x - TextWidth(title, overlay.title_font) / 2, box.y + 14, title, white,
                   overlay.title_font);
  if (line) {
    DrawUnloggedText(centre_x - TextWidth(line, overlay.line_font) / 2, box.y + box.h - 34, line,
                     white, overlay.line_font);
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
    char line[96];
    PauseBoxLine(overlay.box_from_pad, line, sizeof line);
    const int width = std::max(kBoxWidth, TextWidth(line, overlay.line_font) + 2 * kNoteMargin);
    const SDL_Rect box = {(SCREEN_WIDTH - width) / 2, (SCREEN_HEIGHT - kBoxHeight) / 2, width,
                          kBoxHeight};
    DrawBox(box, "PAUSE", line);
  }
  if (overlay.viewer_line[0] != '\0') {
    const int width = TextWidth(overlay.viewer_line, overlay.line_font) + 2 * kNoteMargin;
    const SDL_Rect box = {kNoteMargin, kNoteMargin, width, 28};
    Fill(box, kBoxFill);
    DrawUnloggedText(box.x + kNoteMargin, box.y + 6, overlay.viewer_line, MakeColor(255, 255, 255),
                     overlay.line_font);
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
    std::snprintf(line, size, "%s: PLAY ON   BACK: SETTINGS",
                  ButtonLabel(settings.buttons[ACTION_PAUSE]));
  } else {
    char key[16];
    KeyLabel(settings.keys[ACTION_PAUSE], key, sizeof key);
    std::snprintf(line, size, "%s: PLAY ON   S: SETTINGS   Q: QUIT", key);
  }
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
  overlay.box_from_pad = from_pad;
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

void RedrawOverlay() {
  Redraw();
}

bool TakeOverlayChange() {
  if (overlay.note && SDL_TICKS_PASSED(SDL_GetTicks(), overlay.note_until)) {
    overlay.note = nullptr;
    Redraw();
  }
  const bool changed = overlay.changed;
  overlay.changed = false;
  return changed;
}

void ComposeOverlay(const SDL_Rect& picture, bool whole_factor) {
  const bool shown =
      overlay.box_shown || overlay.note || SettingsBoxOpen() || overlay.viewer_line[0] != '\0';
  if (!overlay.picture || !shown) return;
  SDL_SetTextureScaleMode(overlay.picture,
                          whole_factor ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  SDL_RenderCopy(platform.renderer, overlay.picture, nullptr, &picture);
}
