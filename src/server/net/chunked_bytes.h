// Bytes added at the back and dropped from the front, held in blocks of
// kChunk bytes. A player's kept packets grow through a round and mostly go
// at its end; in one growing buffer each player would keep the room of its
// longest round (and up to twice that after the buffer's last doubling).
// Here a player holds only the blocks its packets fill, and a block that
// empties goes back to the allocator for whoever needs one next, so the
// memory of many playing players follows what they keep at this moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace velmora::server {

class ChunkedBytes {
 public:
  static constexpr std::size_t kChunk = 256;

  ChunkedBytes() = default;
  ChunkedBytes(const ChunkedBytes& other);
  ChunkedBytes& operator=(const ChunkedBytes& other);
  ChunkedBytes(ChunkedBytes&&) noexcept = default;
  ChunkedBytes& operator=(ChunkedBytes&&) noexcept = default;

  void append(const std::uint8_t* bytes, std::size_t n);
  // Drops the first n bytes (all of them when n is more).
  void dropFront(std::size_t n);
  void clear();

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  // Byte i from the front (i < size()).
  std::uint8_t operator[](std::size_t i) const {
    const std::size_t at = head_ + i;
    return chunks_[at / kChunk]->bytes[at % kChunk];
  }
  std::uint8_t& operator[](std::size_t i) {
    const std::size_t at = head_ + i;
    return chunks_[at / kChunk]->bytes[at % kChunk];
  }
  // Copies n bytes from byte `from` on into `out`.
  void copyOut(std::size_t from, std::size_t n, std::uint8_t* out) const;
  // Bytes held in blocks, for the memory figures.
  std::size_t heldBytes() const { return chunks_.size() * kChunk; }

 private:
  struct Chunk {
    std::uint8_t bytes[kChunk];
  };
  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::size_t head_ = 0;  // where the first byte sits in chunks_[0]
  std::size_t size_ = 0;
};

}  // namespace velmora::server
