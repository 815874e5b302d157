// Reads a fuzzer's bytes as a stream of small decisions. Past the end every
// read gives zeros, so a short input is still a whole (if dull) scenario.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace velmora::fuzzing {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }
  std::size_t left() const { return size_ - pos_; }

  std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint32_t Word() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(Byte()) << (8 * i);
    return v;
  }
  // Up to `n` bytes, fewer at the end of the input.
  std::span<const std::uint8_t> Take(std::size_t n) {
    n = std::min(n, left());
    std::span<const std::uint8_t> s(data_ + pos_, n);
    pos_ += n;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A broken promise of the code under test: abort so that the fuzzer keeps
// the input.
inline void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace velmora::fuzzing
