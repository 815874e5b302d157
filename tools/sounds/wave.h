// Mono sample buffers and 16-bit PCM wave files: the common ground of the
// effect, music and voice makers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velmora::sounds {

struct Wave {
  int rate = 22050;
  std::vector<float> samples;  // -1 .. 1

  double seconds() const { return static_cast<double>(samples.size()) / rate; }
  std::size_t at(double second) const { return static_cast<std::size_t>(second * rate); }
  // Makes room for `second` seconds and returns the buffer.
  std::vector<float>& reach(double second);
};

// Highest absolute sample, and the same in decibels below full scale.
float peak(const Wave& wave);
double peakDecibels(const Wave& wave);

// Scales the wave so its peak sits `decibels` below full scale.
void normalise(Wave& wave, double decibels);
// Drops leading and trailing stretches quieter than `floor` (linear).
void trimSilence(Wave& wave, float floor);
// Short linear fades at both ends so nothing starts or stops with a click.
void fadeEnds(Wave& wave, double seconds);

// Band-limited resampling to `rate` (windowed sinc), e.g. 22050 -> 16000.
void resample(Wave& wave, int rate);

bool writeWave(const std::string& path, const Wave& wave);
// 16-bit PCM, mono or the first channel of several.
std::optional<Wave> readWave(const std::string& path);

// A repeatable noise source (xorshift), so every build makes the same files.
class Noise {
 public:
  explicit Noise(std::uint64_t seed) : state_(seed | 1) {}
  float next();  // -1 .. 1

 private:
  std::uint64_t state_;
};

}  // namespace velmora::sounds
