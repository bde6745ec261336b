// Word and byte tricks: small functions on bit sets and packed bytes, with
// no search logic of their own.
#pragma once

#include <array>
#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "ruler.h"

namespace selvek {

// The bits of a set of MARK_WORDS words, from bit s on (out has MARK_WORDS
// words; in has MARK_WORDS zero words above).
constexpr void shiftedDown(const uint64_t* in, int32_t s, uint64_t* out) {
  const int q = s >> 6, bits = s & 63;
  for (int i = 0; i < MARK_WORDS; ++i) {
    const uint64_t lo = in[i + q], hi = in[i + q + 1];
    out[i] = bits ? (lo >> bits | hi << (64 - bits)) : lo;
  }
}
static_assert([] {
  uint64_t in[2 * MARK_WORDS] = {0b1001, 0b1};  // bits 0, 3 and 64
  uint64_t out[MARK_WORDS] = {};
  shiftedDown(in, 3, out);
  return out[0] == (0b1 | uint64_t{1} << 61) && out[1] == 0;
}());

// Eight bits as eight bytes of 0 or 1, bit i in byte i, looked up: the
// lookup is one load where working it out takes six operations.
constexpr std::array<uint64_t, 256> BYTES_OF = [] {
  std::array<uint64_t, 256> table{};
  for (std::size_t v = 0; v < 256; ++v)
    for (int i = 0; i < 8; ++i)
      if (v >> i & 1) table[v] |= uint64_t{1} << 8 * i;
  return table;
}();

constexpr uint64_t bytesOf(uint64_t eight) {
  assert(eight < 256);
  return BYTES_OF[eight];
}
static_assert(bytesOf(0b10000101) == 0x0100000000010001u);

// For each byte of a word and each of its values, the sum and the sum of
// squares of the positions (in the word) of its set bits: at most
// 8 * 63 and 8 * 63^2, so 16 bits each.
struct ByteSums {
  uint16_t sum1, sum2;
};
constexpr std::array<std::array<ByteSums, 256>, 8> BYTE_SUMS = [] {
  std::array<std::array<ByteSums, 256>, 8> table{};
  for (int byte = 0; byte < 8; ++byte)
    for (int v = 0; v < 256; ++v)
      for (int i = 0; i < 8; ++i)
        if (v >> i & 1) {
          const int m = 8 * byte + i;
          auto& e = table[static_cast<std::size_t>(byte)][static_cast<std::size_t>(v)];
          e.sum1 = static_cast<uint16_t>(e.sum1 + m);
          e.sum2 = static_cast<uint16_t>(e.sum2 + m * m);
        }
  return table;
}();

// The positions of the highest and the lowest set bit of x, which is not 0.
// std::countl_zero and std::countr_zero work for 0 as well, which costs a
// test and a move on the plain x86-64 the program is built for; these are
// one instruction.
constexpr int highestBit(uint64_t x) {
  assert(x != 0);
  return 63 ^ __builtin_clzll(x);
}
static_assert(highestBit(1) == 0 && highestBit(0x8000000000000101u) == 63);

constexpr int lowestBit(uint64_t x) {
  assert(x != 0);
  return __builtin_ctzll(x);
}
static_assert(lowestBit(0x8000000000000100u) == 8);

// Bit i % 64 of a word: the bit of position i in its word of a set.
constexpr uint64_t bitOf(int i) {
  return uint64_t{1} << (i & 63);
}
static_assert(bitOf(3) == 8 && bitOf(64 + 3) == 8);

// bitOf(x) for x below 256, looked up: one load where working it out takes
// two operations and a move.
constexpr std::array<uint64_t, 256> BIT_OF = [] {
  std::array<uint64_t, 256> table{};
  for (int x = 0; x < 256; ++x) table[static_cast<std::size_t>(x)] = bitOf(x);
  return table;
}();
static_assert(BIT_OF[3] == 8 && BIT_OF[64 + 3] == 8 && BIT_OF[255] == uint64_t{1} << 63);

// The bits below bit n, for n in [0, 64).
constexpr uint64_t lowBits(int n) {
  assert(n >= 0 && n < 64);
  return (uint64_t{1} << n) - 1;
}
static_assert(lowBits(0) == 0 && lowBits(3) == 0b111);

// The set bits of each byte of x, in that byte.
constexpr uint64_t bitsInBytes(uint64_t x) {
  x -= (x >> 1) & 0x5555555555555555u;
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  return (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
}
static_assert(bitsInBytes(0xff00000000070100u) == 0x0800000000030100u);

// The set bits of x. std::popcount is a library call on the plain x86-64
// the program is built for; this is a dozen instructions.
constexpr int bitsIn(uint64_t x) {
  return static_cast<int>((bitsInBytes(x) * 0x0101010101010101u) >> 56);
}
static_assert(bitsIn(0) == 0 && bitsIn(~uint64_t{0}) == 64 && bitsIn(0x8000000000000101u) == 3);

// The set bits of each byte value, looked up: one load.
constexpr std::array<uint8_t, 256> BITS_IN_BYTE = [] {
  std::array<uint8_t, 256> table{};
  for (std::size_t v = 0; v < 256; ++v) table[v] = static_cast<uint8_t>(bitsIn(v));
  return table;
}();
static_assert(BITS_IN_BYTE[0] == 0 && BITS_IN_BYTE[0b10110] == 3 && BITS_IN_BYTE[255] == 8);

// The bits of w in reverse order: bit i becomes bit 63 - i.
constexpr uint64_t reversed(uint64_t w) {
  w = (w >> 1 & 0x5555555555555555u) | (w & 0x5555555555555555u) << 1;
  w = (w >> 2 & 0x3333333333333333u) | (w & 0x3333333333333333u) << 2;
  w = (w >> 4 & 0x0f0f0f0f0f0f0f0fu) | (w & 0x0f0f0f0f0f0f0f0fu) << 4;
  w = (w >> 8 & 0x00ff00ff00ff00ffu) | (w & 0x00ff00ff00ff00ffu) << 8;
  w = (w >> 16 & 0x0000ffff0000ffffu) | (w & 0x0000ffff0000ffffu) << 16;
  return w >> 32 | w << 32;
}
static_assert(reversed(1) == uint64_t{1} << 63 &&
              reversed(0x8000000000000006u) == 0x6000000000000001u);

// The bytes of w in reverse order: byte i becomes byte 7 - i.
constexpr uint64_t bytesReversed(uint64_t w) {
  return __builtin_bswap64(w);
}
static_assert(bytesReversed(0x0102030405060708u) == 0x0807060504030201u);

// A set of MARK_WORDS words turned end to end in the table: bit MAX_TAC-1-m
// for each bit m of in. Reversing the words moves m to 64 * MARK_WORDS - 1 - m, which
// lies 64 * MARK_WORDS - MAX_TAC above.
constexpr void turnedSet(const uint64_t* in, uint64_t* out) {
  constexpr int SHIFT = 64 * MARK_WORDS - MAX_TAC;
  static_assert(SHIFT > 0 && SHIFT < 64);
  uint64_t words[MARK_WORDS + 1] = {};  // in's words reversed, in reverse order
  for (int q = 0; q < MARK_WORDS; ++q) words[q] = reversed(in[MARK_WORDS - 1 - q]);
  for (int q = 0; q < MARK_WORDS; ++q) out[q] = words[q] >> SHIFT | words[q + 1] << (64 - SHIFT);
}
static_assert([] {
  const uint64_t in[MARK_WORDS] = {0b11};  // bits 0 and 1
  uint64_t out[MARK_WORDS] = {};
  turnedSet(in, out);
  constexpr int top = MAX_TAC - 1;  // bits top and top - 1
  return out[top / 64] == (uint64_t{3} << (top % 64 - 1)) && out[0] == 0;
}());

// The mirror image of marks below 64 whose last is the mark last, as one
// word: bit last - m for each mark m.
constexpr uint64_t mirrorBits(uint64_t marks, int32_t last) {
  assert(last >= 0 && last < 64);
  return reversed(marks) >> (63 - last);
}
static_assert(mirrorBits(0b1011, 3) == 0b1101);  // 0, 1, 3 mirrored: 0, 2, 3

// The sum and the sum of squares of the positions of the bits of marks.
constexpr std::pair<int64_t, int64_t> bitSums(uint64_t marks) {
  int64_t sum1 = 0, sum2 = 0;
  for (std::size_t byte = 0; marks != 0; marks >>= 8, ++byte) {
    const ByteSums& e = BYTE_SUMS[byte][marks & 0xff];
    sum1 += e.sum1;
    sum2 += e.sum2;
  }
  return {sum1, sum2};
}
static_assert(bitSums(uint64_t{1} << 63 | 0b110) == std::pair<int64_t, int64_t>{66, 3974});

}  // namespace selvek
