// What the platform shows of itself to the trace writer and the tests: the
// calls of the frame as they were made, and the game's own loaders reading a
// file back.
#pragma once

#include "platform/platform.h"

// Every drawing call and sound call since the last PresentFrame, in order.
enum class CallKind { Image, Rotated, Text, SoundStart, SoundStop };
struct CallRecord {
  CallKind kind;
  const char* name;  // asset path, or the drawn text (valid until the next PresentFrame)
  int x, y;          // position (centre for Rotated)
  int transparent;   // Image
  double scale, angle;
  int font_size;
  int mode;        // sound mode
  int handle;      // the image, or the text's font
  unsigned color;  // Text
};
int GetCallCount();
const CallRecord& GetCall(int index);

// What the asset checks read back from a file with the game's own loaders.
struct ImageFileInfo {
  int width, height;
  bool has_alpha;  // the decoded picture carries an alpha channel
};
// 0 and *info filled, or -1 when the file cannot be decoded.
int InspectImageFile(const char* path, ImageFileInfo* info);

struct SoundFileInfo {
  double seconds;    // length of the decoded sound
  double peak;       // largest absolute sample, 1.0 = full scale
  double rms;        // loudness over the whole sound, 1.0 = full scale
  double edge_jump;  // largest |last - first| sample difference over the channels
};
// Decodes without an audio device. 0 and *info filled, or -1.
int InspectSoundFile(const char* path, SoundFileInfo* info);
