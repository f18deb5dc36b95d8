// Large pictures (title, instructions, game-over panel) written as a list of
// drawing steps over a canvas: fills, dithered gradients, sprites and text.
#pragma once

#include <string>

#include "picture/image.h"

namespace assets {

Image RenderScene(const std::string& path);

}  // namespace assets
