/*
 * Renders the instruments that effects and music are mixed from. Each add function grows the wave
 * to its end with reach(), turns the start and length into sample positions with at(), and adds
 * into what is already there, so overlapping calls sum. Envelopes run from the note's own start.
 * The noise instruments draw from a shared Noise, so the output depends on the order of calls.
 */
#include "synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace velmora::sounds {
namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

}  // namespace

double noteHz(int midiNote) { return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0); }

void addBell(Wave& wave, double start, double frequency, double seconds, float level) {
  // Partials of a small bell, each dying faster than the one below it.
  static constexpr double kRatio[] = {1.0, 2.0, 2.76, 4.07};
  static constexpr double kGain[] = {1.0, 0.45, 0.25, 0.12};
  static constexpr double kDecay[] = {1.0, 1.6, 2.4, 3.5};
  auto& s = wave.reach(start + seconds);
  const std::size_t from = wave.at(start);
  const std::size_t n = wave.at(seconds);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / wave.rate;
    // A 3 ms linear ramp softens the strike so the note does not start with a click.
    const double attack = std::min(1.0, t / 0.003);
    double v = 0;
    // Decay rates are scaled by 4/seconds, so the fundamental falls to e^-4 (about 2%) by the
    // note's end, and each higher partial falls faster.
    for (int p = 0; p < 4; ++p)
      v += kGain[p] * std::exp(-t * kDecay[p] * 4.0 / seconds) * std::sin(kTwoPi * frequency * kRatio[p] * t);
    s[from + i] += static_cast<float>(level * attack * v);
  }
}

void addPluck(Wave& wave, double start, double frequency, double seconds, float level, Noise& noise) {
  // The delay line's length sets the pitch, as the rate over the frequency, truncated: a rate of
  // 48000 and 440 Hz give 109 samples. The floor of 2 keeps the neighbour index distinct.
  const auto period = static_cast<std::size_t>(std::max(2.0, wave.rate / frequency));
  std::vector<float> line(period);
  for (float& x : line) x = noise.next();
  auto& s = wave.reach(start + seconds);
  const std::size_t from = wave.at(start);
  const std::size_t n = wave.at(seconds);
  float smooth = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t k = i % period;
    const float next = line[(k + 1) % period];
    const float out = line[k];
    // A factor just under 0.5 loses a little energy on every trip round the line, so even low
    // notes die out.
    line[k] = 0.497f * (out + next);  // the averaging filter that makes the string ring down
    // A one-pole low-pass further softens what leaves the line.
    smooth += 0.5f * (out - smooth);
    // The last 50 ms fade linearly to zero, so a note that is still ringing ends without a click.
    const double release = i + wave.at(0.05) > n ? static_cast<double>(n - i) / wave.at(0.05) : 1.0;
    s[from + i] += static_cast<float>(level * smooth * release);
  }
}

void addTone(Wave& wave, double start, double frequency, double seconds, float level) {
  auto& s = wave.reach(start + seconds);
  const std::size_t from = wave.at(start);
  const std::size_t n = wave.at(seconds);
  // Edges are 10 ms, or a quarter of the tone when it is shorter than 40 ms, so fade-in and
  // fade-out never overlap.
  const double edge = std::min(0.01, seconds / 4);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / wave.rate;
    const double envelope = std::min({1.0, t / edge, (seconds - t) / edge});
    s[from + i] += static_cast<float>(level * envelope * std::sin(kTwoPi * frequency * t));
  }
}

void addNoiseBurst(Wave& wave, double start, double seconds, double centre, double decay, float level,
                   Noise& noise) {
  // A two-pole resonator (state-variable filter) shapes the noise.
  const double f = 2.0 * std::sin(std::numbers::pi * std::min(centre, wave.rate / 6.0) / wave.rate);
  // Low damping gives a narrow band that rings around the centre. Capping the centre at a sixth of
  // the rate keeps f in the range where this filter stays stable.
  const double q = 0.35;
  double low = 0, band = 0;
  auto& s = wave.reach(start + seconds);
  const std::size_t from = wave.at(start);
  const std::size_t n = wave.at(seconds);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / wave.rate;
    const double high = noise.next() - low - q * band;
    band += f * high;
    low += f * band;
    const double attack = std::min(1.0, t / 0.001);
    s[from + i] += static_cast<float>(level * attack * std::exp(-t / decay) * band);
  }
}

void addThump(Wave& wave, double start, double fromHz, double toHz, double seconds, float level) {
  auto& s = wave.reach(start + seconds);
  const std::size_t from = wave.at(start);
  const std::size_t n = wave.at(seconds);
  double phase = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / wave.rate;
    // The pitch glides from fromHz to toHz with a time constant of 1/12 s. The phase is
    // accumulated so that the changing frequency stays continuous.
    const double hz = toHz + (fromHz - toHz) * std::exp(-t * 12.0);
    phase += kTwoPi * hz / wave.rate;
    const double attack = std::min(1.0, t / 0.002);
    s[from + i] += static_cast<float>(level * attack * std::exp(-t * 3.0 / seconds) * std::sin(phase));
  }
}

void addRumble(Wave& wave, double start, double seconds, double cutoff, float level, Noise& noise) {
  // This is the coefficient of a one-pole low-pass at cutoff. Two stages in series, y1 then y2,
  // give a steeper roll-off.
  const double a = 1.0 - std::exp(-kTwoPi * cutoff / wave.rate);
  double y1 = 0, y2 = 0;
  auto& s = wave.reach(start + seconds);
  const std::size_t from = wave.at(start);
  const std::size_t n = wave.at(seconds);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / wave.rate;
    y1 += a * (noise.next() - y1);
    y2 += a * (y1 - y2);
    const double attack = std::min(1.0, t / 0.004);
    s[from + i] += static_cast<float>(level * attack * std::exp(-t * 4.0 / seconds) * y2 * 6.0);
  }
}

}  // namespace velmora::sounds
