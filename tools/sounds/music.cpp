// The background piece: a light pentatonic tune on plucked strings over a
// walking bass, 24 beats at 120 beats a minute. It is rendered once, and
// whatever rings past the end is folded back onto the start, so the loop
// has no seam.
#include <array>

#include "sound_set.h"
#include "synth.h"

namespace velmora::sounds {
namespace {

constexpr double kBeat = 0.5;
constexpr int kBeats = 24;

struct Note {
  double beat;
  int midi;
  double beats;
};

// C major pentatonic, two phrases of twelve beats, the second answering the first.
constexpr std::array kTune = {
    Note{0, 72, 1},    Note{1, 74, 0.5}, Note{1.5, 76, 0.5}, Note{2, 79, 1},   Note{3, 76, 1},
    Note{4, 74, 1},    Note{5, 72, 0.5}, Note{5.5, 69, 0.5}, Note{6, 72, 2},   Note{8, 76, 1},
    Note{9, 79, 0.5},  Note{9.5, 81, 0.5}, Note{10, 79, 1},  Note{11, 76, 1},  Note{12, 81, 1},
    Note{13, 79, 0.5}, Note{13.5, 76, 0.5}, Note{14, 74, 1}, Note{15, 76, 1},  Note{16, 72, 1},
    Note{17, 69, 1},   Note{18, 67, 1},  Note{19, 69, 0.5},  Note{19.5, 72, 0.5}, Note{20, 74, 1},
    Note{21, 76, 1},   Note{22, 72, 2},
};
constexpr std::array kBass = {48, 43, 45, 40, 41, 43, 48, 43, 45, 41, 43, 48};  // one every two beats

}  // namespace

SoundFile makeBackground() {
  Noise noise(0xB4C6D00Dull);
  Wave w;
  const double length = kBeats * kBeat;
  for (const Note& n : kTune) addPluck(w, n.beat * kBeat, noteHz(n.midi), n.beats * kBeat + 0.6, 0.5f, noise);
  for (std::size_t i = 0; i < kBass.size(); ++i) {
    addPluck(w, 2.0 * kBeat * i, noteHz(kBass[i]), 2.0 * kBeat + 0.3, 0.45f, noise);
    addBell(w, 2.0 * kBeat * i + kBeat, noteHz(kBass[i] + 24), 0.4, 0.05f);  // a soft off-beat chime
  }
  // Fold the tail that rings past the loop's end back onto its start.
  const std::size_t loop = w.at(length);
  for (std::size_t i = loop; i < w.samples.size(); ++i) w.samples[i - loop] += w.samples[i];
  w.samples.resize(loop);
  return {"music/majiang.wav", std::move(w), -9.0};
}

}  // namespace velmora::sounds
