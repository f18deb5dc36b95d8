/*
 * Runs a scene file line by line over one canvas, each step painting on top of the earlier ones. A
 * Scene holds what the steps share: the palette, the font, the canvas and the sprites already
 * loaded. The size must come before anything that draws, and a palette or font line must come
 * before the steps that use its colour names or glyphs. Shapes go through Image::Blend, sprites
 * through Paste and letters through Font::Draw, so part-clear colours mix and whatever falls off
 * the canvas is cut. Bad input ends the run with a message that names the scene's line.
 */
#include "picture/scene.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "common/source_file.h"
#include "picture/sprite.h"

namespace assets {

namespace {

// 4 x 4 ordered-dither thresholds, 0..15.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

struct Scene {
  // This is a reference, so the SourceFile must outlive the Scene; RenderScene declares it first.
  const SourceFile& file;
  Palette palette;
  Font font;
  Image image;
  std::map<std::string, Image> sprites;  // loaded once per file name

  explicit Scene(const SourceFile& f) : file(f) {}

  // The returned reference stays good while other sprites are added, since a std::map does not
  // move its entries. The key is the name as written, so two spellings of one path are loaded
  // separately.
  const Image& Sprite(int line, const std::string& name) {
    auto found = sprites.find(name);
    if (found != sprites.end()) return found->second;
    std::string path = Beside(file.path(), name);
    // Opening the file here first lets the message point at the scene line that asked for the
    // sprite.
    if (!std::ifstream(path).good()) file.Fail(line, "the sprite " + path + " cannot be read");
    return sprites[name] = LoadSprite(path);
  }
};

// Reads the options that follow the fixed words of a step: "scale 2",
// "mirror", "shadow ink", ...
struct Options {
  std::map<std::string, std::string> values;
  std::map<std::string, bool> flags;
};

// Checks the words from index `from` onward, and any word that is not an option is fatal. The word
// after a valued option is taken as it stands, even if it spells another option, and a repeated
// option keeps its last value.
Options ReadOptions(const SourceFile& file, int line, const std::vector<std::string>& w,
                    size_t from, const std::vector<std::string>& with_value,
                    const std::vector<std::string>& bare) {
  Options options;
  for (size_t i = from; i < w.size(); ++i) {
    bool known = false;
    for (const std::string& name : with_value) {
      if (w[i] == name) {
        if (i + 1 >= w.size()) file.Fail(line, "\"" + name + "\" needs a value");
        options.values[name] = w[++i];
        known = true;
        break;
      }
    }
    for (const std::string& name : bare) {
      // After a valued option, i already points at its value. Without the test of `known`, a value
      // such as "center" would also be set as a flag.
      if (!known && w[i] == name) {
        options.flags[name] = true;
        known = true;
      }
    }
    if (!known) file.Fail(line, "unknown option \"" + w[i] + "\"");
  }
  return options;
}

// The loops are cut to the canvas beforehand, so a rectangle reaching far outside costs nothing
// extra. A zero or negative width or height paints nothing.
void FillRect(Image& image, int x, int y, int w, int h, uint32_t colour) {
  for (int py = std::max(y, 0); py < std::min(y + h, image.height); ++py) {
    for (int px = std::max(x, 0); px < std::min(x + w, image.width); ++px) {
      image.Blend(px, py, colour);
    }
  }
}

// Sizes and scales are kept within bounds that a picture of this game can use,
// so a slip of the keyboard cannot ask for gigabytes.
constexpr int kLargestSide = 4096;
// The messages about the scale spell out 64, so they must change together with this value.
constexpr int kLargestScale = 64;

}  // namespace

Image RenderScene(const std::string& path) {
  SourceFile file(path);
  Scene scene(file);
  bool sized = false;
  for (const SourceLine& line : file.lines()) {
    if (IsBlankOrComment(line.text)) continue;
    std::vector<std::string> w = SplitWords(file, line);
    const std::string& op = w[0];
    int n = line.number;
    auto need_at_least = [&](size_t count, const char* form) {
      if (w.size() < count) file.Fail(n, std::string("expected: ") + form);
    };
    auto integer = [&](size_t i, const char* what) { return ParseInt(file, n, w[i], what); };
    auto colour = [&](const std::string& word) { return scene.palette.Colour(file, n, word); };
    // Palette and font lines do not touch the canvas, so they may come before the size.
    if (op != "size" && op != "palette" && op != "font" && !sized) {
      file.Fail(n, "the size must come first");
    }
    if (op == "size") {
      need_at_least(3, "size WIDTH HEIGHT");
      int width = integer(1, "the width"), height = integer(2, "the height");
      if (width < 1 || height < 1 || width > kLargestSide || height > kLargestSide) {
        file.Fail(n, "the size must be from 1 to " + std::to_string(kLargestSide) + " each way");
      }
      // A further size line starts again with a new, clear canvas; the palette, font and loaded
      // sprites remain.
      scene.image = Image(width, height);
      sized = true;
    } else if (op == "palette") {
      need_at_least(2, "palette FILE");
      scene.palette.Load(Beside(path, w[1]));
    } else if (op == "font") {
      need_at_least(2, "font FILE");
      scene.font.Load(Beside(path, w[1]));
    } else if (op == "fill") {
      need_at_least(2, "fill COLOUR");
      FillRect(scene.image, 0, 0, scene.image.width, scene.image.height, colour(w[1]));
    } else if (op == "rect") {
      need_at_least(6, "rect X Y WIDTH HEIGHT COLOUR");
      FillRect(scene.image, integer(1, "x"), integer(2, "y"), integer(3, "the width"),
               integer(4, "the height"), colour(w[5]));
    } else if (op == "frame") {
      need_at_least(7, "frame X Y WIDTH HEIGHT THICKNESS COLOUR");
      int x = integer(1, "x"), y = integer(2, "y");
      int fw = integer(3, "the width"), fh = integer(4, "the height");
      int t = integer(5, "the thickness");
      uint32_t c = colour(w[6]);
      // The side bars stop short of the top and bottom bars so that no corner is blended twice,
      // which would show with a part-clear colour. For "frame 0 0 10 8 2", the bars fill rows 0-1
      // and 6-7, and the sides fill rows 2-5.
      FillRect(scene.image, x, y, fw, t, c);
      FillRect(scene.image, x, y + fh - t, fw, t, c);
      FillRect(scene.image, x, y + t, t, fh - 2 * t, c);
      FillRect(scene.image, x + fw - t, y + t, t, fh - 2 * t, c);
    } else if (op == "gradient") {
      // gradient X Y W H COLOUR COLOUR... [cell N]: top to bottom through the
      // colours, dithered in cells of N pixels.
      need_at_least(7, "gradient X Y WIDTH HEIGHT COLOUR COLOUR... [cell N]");
      int x = integer(1, "x"), y = integer(2, "y");
      int gw = integer(3, "the width"), gh = integer(4, "the height");
      int cell = 1;
      std::vector<uint32_t> stops;
      for (size_t i = 5; i < w.size(); ++i) {
        // "cell N" may stand anywhere among the colours. As the last word, without a number,
        // "cell" is looked up as a colour name.
        if (w[i] == "cell" && i + 1 < w.size()) {
          cell = ParseInt(file, n, w[++i], "the cell size");
        } else {
          stops.push_back(colour(w[i]));
        }
      }
      // At least two stops are also what keeps stops.size() - 2 below from wrapping around.
      if (stops.size() < 2 || cell < 1) file.Fail(n, "a gradient needs two colours");
      if (gw < 0 || gh < 0 || gw > kLargestSide || gh > kLargestSide) {
        file.Fail(n, "the gradient is larger than a picture can be");
      }
      for (int py = 0; py < gh; ++py) {
        // A gradient one row high takes the first colour, which avoids a division by zero.
        double t = gh > 1 ? double(py) / (gh - 1) : 0.0;
        double pos = t * double(stops.size() - 1);
        // The last row puts pos exactly on the last stop, so i is held one lower to keep i + 1 in
        // range. With 3 stops over 5 rows, pos runs 0, 0.5, 1, 1.5, 2; the last row gets i = 1 and
        // frac = 1, the pure last colour.
        size_t i = std::min(size_t(pos), stops.size() - 2);
        double frac = pos - double(i);
        for (int px = 0; px < gw; ++px) {
          // The thresholds run from 1/32 to 31/32, so frac 0 shows only the upper colour and frac
          // 1 only the lower. At 0.5, exactly 8 of the 16 cells take the lower one.
          double threshold = (kBayer[(py / cell) % 4][(px / cell) % 4] + 0.5) / 16.0;
          scene.image.Blend(x + px, y + py, frac > threshold ? stops[i + 1] : stops[i]);
        }
      }
    } else if (op == "disc") {
      need_at_least(5, "disc CX CY RADIUS COLOUR");
      int cx = integer(1, "x"), cy = integer(2, "y");
      // The clamp keeps the squares below well within an int; a negative radius becomes 0, a
      // single dot.
      int r = std::clamp(integer(3, "the radius"), 0, kLargestSide);
      uint32_t c = colour(w[4]);
      for (int py = -r; py <= r; ++py) {
        for (int px = -r; px <= r; ++px) {
          // Adding r makes this the whole-number form of a radius of r + 0.5, which gives rounder
          // small discs. For r = 2 the limit is 6: (2, 1) with 5 is in, and the corner (2, 2) with
          // 8 is out.
          if (px * px + py * py <= r * r + r) scene.image.Blend(cx + px, cy + py, c);
        }
      }
    } else if (op == "pixels") {
      // pixels COLOUR X Y X Y ...: single dots (stars, sparkles).
      need_at_least(4, "pixels COLOUR X Y ...");
      // The step name and the colour are two words, so whole pairs leave the count even.
      if (w.size() % 2 != 0) file.Fail(n, "pixels takes pairs of X Y");
      uint32_t c = colour(w[1]);
      for (size_t i = 2; i + 1 < w.size(); i += 2) {
        scene.image.Blend(integer(i, "x"), integer(i + 1, "y"), c);
      }
    } else if (op == "sprite") {
      need_at_least(4, "sprite FILE X Y [scale N] [mirror]");
      Options o = ReadOptions(file, n, w, 4, {"scale"}, {"mirror"});
      int scale = o.values.count("scale") ? ParseInt(file, n, o.values["scale"], "the scale") : 1;
      if (scale < 1 || scale > kLargestScale) file.Fail(n, "the scale must be from 1 to 64");
      Paste(scene.image, scene.Sprite(n, w[1]), integer(2, "x"), integer(3, "y"), scale,
            o.flags["mirror"]);
    } else if (op == "tile") {
      need_at_least(6, "tile FILE X Y WIDTH HEIGHT [scale N]");
      Options o = ReadOptions(file, n, w, 6, {"scale"}, {});
      int scale = o.values.count("scale") ? ParseInt(file, n, o.values["scale"], "the scale") : 1;
      if (scale < 1 || scale > kLargestScale) file.Fail(n, "the scale must be from 1 to 64");
      const Image& tile = scene.Sprite(n, w[1]);
      int x = integer(2, "x"), y = integer(3, "y");
      int tw = integer(4, "the width"), th = integer(5, "the height");
      if (tw < 1 || th < 1 || tw > kLargestSide || th > kLargestSide) {
        file.Fail(n,
                  "the tiled area must be from 1 to " + std::to_string(kLargestSide) + " each way");
      }
      // Tiles are drawn on a canvas of their own so that the last ones are cut at the edge of the
      // area. A tile 16 wide at scale 2 in a width of 40 starts at 0 and 32, and the second copy
      // shows only 8 pixels.
      Image area(tw, th);
      for (int py = 0; py < th; py += tile.height * scale) {
        for (int px = 0; px < tw; px += tile.width * scale) Paste(area, tile, px, py, scale);
      }
      Paste(scene.image, area, x, y);
    } else if (op == "text") {
      // text X Y SCALE COLOUR "TEXT" [shadow COLOUR] [outline COLOUR] [center]
      need_at_least(6, "text X Y SCALE COLOUR \"TEXT\" [shadow COLOUR] [outline COLOUR] [center]");
      // A height of 0 means that no font has been loaded.
      if (scene.font.height == 0) file.Fail(n, "text needs a font first");
      Options o = ReadOptions(file, n, w, 6, {"shadow", "outline"}, {"center"});
      int x = integer(1, "x"), y = integer(2, "y"), scale = integer(3, "the scale");
      if (scale < 1 || scale > kLargestScale) file.Fail(n, "the scale must be from 1 to 64");
      const std::string& text = w[5];
      // Measure counts unscaled font pixels, so the scale is applied before halving: 21 pixels at
      // scale 2 move the start 21 to the left.
      if (o.flags["center"]) x -= scene.font.Measure(text) * scale / 2;
      // The shadow first (under the outline too), then the outline, then the letters.
      int ring = o.values.count("outline") ? 1 : 0;
      // With an outline this draws nine copies, each up to one scaled pixel away; without one,
      // ring is 0 and it draws a single copy. The shadow therefore takes the shape of the outlined
      // letters.
      auto draw_ring = [&](int ox, int oy, uint32_t c) {
        for (int dy = -ring; dy <= ring; ++dy) {
          for (int dx = -ring; dx <= ring; ++dx) {
            scene.font.Draw(scene.image, ox + dx * scale, oy + dy * scale, scale, c, text, &file,
                            n);
          }
        }
      };
      if (o.values.count("shadow")) draw_ring(x + scale, y + scale, colour(o.values["shadow"]));
      if (ring) draw_ring(x, y, colour(o.values["outline"]));
      scene.font.Draw(scene.image, x, y, scale, colour(w[4]), text, &file, n);
    } else {
      file.Fail(n, "unknown step \"" + op + "\"");
    }
  }
  if (!sized) file.Fail(0, "no size was given");
  return scene.image;
}

}  // namespace assets
