/*
 * Keeps a byte queue in fixed-size blocks. append fills the last block and adds one only when it
 * is full, dropFront moves head_ and frees the blocks it has passed, and reads find byte i at
 * head_ + i.
 */
#include "server/net/chunked_bytes.h"

#include <algorithm>

namespace velmora::server {

// The copy rebuilds the source's bytes from its front, so it starts with head_ at zero.
ChunkedBytes::ChunkedBytes(const ChunkedBytes& other) { *this = other; }

ChunkedBytes& ChunkedBytes::operator=(const ChunkedBytes& other) {
  if (this == &other) return *this;
  clear();
  for (std::size_t at = 0; at < other.size_;) {
    std::uint8_t block[kChunk];
    const std::size_t n = std::min(kChunk, other.size_ - at);
    other.copyOut(at, n, block);
    append(block, n);
    at += n;
  }
  return *this;
}

void ChunkedBytes::append(const std::uint8_t* bytes, std::size_t n) {
  while (n > 0) {
    const std::size_t end = head_ + size_;
    // end is one past the last byte. When it equals the total room, the last block is full (or
    // there is none), so a block is added without zeroing.
    if (end == chunks_.size() * kChunk) chunks_.push_back(std::make_unique_for_overwrite<Chunk>());
    const std::size_t room = kChunk - end % kChunk;
    const std::size_t take = std::min(room, n);
    std::copy_n(bytes, take, chunks_.back()->bytes + end % kChunk);
    bytes += take;
    n -= take;
    size_ += take;
  }
}

void ChunkedBytes::dropFront(std::size_t n) {
  if (n >= size_) {
    clear();
    return;
  }
  head_ += n;
  size_ -= n;
  // Dropping 300 bytes with head_ at 100 gives 400, which frees one block and leaves head_ at 144.
  const std::size_t emptied = head_ / kChunk;
  if (emptied > 0) {
    chunks_.erase(chunks_.begin(), chunks_.begin() + static_cast<std::ptrdiff_t>(emptied));
    head_ %= kChunk;
  }
}

void ChunkedBytes::clear() {
  chunks_.clear();
  // Also returns the vector's own array, not only the blocks.
  chunks_.shrink_to_fit();
  head_ = 0;
  size_ = 0;
}

void ChunkedBytes::copyOut(std::size_t from, std::size_t n, std::uint8_t* out) const {
  std::size_t at = head_ + from;
  while (n > 0) {
    const std::size_t take = std::min(kChunk - at % kChunk, n);
    std::copy_n(chunks_[at / kChunk]->bytes + at % kChunk, take, out);
    out += take;
    at += take;
    n -= take;
  }
}

}  // namespace velmora::server
