// The candidate stack: a fixed pool of rulers waiting to be examined, with
// duplicate rejection and best/worst selection.
#pragma once

#include <cstdint>

#include "ruler.h"

namespace selvek {

constexpr int MAX_STACK = 3000;  // records the candidate stack holds
constexpr int POP_BEST = 1;      // popr selector: the best record
constexpr int POP_WORST = 2;     // popr selector: the worst record

/// 1 when a is no better than b: lower reach, or equal reach and at least as
/// many marks. Scores and marks play no part.
int gte(const Ruler& a, const Ruler& b);

/// 1 when a and b have the same reach, mark count and marks; chk, sum and the
/// scores are not compared.
int equal(const Ruler& a, const Ruler& b);

/// 0 when one of the first n records of rs is equal to r, else 1.
int notinside(const Ruler& r, const Ruler* rs, int n);

/// Index of the best of the first n records; ties go to the highest index.
int min(const Ruler* rs, int n);

/// Index of the worst of the first n records; ties go to the highest index.
int max(const Ruler* rs, int n);

/// Exchanges the whole records at i and j (i == j changes nothing).
void swap(int i, int j, Ruler* rs);

// Identity hashes. A record's key is headerKey(vek, t) plus the markKey of
// each of its marks, all modulo 2^64, so a search can derive a child's key
// from its parent's without reading every mark. Equal records have equal
// keys; the converse is checked with equal().
uint64_t markKey(int32_t mark);
uint64_t headerKey(int32_t vek, int32_t t);
uint64_t identity(const Ruler& r);

// Ranks: how good a (vek, t) pair is, higher is better. Defined for every
// record the stack takes: vek in [0, MAX_TAC), t in [0, MAX_TAC].
constexpr int RANKS = MAX_TAC * (MAX_TAC + 1);
constexpr int rankOf(int32_t vek, int32_t t) {
  return vek * (MAX_TAC + 1) + (MAX_TAC - t);
}

constexpr int POSITION_WORDS = (MAX_STACK + 63) / 64;
constexpr int RANK_WORDS = (RANKS + 63) / 64;
constexpr int SUMMARY_WORDS = (RANK_WORDS + 63) / 64;
constexpr int KEY_BUCKETS = 8192;  // duplicate-index chains, a power of two

// The waiting records occupy rstack[0, stack). Their order changes only by
// appending (push) and by the exchange of a pop, and since ties go to the
// highest index that order decides which of equally ranked records is popped.
//
// The two indexes answer exactly what the scans of notinside, min and max
// would, without reading the records:
// - duplicates: the slots chained by identity key, so a push compares only
//   the records whose key matches;
// - ranks: for every rank in use, the set of positions holding it, and the
//   set of ranks in use. The best record is the highest position of the
//   highest rank in use, the worst the highest position of the lowest rank:
//   min and max break ties towards the highest index in the same way.
// Everything is fixed-size; a search never allocates.
struct CandidateStack {
  Ruler rstack[MAX_STACK];  // the records; [0, stack) are waiting
  int32_t stack = 0;        // number of waiting records

  uint64_t key[MAX_STACK];    // identity key of the record in each waiting slot
  int16_t next[MAX_STACK];    // next slot in the same key chain, -1 at its end
  int16_t prev[MAX_STACK];    // previous slot in the chain, -1 at its head
  int16_t head[KEY_BUCKETS];  // first slot of each chain, 0 for none (stored + 1)

  uint16_t rank[MAX_STACK];  // rank of the record in each waiting slot
  uint16_t bucketOf[RANKS];  // positions set of each rank, 0 for none (stored + 1)
  uint64_t positions[MAX_STACK][POSITION_WORDS];  // the positions sets, one per rank in use
  int16_t members[MAX_STACK];                     // positions in each set
  int16_t freeSets[MAX_STACK];                    // sets released for reuse
  int32_t freeCount = 0;                          // entries in freeSets
  int32_t setsUsed = 0;                           // sets ever handed out
  uint64_t ranksInUse[RANK_WORDS];                // bit per rank with a waiting record
  uint64_t ranksSummary[SUMMARY_WORDS];           // bit per nonzero word of ranksInUse
};

/// Stores a copy of r unless the stack is full (returns -1, no duplicate test)
/// or r equals a waiting record (returns 0, nothing stored). Returns 1 when
/// stored. Requires r's vek and t to have a rank.
int pushr(CandidateStack& s, const Ruler& r);

/// Removes the best (POP_BEST) or worst (POP_WORST) record: it is exchanged
/// with the top record, and the returned index, the new count, is its slot.
/// Any other selector pops the top. Returns -2 when the stack is empty.
/// The popped record stays in its slot until the next push.
int popr(CandidateStack& s, int selector);

/// True when a waiting record has identity key k and satisfies same.
template <class Same>
bool holds(const CandidateStack& s, uint64_t k, Same same) {
  for (int i = s.head[k & (KEY_BUCKETS - 1)] - 1; i >= 0; i = s.next[i])
    if (s.key[i] == k && same(s.rstack[i])) return true;
  return false;
}

/// The slot the next push fills. Requires stack < MAX_STACK.
inline Ruler& freeSlot(CandidateStack& s) {
  return s.rstack[s.stack];
}

/// Makes the record written into freeSlot a waiting one, with identity key k.
/// The caller has checked that the stack is not full and holds no equal
/// record.
void commit(CandidateStack& s, uint64_t k);

}  // namespace selvek
