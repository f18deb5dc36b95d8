// Palettes, sprites and the bitmap font: the small text forms that pictures
// are written in.
#pragma once

#include <map>
#include <string>

#include "common/source_file.h"
#include "picture/image.h"

namespace assets {

// Named colours. A palette file has one colour a line: KEY #rrggbb[aa] NAME,
// where KEY is the one character used in sprite grids.
struct Palette {
  std::map<char, uint32_t> by_key;
  std::map<std::string, uint32_t> by_name;

  void Load(const std::string& path);
  void Add(const SourceFile& file, int line, char key, const std::string& hex,
           const std::string& name);
  // A palette name or a #rrggbb[aa] value.
  uint32_t Colour(const SourceFile& file, int line, const std::string& word) const;
};

uint32_t ParseHexColour(const SourceFile& file, int line, const std::string& word);

// Reads a sprite file (assets/README.md describes the forms) and returns its picture.
Image LoadSprite(const std::string& path);

// A fixed-height bitmap font; each glyph is a little grid of '#' and '.'.
struct Font {
  struct Glyph {
    int width = 0;
    std::vector<std::string> rows;
  };
  int height = 0;
  int space = 3;
  std::map<std::string, Glyph> glyphs;  // "A", "7", "{left}", ...

  void Load(const std::string& path);
  // Width in pixels of `text` at scale 1 (one pixel between glyphs).
  int Measure(const std::string& text) const;
  // Draws `text` with its top-left corner at (x, y). Unknown characters are an
  // error reported against `file`:`line`.
  void Draw(Image& image, int x, int y, int scale, uint32_t colour, const std::string& text,
            const SourceFile* file = nullptr, int line = 0) const;

 private:
  // Splits text into glyph names: single characters, or {name} groups.
  std::vector<std::string> Split(const std::string& text) const;
};

}  // namespace assets
