// Fonts and text. Every font gets a glyph atlas when it is made, so drawing
// a text during play only copies glyphs: no font rendering, no allocation.
//
// Making a font's letters costs FreeType some 15 ms (it runs the font's
// hinting program for every letter), so in a window the letters are made by
// the loader while the game loads the rest: the font is asked for at
// start-up, the loader draws its letters into a picture, and the first use
// of a font waits for them and makes the texture. Headless they are made at
// once.

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/common/call_log.h"
#include "platform/common/files.h"
#include "platform/common/handles.h"
#include "platform/sdl/data_root.h"
#include "platform/sdl/loader.h"
#include "platform/sdl/platform_state.h"
#include "platform/sdl/system.h"

namespace {

constexpr char32_t kFirstAtlasChar = 32, kLastAtlasChar = 126;  // ASCII, all the game draws
constexpr int kAtlasChars = kLastAtlasChar - kFirstAtlasChar + 1;
constexpr int kAtlasWidth = 1024;
constexpr int kMaxExtraGlyphs = 64;  // other characters, made on first use

struct Glyph {
  SDL_Texture* texture;  // the atlas, or the glyph's own texture
  SDL_Rect source;
  int offset_x;  // where the glyph's picture starts against the pen
  int advance;
};

struct ExtraGlyph {
  char32_t code;
  Glyph glyph;
};

struct Font {
  std::string face;
  int size;
  Font* same_as = nullptr;  // an earlier font of the same face and size, whose letters serve
  bool ready = false;       // drawn as it is: its letters are made, or cannot be
  TTF_Font* ttf = nullptr;
  SDL_Surface* letters = nullptr;  // the atlas's picture, until the atlas is made from it
  Ticket letters_made = 0;         // the loader's job that draws `letters`
  SDL_Texture* atlas = nullptr;
  int line_skip = 0;
  Glyph ascii[kAtlasChars] = {};
  ExtraGlyph extra[kMaxExtraGlyphs] = {};
  int extra_count = 0;
};

// The font files, read whole once: every size of a face reads its letters
// from the same bytes in memory, not from the file a few bytes at a time.
struct FontFile {
  std::string path;
  std::vector<unsigned char> bytes;
};

// While the loader has letters to make, it alone calls into SDL_ttf and
// FreeType and touches `font_files` and the face look-up: the game's thread
// waits for the last of them, `letters_made`, before it does. (A deque keeps
// each font where it is while more are added.)
constexpr int kShownTexts = 96;

struct TextState {
  std::deque<Font> fonts;
  std::deque<FontFile> font_files;
  std::string last_face, last_file;  // the face looked up last, and its file
  Ticket letters_made = 0;           // the loader's last job of letters
  // The platform's own texts drawn since ForgetShownTexts, in order (the
  // first kShownTexts, cut at 95 bytes): what the boxes over the picture say.
  char shown[kShownTexts][96] = {};
  int shown_count = 0;
};
TextState text_state;

Font* FindFont(int handle) {
  const long index = static_cast<long>(handle) - FIRST_FONT_HANDLE;
  if (index < 0 || index >= static_cast<long>(text_state.fonts.size())) return nullptr;
  return &text_state.fonts[index];
}

// Opens `path` at `size` from its bytes in memory; null, with the reason in
// SDL_GetError, when it cannot.
TTF_Font* OpenFontFile(const std::string& path, int size) {
  auto file = std::find_if(text_state.font_files.begin(), text_state.font_files.end(),
                           [&](const FontFile& f) { return f.path == path; });
  if (file == text_state.font_files.end()) {
    FontFile read{path, {}};
    std::string reason;
    if (!ReadWholeFile(path.c_str(), &read.bytes, &reason)) {
      SDL_SetError("%s: %s", path.c_str(), reason.c_str());
      return nullptr;
    }
    file = text_state.font_files.insert(text_state.font_files.end(), std::move(read));
  }
  SDL_RWops* bytes = SDL_RWFromConstMem(file->bytes.data(), static_cast<int>(file->bytes.size()));
  return bytes ? TTF_OpenFontRW(bytes, 1, size) : nullptr;
}

// The game's own font beside its pictures: DotGothic16, a pixel face, cut
// down to the glyphs the game draws.
constexpr const char* kGameFont = "font/DotGothic16-subset.ttf";

// The file for `face` where the system has it installed; otherwise the game's
// own font, then the system's DotGothic16 (which the game's font is cut from),
// then whatever the system calls monospace.
const std::string& FaceFile(const char* face) {
  std::string& last_face = text_state.last_face;
  std::string& last_file = text_state.last_file;
  if (last_file.empty() || last_face != face) {
    last_face = face;
    last_file = SystemFontFile(face, false);
    if (last_file.empty()) {
      const std::string game_font = DataPath(kGameFont);
      std::error_code error;
      if (std::filesystem::is_regular_file(PathFromUtf8(game_font), error)) last_file = game_font;
    }
    if (last_file.empty()) last_file = SystemFontFile("DotGothic16", false);
    if (last_file.empty()) last_file = SystemFontFile("monospace", true);
  }
  return last_file;
}

// Renders one character unaliased, as a white picture. (Rendered first, the
// letter's sizes come from SDL_ttf's cache: FreeType loads it once less.)
SDL_Surface* RenderGlyph(TTF_Font* ttf, char32_t code, Glyph* glyph) {
  SDL_Surface* surface = TTF_RenderGlyph32_Solid(ttf, code, SDL_Color{255, 255, 255, 255});
  int min_x, max_x, min_y, max_y, advance;
  if (TTF_GlyphMetrics32(ttf, code, &min_x, &max_x, &min_y, &max_y, &advance) != 0) {
    SDL_FreeSurface(surface);
    return nullptr;
  }
  glyph->offset_x = min_x < 0 ? min_x : 0;
  glyph->advance = advance;
  if (surface) glyph->source = {0, 0, surface->w, surface->h};
  return surface;
}

// Draws the font's ASCII letters into one picture, `font.letters`; gives up
// (false, no picture) when the loader stops meanwhile.
bool DrawLetters(Font& font, const std::atomic<bool>& stopping) {
  SDL_Surface* pictures[kAtlasChars] = {};
  int x = 0, y = 0, row_height = 0;
  for (int i = 0; i < kAtlasChars && !stopping; ++i) {
    Glyph& glyph = font.ascii[i];
    pictures[i] = RenderGlyph(font.ttf, kFirstAtlasChar + i, &glyph);
    if (!pictures[i]) continue;
    if (x + glyph.source.w > kAtlasWidth) {
      x = 0;
      y += row_height;
      row_height = 0;
    }
    glyph.source.x = x;
    glyph.source.y = y;
    x += glyph.source.w;
    if (glyph.source.h > row_height) row_height = glyph.source.h;
  }
  if (!stopping) {
    font.letters = SDL_CreateRGBSurfaceWithFormat(0, kAtlasWidth, y + row_height + 1, 32,
                                                  SDL_PIXELFORMAT_ARGB8888);
  }
  for (int i = 0; i < kAtlasChars; ++i) {
    if (!pictures[i]) continue;
    if (font.letters) SDL_BlitSurface(pictures[i], nullptr, font.letters, &font.ascii[i].source);
    SDL_FreeSurface(pictures[i]);
  }
  return font.letters != nullptr;
}

// Finds the font's file, opens it and draws its letters: the part of making
// a font that needs no renderer, the loader's job.
void MakeLetters(Font& font, const std::atomic<bool>& stopping) {
  const std::string& file = FaceFile(font.face.c_str());
  font.ttf = file.empty() ? nullptr : OpenFontFile(file, font.size);
  if (!font.ttf) {
    std::fprintf(stderr, "rungs: cannot make the font %s %d: %s\n", font.face.c_str(), font.size,
                 file.empty() ? "no font found" : TTF_GetError());
    return;
  }
  TTF_SetFontKerning(font.ttf, 0);  // glyphs are placed one by one
  font.line_skip = TTF_FontLineSkip(font.ttf);
  if (!DrawLetters(font, stopping) && !stopping) {
    std::fprintf(stderr, "rungs: cannot make the font %s %d: %s\n", font.face.c_str(), font.size,
                 SDL_GetError());
  }
}

// Makes `font` ready to draw: the atlas texture from its letters' picture,
// or the letters of the font it shares them with.
Font& Ready(Font& font) {
  if (font.ready) return font;
  font.ready = true;
  if (font.same_as) {
    const Font& earlier = Ready(*font.same_as);
    font.ttf = earlier.ttf;
    font.atlas = earlier.atlas;
    font.line_skip = earlier.line_skip;
    std::copy(std::begin(earlier.ascii), std::end(earlier.ascii), std::begin(font.ascii));
    return font;
  }
  WaitFor(font.letters_made);
  if (!font.letters) return font;
  font.atlas = SDL_CreateTextureFromSurface(platform.renderer, font.letters);
  SDL_FreeSurface(font.letters);
  font.letters = nullptr;
  if (!font.atlas) {
    std::fprintf(stderr, "rungs: cannot make the font %s %d: %s\n", font.face.c_str(), font.size,
                 SDL_GetError());
    return font;
  }
  SDL_SetTextureBlendMode(font.atlas, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(font.atlas, SDL_ScaleModeNearest);
  for (Glyph& glyph : font.ascii) glyph.texture = font.atlas;
  return font;
}

// The glyph of a character outside the atlas, made the first time it is drawn.
const Glyph* ExtraGlyphOf(Font& font, char32_t code) {
  for (int i = 0; i < font.extra_count; ++i) {
    if (font.extra[i].code == code) return &font.extra[i].glyph;
  }
  if (font.extra_count == kMaxExtraGlyphs || !font.ttf) return nullptr;
  WaitFor(text_state.letters_made);  // SDL_ttf is this thread's now
  ExtraGlyph& extra = font.extra[font.extra_count++];
  extra.code = code;
  if (SDL_Surface* surface = RenderGlyph(font.ttf, code, &extra.glyph)) {
    extra.glyph.texture = SDL_CreateTextureFromSurface(platform.renderer, surface);
    SDL_FreeSurface(surface);
  }
  if (extra.glyph.texture) {
    SDL_SetTextureBlendMode(extra.glyph.texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(extra.glyph.texture, SDL_ScaleModeNearest);
  }
  return &extra.glyph;
}

// The next character of UTF-8 text; a broken sequence gives U+FFFD.
char32_t NextChar(const unsigned char*& s) {
  const unsigned char lead = *s++;
  if (lead < 0x80) return lead;
  int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t code = lead & (0x3F >> more);
  if (more == 0) return 0xFFFD;
  for (; more > 0; --more) {
    if ((*s & 0xC0) != 0x80) return 0xFFFD;
    code = (code << 6) | (*s++ & 0x3F);
  }
  return code;
}

void DrawGlyphs(Font& font, int x, int y, const char* text, unsigned color) {
  const Uint8 r = (color >> 16) & 0xFF, g = (color >> 8) & 0xFF, b = color & 0xFF;
  int pen_x = x;
  for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s;) {
    const char32_t code = NextChar(s);
    if (code == '\n') {
      pen_x = x;
      y += font.line_skip;
      continue;
    }
    const Glyph* glyph = code >= kFirstAtlasChar && code <= kLastAtlasChar
                             ? &font.ascii[code - kFirstAtlasChar]
                             : ExtraGlyphOf(font, code);
    if (!glyph) continue;
    if (glyph->texture && glyph->source.w > 0) {
      SDL_SetTextureColorMod(glyph->texture, r, g, b);
      const SDL_Rect dst = {pen_x + glyph->offset_x, y, glyph->source.w, glyph->source.h};
      SDL_RenderCopy(platform.renderer, glyph->texture, &glyph->source, &dst);
    }
    pen_x += glyph->advance;
  }
}

}  // namespace

int CreateFontToHandle(const char* face, int size) {
  const int handle = FIRST_FONT_HANDLE + static_cast<int>(text_state.fonts.size());
  Font& font = text_state.fonts.emplace_back();
  font.size = size;
  if (!platform.running || !TTF_WasInit()) {
    std::fprintf(stderr, "rungs: cannot make the font %s %d: the platform is not started\n", face,
                 size);
    return handle;
  }
  if (!platform.config.draw_pixels) return handle;  // the size is all a trace needs
  font.face = face;
  // The same face at the same size again (the pause box's letters are the
  // game's): the letters made for the first serve both.
  for (Font& earlier : text_state.fonts) {
    if (&earlier != &font && !earlier.same_as && earlier.size == size && earlier.face == face) {
      font.same_as = &earlier;
      return handle;
    }
  }
  if (platform.config.headless) {
    const std::atomic<bool> never = false;
    MakeLetters(font, never);  // no window to show early; a timed demo times frames, not loading
  } else {
    font.letters_made = text_state.letters_made = AddJob(
        [](void* context, const std::atomic<bool>& stopping) {
          MakeLetters(*static_cast<Font*>(context), stopping);
        },
        &font);
  }
  return handle;
}

void LookUpFaceBehind(const char* face) {
  if (platform.config.headless || !TTF_WasInit()) return;
  text_state.letters_made = AddJob(
      [](void* context, const std::atomic<bool>&) { FaceFile(static_cast<const char*>(context)); },
      const_cast<char*>(face));
}

// Logged now, drawn into the picture when it is needed (picture_cache.cpp).
int DrawTextWithFont(int x, int y, const char* text, unsigned color, int font) {
  if (!text) text = "";
  Font* found = FindFont(font);
  LogText(text, x, y, found ? found->size : 0, font, color);
  return found && platform.renderer && Ready(*found).atlas ? 0 : -1;
}

void RenderTextCall(const CallRecord& call) {
  Font* found = FindFont(call.handle);
  if (found && Ready(*found).atlas) DrawGlyphs(*found, call.x, call.y, call.name, call.color);
}

void ForgetShownTexts() {
  text_state.shown_count = 0;
}

int ShownTextCount() {
  return text_state.shown_count;
}

const char* ShownText(int index) {
  return index >= 0 && index < text_state.shown_count ? text_state.shown[index] : "";
}

void DrawUnloggedText(int x, int y, const char* text, unsigned color, int font) {
  if (text_state.shown_count < kShownTexts) {
    std::snprintf(text_state.shown[text_state.shown_count++], sizeof text_state.shown[0], "%s",
                  text);
  }
  Font* found = FindFont(font);
  if (found && platform.renderer && Ready(*found).atlas) DrawGlyphs(*found, x, y, text, color);
}

int TextWidth(const char* text, int font) {
  Font* found = FindFont(font);
  if (!found) return 0;
  if (platform.renderer) Ready(*found);
  int width = 0;
  for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s; ++s) {
    if (*s >= kFirstAtlasChar && *s <= kLastAtlasChar) {
      width += found->ascii[*s - kFirstAtlasChar].advance;
    }
  }
  return width;
}

void FreeFonts() {
  StopLoader();
  for (Font& font : text_state.fonts) {
    for (int i = 0; i < font.extra_count; ++i) SDL_DestroyTexture(font.extra[i].glyph.texture);
    if (font.same_as) continue;
    SDL_FreeSurface(font.letters);
    SDL_DestroyTexture(font.atlas);
    if (font.ttf) TTF_CloseFont(font.ttf);
  }
  text_state = {};
}
