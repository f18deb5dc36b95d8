// rungs_replay: draws the pictures that a trace's `draws` describe, frame by
// frame, with bare SDL calls into an offscreen picture, as the game's
// headless run does, and prints how long the drawing took per frame. The
// yardstick for the game's own headless frame (bench/headless-frame.sh).
//
// Usage: rungs_replay TRACE.jsonl DATA_DIR [FONT.ttf]
//   DATA_DIR holds picture/; FONT is the game's font (default
//   DATA_DIR/font/DotGothic16-subset.ttf).

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 832, kHeight = 624;

// One entry of a frame's `draws`, decoded from a JSON array: the kind, a path or the text, x, y,
// then the transparent flag (image), the scale and angle (rotated) or the font size (text).
struct Draw {
  enum Kind { Image, Rotated, Text } kind;
  // Borrowed from main's texture map; null when the file did not load, and the draw is then
  // skipped.
  SDL_Texture* texture = nullptr;  // Image, Rotated
  // The top left corner for Image and Text, but the centre for Rotated.
  int x = 0, y = 0, transparent = 1;
  double scale = 1, angle = 0;  // Rotated
  std::string text;             // Text
  int font_size = 0;
};

struct Glyph {
  SDL_Rect source{};
  int offset_x = 0, advance = 0;
};

// A font as the game keeps it: printable ASCII in one texture.
struct Atlas {
  SDL_Texture* texture = nullptr;
  // Indexed by character code less 32: space is 0, 'A' (65) is 33, '~' (126) is 94.
  Glyph glyphs[95];
};

// Packs the glyphs left to right in rows on one sheet, then uploads it. If the font cannot be
// opened the texture stays null, and text of that size is skipped.
Atlas MakeAtlas(SDL_Renderer* renderer, const std::string& file, int size) {
  Atlas atlas;
  TTF_Font* font = TTF_OpenFont(file.c_str(), size);
  if (!font) return atlas;
  TTF_SetFontKerning(font, 0);
  // The glyphs must fit four rows of 1,024 pixels, so they may average a little under 43 pixels in
  // width.
  SDL_Surface* sheet = SDL_CreateRGBSurfaceWithFormat(0, 1024, 4 * TTF_FontHeight(font), 32,
                                                      SDL_PIXELFORMAT_ARGB8888);
  int x = 0, y = 0;
  for (int i = 0; i < 95; ++i) {
    Glyph& glyph = atlas.glyphs[i];
    int min_x, max_x, min_y, max_y;
    TTF_GlyphMetrics32(font, 32 + i, &min_x, &max_x, &min_y, &max_y, &glyph.advance);
    // Only a negative bearing is kept: min_x -2 gives -2, min_x 3 gives 0.
    glyph.offset_x = min_x < 0 ? min_x : 0;
    SDL_Surface* picture = TTF_RenderGlyph32_Solid(font, 32 + i, SDL_Color{255, 255, 255, 255});
    // The source stays empty, so nothing shows for this character, but the pen still moves by the
    // advance read above.
    if (!picture) continue;
    // At x 1020 a glyph 8 wide would end at 1028, so it starts the next row instead.
    if (x + picture->w > 1024) x = 0, y += TTF_FontHeight(font);
    glyph.source = {x, y, picture->w, picture->h};
    SDL_BlitSurface(picture, nullptr, sheet, &glyph.source);
    x += picture->w;
    SDL_FreeSurface(picture);
  }
  atlas.texture = SDL_CreateTextureFromSurface(renderer, sheet);
  SDL_SetTextureBlendMode(atlas.texture, SDL_BLENDMODE_BLEND);
  SDL_FreeSurface(sheet);
  TTF_CloseFont(font);
  return atlas;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: rungs_replay TRACE.jsonl DATA_DIR [FONT.ttf]\n");
    return 2;
  }
  const std::string data = argv[2];
  const std::string font_file = argc > 3 ? argv[3] : data + "/font/DotGothic16-subset.ttf";
  SDL_Init(0);
  IMG_Init(IMG_INIT_PNG);
  TTF_Init();
  SDL_Surface* target =
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(target);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);

  std::map<std::string, SDL_Texture*> textures;
  std::map<int, Atlas> atlases;
  // A failed load is kept as null too, so each path is tried only once.
  auto texture_of = [&](const std::string& path) {
    auto [at, added] = textures.try_emplace(path, nullptr);
    if (added) {
      if (SDL_Surface* surface = IMG_Load((data + "/" + path).c_str())) {
        at->second = SDL_CreateTextureFromSurface(renderer, surface);
        SDL_FreeSurface(surface);
      }
    }
    return at->second;
  };

  // Everything is read and loaded first; only the drawing is timed.
  std::vector<std::vector<Draw>> frames;
  std::ifstream trace(argv[1]);
  std::string line;
  while (std::getline(trace, line)) {
    // A line that is not JSON, a blank one included, throws here and ends the program.
    const nlohmann::json frame = nlohmann::json::parse(line);
    std::vector<Draw>& draws = frames.emplace_back();
    for (const nlohmann::json& call : frame["draws"]) {
      Draw draw;
      const std::string kind = call[0];
      if (kind == "text") {
        draw.kind = Draw::Text;
        draw.text = call[1];
        draw.font_size = call[4];
        // Atlases are built while reading, so that the timed loop finds each size ready.
        if (!atlases.count(draw.font_size)) {
          atlases[draw.font_size] = MakeAtlas(renderer, font_file, draw.font_size);
        }
      } else {
        // Whatever is neither text nor image is read as rotated, and so needs a scale and an
        // angle.
        draw.kind = kind == "image" ? Draw::Image : Draw::Rotated;
        draw.texture = texture_of(call[1]);
        if (draw.kind == Draw::Image) {
          draw.transparent = call[4];
        } else {
          draw.scale = call[4];
          draw.angle = call[5];
        }
      }
      draw.x = call[2];
      draw.y = call[3];
      draws.push_back(std::move(draw));
    }
  }

  const auto start = std::chrono::steady_clock::now();
  for (const std::vector<Draw>& draws : frames) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    for (const Draw& draw : draws) {
      switch (draw.kind) {
        case Draw::Image: {
          if (!draw.texture) break;
          int w, h;
          SDL_QueryTexture(draw.texture, nullptr, nullptr, &w, &h);
          // The mode belongs to the texture, which other draws of the same path share, so it is
          // set anew before each copy.
          SDL_SetTextureBlendMode(draw.texture,
                                  draw.transparent ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
          const SDL_Rect dst = {draw.x, draw.y, w, h};
          SDL_RenderCopy(renderer, draw.texture, nullptr, &dst);
          break;
        }
        case Draw::Rotated: {
          if (!draw.texture) break;
          int w, h;
          SDL_QueryTexture(draw.texture, nullptr, nullptr, &w, &h);
          SDL_SetTextureBlendMode(draw.texture, SDL_BLENDMODE_BLEND);
          const float fw = static_cast<float>(w * draw.scale),
                      fh = static_cast<float>(h * draw.scale);
          // A 64 x 32 picture at scale 1.5 and (200, 100) becomes 96 x 48 with its corner at (152,
          // 76). The null centre below turns it about its middle, so (200, 100) stays put; the
          // trace's angle is in radians, SDL's in degrees.
          const SDL_FRect dst = {draw.x - fw / 2, draw.y - fh / 2, fw, fh};
          SDL_RenderCopyExF(renderer, draw.texture, nullptr, &dst,
                            draw.angle * 180.0 / std::numbers::pi, nullptr, SDL_FLIP_NONE);
          break;
        }
        case Draw::Text: {
          const Atlas& atlas = atlases[draw.font_size];
          if (!atlas.texture) break;
          int pen = draw.x;
          for (const unsigned char c : draw.text) {
            // Bytes outside printable ASCII have no glyph: they are passed over without moving the
            // pen.
            if (c < 32 || c > 126) continue;
            const Glyph& glyph = atlas.glyphs[c - 32];
            // The offset shifts the picture, not the pen: from pen 100, offset -2 and advance 8
            // draw at 98 and leave the pen at 108.
            const SDL_Rect dst = {pen + glyph.offset_x, draw.y, glyph.source.w, glyph.source.h};
            SDL_RenderCopy(renderer, atlas.texture, &glyph.source, &dst);
            pen += glyph.advance;
          }
          break;
        }
      }
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const size_t count = frames.size();
  // 0.25 seconds over 500 frames prints 0.5000 ms; an empty trace prints 0 rather than dividing by
  // zero.
  std::printf("%zu frames, %.3f seconds, %.4f ms per frame\n", count, seconds,
              count ? seconds * 1000 / count : 0.0);
  return 0;
}
