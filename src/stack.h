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

// The waiting records occupy rstack[0, stack). Their order changes only by
// appending (push) and by the exchange of a pop, and since ties go to the
// highest index that order decides which of equally ranked records is popped.
struct CandidateStack {
  Ruler rstack[MAX_STACK];  // the records; [0, stack) are waiting
  int32_t stack = 0;        // number of waiting records
};

/// Stores a copy of r unless the stack is full (returns -1, no duplicate test)
/// or r equals a waiting record (returns 0, nothing stored). Returns 1 when
/// stored.
int pushr(CandidateStack& s, const Ruler& r);

/// Removes the best (POP_BEST) or worst (POP_WORST) record: it is exchanged
/// with the top record, and the returned index, the new count, is its slot.
/// Any other selector pops the top. Returns -2 when the stack is empty.
/// The popped record stays in its slot until the next push.
int popr(CandidateStack& s, int selector);

}  // namespace selvek
