// Fonts and text. Every font gets a glyph atlas when it is made, so drawing
// a text during play only copies glyphs: no font rendering, no allocation.

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <iterator>
#include <string>

#include "platform/call_log.h"
#include "platform/data_root.h"
#include "platform/files.h"
#include "platform/platform_state.h"
#include "platform/system.h"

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
  bool shares_letters = false;  // with an earlier font of the same face and size
  TTF_Font* ttf = nullptr;
  SDL_Texture* atlas = nullptr;
  int line_skip = 0;
  Glyph ascii[kAtlasChars] = {};
  ExtraGlyph extra[kMaxExtraGlyphs] = {};
  int extra_count = 0;
};

constexpr int kFirstFontHandle = 0x30000;
std::deque<Font> fonts;

Font* FindFont(int handle) {
  const long index = static_cast<long>(handle) - kFirstFontHandle;
  if (index < 0 || index >= static_cast<long>(fonts.size())) return nullptr;
  return &fonts[index];
}

// The game's own font beside its pictures: DotGothic16, a pixel face, cut
// down to the glyphs the game draws.
constexpr const char* kGameFont = "font/DotGothic16-subset.ttf";

// The file for `face` where the system has it installed; otherwise the game's
// own font, then the system's DotGothic16 (which the game's font is cut from),
// then whatever the system calls monospace.
const std::string& FaceFile(const char* face) {
  static std::string last_face, last_file;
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

// Renders one character unaliased, as a white picture.
SDL_Surface* RenderGlyph(TTF_Font* ttf, char32_t code, Glyph* glyph) {
  int min_x, max_x, min_y, max_y, advance;
  if (TTF_GlyphMetrics32(ttf, code, &min_x, &max_x, &min_y, &max_y, &advance) != 0) return nullptr;
  glyph->offset_x = min_x < 0 ? min_x : 0;
  glyph->advance = advance;
  SDL_Surface* surface = TTF_RenderGlyph32_Solid(ttf, code, SDL_Color{255, 255, 255, 255});
  if (surface) glyph->source = {0, 0, surface->w, surface->h};
  return surface;
}

bool BuildAtlas(Font& font) {
  SDL_Surface* pictures[kAtlasChars] = {};
  int x = 0, y = 0, row_height = 0;
  for (int i = 0; i < kAtlasChars; ++i) {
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
  SDL_Surface* atlas = SDL_CreateRGBSurfaceWithFormat(0, kAtlasWidth, y + row_height + 1, 32,
                                                      SDL_PIXELFORMAT_ARGB8888);
  for (int i = 0; i < kAtlasChars; ++i) {
    if (!pictures[i]) continue;
    if (atlas) SDL_BlitSurface(pictures[i], nullptr, atlas, &font.ascii[i].source);
    SDL_FreeSurface(pictures[i]);
  }
  if (!atlas) return false;
  font.atlas = SDL_CreateTextureFromSurface(platform.renderer, atlas);
  SDL_FreeSurface(atlas);
  if (!font.atlas) return false;
  SDL_SetTextureBlendMode(font.atlas, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(font.atlas, SDL_ScaleModeNearest);
  for (Glyph& glyph : font.ascii) glyph.texture = font.atlas;
  return true;
}

// The glyph of a character outside the atlas, made the first time it is drawn.
const Glyph* ExtraGlyphOf(Font& font, char32_t code) {
  for (int i = 0; i < font.extra_count; ++i) {
    if (font.extra[i].code == code) return &font.extra[i].glyph;
  }
  if (font.extra_count == kMaxExtraGlyphs) return nullptr;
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

unsigned MakeColor(int r, int g, int b) {
  return (static_cast<unsigned>(r & 0xFF) << 16) | (static_cast<unsigned>(g & 0xFF) << 8) |
         static_cast<unsigned>(b & 0xFF);
}

int CreateFontToHandle(const char* face, int size) {
  const int handle = kFirstFontHandle + static_cast<int>(fonts.size());
  Font& font = fonts.emplace_back();
  font.size = size;
  if (!platform.running || !TTF_WasInit()) {
    std::fprintf(stderr, "rungs: cannot make the font %s %d: the platform is not started\n", face,
                 size);
    return handle;
  }
  if (!platform.renderer) return handle;  // no pixels are drawn: the size is all a trace needs
  font.face = face;
  // The same face at the same size again (the pause box's letters are the
  // game's): the letters made for the first serve both.
  for (const Font& earlier : fonts) {
    if (&earlier == &font || !earlier.ttf || earlier.size != size || earlier.face != face) continue;
    font.shares_letters = true;
    font.ttf = earlier.ttf;
    font.atlas = earlier.atlas;
    font.line_skip = earlier.line_skip;
    std::copy(std::begin(earlier.ascii), std::end(earlier.ascii), std::begin(font.ascii));
    return handle;
  }
  const std::string& file = FaceFile(face);
  font.ttf = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), size);
  if (!font.ttf) {
    std::fprintf(stderr, "rungs: cannot make the font %s %d: %s\n", face, size,
                 file.empty() ? "no font found" : TTF_GetError());
    return handle;
  }
  TTF_SetFontKerning(font.ttf, 0);  // glyphs are placed one by one
  font.line_skip = TTF_FontLineSkip(font.ttf);
  if (!BuildAtlas(font)) {
    std::fprintf(stderr, "rungs: cannot make the font %s %d: %s\n", face, size, SDL_GetError());
  }
  return handle;
}

// Logged now, drawn into the picture when it is needed (picture_cache.cpp).
int DrawTextWithFont(int x, int y, const char* text, unsigned color, int font) {
  if (!text) text = "";
  Font* found = FindFont(font);
  LogText(text, x, y, found ? found->size : 0, font, color);
  return found && found->atlas && platform.renderer ? 0 : -1;
}

void RenderTextCall(const CallRecord& call) {
  Font* found = FindFont(call.handle);
  if (found && found->atlas) DrawGlyphs(*found, call.x, call.y, call.name, call.color);
}

int DrawFormattedText(int x, int y, unsigned color, int font, const char* format, ...) {
  static char text[2048];
  va_list args;
  va_start(args, format);
  if (format) {
    std::vsnprintf(text, sizeof text, format, args);
  } else {
    text[0] = '\0';
  }
  va_end(args);
  return DrawTextWithFont(x, y, text, color, font);
}

void DrawUnloggedText(int x, int y, const char* text, unsigned color, int font) {
  Font* found = FindFont(font);
  if (found && found->atlas && platform.renderer) DrawGlyphs(*found, x, y, text, color);
}

int TextWidth(const char* text, int font) {
  const Font* found = FindFont(font);
  if (!found) return 0;
  int width = 0;
  for (const unsigned char* s = reinterpret_cast<const unsigned char*>(text); *s; ++s) {
    if (*s >= kFirstAtlasChar && *s <= kLastAtlasChar) {
      width += found->ascii[*s - kFirstAtlasChar].advance;
    }
  }
  return width;
}

void FreeFonts() {
  for (Font& font : fonts) {
    for (int i = 0; i < font.extra_count; ++i) SDL_DestroyTexture(font.extra[i].glyph.texture);
    if (font.shares_letters) continue;
    SDL_DestroyTexture(font.atlas);
    if (font.ttf) TTF_CloseFont(font.ttf);
  }
  fonts.clear();
}
