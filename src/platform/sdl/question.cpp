// The start-up question in a window of the game's own. SDL's X11 message box
// draws with the X server's core fonts, which seldom have Japanese glyphs;
// this window draws the caption's text with a face that has them.

#include "platform/sdl/question.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "platform/sdl/question_choice.h"
#include "platform/sdl/system.h"

namespace {

constexpr int kFontSize = 16;
constexpr int kMargin = 24;
constexpr int kButtonW = 88, kButtonH = 28, kButtonGap = 12;
constexpr SDL_Color kInk = {0, 0, 0, 255};
constexpr int kSignalLook = 100;  // milliseconds between two looks for a stop signal

struct Button {
  const char* label;
  SDL_Texture* text;
  int text_w, text_h;
};

struct Question {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  TTF_Font* font = nullptr;
  SDL_Texture* text = nullptr;
  int text_w = 0, text_h = 0;
  Button buttons[2] = {{"Yes", nullptr, 0, 0}, {"No", nullptr, 0, 0}};
  SDL_Rect places[2] = {};  // the buttons' places in the window
};

bool RealDisplay() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

SDL_Texture* RenderText(Question& q, const char* text, int* w, int* h) {
  SDL_Surface* surface = TTF_RenderUTF8_Blended_Wrapped(q.font, text, kInk, 0);
  if (!surface) return nullptr;
  SDL_Texture* texture = SDL_CreateTextureFromSurface(q.renderer, surface);
  *w = surface->w;
  *h = surface->h;
  SDL_FreeSurface(surface);
  return texture;
}

bool Open(Question& q, const char* caption, const char* text) {
  std::string file = SystemFontFile("DotGothic16", false);
  if (file.empty()) file = SystemFontFile("sans-serif:lang=ja", true);
  q.font = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), kFontSize);
  if (!q.font) return false;
  // The text's lines (one per language) are measured as drawn: the window
  // is made to fit them.
  SDL_Surface* lines = TTF_RenderUTF8_Blended_Wrapped(q.font, text, kInk, 0);
  if (!lines) return false;
  q.text_w = lines->w;
  q.text_h = lines->h;
  const int buttons_w = 2 * kButtonW + kButtonGap;
  const int w = std::max(q.text_w, buttons_w) + 2 * kMargin;
  const int h = kMargin + q.text_h + kMargin + kButtonH + kMargin;
  q.window = SDL_CreateWindow(caption, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
  q.renderer = q.window ? SDL_CreateRenderer(q.window, -1, 0) : nullptr;
  q.text = q.renderer ? SDL_CreateTextureFromSurface(q.renderer, lines) : nullptr;
  SDL_FreeSurface(lines);
  if (!q.text) return false;
  int x = w - kMargin - buttons_w;
  for (int i = 0; i < 2; ++i) {
    q.places[i] = {x, h - kMargin - kButtonH, kButtonW, kButtonH};
    q.buttons[i].text =
        RenderText(q, q.buttons[i].label, &q.buttons[i].text_w, &q.buttons[i].text_h);
    x += kButtonW + kButtonGap;
  }
  return true;
}

void Close(Question& q) {
  for (Button& button : q.buttons) SDL_DestroyTexture(button.text);
  SDL_DestroyTexture(q.text);
  if (q.renderer) SDL_DestroyRenderer(q.renderer);
  if (q.window) SDL_DestroyWindow(q.window);
  if (q.font) TTF_CloseFont(q.font);
}

void Draw(Question& q, int focus) {
  SDL_Renderer* r = q.renderer;
  SDL_SetRenderDrawColor(r, 240, 240, 240, 255);
  SDL_RenderClear(r);
  const SDL_Rect text_rect = {kMargin, kMargin, q.text_w, q.text_h};
  SDL_RenderCopy(r, q.text, nullptr, &text_rect);
  for (int i = 0; i < 2; ++i) {
    const Button& button = q.buttons[i];
    const SDL_Rect& place = q.places[i];
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderFillRect(r, &place);
    SDL_SetRenderDrawColor(r, i == focus ? 0 : 160, i == focus ? 90 : 160, i == focus ? 200 : 160,
                           255);
    SDL_RenderDrawRect(r, &place);
    if (i == focus) {
      const SDL_Rect inner = {place.x + 1, place.y + 1, place.w - 2, place.h - 2};
      SDL_RenderDrawRect(r, &inner);
    }
    const SDL_Rect label = {place.x + (place.w - button.text_w) / 2,
                            place.y + (place.h - button.text_h) / 2, button.text_w, button.text_h};
    SDL_RenderCopy(r, button.text, nullptr, &label);
  }
  SDL_RenderPresent(r);
}

}  // namespace

Answer AskInOwnWindow(const char* caption, const char* text) {
  if (!RealDisplay() || TTF_Init() != 0) return Answer::NotAsked;
  std::optional<Answer> answer;
  Question q;
  if (Open(q, caption, text)) {
    // The pads as well as the keys and the mouse; closing the window answers
    // Closed, as closing the game's own does.
    QuestionChoice choice;
    SDL_RaiseWindow(q.window);
    Draw(q, choice.focus());
    while (!answer) {
      // The wait ends a few times a second to look for a stop signal.
      SDL_Event event;
      const bool got = SDL_WaitEventTimeout(&event, kSignalLook) != 0;
      if (StopSignal() != 0) {
        answer = Answer::Closed;
      } else if (got) {
        // Drawn again when the focus moved or the window may have lost
        // its picture; the pointer's moves leave it as it is.
        const int focus = choice.focus();
        answer = choice.Take(event, q.places);
        if (!answer && (choice.focus() != focus || event.type == SDL_WINDOWEVENT))
          Draw(q, choice.focus());
      }
    }
  }
  Close(q);
  TTF_Quit();
  return answer.value_or(Answer::NotAsked);
}
