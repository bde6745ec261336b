// The two searches: selection (remove marks from 0..N while the reach stays
// N) and addition (grow from 0, 1 while the reach stays within N).
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "ruler.h"
#include "stack.h"

namespace selvek {

enum class Mode { addition, selection };

// How a search ended. Anything but found ends the whole run.
enum class Status {
  found,        // best holds the result
  stack_empty,  // nothing to start from
  sum_zero,     // a record with no pair left to average over
  cancelled,    // stopped from outside before it finished
};

// Everything one search works on. A search finds the stack empty and leaves
// it empty (also when it is cancelled), so one context serves any number of
// searches in a row; searches that run at once each need their own.
struct Search {
  int32_t debug = 0;                          // 1: write each new best to trace
  float coeff = 0.5f;                         // selection pruning coefficient
  std::FILE* trace = stderr;                  // where debug lines go
  const std::atomic<bool>* cancel = nullptr;  // when set and true: stop at the next record
  int32_t waiting = 0;  // records that were waiting when the last search was cancelled
  CandidateStack cand;  // the open candidates, last: its pool ends the context
};

/// The selection search's start record: the marks 0..n with their distance
/// table, vek = n and no scores (sum is 0 for a negative n). Requires
/// n < MAX_TAC.
Ruler fullRuler(int32_t n);

/// The addition search's start record: the marks 0 and 1, reach 1, zero
/// scores.
Ruler startPair();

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

/// Addition start: pushes the admissible extensions of 0, 1.
Status addinit(Search& s, int32_t n);

/// Offers r, an addition record, extended at each mark by reach + 1 to the
/// right, then the left.
void pushAdd(Search& s, const Ruler& r, int32_t limit);

/// Adds mark m to a copy of r and keeps it if its reach covers m and stays
/// within limit; on a full stack it takes the place of the worst record when
/// it ranks above it. r is an addition record: normalized, with vek its reach,
/// as those of addinit and its descendants are. Its distance table is not
/// read: the addition records the search stores leave it out, and
/// the distances are worked out from the marks of those that are expanded.
void addnpush(Search& s, const Ruler& r, int32_t m, int32_t limit);

/// Addition driver: runs on what addinit pushed (records as the search
/// stores them, which carry their key sums), leaves the best in best;
/// cancelled, it leaves best and s.waiting as selvek does.
Status addvek(Search& s, int32_t n, Ruler& best);

/// One whole search of the given mode for n: the start step, then the driver.
/// best is a record as the search keeps it: its marks, reach, mark count,
/// pair counter and scores are what the result line shows; its distance
/// table may have been left out (see Ruler).
Status search(Search& s, Mode mode, int32_t n, Ruler& best);

}  // namespace selvek
