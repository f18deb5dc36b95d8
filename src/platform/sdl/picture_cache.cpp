// The picture of a frame is drawn from the frame's logged calls when it is
// needed (shown or saved), not call by call. Most of a frame repeats the frame
// before it, from the start: the stage's tiles, frame after frame, or a
// title that stands still. The picture as the longest such run of calls left
// it is kept, and each frame starts from it and draws only the calls after.
// The calls themselves (and so the trace) stay as the game made them.

#include <SDL.h>

#include <cstring>
#include <memory>

#include "platform/common/call_log.h"
#include "platform/sdl/platform_state.h"

namespace {

constexpr int kMaxCalls = 4096;
constexpr int kTextArena = 64 * 1024;

// A list of drawing calls with its own copies of their texts.
class CallList {
 public:
  int size() const { return size_; }
  const CallRecord& operator[](int i) const { return calls_[i]; }

  void Clear() {
    size_ = 0;
    text_used_ = 0;
  }

  // Takes `count` calls from `from`; false when they do not fit.
  bool Assign(const CallRecord* const* from, int count) {
    Clear();
    for (int i = 0; i < count; ++i) {
      CallRecord call = *from[i];
      if (call.kind == CallKind::Text) {
        const int length = static_cast<int>(std::strlen(call.name)) + 1;
        if (text_used_ + length > kTextArena) return false;
        std::memcpy(text_ + text_used_, call.name, length);
        call.name = text_ + text_used_;
        text_used_ += length;
      }
      calls_[size_++] = call;
    }
    return true;
  }

 private:
  CallRecord calls_[kMaxCalls];
  int size_ = 0;
  char text_[kTextArena];
  int text_used_ = 0;
};

// Two calls that draw the same.
bool SameDrawing(const CallRecord& a, const CallRecord& b) {
  if (a.kind != b.kind || a.handle != b.handle || a.x != b.x || a.y != b.y) return false;
  switch (a.kind) {
    case CallKind::Image:
      return a.transparent == b.transparent;
    case CallKind::Rotated:
      return a.scale == b.scale && a.angle == b.angle;
    case CallKind::Text:
      return a.color == b.color && std::strcmp(a.name, b.name) == 0;
    default:
      return true;
  }
}

// How many calls from the start `calls` has in common with `list`.
int CommonStart(const CallRecord* const* calls, int count, const CallList& list) {
  int same = 0;
  while (same < count && same < list.size() && SameDrawing(*calls[same], list[same])) ++same;
  return same;
}

struct PictureCache {
  CallList previous;                 // the calls of the frame drawn last
  bool picture_is_previous = false;  // the picture holds them, drawn
  CallList kept;                     // the calls that `kept_picture` holds drawn
  SDL_Texture* kept_picture = nullptr;
  bool frame_drawn = false;  // the calls of this frame are in the picture
  bool changed = true;       // the picture was drawn since TakePictureChange
  const CallRecord* frame_calls[kMaxCalls];
};
// Made whole at the start (too large to build on the stack), gone at the end.
std::unique_ptr<PictureCache> cache;

void Render(const CallRecord* const* calls, int from, int to) {
  for (int i = from; i < to; ++i) {
    if (calls[i]->kind == CallKind::Text) {
      RenderTextCall(*calls[i]);
    } else {
      RenderImageCall(*calls[i]);
    }
  }
}

// Copies the whole of one texture over another.
void CopyPicture(SDL_Texture* from, SDL_Texture* to) {
  SDL_SetRenderTarget(platform.renderer, to);
  SDL_RenderCopy(platform.renderer, from, nullptr, nullptr);
}

}  // namespace

void InitPictureCache() {
  cache = std::make_unique<PictureCache>();
}

void MakeKeptPicture() {
  if (!cache || cache->kept_picture || !platform.renderer) return;
  cache->kept_picture = SDL_CreateTexture(platform.renderer, SDL_PIXELFORMAT_ARGB8888,
                                          SDL_TEXTUREACCESS_TARGET, SCREEN_WIDTH, SCREEN_HEIGHT);
  if (cache->kept_picture) SDL_SetTextureBlendMode(cache->kept_picture, SDL_BLENDMODE_NONE);
}

void EndPictureCache() {
  if (cache) SDL_DestroyTexture(cache->kept_picture);
  cache.reset();
}

void StartFramePicture() {
  if (cache) cache->frame_drawn = false;
}

bool TakePictureChange() {
  if (!cache) return true;
  const bool changed = cache->changed;
  cache->changed = false;
  return changed;
}

void ForgetFramePicture() {
  if (!cache) return;
  cache->picture_is_previous = false;
  cache->kept.Clear();
  cache->changed = true;
}

void DrawFramePicture() {
  if (!cache || cache->frame_drawn || !platform.renderer || !platform.picture) return;
  CallList& previous = cache->previous;
  CallList& kept = cache->kept;
  SDL_Texture* const kept_picture = cache->kept_picture;
  const CallRecord** const frame_calls = cache->frame_calls;
  cache->frame_drawn = true;
  int count = 0;
  for (int i = 0; i < GetCallCount(); ++i) {
    const CallRecord& call = GetCall(i);
    if (call.kind == CallKind::Image || call.kind == CallKind::Rotated ||
        call.kind == CallKind::Text) {
      frame_calls[count++] = &call;
    }
  }

  // The same calls as the frame before: the picture is drawn already.
  const int stable = CommonStart(frame_calls, count, previous);
  if (cache->picture_is_previous && stable == count && count == previous.size()) return;

  // Start from the kept picture when this frame begins with its calls, else
  // from black.
  cache->changed = true;
  int drawn = 0;
  if (kept_picture && kept.size() > 0 && CommonStart(frame_calls, count, kept) == kept.size()) {
    CopyPicture(kept_picture, platform.picture);
    drawn = kept.size();
  } else {
    kept.Clear();
    SDL_SetRenderTarget(platform.renderer, platform.picture);
    SDL_SetRenderDrawColor(platform.renderer, 0, 0, 0, 255);
    SDL_RenderClear(platform.renderer);
  }

  // What this frame has in common with the frame before is likely to stay:
  // keep the picture as those calls leave it.
  if (kept_picture && stable > drawn) {
    Render(frame_calls, drawn, stable);
    drawn = stable;
    if (kept.Assign(frame_calls, stable)) {
      CopyPicture(platform.picture, kept_picture);
    } else {
      kept.Clear();
    }
  }
  SDL_SetRenderTarget(platform.renderer, platform.picture);
  Render(frame_calls, drawn, count);
  cache->picture_is_previous = previous.Assign(frame_calls, count);
  if (!cache->picture_is_previous) previous.Clear();
}
