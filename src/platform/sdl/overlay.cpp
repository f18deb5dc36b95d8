// The pause box and the sound note: drawn into a picture of their own, the
// size of the game's, which the window shows over the game's picture.

#include <SDL.h>

#include "platform/sdl/platform_state.h"

namespace {

constexpr Uint32 kNoteMilliseconds = 1000;
constexpr int kNoteMargin = 12;
constexpr int kBoxWidth = 360, kBoxHeight = 100;
constexpr SDL_Color kDim = {0, 0, 0, 140};
constexpr SDL_Color kBoxFill = {16, 24, 64, 255};
constexpr SDL_Color kBoxEdge = {255, 255, 255, 255};

SDL_Texture* overlay = nullptr;
int title_font = -1, line_font = -1;
bool box_shown = false;
bool box_from_pad = false;
const char* note = nullptr;
Uint32 note_until = 0;

void Fill(const SDL_Rect& rect, SDL_Color color) {
  SDL_SetRenderDrawColor(platform.renderer, color.r, color.g, color.b, color.a);
  SDL_RenderFillRect(platform.renderer, &rect);
}

// A box with a white edge and its lines of text, centred on `centre_x`.
void DrawBox(const SDL_Rect& box, const char* title, const char* line) {
  Fill(box, kBoxFill);
  SDL_SetRenderDrawColor(platform.renderer, kBoxEdge.r, kBoxEdge.g, kBoxEdge.b, kBoxEdge.a);
  SDL_RenderDrawRect(platform.renderer, &box);
  const unsigned white = MakeColor(255, 255, 255);
  const int centre_x = box.x + box.w / 2;
  DrawUnloggedText(centre_x - TextWidth(title, title_font) / 2, box.y + 14, title, white,
                   title_font);
  if (line) {
    DrawUnloggedText(centre_x - TextWidth(line, line_font) / 2, box.y + box.h - 34, line, white,
                     line_font);
  }
}

// Draws the overlay's picture afresh from what is shown now.
void Redraw() {
  if (!overlay) return;
  SDL_Texture* target = SDL_GetRenderTarget(platform.renderer);
  SDL_SetRenderTarget(platform.renderer, overlay);
  SDL_SetRenderDrawBlendMode(platform.renderer, SDL_BLENDMODE_NONE);
  SDL_SetRenderDrawColor(platform.renderer, 0, 0, 0, 0);
  SDL_RenderClear(platform.renderer);
  if (box_shown) {
    Fill({0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, kDim);
    const SDL_Rect box = {(SCREEN_WIDTH - kBoxWidth) / 2, (SCREEN_HEIGHT - kBoxHeight) / 2,
                          kBoxWidth, kBoxHeight};
    DrawBox(box, "PAUSE", box_from_pad ? "START: PLAY ON" : "P: PLAY ON   Q: QUIT");
  }
  if (note) {
    const int width = TextWidth(note, title_font) + 2 * kNoteMargin;
    const SDL_Rect box = {SCREEN_WIDTH - width - kNoteMargin, SCREEN_HEIGHT - 48 - kNoteMargin,
                          width, 48};
    DrawBox(box, note, nullptr);
  }
  SDL_SetRenderTarget(platform.renderer, target);
}

}  // namespace

void InitOverlay() {
  if (platform.config.headless || !platform.renderer) return;
  title_font = CreateFontToHandle("FAMania", 22);
  line_font = CreateFontToHandle("FAMania", 14);
  overlay = SDL_CreateTexture(platform.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                              SCREEN_WIDTH, SCREEN_HEIGHT);
  if (overlay) SDL_SetTextureBlendMode(overlay, SDL_BLENDMODE_BLEND);
}

void EndOverlay() {
  SDL_DestroyTexture(overlay);
  overlay = nullptr;
  box_shown = false;
  note = nullptr;
}

void ShowPauseBox(bool from_pad) {
  box_shown = true;
  box_from_pad = from_pad;
  Redraw();
}

void HidePauseBox() {
  box_shown = false;
  Redraw();
}

void ShowNote(const char* text) {
  note = text;
  note_until = SDL_GetTicks() + kNoteMilliseconds;
  Redraw();
}

void ComposeOverlay(const SDL_Rect& picture, bool whole_factor) {
  if (note && SDL_TICKS_PASSED(SDL_GetTicks(), note_until)) {
    note = nullptr;
    Redraw();
  }
  if (!overlay || !(box_shown || note)) return;
  SDL_SetTextureScaleMode(overlay, whole_factor ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  SDL_RenderCopy(platform.renderer, overlay, nullptr, &picture);
}
