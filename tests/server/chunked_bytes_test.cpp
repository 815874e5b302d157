#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <vector>

#include "server/net/chunked_bytes.h"

namespace velmora {
namespace {

using server::ChunkedBytes;

std::vector<std::uint8_t> contents(const ChunkedBytes& b) {
  std::vector<std::uint8_t> out(b.size());
  if (!out.empty()) b.copyOut(0, out.size(), out.data());
  return out;
}

// Appends and drops of every size, across block edges, against a plain
// queue of bytes: the contents, single bytes and copies agree, and the
// blocks held never exceed what the bytes need plus one partly used block
// at each end.
TEST(ChunkedBytes, HoldsWhatAQueueHoldsInNoMoreBlocksThanItNeeds) {
  std::mt19937 random(7);
  ChunkedBytes bytes;
  std::deque<std::uint8_t> model;
  std::uint8_t next = 1;
  for (int step = 0; step < 3000; ++step) {
    if (random() % 3 != 0) {
      std::vector<std::uint8_t> add(random() % 600);
      for (auto& b : add) b = next++;
      bytes.append(add.data(), add.size());
      model.insert(model.end(), add.begin(), add.end());
    } else {
      const std::size_t drop = random() % (model.size() + 50);
      bytes.dropFront(drop);
      model.erase(model.begin(), model.begin() + static_cast<std::ptrdiff_t>(std::min(drop, model.size())));
    }
    ASSERT_EQ(bytes.size(), model.size());
    ASSERT_LE(bytes.heldBytes(), model.size() + 2 * ChunkedBytes::kChunk - 2);
    if (!model.empty()) {
      const std::size_t i = random() % model.size();
      ASSERT_EQ(bytes[i], model[i]) << "byte " << i << " at step " << step;
    }
    if (step % 100 == 0) ASSERT_EQ(contents(bytes), std::vector<std::uint8_t>(model.begin(), model.end()));
  }
  const ChunkedBytes copy = bytes;
  EXPECT_EQ(contents(copy), contents(bytes));
  bytes.dropFront(bytes.size());
  EXPECT_EQ(bytes.heldBytes(), 0u);
  bytes.append(&next, 1);
  EXPECT_EQ(bytes[0], next);
  EXPECT_EQ(contents(copy).size(), copy.size());
}

}  // namespace
}  // namespace velmora
