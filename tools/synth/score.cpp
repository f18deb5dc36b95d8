/*
 * Turns score text into instruments and timed notes. ReadScore goes through the lines once,
 * building instruments and voice headers while Tokenize collects each voice's notes as tokens.
 * ReadNotes then takes one voice at a time, unrolls its repeats with ExpandRepeats and walks the
 * tokens with a running octave, length, volume, gate and beat. Instrument names are resolved to
 * indexes, which stay good while the instrument list grows. Checks on the total length come last,
 * since they need the length_beats that ReadNotes fills in.
 */
#include "synth/score.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "common/source_file.h"

namespace assets {

// The longest voice decides. Before ReadNotes has filled in length_beats, or without voices, the
// result is 0.
double Score::LengthBeats() const {
  double length = 0;
  for (const Voice& v : voices) length = std::max(length, v.length_beats);
  return length;
}

namespace {

struct Token {
  std::string text;
  // Carried through the expansion of repeats, so that a fault found later still names the line the
  // token was written on.
  int line;
};

int FindInstrument(const Score& score, const SourceFile& file, int line, const std::string& name) {
  for (size_t i = 0; i < score.instruments.size(); ++i) {
    if (score.instruments[i].name == name) return int(i);
  }
  file.Fail(line, "no instrument is named \"" + name + "\"");
}

Instrument ReadInstrument(const SourceFile& file, int line, const std::vector<std::string>& w) {
  if (w.size() < 3) file.Fail(line, "expected: instrument NAME WAVE [setting value...]");
  Instrument in;
  in.name = w[1];
  static const std::map<std::string, Wave> kWaves = {{"square", Wave::Square},
                                                     {"triangle", Wave::Triangle},
                                                     {"saw", Wave::Saw},
                                                     {"sine", Wave::Sine},
                                                     {"noise", Wave::Noise}};
  auto wave = kWaves.find(w[2]);
  if (wave == kWaves.end()) {
    file.Fail(line, "unknown wave \"" + w[2] + "\" (square, triangle, saw, sine or noise)");
  }
  in.wave = wave->second;
  // Each setting and the fields its values fill.
  const std::map<std::string, std::vector<double*>> settings = {
      {"duty", {&in.duty}},
      {"attack", {&in.attack}},
      {"decay", {&in.decay}},
      {"sustain", {&in.sustain}},
      {"release", {&in.release}},
      {"volume", {&in.volume}},
      {"vibrato", {&in.vibrato_depth, &in.vibrato_rate, &in.vibrato_delay}},
      {"drop", {&in.drop, &in.drop_time}},
      {"bend", {&in.bend}},
      {"note", {&in.fixed_note}},
      {"lowpass", {&in.lowpass}},
  };
  // Here i stands on a setting's name and jumps past its values, which go straight into the
  // fields. The map points into the local instrument, so it has to be rebuilt on each call.
  for (size_t i = 3; i < w.size();) {
    auto setting = settings.find(w[i]);
    if (setting == settings.end()) file.Fail(line, "unknown instrument setting \"" + w[i] + "\"");
    const std::vector<double*>& fields = setting->second;
    // In "instrument NAME WAVE vibrato 0.3 5" i is 3 and there are 6 words: 3 + 3 >= 6, so the
    // missing third value is caught before it is read.
    if (i + fields.size() >= w.size()) {
      file.Fail(line, "\"" + w[i] + "\" needs " + std::to_string(fields.size()) + " value(s)");
    }
    for (size_t k = 0; k < fields.size(); ++k) {
      *fields[k] = ParseNumber(file, line, w[i + 1 + k], w[i].c_str());
    }
    i += 1 + fields.size();
  }
  for (double seconds : {in.attack, in.decay, in.release, in.drop_time, in.vibrato_delay}) {
    if (seconds < 0 || seconds > 30) file.Fail(line, "times of an instrument are 0 to 30 seconds");
  }
  if (in.attack < 0.001) in.attack = 0.001;  // an instant attack clicks
  // Envelope divides by the release, so it may not stay 0.
  if (in.release < 0.002) in.release = 0.002;
  return in;
}

// Splits MML text into tokens: a letter with what follows it ("c+8.", "o5",
// "@lead"), or one of < > [ ] ^ with its number.
void Tokenize(const SourceFile& file, int line, const std::string& text,
              std::vector<Token>& tokens) {
  // Tokens are appended, so several lines of one voice run on as one. Blanks and bars end a token:
  // "c 8" is not "c8", and its lone 8 is refused.
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '|') {
      ++i;
      continue;
    }
    std::string token(1, c);
    ++i;
    if (c == '@') {
      while (i < text.size() && (std::isalnum(uint8_t(text[i])) || text[i] == '_')) {
        token += text[i++];
      }
    } else if (std::isalpha(uint8_t(c)) || c == ']' || c == '^') {
      while (i < text.size() && (std::isdigit(uint8_t(text[i])) || text[i] == '+' ||
                                 text[i] == '#' || text[i] == '-' || text[i] == '.')) {
        token += text[i++];
      }
    } else if (c != '<' && c != '>' && c != '[') {
      file.Fail(line, std::string("unexpected '") + c + "' in the notes");
    }
    tokens.push_back({token, line});
  }
}

// Nested repeats multiply: three levels of 999 would ask for almost a billion copies. The limit
// counts all tokens, not just notes.
constexpr size_t kMostNotes = 1000000;

// Expands [ ... ]N repeats (N defaults to 2).
std::vector<Token> ExpandRepeats(const SourceFile& file, const std::vector<Token>& in, size_t& at,
                                 bool nested) {
  // Recursion follows the nesting. All levels share the position, and a nested call returns with
  // it just past its ']': "[[c]2 d]2" yields c c d c c d.
  std::vector<Token> out;
  while (at < in.size()) {
    const Token& t = in[at++];
    if (t.text == "[") {
      int open_line = t.line;
      std::vector<Token> body = ExpandRepeats(file, in, at, true);
      if (at == 0 || in[at - 1].text[0] != ']') file.Fail(open_line, "a '[' is not closed");
      std::string count_text = in[at - 1].text.substr(1);
      int count = count_text.empty() ? 2 : ParseInt(file, in[at - 1].line, count_text, "a repeat");
      if (count < 1 || count > 999) file.Fail(in[at - 1].line, "a repeat is 1 to 999 times");
      if (body.size() * size_t(count) + out.size() > kMostNotes) {
        file.Fail(open_line, "the repeats make more than a million notes");
      }
      for (int k = 0; k < count; ++k) out.insert(out.end(), body.begin(), body.end());
    } else if (t.text[0] == ']') {
      if (!nested) file.Fail(t.line, "a ']' has no '['");
      return out;
    } else {
      out.push_back(t);
    }
  }
  if (nested) file.Fail(in.back().line, "a '[' is not closed");
  return out;
}

// The length in beats of "8", "4.", "" (the default) ...
double ParseLength(const SourceFile& file, int line, const std::string& text,
                   double default_beats) {
  // A beat is a quarter note, so "8" is 4 / 8 = 0.5. Each dot adds half of what was added before:
  // "4." is 1.5, "4.." is 1.75, and a lone "." dots the default.
  size_t digits = 0;
  while (digits < text.size() && std::isdigit(uint8_t(text[digits]))) ++digits;
  double beats = default_beats;
  if (digits > 0) {
    int division = ParseInt(file, line, text.substr(0, digits), "a note length");
    if (division < 1 || division > 96) file.Fail(line, "a note length is 1 to 96");
    beats = 4.0 / division;
  }
  double add = beats / 2;
  for (size_t k = digits; k < text.size(); ++k) {
    if (text[k] != '.') file.Fail(line, "unexpected \"" + text.substr(k) + "\" after a length");
    beats += add;
    add /= 2;
  }
  return beats;
}

void ReadNotes(const Score& score, const SourceFile& file, Voice& voice,
               const std::vector<Token>& raw) {
  size_t at = 0;
  std::vector<Token> tokens = ExpandRepeats(file, raw, at, false);
  // These settings hold until changed, also across lines and repeats, so "[c >]3" climbs an octave
  // each time round.
  int octave = 4;
  double default_beats = 1;
  double velocity = 12.0 / 15.0;
  double gate = 7.0 / 8.0;
  int instrument = voice.instrument;
  double beat = 0;
  // The note a '^' may lengthen. It points into voice.notes, which can move when it grows, so
  // every push must set or clear this pointer.
  Note* last = nullptr;
  static const int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  for (const Token& t : tokens) {
    char c = t.text[0];
    std::string rest = t.text.substr(1);
    auto number = [&](const char* what) { return ParseInt(file, t.line, rest, what); };
    if (c == '<') {
      --octave;
    } else if (c == '>') {
      ++octave;
    } else if (c == '@') {
      if (voice.drums) file.Fail(t.line, "a drum voice plays its kit");
      instrument = FindInstrument(score, file, t.line, rest);
      last = nullptr;
    } else if (c == 'o' && !voice.drums) {
      // In a drum voice 'o' falls through to the kit, so it can serve as a drum letter.
      octave = number("an octave");
      if (octave < 0 || octave > 9) file.Fail(t.line, "an octave is 0 to 9");
    } else if (c == 'l') {
      // Passing 1 rather than default_beats makes a bare "l" go back to quarter notes.
      default_beats = ParseLength(file, t.line, rest, 1);
    } else if (c == 'v') {
      int v = number("a volume");
      if (v < 0 || v > 15) file.Fail(t.line, "a volume is 0 to 15");
      velocity = v / 15.0;
    } else if (c == 'q') {
      int q = number("a gate");
      if (q < 1 || q > 8) file.Fail(t.line, "a gate is 1 to 8");
      gate = q / 8.0;
    } else if (c == 'r') {
      beat += ParseLength(file, t.line, rest, default_beats);
      last = nullptr;
    } else if (c == '^') {
      if (!last) file.Fail(t.line, "a tie '^' must follow a note");
      // For "c4^8" from beat 0 with gate 7/8, the c is first held 0.875 beats, then (1 + 0.5 - 0)
      // * 0.875 = 1.3125. The gate in force at the tie applies to the whole note.
      double beats = ParseLength(file, t.line, rest, default_beats);
      // The tied note is held on through the gap after it and the new length.
      last->held_beats = (beat + beats - last->start_beat) * gate;
      beat += beats;
    } else if (voice.drums) {
      auto hit = voice.kit.find(c);
      if (hit == voice.kit.end()) {
        file.Fail(t.line, std::string("the kit of voice ") + voice.name + " has no '" + c + "'");
      }
      double beats = ParseLength(file, t.line, rest, default_beats);
      const Instrument& in = score.instruments[size_t(hit->second)];
      voice.notes.push_back(
          {beat, beats * gate, in.fixed_note >= 0 ? in.fixed_note : 60, velocity, hit->second});
      last = nullptr;
      beat += beats;
    } else if (c >= 'a' && c <= 'g') {
      int semitone = kSemitone[c - 'a'];
      // Signs add up, so "c++" sounds as d; what follows them is the length.
      size_t k = 0;
      while (k < rest.size() && (rest[k] == '+' || rest[k] == '#' || rest[k] == '-')) {
        semitone += rest[k] == '-' ? -1 : 1;
        ++k;
      }
      double beats = ParseLength(file, t.line, rest.substr(k), default_beats);
      // A voice line may give only an echo, leaving the instrument to an '@' before the first
      // note.
      if (instrument < 0) file.Fail(t.line, "the voice has no instrument yet");
      const Instrument& in = score.instruments[size_t(instrument)];
      // Octave 4 starts at 60, so its a is 12 * 5 + 9 = 69, which sounds at 440 Hz. A fixed note
      // overrides what is written.
      double midi = in.fixed_note >= 0 ? in.fixed_note : 12.0 * (octave + 1) + semitone;
      voice.notes.push_back({beat, beats * gate, midi, velocity, instrument});
      last = &voice.notes.back();
      beat += beats;
    } else {
      file.Fail(t.line, "unknown command \"" + t.text + "\" in the notes");
    }
  }
  // Counts trailing rests, but not the release or echo that sounds after the last beat.
  voice.length_beats = beat;
}

}  // namespace

Score ReadScore(const std::string& path) {
  SourceFile file(path);
  Score score;
  score.path = path;
  std::map<std::string, std::vector<Token>> text;  // the notes of each voice, in order
  for (const SourceLine& line : file.lines()) {
    if (IsBlankOrComment(line.text)) continue;
    int n = line.number;
    size_t colon = line.text.find(':');
    std::string head = line.text.substr(0, colon);
    // A line whose first colon has no blank before it holds notes; other lines are directives, so
    // their arguments may contain colons.
    if (colon != std::string::npos && head.find(' ') == std::string::npos &&
        head.find('\t') == std::string::npos) {
      bool known = false;
      for (const Voice& v : score.voices) known = known || v.name == head;
      if (!known) file.Fail(n, "no voice is named \"" + head + "\"");
      Tokenize(file, n, line.text.substr(colon + 1), text[head]);
      continue;
    }
    std::vector<std::string> w = SplitWords(file, line);
    const std::string& op = w[0];
    auto value = [&](const char* what) {
      if (w.size() != 2) file.Fail(n, std::string("expected: ") + op + " " + what);
      return ParseNumber(file, n, w[1], what);
    };
    if (op == "tempo") {
      score.tempo = value("BEATS-A-MINUTE");
      if (score.tempo < 20 || score.tempo > 400) file.Fail(n, "the tempo is 20 to 400");
    } else if (op == "loop") {
      score.loop = true;
    } else if (op == "loudness") {
      score.loudness_db = value("DBFS");
    } else if (op == "peak") {
      score.peak_limit = std::pow(10.0, value("DBFS") / 20.0);
    } else if (op == "longest") {
      score.longest = value("SECONDS");
    } else if (op == "shortest") {
      score.shortest = value("SECONDS");
    } else if (op == "instrument") {
      // FindInstrument takes the first match, so a second instrument of the same name could never
      // be reached. The word count is tested here because ReadInstrument checks it only
      // afterwards.
      for (const Instrument& known : score.instruments) {
        if (w.size() > 1 && known.name == w[1]) file.Fail(n, "instrument " + w[1] + " twice");
      }
      score.instruments.push_back(ReadInstrument(file, n, w));
    } else if (op == "voice" || op == "drums") {
      // voice NAME INSTRUMENT [echo BEATS FEEDBACK]
      // drums NAME KEY=INSTRUMENT... [echo BEATS FEEDBACK]
      if (w.size() < 3) file.Fail(n, "expected: " + op + " NAME ...");
      Voice voice;
      voice.name = w[1];
      voice.drums = op == "drums";
      for (size_t i = 2; i < w.size(); ++i) {
        if (w[i] == "echo") {
          if (i + 2 >= w.size()) file.Fail(n, "expected: echo BEATS FEEDBACK");
          voice.echo_beats = ParseNumber(file, n, w[i + 1], "the echo delay");
          voice.echo_feedback = ParseNumber(file, n, w[i + 2], "the echo feedback");
          // Feedback below 1 makes each echo weaker than the last, so Render can work out where to
          // stop.
          if (voice.echo_beats < 0 || voice.echo_beats > 16 || voice.echo_feedback < 0 ||
              voice.echo_feedback > 0.95) {
            file.Fail(n, "an echo is 0 to 16 beats with a feedback of 0 to 0.95");
          }
          i += 2;
        } else if (voice.drums) {
          if (w[i].size() < 3 || w[i][1] != '=' || !std::isalpha(uint8_t(w[i][0]))) {
            file.Fail(n, "expected a kit entry LETTER=INSTRUMENT, found \"" + w[i] + "\"");
          }
          char key = w[i][0];
          // ReadNotes tests for these commands before it looks in the kit, so such a drum would
          // never sound.
          if (key == 'l' || key == 'v' || key == 'q' || key == 'r') {
            file.Fail(n, std::string("'") + key + "' is a command, not a drum letter");
          }
          voice.kit[key] = FindInstrument(score, file, n, w[i].substr(2));
        } else if (voice.instrument < 0) {
          // Only instruments declared above this line are found here, unlike an '@' in the notes,
          // which is looked up once the whole file is read.
          voice.instrument = FindInstrument(score, file, n, w[i]);
        } else {
          file.Fail(n, "unexpected \"" + w[i] + "\"");
        }
      }
      score.voices.push_back(voice);
    } else {
      file.Fail(n, "unknown directive \"" + op + "\"");
    }
  }
  for (Voice& voice : score.voices) ReadNotes(score, file, voice, text[voice.name]);
  if (score.voices.empty()) file.Fail(0, "the score has no voices");
  if (score.LengthBeats() * score.SecondsPerBeat() > 600) {
    file.Fail(0, "the score lasts longer than ten minutes");
  }
  if (score.loop) {
    // Every voice of a loop must end on the same beat, or the loop limps.
    double length = score.LengthBeats();
    for (const Voice& voice : score.voices) {
      // Lengths are sums of fractions such as 4 / 12, which are inexact, so voices of equal
      // written length may differ in the last digits.
      if (std::fabs(voice.length_beats - length) > 1e-6) {
        char message[160];
        std::snprintf(message, sizeof message, "voice %s lasts %.3f beats, the loop %.3f",
                      voice.name.c_str(), voice.length_beats, length);
        file.Fail(0, message);
      }
    }
  }
  return score;
}

}  // namespace assets
