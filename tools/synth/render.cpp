/*
 * Synthesises a score as samples, one voice at a time. Render gives each voice its own track,
 * RenderNote adds the notes to it, and the echo is laid on before the track joins the mix. The mix
 * then loses its steady offset, is folded into a loop or trimmed, and only after that is measured
 * and scaled, so the loudness is that of the sound as heard. One Noise generator is handed through
 * all the notes, so their order affects what each noise note gets.
 */
#include "synth/render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "common/source_file.h"

namespace assets {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The smoothing that takes the sharp corner out of a square or saw step
// (polyBLEP), so that high notes do not alias into harsh whistles.
double PolyBlep(double t, double dt) {
  // t is the phase and dt the phase step of one sample, so only samples next to the edge change.
  // Just after it the result runs from -1 to 0, just before it from 0 to 1, so a step from -1 to 1
  // meets at its middle.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// A small deterministic noise source (xorshift), the same on every build.
struct Noise {
  // Must not be zero: the shifts and xors would then give zero for ever.
  uint32_t state = 0x9e3779b9u;
  double Next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state & 0xffffff) / double(0x800000) - 1.0;
  }
};

double Envelope(const Instrument& in, double t, double held) {
  auto level_at = [&](double u) {
    if (u < in.attack) return u / in.attack;
    // The time constant is a third of the decay, so about 95% of the fall is done when the decay
    // is over: with sustain 0.7 the level is then about 0.715.
    double tau = std::max(in.decay, 0.001) / 3.0;
    return in.sustain + (1.0 - in.sustain) * std::exp(-(u - in.attack) / tau);
  };
  if (t < held) return level_at(t);
  double u = (t - held) / in.release;
  if (u >= 1.0) return 0.0;
  // Falls from the level reached at key-up, so a note let go during its attack does not jump.
  return level_at(held) * (1.0 - u) * (1.0 - u);
}

void RenderNote(const Instrument& in, const Note& note, double seconds_per_beat,
                std::vector<double>& out, Noise& noise) {
  double held = note.held_beats * seconds_per_beat;
  size_t first = size_t(std::llround(note.start_beat * seconds_per_beat * kSampleRate));
  size_t count = size_t((held + in.release) * kSampleRate) + 1;
  if (first + count > out.size()) out.resize(first + count, 0.0);
  double phase = 0.0;
  double noise_value = noise.Next();
  double filtered = 0.0;
  // Coefficient of a one-pole filter: 1000 Hz gives about 0.133, and 1.0 lets samples through
  // unchanged.
  double lowpass = in.lowpass > 0 ? 1.0 - std::exp(-2.0 * kPi * in.lowpass / kSampleRate) : 1.0;
  double gain = in.volume * note.velocity;
  for (size_t i = 0; i < count; ++i) {
    double t = double(i) / kSampleRate;
    double level = Envelope(in, t, held);
    double pitch = note.midi;
    if (in.drop != 0) pitch += in.drop * std::exp(-t / std::max(in.drop_time, 0.001));
    if (in.bend != 0 && held > 0) pitch += in.bend * std::min(1.0, t / held);
    if (in.vibrato_depth > 0 && t > in.vibrato_delay) {
      double fade = std::min(1.0, (t - in.vibrato_delay) / 0.15);
      pitch += fade * in.vibrato_depth * std::sin(2.0 * kPi * in.vibrato_rate * t);
    }
    double frequency = 440.0 * std::pow(2.0, (pitch - 69.0) / 12.0);
    double dt = frequency / kSampleRate;
    double sample = 0.0;
    switch (in.wave) {
      case Wave::Square:
        sample = phase < in.duty ? 1.0 : -1.0;
        sample += PolyBlep(phase, dt);
        // Shifts the falling edge to phase 0: with duty 0.25, phase 0.25 becomes 0.
        sample -= PolyBlep(std::fmod(phase + 1.0 - in.duty, 1.0), dt);
        break;
      case Wave::Saw:
        sample = 2.0 * phase - 1.0 - PolyBlep(phase, dt);
        break;
      case Wave::Triangle:
        sample = phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
        break;
      case Wave::Sine:
        sample = std::sin(2.0 * kPi * phase);
        break;
      case Wave::Noise:
        sample = noise_value;
        break;
    }
    // Noise takes a new value at sixteen times the note's frequency: low
    // notes rumble, high notes hiss.
    double step = in.wave == Wave::Noise ? std::min(dt * 16.0, 1.0) : dt;
    // Adding up steps, rather than multiplying t by the frequency, keeps the wave unbroken while
    // drop, bend and vibrato move the pitch.
    phase += step;
    if (phase >= 1.0) {
      phase -= std::floor(phase);
      if (in.wave == Wave::Noise) noise_value = noise.Next();
    }
    filtered += lowpass * (sample - filtered);
    out[first + i] += filtered * level * gain;
  }
}

}  // namespace

std::vector<float> Render(const Score& score) {
  const double spb = score.SecondsPerBeat();
  const size_t length = size_t(std::llround(score.LengthBeats() * spb * kSampleRate));
  std::vector<double> mix(length, 0.0);
  Noise noise;
  for (const Voice& voice : score.voices) {
    std::vector<double> track(length, 0.0);
    for (const Note& note : voice.notes) {
      RenderNote(score.instruments[size_t(note.instrument)], note, spb, track, noise);
    }
    if (voice.echo_beats > 0) {
      size_t delay = size_t(std::llround(voice.echo_beats * spb * kSampleRate));
      // Room for the echoes to die away below a thousandth.
      double repeats = std::log(0.001) / std::log(std::clamp(voice.echo_feedback, 0.01, 0.95));
      // At a feedback of 0.5 repeats is 9.97, so the track grows by nine delays. The clamp keeps
      // the logarithm finite and away from zero.
      track.resize(track.size() + size_t(repeats) * delay, 0.0);
      // Runs forwards in place, so the sample read already holds its own echoes and one pass gives
      // the whole fading series.
      for (size_t i = delay; i < track.size(); ++i)
        track[i] += voice.echo_feedback * track[i - delay];
    }
    if (track.size() > mix.size()) mix.resize(track.size(), 0.0);
    for (size_t i = 0; i < track.size(); ++i) mix[i] += track[i];
  }

  // Take out any steady offset (a square of uneven duty carries one), so the
  // sound starts and ends at rest.
  {
    double r = 1.0 - 2.0 * kPi * 10.0 / kSampleRate;
    double previous_in = 0.0, previous_out = 0.0;
    for (double& s : mix) {
      double out = s - previous_in + r * previous_out;
      previous_in = s;
      previous_out = out;
      s = out;
    }
  }

  std::vector<double> sound;
  if (score.loop) {
    // What rings on past the end is heard at the start of the next turn.
    sound.assign(length, 0.0);
    // The remainder wraps a tail longer than the loop round as often as needed.
    for (size_t i = 0; i < mix.size(); ++i) sound[i % length] += mix[i];
  } else {
    // Keep the ringing-out, then drop the silence at the end.
    size_t end = mix.size();
    while (end > 0 && std::fabs(mix[end - 1]) < 1e-4) --end;
    sound.assign(mix.begin(), mix.begin() + long(end));
    size_t fade = std::min<size_t>(sound.size(), kSampleRate / 100);
    // Ramps down the last 441 samples, the final one to exactly zero, so the cut does not click.
    for (size_t i = 0; i < fade; ++i) sound[sound.size() - 1 - i] *= double(i) / double(fade);
  }
  if (sound.empty()) Fail(score.path, 0, "the score makes no sound");

  double peak = 0.0, sum = 0.0;
  for (double s : sound) {
    peak = std::max(peak, std::fabs(s));
    sum += s * s;
  }
  double rms = std::sqrt(sum / double(sound.size()));
  // A silent loop is not trimmed to nothing, so it is caught here, before the division by an rms
  // of zero.
  if (peak <= 0.0) Fail(score.path, 0, "the score makes no sound");
  double gain = std::pow(10.0, score.loudness_db / 20.0) / rms;
  bool limited = false;
  if (peak * gain > score.peak_limit) {
    // With rms 0.1, peak 0.8 and the default settings, a gain of 1.26 would peak at 1.01, so the
    // gain becomes 1.0 and the sound stays quieter than loudness_db.
    gain = score.peak_limit / peak;
    limited = true;
  }
  double seconds = double(sound.size()) / kSampleRate;
  std::printf("%s: %.2f s, rms %.1f dBFS, peak %.1f dBFS%s\n", score.path.c_str(), seconds,
              20.0 * std::log10(rms * gain), 20.0 * std::log10(peak * gain),
              limited ? " (held down by the peak limit)" : "");
  if (score.longest > 0 && seconds > score.longest) {
    char message[120];
    std::snprintf(message, sizeof message, "lasts %.2f s, longer than the %.2f s allowed", seconds,
                  score.longest);
    Fail(score.path, 0, message);
  }
  if (seconds < score.shortest) {
    char message[120];
    std::snprintf(message, sizeof message, "lasts %.2f s, shorter than the %.2f s asked for",
                  seconds, score.shortest);
    Fail(score.path, 0, message);
  }
  std::vector<float> result(sound.size());
  for (size_t i = 0; i < sound.size(); ++i) result[i] = float(sound[i] * gain);
  return result;
}

}  // namespace assets
