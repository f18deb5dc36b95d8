// Turning a score into samples.
#pragma once

#include <vector>

#include "synth/score.h"

namespace assets {

inline constexpr int kSampleRate = 44100;

// Mono samples at kSampleRate, full scale 1.0, brought to the score's
// loudness and peak limit. A loop is exactly its length, with the sound that
// rings on past the end laid over its start.
std::vector<float> Render(const Score& score);

}  // namespace assets
