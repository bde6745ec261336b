// The sets a selection ruler carries, so that each child updates them from
// its parent's instead of working them out: the sums of its marks, its
// marks and the marks that must stay as bit sets, and below 64 its counts as
// bit planes and its mirror image. Here they are worked out from a ruler's
// marks and counts, for the start and for a ruler that carries none, and
// checked, for the builds with assertions.
#pragma once

#include <bit>
#include <cstdint>

#include "bits.h"
#include "ruler.h"

namespace selvek {

constexpr int32_t ONE_WORD_REACH = 64;  // rulers of a reach below this keep their marks in one word

// The marks that must stay for the distance d of a ruler whose marks are the
// bits of one word, when pairs pairs are left there: both marks of a single
// pair; of two pairs m, m + d and m + d, m + 2d, the middle one.
constexpr uint64_t lockedBy(uint64_t marks, int32_t d, int pairs) {
  const uint64_t starts = marks & marks >> d;
  if (pairs == 1) return starts | starts << d;
  if (pairs == 2) return (starts & starts >> d) << d;
  return 0;
}
static_assert(lockedBy(0b1011, 1, 1) == 0b11 && lockedBy(0b10101, 2, 2) == 0b100 &&
              lockedBy(0b110011, 4, 2) == 0);

// lockedBy for marks in several words (bitsAt with MARK_WORDS zero words
// above), added to lockedAt.
inline void lockByWords(const uint64_t* bitsAt, int32_t d, int count, uint64_t* lockedAt) {
  if (count > 2) return;
  uint64_t shifted[MARK_WORDS];
  shiftedDown(bitsAt, d, shifted);
  const auto lock = [lockedAt](int32_t x) { lockedAt[x >> 6] |= uint64_t{1} << (x & 63); };
  int32_t first = -1;  // the start of the first pair
  for (int w = 0; w < MARK_WORDS; ++w)
    for (uint64_t starts = bitsAt[w] & shifted[w]; starts != 0; starts &= starts - 1) {
      const int32_t x = w * 64 + std::countr_zero(starts);
      if (count == 1) {
        lock(x);
        lock(x + d);
        return;
      }
      if (first < 0) {
        first = x;
      } else {
        if (x == first + d) lock(x);
        return;
      }
    }
}

// The sums a selection ruler carries, worked out from its marks.
struct Sums {
  int32_t marks = 0;    // of the marks
  int32_t squares = 0;  // of their squares
  uint64_t powers = 0;  // of ALPHA^m
};

// The sums r carries.
inline Sums carriedSums(const Ruler& r) {
  return Sums{r.markSum, r.squareSum, r.powerSum};
}

/// The sums of r's marks, worked out.
Sums sumsOf(const Ruler& r);

/// The bit planes of the counts chk[1..63].
void countPlanes(const Count* chk, uint64_t* planes);

/// Writes the positions of r's marks into marksAt (2 * MARK_WORDS words, the
/// upper half zero) and into lockedAt those whose removal would lose one of
/// the distances 1..target, for an r that measures every one of them and
/// none beyond.
void lockedMarks(const Ruler& r, int32_t target, uint64_t* marksAt, uint64_t* lockedAt);

/// Works out the sums, the bit sets and, for marks below 64, the bit planes
/// and the mirror image of a selection ruler from its marks and counts; a
/// ruler without a reach gets empty sets.
void markSets(Ruler& r);

/// True when a selection ruler that carries its sets (bits[0] != 0) carries
/// what its marks give: the sets, sums and, below 64, the mirror image and
/// the bit planes worked out from its marks alone, and from 64 on its
/// counts too.
bool carriesItsOwn(const Ruler& r);

/// True when r's scores are score's, bit for bit.
bool scoredAsScore(const Ruler& r);

}  // namespace selvek
