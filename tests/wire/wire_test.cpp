#include <gtest/gtest.h>

#include "wire/byte_order.h"
#include "wire/gbk.h"
#include "wire/text.h"

using namespace velmora::wire;

TEST(ByteOrder, LittleAndBigEndianRoundTripAndBounds) {
  Packet p;
  ASSERT_TRUE(writeLE<std::int32_t>(p, 20, -2));
  EXPECT_EQ(p[20], 0xFE);
  EXPECT_EQ(p[23], 0xFF);
  EXPECT_EQ(i32le(p, 20), -2);
  ASSERT_TRUE(writeBE<std::int32_t>(p, 40, 0x01020304));
  EXPECT_EQ(p[40], 1);
  EXPECT_EQ(p[43], 4);
  EXPECT_EQ(i32be(p, 40), 0x01020304);
  // The last four bytes fit; one further does not.
  EXPECT_TRUE(readLE<std::uint32_t>(p, 268).has_value());
  EXPECT_FALSE(readLE<std::uint32_t>(p, 269).has_value());
  EXPECT_FALSE(writeLE<std::uint16_t>(p, 271, 1));
  EXPECT_FALSE(readBE<std::uint16_t>(p, static_cast<std::size_t>(-1)).has_value());
}

TEST(Gbk, KnownBytesBothWays) {
  EXPECT_EQ(utf8ToGbk("a中b"), std::string("a\xD6\xD0" "b"));
  EXPECT_EQ(gbkToUtf8("a\xD6\xD0" "b"), "a中b");
  // An unpaired lead byte is replaced, not dropped silently or read past.
  EXPECT_EQ(gbkToUtf8("x\xD6"), "x\xEF\xBF\xBD");
  // A character GBK lacks becomes one '?'.
  EXPECT_EQ(utf8ToGbk("a😀b"), "a?b");
}

TEST(Text, DoubleByteFieldNeverSplitsACharacter) {
  Packet p;
  // Field of 3 bytes holding 中中: only one whole character fits.
  EXPECT_EQ(writeText(p, {16, 3}, "中中"), 2u);
  EXPECT_EQ(p[18], 0);
  EXPECT_EQ(readDoubleByteText(p, {16, 3}), "中");
  // A lead byte in the field's last byte is dropped when reading.
  p[16] = 'a';
  p[17] = 0xD6;
  EXPECT_EQ(rawDoubleByteText(p, {16, 2}), "a");
  // Fields are clamped to the packet.
  p[271] = 'z';
  EXPECT_EQ(rawSingleByteText(p, {271, 50}), "z");
  EXPECT_EQ(rawSingleByteText(p, {400, 5}), "");
}

TEST(Text, SingleByteTextEndsAtZeroOrFieldEnd) {
  Packet p;
  writeRawText(p, {16, 16}, "alice");
  EXPECT_EQ(readSingleByteText(p, {16, 16}), "alice");
  writeRawText(p, {32, 4}, "abcdefgh");
  EXPECT_EQ(readSingleByteText(p, {32, 4}), "abcd");
  EXPECT_EQ(p[36], 0);
}
