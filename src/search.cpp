#include "search.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace selvek {

namespace {

// Acquire: what was written before the cancel, such as why, is seen after it.
bool cancelled(const Search& s) {
  return s.cancel != nullptr && s.cancel->load(std::memory_order_acquire);
}

// Ends a search early: leaves the stack empty for the next one.
Status abandon(Search& s, Status st) {
  while (s.cand.stack > 0) (void)popr(s.cand, 0);
  return st;
}

// Ends a cancelled search: counts the records still waiting, then leaves
// the stack empty.
Status stop(Search& s) {
  s.waiting = s.cand.stack;
  return abandon(s, Status::cancelled);
}

void traceBest(const Search& s, const Ruler& best) {
  // A failing trace stream is not a reason to stop the search.
  if (s.debug) (void)printVEK(s.trace, best, s.cand.stack);
}

}  // namespace

Ruler fullRuler(int32_t n) {
  assert(n < MAX_TAC);
  Ruler r{};
  for (int32_t i = 0; i <= n; ++i) r.tac[i] = i;
  r.t = n + 1;
  r.sum = 0;
  r.vek = n;
  calcChkvek(r);
  return r;
}

Ruler startPair() {
  Ruler r{};
  r.tac[1] = 1;
  r.chk[0] = 2;
  r.chk[1] = 1;
  r.t = 2;
  r.sum = 1;
  r.vek = 1;
  return r;
}

Status init(Search& s, int32_t n) {
  Ruler r = fullRuler(n);
  if (r.sum == 0) return Status::sum_zero;
  score(r);
  return pushSub(s, r, n);
}

namespace {

constexpr int MARK_WORDS = (MAX_TAC + 63) / 64;  // a bit set of mark positions

// The positions of r's marks whose removal would lose one of the distances
// 1..target, for an r that measures every one of them and none beyond: a
// mark is locked when it belongs to the only pair at some distance, or when
// it is the middle mark of the two pairs at a distance measured twice.
// The pairs at distance d start at the marks x for which x + d is a mark
// too: the set bits of marks & (marks >> d).
void lockedMarks(const Ruler& r, int32_t target, uint64_t* lockedAt) {
  std::fill(lockedAt, lockedAt + MARK_WORDS, 0);
  if (r.tac[r.t - 1] < 64) {
    // One word holds every mark: the common case of the short rulers that
    // take the longest searches.
    uint64_t marks = 0;
    for (int j = 0; j < r.t; ++j) marks |= uint64_t{1} << r.tac[j];
    uint64_t locked = 0;
    for (int32_t d = 1; d <= target; ++d) {
      const int32_t pairs = r.chk[d];
      if (pairs > 2) continue;
      uint64_t starts = marks & (marks >> d);
      assert(starts != 0);
      const int x = std::countr_zero(starts);
      if (pairs == 1) {
        locked |= uint64_t{1} << x | uint64_t{1} << (x + d);
      } else {
        starts &= starts - 1;
        const int y = std::countr_zero(starts);
        if (y == x + d) locked |= uint64_t{1} << y;
      }
    }
    lockedAt[0] = locked;
    return;
  }
  uint64_t marksAt[2 * MARK_WORDS] = {};  // zero words above, for shifted reads
  for (int j = 0; j < r.t; ++j) marksAt[r.tac[j] >> 6] |= uint64_t{1} << (r.tac[j] & 63);
  const auto lock = [lockedAt](int32_t x) { lockedAt[x >> 6] |= uint64_t{1} << (x & 63); };
  const int words = (r.tac[r.t - 1] >> 6) + 1;
  for (int32_t d = 1; d <= target; ++d) {
    const int32_t pairs = r.chk[d];
    if (pairs > 2) continue;
    const int q = d >> 6, shift = d & 63;
    int32_t previous = 0;  // the start of the first pair, once found
    int found = 0;
    for (int i = 0; i < words && found < pairs; ++i) {
      const uint64_t lo = marksAt[i + q], hi = marksAt[i + q + 1];
      uint64_t starts = marksAt[i] & (shift ? (lo >> shift | hi << (64 - shift)) : lo);
      for (; starts != 0 && found < pairs; starts &= starts - 1, ++found) {
        const int32_t x = i * 64 + std::countr_zero(starts);
        if (pairs == 1) {
          lock(x);
          lock(x + d);
        } else if (found == 1 && x == previous + d) {
          lock(x);
        }
        previous = x;
      }
    }
  }
}

// varianza of c, the child of r without the mark at index k, from the prefix
// sums of r's marks and squares. Below floor(a) + 1 a mark m adds
// m (floor(a) - m), from there on m (m - ceil(a)): over a run of marks that
// is floor(a) sum1 - sum2 or sum2 - ceil(a) sum1, all exact in integers, so
// the result is varianza's to the last bit.
double spread(const Ruler& r, int k, const Ruler& c, const int64_t* sum1, const int64_t* sum2) {
  const double a = c.ave;
  if (!(std::fabs(a) < 1 << 20)) return varianza(c);
  const auto below = static_cast<int64_t>(std::floor(a));
  const auto above = static_cast<int64_t>(std::ceil(a));
  const auto term = [&](int64_t m) { return m * (m > below ? m - above : below - m); };
  const int n = r.t;
  assert(n >= 2);
  const auto split = static_cast<int>(std::upper_bound(r.tac, r.tac + n, below) - r.tac);
  int64_t s =
      below * sum1[split] - sum2[split] + (sum2[n] - sum2[split]) - above * (sum1[n] - sum1[split]);
  // The removed mark adds nothing, nor does the child's first mark.
  s -= term(r.tac[k]) + term(r.tac[k == 0 ? 1 : 0]);
  return static_cast<double>(s) / (c.sum - c.tac[0]);
}

}  // namespace

Status pushSub(Search& s, const Ruler& r, int32_t target) {
  if (r.t == 0) return Status::found;
  // Every removal takes away r.t pairs, so either all children have pairs
  // left to average over or the first one already has none.
  if (r.sum - r.t == 0) return Status::sum_zero;
  assert(r.tac[0] == 0 && r.tac[r.t - 1] == target && target < MAX_TAC && r.t <= MAX_TAC);
  uint64_t lockedAt[MARK_WORDS];
  lockedMarks(r, target, lockedAt);
  uint64_t marks = 0;         // sum of the mark keys of r
  int64_t sum1[MAX_TAC + 1];  // sum1[j]: sum of r's first j marks
  int64_t sum2[MAX_TAC + 1];  // sum2[j]: sum of their squares
  sum1[0] = sum2[0] = 0;
  for (int j = 0; j < r.t; ++j) {
    marks += markKey(r.tac[j]);
    sum1[j + 1] = sum1[j] + r.tac[j];
    sum2[j + 1] = sum2[j] + int64_t{r.tac[j]} * r.tac[j];
  }
  const auto squares = static_cast<double>(sum2[r.t]);  // exact: below 2^53
  CandidateStack& cand = s.cand;
  for (int k = 0; k < r.t; ++k) {
    const int32_t x = r.tac[k];
    const bool keepsReach = target >= 1 && !(lockedAt[x >> 6] >> (x & 63) & 1);
    if (!keepsReach || cand.stack >= MAX_STACK) continue;
    const int32_t t = r.t - 1;
    const uint64_t key = headerKey(r.vek, t) + marks - markKey(x);
    const auto sameChild = [&](const Ruler& w) {
      if (w.vek != r.vek || w.t != t) return false;
      for (int j = 0; j < t; ++j)
        if (w.tac[j] != r.tac[j < k ? j : j + 1]) return false;
      return true;
    };
    if (holds(cand, key, sameChild)) continue;
    Ruler& c = freeSlot(cand);
    std::memcpy(c.chk, r.chk, sizeof c.chk);
    for (int j = 0; j < r.t; ++j) --c.chk[std::abs(r.tac[j] - x)];
    std::memcpy(c.tac, r.tac, sizeof(int32_t) * static_cast<std::size_t>(k));
    std::memcpy(c.tac + k, r.tac + k + 1, sizeof(int32_t) * static_cast<std::size_t>(t - k));
    c.t = t;
    c.sum = r.sum - r.t;
    c.vek = r.vek;
    // The scores as score(c) gives them, from r's sums.
    c.ave = static_cast<float>((squares - x * x) / c.sum);
    c.corr = static_cast<float>(spread(r, k, c, sum1, sum2) / static_cast<double>(c.ave));
    commit(cand, key);
  }
  return Status::found;
}

Status selvek(Search& s, int32_t n, Ruler& best) {
  if (cancelled(s)) return stop(s);
  const int i = popr(s.cand, POP_BEST);
  if (i == -2) return Status::stack_empty;
  best = at(s.cand, i);
  traceBest(s, best);
  while (s.cand.stack != 0) {
    if (cancelled(s)) return stop(s);
    (void)popr(s.cand, s.cand.stack > 1499 ? POP_BEST : POP_WORST);
    const Ruler& cur = take(s.cand);
    Status st = Status::found;
    if (cur.t < best.t || (cur.t == best.t && cur.corr > best.corr)) {
      best = cur;
      traceBest(s, best);
      st = pushSub(s, cur, n);
    } else if (static_cast<double>(cur.corr) * static_cast<double>(s.coeff) >
               static_cast<double>(best.corr)) {
      st = pushSub(s, cur, n);
    }
    if (st != Status::found) return abandon(s, st);
  }
  return Status::found;
}

Status addinit(Search& s, int32_t n) {
  pushAdd(s, startPair(), n);
  return Status::found;
}

namespace {

// The positions of a stored addition ruler's marks, all in [0, MAX_TAC).
struct MarkSet {
  uint64_t words[(MAX_TAC + 63) / 64] = {};

  explicit MarkSet(const Ruler& r) {
    for (int j = 0; j < r.t; ++j) {
      assert(r.tac[j] >= 0 && r.tac[j] < MAX_TAC);
      words[r.tac[j] >> 6] |= uint64_t{1} << (r.tac[j] & 63);
    }
  }
  bool has(int32_t p) const {
    return p >= 0 && p < MAX_TAC && (words[p >> 6] >> (p & 63) & 1);
  }
};

// addnpush, for a parent whose marks are already in a set.
void offer(Search& s, const Ruler& r, const MarkSet& marks, int32_t m, int32_t limit) {
  // A record without room for m, or a new distance beyond the table: dropped.
  if (r.t >= MAX_TAC || r.t == 0) return;
  if (std::abs(m - r.tac[0]) >= MAX_TAC || std::abs(m - r.tac[r.t - 1]) >= MAX_TAC) return;
  // r measures 1..vek, so the child's reach ends where the run from vek + 1
  // meets a distance that neither r nor the new mark measures.
  int32_t d = r.vek + 1;
  while (d < MAX_TAC && (r.chk[d] > 0 || marks.has(m - d) || marks.has(m + d))) ++d;
  const int32_t w = d - 1;
  if (w < m || w > limit) return;

  const int32_t t = r.t + 1;
  CandidateStack& cand = s.cand;
  if (cand.stack >= MAX_STACK) {
    // Full: the child takes the worst record's place only when it ranks above
    // it; otherwise the worst goes back on top. Rank alone decides, so a
    // losing child needs no marks.
    const Ruler& x = at(cand, popr(cand, POP_WORST));
    if (!(w > x.vek || (w == x.vek && t < x.t))) {
      restore(cand);
      return;
    }
  }

  // The child's marks in standard form, and its identity.
  int32_t sorted[MAX_TAC];
  const auto pos = static_cast<int>(std::upper_bound(r.tac, r.tac + r.t, m) - r.tac);
  std::memcpy(sorted, r.tac, sizeof(int32_t) * static_cast<std::size_t>(pos));
  sorted[pos] = m;
  std::memcpy(sorted + pos + 1, r.tac + pos, sizeof(int32_t) * static_cast<std::size_t>(r.t - pos));
  int32_t tac[MAX_TAC];
  normalizza(sorted, t, tac);
  uint64_t key = headerKey(w, t);
  for (int j = 0; j < t; ++j) key += MARK_KEYS[static_cast<std::size_t>(tac[j])];

  const auto sameChild = [&](const Ruler& other) {
    return other.vek == w && other.t == t &&
           std::memcmp(other.tac, tac, sizeof(int32_t) * static_cast<std::size_t>(t)) == 0;
  };
  if (holds(cand, key, sameChild)) return;
  Ruler& c = freeSlot(cand);
  std::memcpy(c.chk, r.chk, sizeof c.chk);
  for (int j = 0; j < pos; ++j) ++c.chk[m - r.tac[j]];
  for (int j = pos; j < r.t; ++j) ++c.chk[r.tac[j] - m];
  ++c.chk[0];
  std::memcpy(c.tac, tac, sizeof(int32_t) * static_cast<std::size_t>(t));
  c.t = t;
  c.sum = r.sum + t;
  c.vek = w;
  c.corr = r.corr;
  c.ave = r.ave;
  commit(cand, key);
}

}  // namespace

void pushAdd(Search& s, const Ruler& r, int32_t limit) {
  if (r.t == 0) return;
  const MarkSet marks(r);
  const int32_t step = r.vek + 1;
  const int32_t first = r.tac[0], last = r.tac[r.t - 1];
  for (int i = 0; i < r.t; ++i) {
    // A candidate MAX_TAC or more away from the first or the last mark is
    // dropped at once; skipping it here saves the call.
    const int32_t right = r.tac[i] + step, left = r.tac[i] - step;
    if (right - first < MAX_TAC) offer(s, r, marks, right, limit);
    if (last - left < MAX_TAC) offer(s, r, marks, left, limit);
  }
}

void addnpush(Search& s, const Ruler& r, int32_t m, int32_t limit) {
  assert(r.vek == calcVEK(r));
  offer(s, r, MarkSet(r), m, limit);
}

Status addvek(Search& s, int32_t n, Ruler& best) {
  if (cancelled(s)) return stop(s);
  const int i = popr(s.cand, POP_BEST);
  if (i == -2) return Status::stack_empty;
  best = at(s.cand, i);
  traceBest(s, best);
  pushAdd(s, best, n);
  while (s.cand.stack != 0) {
    if (cancelled(s)) return stop(s);
    (void)popr(s.cand, POP_WORST);
    const Ruler& cur = take(s.cand);
    if (cur.vek <= n && (cur.vek > best.vek || (cur.vek == best.vek && cur.t < best.t))) {
      best = cur;
      traceBest(s, best);
      pushAdd(s, best, n);
    }
    pushAdd(s, cur, n);
  }
  return Status::found;
}

Status search(Search& s, Mode mode, int32_t n, Ruler& best) {
  if (mode == Mode::selection) {
    const Status st = init(s, n);
    return st == Status::found ? selvek(s, n, best) : st;
  }
  const Status st = addinit(s, n);
  return st == Status::found ? addvek(s, n, best) : st;
}

}  // namespace selvek
