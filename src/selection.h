// The selection search: from the full ruler 0..N, marks are removed one at a
// time while the reach stays N.
#pragma once

#include <cstdint>

#include "ruler.h"
#include "search.h"

namespace selvek {

/// The selection search's start record: the marks 0..n with their distance
/// table, vek = n and no scores (sum is 0 for a negative n). Requires
/// n < MAX_TAC.
Ruler fullRuler(int32_t n);

/// Selection start: pushes every one-mark removal of 0..n that keeps reach
/// n. Requires n < MAX_TAC.
Status init(Search& s, int32_t n);

/// Pushes every one-mark removal of r whose reach is exactly target. r is a
/// selection record: its marks run from 0 to target and measure every
/// distance up to it, as those of init and its descendants do.
Status pushSub(Search& s, const Ruler& r, int32_t target);

/// Selection driver: runs on what init pushed, leaves the best in best.
/// Cancelled, it leaves in best the best so far (best is untouched when the
/// cancel comes before the first record is taken) and in s.waiting the
/// records that were still waiting.
Status selvek(Search& s, int32_t n, Ruler& best);

}  // namespace selvek
