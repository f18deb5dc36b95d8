// A score: instruments, voices and their notes, read from a text file in an
// MML-like notation (assets/README.md describes it).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace assets {

enum class Wave { Square, Triangle, Saw, Sine, Noise };

struct Instrument {
  std::string name;
  Wave wave = Wave::Square;
  double duty = 0.5;           // square: fraction of the cycle spent high
  double attack = 0.005;       // seconds to full level
  double decay = 0.1;          // seconds to fall to the sustain level
  double sustain = 0.7;        // level held while the note is held, 0..1
  double release = 0.05;       // seconds to silence after the note ends
  double volume = 0.5;         // level of the instrument in the mix
  double vibrato_depth = 0;    // semitones
  double vibrato_rate = 5;     // Hz
  double vibrato_delay = 0.1;  // seconds before the vibrato sets in
  double drop = 0;             // the pitch starts this many semitones higher...
  double drop_time = 0.05;     // ...and falls back with this time constant
  double bend = 0;             // semitones gained over the held part of the note
  double fixed_note = -1;      // a drum sounds at this note whatever is written
  double lowpass = 0;          // Hz, 0 = none
};

struct Note {
  double start_beat = 0;
  double held_beats = 0;  // how long the key is down
  double midi = 60;       // pitch as a MIDI note number
  double velocity = 1;    // 0..1
  int instrument = 0;     // index into Score::instruments
};

struct Voice {
  std::string name;
  bool drums = false;
  std::map<char, int> kit;  // drum letters to instruments
  int instrument = -1;      // the instrument of a melodic voice
  double echo_beats = 0;    // delay of the echo, 0 = none
  double echo_feedback = 0;
  std::vector<Note> notes;
  double length_beats = 0;
};

struct Score {
  std::string path;
  double tempo = 120;        // quarter notes a minute
  bool loop = false;         // the end flows into the start
  double loudness_db = -18;  // RMS the sound is brought to
  double peak_limit = 0.8;   // largest sample after that (below -1 dBFS)
  double longest = 0;        // seconds the sound may last (0 = no limit)
  double shortest = 0;       // seconds the sound must last at least
  std::vector<Instrument> instruments;
  std::vector<Voice> voices;

  double SecondsPerBeat() const { return 60.0 / tempo; }
  double LengthBeats() const;
};

// Reads a score; any fault is reported with the file and line and ends the program.
Score ReadScore(const std::string& path);

}  // namespace assets
