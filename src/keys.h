// Identity keys. A record's key mixes its reach and mark count with the sum,
// modulo 2^64, of ALPHA^m over its marks m. Moving every mark by s multiplies
// that sum by ALPHA^s, and mirroring the marks (m to L - m) makes it ALPHA^L
// times the sum of ALPHA^-m, so a search derives a child's key from two sums
// of its parent's without forming the child's marks. Equal records have equal
// keys; the converse is checked mark by mark. The candidate stack stores the
// keys; the searches derive them.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "ruler.h"

namespace selvek {

/// Multiplicative hashing: every bit of x reaches the high bits of the
/// product, which the duplicate index takes its chains from (keyBucket).
constexpr uint64_t mix(uint64_t x) {
  return x * 0xbf58476d1ce4e5b9u;
}

constexpr uint64_t ALPHA = 0x9e3779b97f4a7c15u;  // odd, so it has an inverse modulo 2^64
constexpr int MAX_POWER = MAX_TAC;  // a mark, a distance or a shift: below MAX_TAC either way

// ALPHA^e for every exponent a search meets, worked out once.
inline constexpr std::array<uint64_t, 2 * MAX_POWER + 1> POWERS = [] {
  uint64_t inverse = ALPHA;  // Newton's iteration doubles the correct low bits
  for (int i = 0; i < 6; ++i) inverse *= 2 - ALPHA * inverse;
  std::array<uint64_t, 2 * MAX_POWER + 1> p{};
  constexpr std::size_t zero = MAX_POWER;  // the index of ALPHA^0
  p[zero] = 1;
  for (std::size_t e = 1; e <= zero; ++e) {
    p[zero + e] = p[zero + e - 1] * ALPHA;
    p[zero - e] = p[zero - e + 1] * inverse;
  }
  return p;
}();

/// ALPHA^e; requires |e| <= MAX_POWER.
inline uint64_t power(int32_t e) {
  assert(e >= -MAX_POWER && e <= MAX_POWER);
  return POWERS[static_cast<std::size_t>(e) + MAX_POWER];
}

/// The key of a record of reach vek with t marks whose sum of ALPHA^m is marks.
inline uint64_t keyOf(int32_t vek, int32_t t, uint64_t marks) {
  // The reach in the high half, the mark count in the low one.
  const uint64_t shape =
      uint64_t{static_cast<uint32_t>(vek)} * (uint64_t{1} << 32) + static_cast<uint32_t>(t);
  return mix(marks ^ shape);
}

/// The sum of ALPHA^m over the marks of r.
inline uint64_t marksSum(const Ruler& r) {
  uint64_t sum = 0;
  for (int i = 0; i < r.t; ++i) sum += power(r.tac[i]);
  return sum;
}

/// keyOf r.
inline uint64_t identity(const Ruler& r) {
  return keyOf(r.vek, r.t, marksSum(r));
}

}  // namespace selvek
