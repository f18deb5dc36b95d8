/*
 * Reads the text formats for sprites, palettes and fonts, and draws text with the fonts.
 * LoadSprite applies directives in order to one working picture, which may start blank with "size"
 * or as a copy of another sprite with "from". Pixel rows follow their directive directly, so
 * ReadRows takes them raw and the caller then moves its line index past them. A palette serves two
 * lookups: the one-character keys are for pixel rows and "recolor", the names for Palette::Colour.
 * Font::Measure and Font::Draw both cut text up with Font::Split, so they agree on what counts as
 * one glyph.
 */
#include "picture/sprite.h"

#include <cctype>

namespace assets {

uint32_t ParseHexColour(const SourceFile& file, int line, const std::string& word) {
  bool ok = word.size() == 7 || word.size() == 9;
  ok = ok && word[0] == '#';
  // Checking each digit first means that stoul below cannot throw, and eight hex digits fit in 32
  // bits. The cast keeps a negative char out of isxdigit.
  for (size_t i = 1; ok && i < word.size(); ++i) ok = std::isxdigit(uint8_t(word[i])) != 0;
  if (!ok) file.Fail(line, "expected a colour #rrggbb or #rrggbbaa, found \"" + word + "\"");
  uint32_t value = uint32_t(std::stoul(word.substr(1), nullptr, 16));
  // Six digits mean an opaque colour: "#102030" becomes 0x102030ff, while "#10203080" already
  // carries its alpha.
  return word.size() == 7 ? (value << 8) | 0xff : value;
}

void Palette::Add(const SourceFile& file, int line, char key, const std::string& hex,
                  const std::string& name) {
  // These characters have other uses: '#' starts a comment line, '-' keeps a pixel in a patch, and
  // trailing spaces are trimmed from rows.
  if (key == '#' || key == '-' || key == ' ') {
    file.Fail(line, std::string("'") + key + "' cannot name a colour");
  }
  uint32_t colour = ParseHexColour(file, line, hex);
  // A repeated key or name takes the newer colour. An earlier name for the same key keeps its own
  // colour.
  by_key[key] = colour;
  if (!name.empty()) by_name[name] = colour;
}

// Adds to the entries already present, so several palettes can be loaded in turn, with later ones
// overriding earlier ones.
void Palette::Load(const std::string& path) {
  SourceFile file(path);
  for (const SourceLine& line : file.lines()) {
    if (IsBlankOrComment(line.text)) continue;
    std::vector<std::string> words = SplitWords(file, line);
    if (words.size() != 3 || words[0].size() != 1) {
      file.Fail(line.number, "expected KEY #rrggbb NAME");
    }
    Add(file, line.number, words[0][0], words[1], words[2]);
  }
}

// Accepts a literal "#..." colour or a name; a palette key is not looked up here.
uint32_t Palette::Colour(const SourceFile& file, int line, const std::string& word) const {
  if (!word.empty() && word[0] == '#') return ParseHexColour(file, line, word);
  auto found = by_name.find(word);
  if (found == by_name.end()) file.Fail(line, "no colour is named \"" + word + "\"");
  return found->second;
}

namespace {

// Reads `count` raw rows of `width` characters following line index `at`.
std::vector<std::string> ReadRows(const SourceFile& file, size_t at, int count, int width) {
  const std::vector<SourceLine>& lines = file.lines();
  std::vector<std::string> rows;
  for (int r = 0; r < count; ++r) {
    // `at` is the directive's own line, so the rows start one below it. Comments and blank lines
    // are not skipped among them: a line that starts with '#' counts as a row.
    size_t index = at + 1 + size_t(r);
    if (index >= lines.size()) {
      // The missing rows have no line of their own, so the directive is blamed.
      file.Fail(lines[at].number, "expected " + std::to_string(count) +
                                      " rows, the file ends after " + std::to_string(r));
    }
    std::string row = lines[index].text;
    while (!row.empty() && (row.back() == ' ' || row.back() == '\t')) row.pop_back();
    // Short rows are not padded; after trimming, the length must match exactly.
    if (int(row.size()) != width) {
      file.Fail(lines[index].number, "expected a row of " + std::to_string(width) +
                                         " characters, found " + std::to_string(row.size()));
    }
    rows.push_back(row);
  }
  return rows;
}

// Writes the rows with their top-left corner at (x0, y0). `at` serves only to find the line number
// for a message.
void PaintRows(const SourceFile& file, const std::vector<SourceLine>& lines, size_t at,
               const std::vector<std::string>& rows, const Palette& palette, Image& image, int x0,
               int y0, bool dash_keeps) {
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < rows[r].size(); ++c) {
      char key = rows[r][c];
      // In a patch, '-' leaves the pixel below as it was. A grid has no such mark, and
      // Palette::Add refuses '-' as a key, so there it is reported as unknown.
      if (dash_keeps && key == '-') continue;
      auto found = palette.by_key.find(key);
      if (found == palette.by_key.end()) {
        file.Fail(lines[at + 1 + r].number, std::string("no colour has the key '") + key + "'");
      }
      // Set replaces the pixel, alpha included, so a clear colour in a patch erases what was
      // there.
      image.Set(x0 + int(c), y0 + int(r), found->second);
    }
  }
}

// The rectangle "X Y WIDTH HEIGHT" in words 1 to 4 of a directive, which must
// lie inside the picture; `what` names it in the message ("the crop").
struct Rect {
  int x, y, width, height;
};

// The caller must have checked that the directive has five words.
Rect ParseRectInside(const SourceFile& file, int line, const std::vector<std::string>& w,
                     const Image& image, const std::string& what) {
  Rect r{ParseInt(file, line, w[1], "x"), ParseInt(file, line, w[2], "y"),
         ParseInt(file, line, w[3], "the width"), ParseInt(file, line, w[4], "the height")};
  // A rectangle may touch the far edges: in a picture 16 wide, x 10 with width 6 fits and width 7
  // does not.
  if (r.x < 0 || r.y < 0 || r.width < 1 || r.height < 1 || r.x + r.width > image.width ||
      r.y + r.height > image.height) {
    file.Fail(line, what + " lies outside the picture");
  }
  return r;
}

}  // namespace

Image LoadSprite(const std::string& path) {
  SourceFile file(path);
  const std::vector<SourceLine>& lines = file.lines();
  Palette palette;
  Image image;
  bool sized = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    const SourceLine& line = lines[i];
    if (IsBlankOrComment(line.text)) continue;
    std::vector<std::string> w = SplitWords(file, line);
    const std::string& op = w[0];
    auto need = [&](size_t n, const char* form) {
      if (w.size() != n) file.Fail(line.number, std::string("expected: ") + form);
    };
    auto need_size = [&]() {
      if (!sized) file.Fail(line.number, "\"" + op + "\" needs a size or a \"from\" first");
    };
    if (op == "palette") {
      need(2, "palette FILE");
      palette.Load(Beside(path, w[1]));
    } else if (op == "color") {
      need(4, "color KEY #rrggbb NAME");
      if (w[1].size() != 1) file.Fail(line.number, "a colour key is one character");
      palette.Add(file, line.number, w[1][0], w[2], w[3]);
    } else if (op == "size") {
      need(3, "size WIDTH HEIGHT");
      int width = ParseInt(file, line.number, w[1], "the width");
      int height = ParseInt(file, line.number, w[2], "the height");
      if (width < 1 || height < 1 || width > 4096 || height > 4096) {
        file.Fail(line.number, "the size must be from 1 to 4096 each way");
      }
      image = Image(width, height);
      sized = true;
    } else if (op == "from") {
      need(2, "from FILE");
      // Only the pixels come over. The other file's palette stays behind, so this file needs its
      // own for "recolor", "grid" or "patch".
      image = LoadSprite(Beside(path, w[1]));
      sized = true;
    } else if (op == "mirror") {
      need(1, "mirror");
      need_size();
      Image flipped(image.width, image.height);
      // Paste skips clear pixels, which is enough here because the new picture starts out clear.
      Paste(flipped, image, 0, 0, 1, true);
      image = flipped;
    } else if (op == "crop") {
      need(5, "crop X Y WIDTH HEIGHT");
      need_size();
      const Rect r = ParseRectInside(file, line.number, w, image, "the crop");
      Image part(r.width, r.height);
      for (int py = 0; py < r.height; ++py) {
        // At and Set copy the value unchanged, so part-clear pixels are not mixed with anything.
        for (int px = 0; px < r.width; ++px) part.Set(px, py, image.At(r.x + px, r.y + py));
      }
      image = part;
    } else if (op == "shift") {
      need(3, "shift DX DY");
      need_size();
      int dx = ParseInt(file, line.number, w[1], "dx");
      int dy = ParseInt(file, line.number, w[2], "dy");
      Image moved(image.width, image.height);
      for (int py = 0; py < image.height; ++py) {
        // The picture keeps its size: Set drops the pixels pushed over an edge, and the space they
        // leave behind stays clear.
        for (int px = 0; px < image.width; ++px) moved.Set(px + dx, py + dy, image.At(px, py));
      }
      image = moved;
    } else if (op == "recolor") {
      need(3, "recolor FROM-KEY TO-KEY");
      need_size();
      if (w[1].size() != 1 || w[2].size() != 1) file.Fail(line.number, "keys are one character");
      auto from = palette.by_key.find(w[1][0]);
      auto to = palette.by_key.find(w[2][0]);
      if (from == palette.by_key.end() || to == palette.by_key.end()) {
        file.Fail(line.number, "both keys must be in the palette");
      }
      // Pixels hold colours, not keys, so all pixels of exactly that colour and alpha change, even
      // if painted with another key. Lines also build on each other: "recolor a b" and then
      // "recolor b c" turn both a and b into c.
      for (uint32_t& pixel : image.pixels) {
        if (pixel == from->second) pixel = to->second;
      }
    } else if (op == "grid") {
      need(1, "grid");
      need_size();
      std::vector<std::string> rows = ReadRows(file, i, image.height, image.width);
      PaintRows(file, lines, i, rows, palette, image, 0, 0, false);
      // This leaves i on the last row, and the loop's own step moves past it. A grid on index 4
      // with 8 rows uses 5 to 12; i becomes 12 and reading goes on at 13.
      i += rows.size();
    } else if (op == "patch") {
      need(5, "patch X Y WIDTH HEIGHT");
      need_size();
      const Rect r = ParseRectInside(file, line.number, w, image, "the patch");
      std::vector<std::string> rows = ReadRows(file, i, r.height, r.width);
      PaintRows(file, lines, i, rows, palette, image, r.x, r.y, true);
      i += rows.size();
    } else {
      file.Fail(line.number, "unknown directive \"" + op + "\"");
    }
  }
  if (!sized) file.Fail(0, "no size was given");
  return image;
}

void Font::Load(const std::string& path) {
  SourceFile file(path);
  const std::vector<SourceLine>& lines = file.lines();
  for (size_t i = 0; i < lines.size(); ++i) {
    const SourceLine& line = lines[i];
    if (IsBlankOrComment(line.text)) continue;
    std::vector<std::string> w = SplitWords(file, line);
    if (w[0] == "height" && w.size() == 2) {
      height = ParseInt(file, line.number, w[1], "the height");
    } else if (w[0] == "space" && w.size() == 2) {
      space = ParseInt(file, line.number, w[1], "the space width");
    } else if (w[0] == "glyph" && w.size() == 2) {
      // The height tells ReadRows how many lines belong to each glyph.
      if (height < 1) file.Fail(line.number, "the height must come before the glyphs");
      const std::string& name = w[1];
      if (name.size() != 1 && !(name.front() == '{' && name.back() == '}')) {
        file.Fail(line.number, "a glyph is one character or a {name}");
      }
      size_t first = i + 1;
      if (first >= lines.size()) file.Fail(line.number, "the glyph has no rows");
      // The first row sets the width for the whole glyph, so glyphs may differ in width but the
      // rows of one may not.
      int width = int(lines[first].text.size());
      Glyph glyph;
      glyph.width = width;
      glyph.rows = ReadRows(file, i, height, width);
      for (size_t r = 0; r < glyph.rows.size(); ++r) {
        for (char c : glyph.rows[r]) {
          if (c != '#' && c != '.') {
            file.Fail(lines[i + 1 + r].number, "glyph rows hold only '#' and '.'");
          }
        }
      }
      // A glyph given twice keeps the later shape.
      glyphs[name] = glyph;
      i += glyph.rows.size();
    } else {
      file.Fail(line.number, "expected \"height N\", \"space N\" or \"glyph KEY\"");
    }
  }
}

// Cuts text into glyph names: "Hi {key}" becomes "H", "I", " " and "{key}". Single letters are
// looked up as capitals, while a braced name keeps its case. A '{' that is never closed is an
// ordinary character.
std::vector<std::string> Font::Split(const std::string& text) const {
  std::vector<std::string> parts;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{') {
      size_t end = text.find('}', i);
      if (end != std::string::npos) {
        parts.push_back(text.substr(i, end - i + 1));
        i = end;
        continue;
      }
    }
    parts.push_back(std::string(1, char(std::toupper(uint8_t(text[i])))));
  }
  return parts;
}

// Gives the width at scale 1, with one pixel between parts and none after the last. Two glyphs of
// width 5 around a space of 3 make 5 + 1 + 3 + 1 + 5 = 15. A missing glyph counts as 0 here; Draw
// is what reports it.
int Font::Measure(const std::string& text) const {
  int width = 0;
  bool first = true;
  for (const std::string& part : Split(text)) {
    if (!first) width += 1;
    first = false;
    auto found = glyphs.find(part);
    width += part == " " ? space : found == glyphs.end() ? 0 : found->second.width;
  }
  return width;
}

void Font::Draw(Image& image, int x, int y, int scale, uint32_t colour, const std::string& text,
                const SourceFile* file, int line) const {
  int pen = x;
  for (const std::string& part : Split(text)) {
    if (part == " ") {
      // The space is advanced like a glyph, with its one-pixel gap, to stay in step with Measure.
      pen += (space + 1) * scale;
      continue;
    }
    auto found = glyphs.find(part);
    if (found == glyphs.end()) {
      // With a source file the message can name the line that asked for the text; without one,
      // only the glyph is named.
      if (file) file->Fail(line, "the font has no glyph for \"" + part + "\"");
      Fail("font", 0, "no glyph for \"" + part + "\"");
    }
    const Glyph& glyph = found->second;
    for (int r = 0; r < height; ++r) {
      for (int c = 0; c < glyph.width; ++c) {
        // Just the '#' pixels are painted, so the background shows through the '.' ones.
        if (glyph.rows[r][c] != '#') continue;
        for (int dy = 0; dy < scale; ++dy) {
          for (int dx = 0; dx < scale; ++dx) {
            image.Blend(pen + c * scale + dx, y + r * scale + dy, colour);
          }
        }
      }
    }
    pen += (glyph.width + 1) * scale;
  }
}

}  // namespace assets
