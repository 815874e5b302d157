/*
 * Provides the sample buffer's growth, peak measurement and normalising, edge trimming and fading,
 * a windowed-sinc resampler, mono 16-bit PCM writing and reading, and the Noise generator. Samples
 * are floats with full scale at ±1. readWave divides by 32768, and writeWave clamps and multiplies
 * by 32767. For voices, readWave's result is trimmed, resampled and faded before writeWave stores
 * it.
 */
#include "wave.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

namespace velmora::sounds {
namespace {

// RIFF fields are little-endian: the low byte comes first.
void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}
void put32(std::string& out, std::uint32_t v) {
  put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(v >> 16));
}
std::uint32_t get32(const std::string& in, std::size_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(in[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + 3])) << 24;
}
std::uint16_t get16(const std::string& in, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(in[at]) |
                                    static_cast<unsigned char>(in[at + 1]) << 8);
}

}  // namespace

std::vector<float>& Wave::reach(double second) {
  // Only grows the buffer, filling new samples with silence, so that the sample at this time
  // exists. It then returns the buffer for writing.
  const std::size_t n = at(second) + 1;
  if (samples.size() < n) samples.resize(n, 0.0f);
  return samples;
}

float peak(const Wave& wave) {
  float p = 0;
  for (float s : wave.samples) p = std::max(p, std::fabs(s));
  return p;
}

double peakDecibels(const Wave& wave) {
  const float p = peak(wave);
  // An empty or silent wave reports -200 dB instead of taking log10 of zero.
  return p > 0 ? 20.0 * std::log10(p) : -200.0;
}

void normalise(Wave& wave, double decibels) {
  const float p = peak(wave);
  if (p <= 0) return;
  // The gain puts the peak at the target: -1 dB with a peak of 0.5 gives 0.891 / 0.5, about 1.78.
  const float gain = static_cast<float>(std::pow(10.0, decibels / 20.0)) / p;
  for (float& s : wave.samples) s *= gain;
}

void trimSilence(Wave& wave, float floor) {
  auto loud = [floor](float s) { return std::fabs(s) >= floor; };
  auto first = std::find_if(wave.samples.begin(), wave.samples.end(), loud);
  auto last = std::find_if(wave.samples.rbegin(), wave.samples.rend(), loud).base();
  // No sample reaches the floor, which includes an empty wave, so nothing is kept.
  if (first >= last) {
    wave.samples.clear();
    return;
  }
  // Keep a breath of the quiet edges: consonants start below the floor.
  const auto margin = static_cast<std::ptrdiff_t>(wave.rate / 50);
  // Each side widens by up to a fiftieth of a second, stopping at the buffer's ends: a rate of
  // 22050 gives 441 samples.
  first -= std::min(margin, std::distance(wave.samples.begin(), first));
  last += std::min(margin, std::distance(last, wave.samples.end()));
  wave.samples = std::vector<float>(first, last);
}

void fadeEnds(Wave& wave, double seconds) {
  // The fade is capped at half the wave so the two ramps never cross. Each ramp rises from 0 to
  // just under 1.
  const std::size_t n = std::min(wave.at(seconds), wave.samples.size() / 2);
  for (std::size_t i = 0; i < n; ++i) {
    const float g = static_cast<float>(i) / static_cast<float>(n);
    wave.samples[i] *= g;
    wave.samples[wave.samples.size() - 1 - i] *= g;
  }
}

void resample(Wave& wave, int rate) {
  if (rate == wave.rate || wave.samples.empty()) return;
  // step is input samples per output sample: 22050 to 16000 gives about 1.378, so one second of
  // input becomes 16000 samples.
  const double step = static_cast<double>(wave.rate) / rate;
  // Below the lower of the two Nyquist frequencies, with a little room.
  const double cutoff = 0.9 * std::min(1.0, 1.0 / step);
  constexpr int kHalfTaps = 16;
  const auto n = static_cast<std::size_t>(static_cast<double>(wave.samples.size()) / step);
  std::vector<float> out(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double centre = static_cast<double>(i) * step;
    const auto base = static_cast<long>(centre);
    double sum = 0;
    // Each output sums the inputs from base-15 to base+16, skipping any outside the buffer.
    for (long k = base - kHalfTaps + 1; k <= base + kHalfTaps; ++k) {
      if (k < 0 || k >= static_cast<long>(wave.samples.size())) continue;
      const double x = centre - static_cast<double>(k);
      const double sinc = x == 0 ? 1.0 : std::sin(M_PI * cutoff * x) / (M_PI * cutoff * x);
      // A raised-cosine window, zero at ±16, tapers the truncated sinc.
      const double window = 0.5 + 0.5 * std::cos(M_PI * x / kHalfTaps);
      // Scaling by cutoff keeps the gain at zero frequency near one when the sinc is widened for
      // downsampling.
      sum += wave.samples[static_cast<std::size_t>(k)] * cutoff * sinc * window;
    }
    out[i] = static_cast<float>(sum);
  }
  wave.samples = std::move(out);
  wave.rate = rate;
}

bool writeWave(const std::string& path, const Wave& wave) {
  const auto dataBytes = static_cast<std::uint32_t>(wave.samples.size() * 2);
  std::string out;
  out.reserve(44 + dataBytes);
  out += "RIFF";
  // The RIFF size counts everything after this field: 36 header bytes plus the sample bytes.
  put32(out, 36 + dataBytes);
  out += "WAVEfmt ";
  put32(out, 16);
  put16(out, 1);  // PCM
  put16(out, 1);  // mono
  put32(out, static_cast<std::uint32_t>(wave.rate));
  // The byte rate and the block align on the next line follow from one channel of 2-byte samples.
  put32(out, static_cast<std::uint32_t>(wave.rate * 2));
  put16(out, 2);
  put16(out, 16);
  out += "data";
  put32(out, dataBytes);
  for (float s : wave.samples) {
    const float c = std::clamp(s, -1.0f, 1.0f);
    // Clamping first makes overs saturate rather than wrap. The signed value is written as its
    // two's-complement bytes.
    put16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0f))));
  }
  std::ofstream file(path, std::ios::binary);
  file.write(out.data(), static_cast<std::streamsize>(out.size()));
  return static_cast<bool>(file);
}

std::optional<Wave> readWave(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  const std::string in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A RIFF/WAVE header is required; after it, chunks are walked until a data chunk is found.
  if (in.size() < 12 || in.compare(0, 4, "RIFF") != 0 || in.compare(8, 4, "WAVE") != 0) return std::nullopt;
  Wave wave;
  int channels = 0;
  int bits = 0;
  std::size_t at = 12;
  while (at + 8 <= in.size()) {
    const std::uint32_t size = get32(in, at + 4);
    const std::size_t body = at + 8;
    // espeak-ng writes a streaming header whose data size is 0x7FFFFFFF.
    const std::size_t end = std::min<std::size_t>(body + size, in.size());
    // A fmt chunk shorter than 16 bytes is skipped. A format other than PCM rejects the file.
    if (in.compare(at, 4, "fmt ") == 0 && end - body >= 16) {
      if (get16(in, body) != 1) return std::nullopt;
      channels = get16(in, body + 2);
      wave.rate = static_cast<int>(get32(in, body + 4));
      bits = get16(in, body + 14);
    } else if (in.compare(at, 4, "data") == 0) {
      // The data chunk needs a 16-bit fmt chunk before it. With no fmt chunk seen, bits is 0 and
      // the file is rejected.
      if (bits != 16 || channels < 1) return std::nullopt;
      const std::size_t frame = 2 * static_cast<std::size_t>(channels);
      // Only the first channel of each frame is kept, and a trailing partial frame is dropped.
      for (std::size_t i = body; i + frame <= end; i += frame)
        wave.samples.push_back(static_cast<float>(static_cast<std::int16_t>(get16(in, i))) / 32768.0f);
      return wave;
    }
    // Chunks are padded to an even length. A size running past the file moves at beyond the end,
    // and the loop stops.
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

float Noise::next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 7;
  state_ ^= state_ << 17;
  // This is a xorshift step with shifts of 13, 7 and 17. Its top 53 bits make a double in [0, 1),
  // which is mapped to [-1, 1).
  return static_cast<float>(static_cast<double>(state_ >> 11) / static_cast<double>(1ull << 53) * 2.0 - 1.0);
}

}  // namespace velmora::sounds
