// rungs_picture: turns the picture sources of assets/ into PNG files.
//
//   rungs_picture [--depfile D] picture SOURCE OUT.png   a .sprite or .scene file
//   rungs_picture [--depfile D] icon SOURCE SIZE OUT.png  a square sprite, enlarged
//                                                        to SIZE with whole pixels
//   rungs_picture sheet OUT.png FONT SOURCE...            every picture enlarged and
//                                                        labelled on one sheet
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/source_file.h"
#include "picture/image.h"
#include "picture/scene.h"
#include "picture/sprite.h"

namespace assets {
namespace {

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

Image RenderSource(const std::string& path) {
  if (EndsWith(path, ".scene")) return RenderScene(path);
  if (EndsWith(path, ".sprite")) return LoadSprite(path);
  Fail(path, 0, "is neither a .sprite nor a .scene file");
}

// Only the last dot ends the name, so "a.b.sprite" becomes "a.b".
std::string BaseName(const std::string& path) {
  std::string name = path.substr(FolderOf(path).size());
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

Image MakeIcon(const std::string& source, int size) {
  Image art = RenderSource(source);
  // Whole pixels need a whole factor: art 16 wide fills 48 at scale 3, while 32 leaves a remainder
  // of 16 and is refused. A size smaller than the art also leaves a remainder, so icons are never
  // shrunk.
  if (art.width != art.height || size % art.width != 0) {
    Fail(source, 0, "an icon source must be square and divide " + std::to_string(size));
  }
  Image icon(size, size);
  Paste(icon, art, 0, 0, size / art.width);
  return icon;
}

// Lays the pictures out in rows on black, each on a dim checker so that its
// clear parts show, small ones enlarged, each with its name below.
Image MakeSheet(const std::string& font_path, const std::vector<std::string>& sources) {
  Font font;
  font.Load(font_path);
  constexpr int kSheetWidth = 1800;
  constexpr int kGap = 16;
  // Labels are drawn at scale 2, starting 4 pixels below the picture, which leaves 2 pixels under
  // them.
  const int label_height = font.height * 2 + 6;

  struct Placed {
    Image image;
    std::string label;
    int zoom, x, y;
  };
  // Positions are collected first and drawn later, because the height of the sheet is known only
  // after the last row is laid out.
  std::vector<Placed> placed;
  int x = kGap, y = kGap, row_height = 0;
  for (const std::string& source : sources) {
    Image image = RenderSource(source);
    int largest = std::max(image.width, image.height);
    // The longer side picks the zoom: 32 becomes 128 at zoom 4, 33 becomes 99 at zoom 3, and
    // anything above 200 keeps its own size.
    int zoom = largest <= 32 ? 4 : largest <= 64 ? 3 : largest <= 200 ? 2 : 1;
    int cell_width = std::max(image.width * zoom, font.Measure(BaseName(source)) * 2);
    int cell_height = image.height * zoom + label_height;
    // The cell must leave a gap at the right edge too; otherwise a new row starts below the
    // tallest cell of the current one.
    if (x + cell_width + kGap > kSheetWidth) {
      x = kGap;
      y += row_height + kGap;
      row_height = 0;
    }
    placed.push_back({image, BaseName(source), zoom, x, y});
    x += cell_width + kGap;
    row_height = std::max(row_height, cell_height);
  }
  Image sheet(kSheetWidth, y + row_height + kGap, 0x000000ff);
  for (const Placed& p : placed) {
    int w = p.image.width * p.zoom, h = p.image.height * p.zoom;
    for (int py = 0; py < h; ++py) {
      for (int px = 0; px < w; ++px) {
        // The 8-pixel squares are counted from the picture's own corner, so each checker starts
        // with a light square wherever the picture lies.
        bool light = ((px / 8) + (py / 8)) % 2 == 0;
        sheet.Set(p.x + px, p.y + py, light ? 0x1c1c24ff : 0x101014ff);
      }
    }
    Paste(sheet, p.image, p.x, p.y, p.zoom);
    // The font needs a glyph for each character of the label, or Draw ends the run.
    font.Draw(sheet, p.x, p.y + h + 4, 2, 0xd0d0d0ff, p.label);
  }
  return sheet;
}

int Usage() {
  std::fprintf(stderr,
               "usage: rungs_picture [--depfile FILE] picture SOURCE OUT.png\n"
               "       rungs_picture [--depfile FILE] icon SOURCE SIZE OUT.png\n"
               "       rungs_picture sheet OUT.png FONT SOURCE...\n");
  return 2;
}

int Main(std::vector<std::string> args) {
  std::string depfile;
  // Removing the option and its value puts the command at args[0], so the argument counts below
  // hold with or without it.
  if (args.size() >= 2 && args[0] == "--depfile") {
    depfile = args[1];
    args.erase(args.begin(), args.begin() + 2);
  }
  if (args.empty()) return Usage();
  std::string out;
  if (args[0] == "picture" && args.size() == 3) {
    out = args[2];
    WritePng(RenderSource(args[1]), out);
  } else if (args[0] == "icon" && args.size() == 4) {
    out = args[3];
    int size = std::atoi(args[2].c_str());
    // atoi gives 0 for a word that is not a number, so the lower bound refuses that as well.
    if (size < 1 || size > 1024) Fail(args[2], 0, "is not an icon size");
    WritePng(MakeIcon(args[1], size), out);
  } else if (args[0] == "sheet" && args.size() >= 4) {
    out = args[1];
    WritePng(MakeSheet(args[2], std::vector<std::string>(args.begin() + 3, args.end())), out);
  } else {
    return Usage();
  }
  // This comes last because the files read are known only after rendering. Fail does not return,
  // so a failed picture leaves no new dependency file.
  if (!depfile.empty()) GlobalFilesRead().WriteDepfile(depfile, out);
  return 0;
}

}  // namespace
}  // namespace assets

int main(int argc, char** argv) {
  return assets::Main(std::vector<std::string>(argv + 1, argv + argc));
}
