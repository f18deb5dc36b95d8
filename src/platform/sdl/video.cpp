// The window, the picture the game draws into, and how it is shown:
// letterboxed, sharp, at any window size and in full screen.

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <numbers>
#include <string>
#include <vector>

#include "platform/common/call_log.h"
#include "platform/common/files.h"
#include "platform/common/handles.h"
#include "platform/sdl/data_root.h"
#include "platform/sdl/letterbox.h"
#include "platform/sdl/loader.h"
#include "platform/sdl/platform_state.h"
#include "platform/sdl/settings.h"
#include "platform/sdl/system.h"

namespace {

struct Image {
  std::string path;  // as the game gave it; kept for the trace
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0;
  SDL_Surface* surface = nullptr;  // the file's pixels, decoded behind, until the texture is made
  Ticket decoded = 0;              // the job that decodes them (PictureQueue)
};

// In a window the picture files are read and decoded behind the game
// (PictureQueue), in the order asked for, while it goes on loading; a
// picture's texture is made when it is first drawn, with those of the
// pictures asked for before it (the title's frame waits for the title's
// alone), and the rest once the title is shown (MakeImageTextures).
// Headless they are made at once. (A deque keeps each image where it is,
// for its job, while more are added.)
struct VideoState {
  bool windowed = true;        // now: a window, or full screen
  GhostFigure ghost{};         // over the picture (ShowGhost); count 0: none
  bool ghost_changed = false;  // since the window was last composed
  std::deque<Image> images;
  size_t images_made = 0;  // the first images_made are drawn as they are
  // The picture blown up by a whole factor, for sharp scaling.
  SDL_Texture* scaled = nullptr;
  int scaled_factor = 0;
  // What the window was last given: its size and scaling then (a change of
  // its pixels alone comes with an event), and whether it may still show
  // that picture.
  int shown_w = 0, shown_h = 0;
  bool shown_integer_scale = false;
  bool shown_kept = false;
  // A screenshot's PNG, made in memory and then written as a whole. Its size
  // is bounded by the raw picture's, so one buffer, made at the first shot,
  // holds any.
  std::vector<Uint8> png;
};
VideoState video;

// The ghost's look: the figure's own pictures, tinted sea-green and
// see-through, so it is never taken for the player's.
constexpr Uint8 kGhostRed = 90, kGhostGreen = 255, kGhostBlue = 210, kGhostAlpha = 150;

// Reads the picture file and decodes its pixels: the part of loading that
// needs no renderer.
void DecodePicture(Image& image) {
  image.surface = IMG_Load(DataPath(image.path.c_str()).c_str());
  if (!image.surface) {
    std::fprintf(stderr, "rungs: cannot load %s: %s\n", image.path.c_str(), SDL_GetError());
  }
}

// Makes the texture of a decoded picture.
void MakeTexture(Image& image) {
  SDL_Surface* surface = image.surface;
  if (!surface) return;
  image.surface = nullptr;
  image.texture = SDL_CreateTextureFromSurface(platform.renderer, surface);
  image.w = surface->w;
  image.h = surface->h;
  SDL_FreeSurface(surface);
  if (!image.texture) {
    std::fprintf(stderr, "rungs: cannot load %s: %s\n", image.path.c_str(), SDL_GetError());
    return;
  }
  SDL_SetTextureScaleMode(image.texture, SDL_ScaleModeNearest);
}

// The first `count` images asked for, drawn as they are: waits for their
// decoding and makes their textures.
void MakeTextures(size_t count) {
  if (count <= video.images_made) return;
  PictureQueue().WaitFor(video.images[count - 1].decoded);
  for (size_t i = video.images_made; i < count; ++i) MakeTexture(video.images[i]);
  video.images_made = count;
}

// The image of `handle`, ready to draw; null for an unknown handle.
const Image* FindImage(int handle) {
  const long index = static_cast<long>(handle) - FIRST_IMAGE_HANDLE;
  if (index < 0 || index >= static_cast<long>(video.images.size())) return nullptr;
  MakeTextures(static_cast<size_t>(index) + 1);
  return &video.images[index];
}

bool Fail(const char* what) {
  std::fprintf(stderr, "rungs: %s: %s\n", what, SDL_GetError());
  return false;
}

// The 832 x 624 picture the game's calls are drawn into.
bool MakePicture() {
  platform.picture = SDL_CreateTexture(platform.renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, SCREEN_WIDTH, SCREEN_HEIGHT);
  if (!platform.picture) return Fail("cannot make the picture");
  SDL_SetTextureBlendMode(platform.picture, SDL_BLENDMODE_NONE);
  SDL_SetRenderTarget(platform.renderer, platform.picture);
  SDL_SetRenderDrawColor(platform.renderer, 0, 0, 0, 255);
  SDL_RenderClear(platform.renderer);
  return true;
}

bool InitOffscreen() {
  if (!platform.config.draw_pixels) return true;  // the calls are all there is
  platform.offscreen =
      SDL_CreateRGBSurfaceWithFormat(0, SCREEN_WIDTH, SCREEN_HEIGHT, 32, SDL_PIXELFORMAT_ARGB8888);
  if (!platform.offscreen) return Fail("cannot make the offscreen picture");
  platform.renderer = SDL_CreateSoftwareRenderer(platform.offscreen);
  if (!platform.renderer) return Fail("cannot draw into the offscreen picture");
  return MakePicture();
}

void SetWindowIcon() {
  const std::string path = DataPath("icon.png");
  SDL_Surface* icon = IMG_Load(path.c_str());
  if (!icon) return;  // no icon is fine
  SDL_SetWindowIcon(platform.window, icon);
  SDL_FreeSurface(icon);
}

// Whether the display says it refreshes at about the game's frame rate
// (59.94 Hz may be given as 59 or 60); the frame pacer then checks what it
// really does.
bool RefreshRateNearFrameRate() {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(platform.window);
  return display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 &&
         mode.refresh_rate >= FRAMES_PER_SECOND - 1 && mode.refresh_rate <= FRAMES_PER_SECOND + 1;
}

// SDL falls back to drivers that show nothing when it finds no display.
// Unless the user chose such a driver by name, that is no display at all.
bool ShowsNothing(const char* driver) {
  return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Why no display was found, in the user's terms.
std::string NoDisplayReason() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!x11 && !wayland) return "neither DISPLAY nor WAYLAND_DISPLAY is set";
  std::string reason = "cannot open";
  if (x11) reason += std::string(" the X display \"") + x11 + "\"";
  if (x11 && wayland) reason += " or";
  if (wayland) reason += std::string(" the Wayland display \"") + wayland + "\"";
  return reason;
}

bool StartVideo() {
  bool started;
  {
    QuietStderr quiet;
    started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  }
  if (!started) return Fail("cannot start the video");
  if (VideoShowsNothing()) {
    std::fprintf(stderr,
                 "rungs: no display: %s\n"
                 "rungs: to play a demo without a display: rungs --headless --playdemo FILE\n",
                 NoDisplayReason().c_str());
    return false;
  }
  return true;
}

bool InitWindow() {
  if (!StartVideo()) return false;
  // A window the system scales keeps the picture's size and pixels.
  Uint32 flags = SystemScalesWindow() ? 0 : SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (!video.windowed && !SystemScalesWindow()) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  platform.window = SDL_CreateWindow("Rungs", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                     SCREEN_WIDTH, SCREEN_HEIGHT, flags);
  if (!platform.window) return Fail("cannot open the window");
  SetWindowIcon();
  SDL_ShowCursor(video.windowed ? SDL_ENABLE : SDL_DISABLE);

  // With a graphics card, its renderer. Without one, OpenGL is drawn by the
  // processor (Mesa's llvmpipe), at a high cost in time and memory: SDL's own
  // software renderer, drawing straight into the window's pixels, is far
  // cheaper for a picture this small.
  // The retrace paces the frames only on a 60 Hz display; elsewhere the
  // frame timer does, without the retrace wait.
  const bool at_frame_rate = RefreshRateNearFrameRate();
  const Uint32 vsync = at_frame_rate ? SDL_RENDERER_PRESENTVSYNC : 0;
  if (SystemHasGraphicsCard()) {
    platform.renderer = SDL_CreateRenderer(
        platform.window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | vsync);
  } else {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  }
  if (!platform.renderer) {
    platform.renderer =
        SDL_CreateRenderer(platform.window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
  }
  if (!platform.renderer) return Fail("cannot draw into the window");
  SDL_RendererInfo info;
  platform.retrace_wait =
      SDL_GetRendererInfo(platform.renderer, &info) == 0 && (info.flags & vsync) != 0;

  return MakePicture();
}

// The picture blown up by a whole `factor` with nearest-neighbour, for sharp
// scaling: the smooth scale from there to the window touches only the
// pixels on the edges between the picture's pixels.
SDL_Texture* ScaledPicture(int factor) {
  if (video.scaled_factor != factor) {
    SDL_DestroyTexture(video.scaled);
    video.scaled =
        SDL_CreateTexture(platform.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                          SCREEN_WIDTH * factor, SCREEN_HEIGHT * factor);
    video.scaled_factor = video.scaled ? factor : 0;
    if (!video.scaled) return nullptr;
    SDL_SetTextureBlendMode(video.scaled, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(video.scaled, SDL_ScaleModeLinear);
  }
  SDL_SetTextureScaleMode(platform.picture, SDL_ScaleModeNearest);
  SDL_SetRenderTarget(platform.renderer, video.scaled);
  SDL_RenderCopy(platform.renderer, platform.picture, nullptr, nullptr);
  SDL_SetRenderTarget(platform.renderer, nullptr);
  return video.scaled;
}

}  // namespace

void MakeImageTextures() {
  MakeTextures(video.images.size());
}

bool VideoShowsNothing() {
  return ShowsNothing(SDL_GetCurrentVideoDriver()) && !SDL_GetHint(SDL_HINT_VIDEODRIVER);
}

bool InitVideo() {
  // (The pictures asked for before the window opened are kept: EndVideo
  // leaves the state as it was at the start.)
  video.windowed = platform.config.windowed;
  if (!(platform.config.headless ? InitOffscreen() : InitWindow())) return false;
  if (platform.renderer) SDL_SetRenderDrawBlendMode(platform.renderer, SDL_BLENDMODE_NONE);
  InitPictureCache();
  return true;
}

void EndVideo() {
  PictureQueue().Stop();
  EndPictureCache();
  for (Image& image : video.images) {
    SDL_DestroyTexture(image.texture);
    SDL_FreeSurface(image.surface);
  }
  SDL_DestroyTexture(video.scaled);
  video = {};
  SDL_DestroyTexture(platform.picture);
  SDL_DestroyRenderer(platform.renderer);
  SDL_FreeSurface(platform.offscreen);
  if (platform.window) SDL_DestroyWindow(platform.window);
  platform.picture = nullptr;
  platform.renderer = nullptr;
  platform.offscreen = nullptr;
  platform.window = nullptr;
}

bool WindowPictureStale(bool picture_changed) {
  const bool overlay_changed = TakeOverlayChange() || video.ghost_changed;
  video.ghost_changed = false;
  int w = 0, h = 0;
  SDL_GetWindowSize(platform.window, &w, &h);
  return picture_changed || overlay_changed || !video.shown_kept || w != video.shown_w ||
         h != video.shown_h || platform.config.integer_scale != video.shown_integer_scale;
}

void ForgetShownPicture() {
  video.shown_kept = false;
}

namespace {

bool SameFigure(const GhostFigure& a, const GhostFigure& b) {
  if (a.count != b.count) return false;
  for (int i = 0; i < a.count; ++i) {
    const FigureDraw &p = a.draws[i], &q = b.draws[i];
    if (p.image != q.image || p.x != q.x || p.y != q.y || p.turned != q.turned ||
        p.angle != q.angle) {
      return false;
    }
  }
  return true;
}

}  // namespace

void ShowGhost(const GhostFigure* figure) {
  GhostFigure shown{};
  if (figure) shown = *figure;
  if (SameFigure(shown, video.ghost)) return;
  video.ghost = shown;
  video.ghost_changed = true;
}

void DrawGhost(const SDL_Rect& picture) {
  if (!CurrentSettings().ghost_shown) return;
  const float scale = static_cast<float>(picture.w) / SCREEN_WIDTH;
  for (int i = 0; i < video.ghost.count; ++i) {
    const FigureDraw& draw = video.ghost.draws[i];
    const Image* found = FindImage(draw.image);
    if (!found || !found->texture) continue;
    SDL_Texture* texture = found->texture;
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureColorMod(texture, kGhostRed, kGhostGreen, kGhostBlue);
    SDL_SetTextureAlphaMod(texture, kGhostAlpha);
    SDL_SetTextureScaleMode(
        texture, picture.w % SCREEN_WIDTH == 0 ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    const float w = found->w * scale, h = found->h * scale;
    if (draw.turned) {
      const SDL_FRect dst = {picture.x + draw.x * scale - w / 2, picture.y + draw.y * scale - h / 2,
                             w, h};
      SDL_RenderCopyExF(platform.renderer, texture, nullptr, &dst,
                        draw.angle * 180.0 / std::numbers::pi, nullptr, SDL_FLIP_NONE);
    } else {
      const SDL_FRect dst = {picture.x + draw.x * scale, picture.y + draw.y * scale, w, h};
      SDL_RenderCopyF(platform.renderer, texture, nullptr, &dst);
    }
    // The game's own drawing of the picture is as it was.
    SDL_SetTextureColorMod(texture, 255, 255, 255);
    SDL_SetTextureAlphaMod(texture, 255);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  }
}

void ComposeWindow() {
  SDL_Renderer* renderer = platform.renderer;
  SDL_SetRenderTarget(renderer, nullptr);
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  int out_w = 0, out_h = 0;
  SDL_GetRendererOutputSize(renderer, &out_w, &out_h);  // real pixels, also on HiDPI
  SDL_GetWindowSize(platform.window, &video.shown_w, &video.shown_h);
  video.shown_integer_scale = platform.config.integer_scale;
  video.shown_kept = true;
  const Letterbox box = LetterboxRect(out_w, out_h, platform.config.integer_scale);
  if (box.w > 0 && box.h > 0) {
    // A whole factor is shown with nearest-neighbour alone. Otherwise the
    // picture is blown up to the next whole factor and scaled smoothly down
    // to the window: each pixel of the window then blends at most two.
    SDL_Texture* source = platform.picture;
    if (box.w == SCREEN_WIDTH * box.factor) {
      SDL_SetTextureScaleMode(source, SDL_ScaleModeNearest);
    } else if (box.w < SCREEN_WIDTH) {
      SDL_SetTextureScaleMode(source, SDL_ScaleModeLinear);
    } else if (SDL_Texture* scaled = ScaledPicture(box.factor + 1)) {
      source = scaled;
    } else {
      SDL_SetTextureScaleMode(source, SDL_ScaleModeLinear);
    }
    const SDL_Rect dst = {box.x, box.y, box.w, box.h};
    SDL_RenderCopy(renderer, source, nullptr, &dst);
    DrawGhost(dst);
    ComposeOverlay(dst, box.w == SCREEN_WIDTH * box.factor);
  }
}

void ToggleFullScreen() {
  if (SystemScalesWindow()) return ToggleSystemFullScreen();
  video.windowed = !video.windowed;
  SDL_SetWindowFullscreen(platform.window, video.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_ShowCursor(video.windowed ? SDL_ENABLE : SDL_DISABLE);  // no pointer over the game
  ForgetShownPicture();
  ReanchorPacing();
}

bool FullScreen() {
  if (SystemScalesWindow()) return SystemFullScreen();
  return !video.windowed;
}

int LoadImageFile(const char* path) {
  const int handle = FIRST_IMAGE_HANDLE + static_cast<int>(video.images.size());
  Image& image = video.images.emplace_back(Image{path});
  if (!platform.running) {
    std::fprintf(stderr, "rungs: cannot load %s: the platform is not started\n", path);
    return handle;
  }
  // (In a window the renderer may be still to come: the picture is decoded
  // meanwhile.)
  if (!platform.config.draw_pixels) return handle;  // the path is all a trace needs
  if (platform.config.headless) {
    DecodePicture(image);
    MakeTexture(image);
    video.images_made = video.images.size();
    return handle;
  }
  image.decoded = PictureQueue().Add(
      [](void* context, const std::atomic<bool>&) { DecodePicture(*static_cast<Image*>(context)); },
      &image);
  return handle;
}

// The picture starts black: it is drawn afresh from the frame's calls.
int ClearDrawTarget() {
  if (!platform.running) return -1;
  StartFramePicture();
  return 0;
}

// The drawing calls are logged as they come and drawn into the picture when
// it is needed (picture_cache.cpp).
int DrawImage(int x, int y, int image, int transparent) {
  const Image* found = FindImage(image);
  LogCall({CallKind::Image, found ? found->path.c_str() : "", x, y, transparent, 1.0, 0.0, 0, 0,
           image, 0});
  return found && found->texture && platform.renderer ? 0 : -1;
}

int DrawRotatedImage(int cx, int cy, double scale, double angle, int image) {
  const Image* found = FindImage(image);
  LogCall({CallKind::Rotated, found ? found->path.c_str() : "", cx, cy, 1, scale, angle, 0, 0,
           image, 0});
  return found && found->texture && platform.renderer ? 0 : -1;
}

void RenderImageCall(const CallRecord& call) {
  const Image* found = FindImage(call.handle);
  if (!found || !found->texture) return;
  if (call.kind == CallKind::Image) {
    // Opaque drawing copies the picture's pixels as they are, alpha ignored.
    SDL_SetTextureBlendMode(found->texture,
                            call.transparent ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    const SDL_Rect dst = {call.x, call.y, found->w, found->h};
    SDL_RenderCopy(platform.renderer, found->texture, nullptr, &dst);
    return;
  }
  SDL_SetTextureBlendMode(found->texture, SDL_BLENDMODE_BLEND);
  const float w = static_cast<float>(found->w * call.scale);
  const float h = static_cast<float>(found->h * call.scale);
  const SDL_FRect dst = {call.x - w / 2, call.y - h / 2, w, h};
  // SDL turns clockwise on the screen for positive degrees, as the game wants.
  SDL_RenderCopyExF(platform.renderer, found->texture, nullptr, &dst,
                    call.angle * 180.0 / std::numbers::pi, nullptr, SDL_FLIP_NONE);
}

bool SaveScreenshot(const char* path, std::string* reason) {
  if (!platform.renderer) {
    *reason = platform.running ? "this run draws no pictures" : "the platform is not started";
    return false;
  }
  DrawFramePicture();
  SDL_SetRenderTarget(platform.renderer, platform.picture);
  std::vector<Uint8>& png = video.png;
  if (png.empty()) png.resize(SCREEN_WIDTH * SCREEN_HEIGHT * 4 + 64 * 1024);
  SDL_Surface* shot =
      SDL_CreateRGBSurfaceWithFormat(0, SCREEN_WIDTH, SCREEN_HEIGHT, 32, SDL_PIXELFORMAT_RGB888);
  SDL_RWops* memory = SDL_RWFromMem(png.data(), static_cast<int>(png.size()));
  // Reads the picture itself: the render target in a window, the offscreen
  // surface when headless. The format has no alpha, so the PNG is opaque.
  bool made = shot && memory &&
              SDL_RenderReadPixels(platform.renderer, nullptr, SDL_PIXELFORMAT_RGB888, shot->pixels,
                                   shot->pitch) == 0 &&
              IMG_SavePNG_RW(shot, memory, 0) == 0;
  if (!made) *reason = SDL_GetError();
  const Sint64 size = memory ? SDL_RWtell(memory) : 0;
  if (memory) SDL_RWclose(memory);
  SDL_FreeSurface(shot);
  return made && WriteWholeFile(path, png.data(), static_cast<size_t>(size), reason);
}

int InspectImageFile(const char* path, ImageFileInfo* info) {
  SDL_Surface* surface = IMG_Load(path);
  if (!surface) return -1;
  info->width = surface->w;
  info->height = surface->h;
  info->has_alpha = surface->format->Amask != 0;
  SDL_FreeSurface(surface);
  return 0;
}
