#include "stack.h"

namespace selvek {

int gte(const Ruler& a, const Ruler& b) {
  return a.vek < b.vek || (a.vek == b.vek && a.t >= b.t);
}

int equal(const Ruler& a, const Ruler& b) {
  if (a.vek != b.vek || a.t != b.t) return 0;
  for (int i = 0; i < a.t; ++i)
    if (a.tac[i] != b.tac[i]) return 0;
  return 1;
}

int notinside(const Ruler& r, const Ruler* rs, int n) {
  for (int i = 0; i < n; ++i)
    if (equal(r, rs[i])) return 0;
  return 1;
}

int min(const Ruler* rs, int n) {
  int result = 0;
  for (int i = 0; i < n; ++i)
    if (gte(rs[result], rs[i])) result = i;
  return result;
}

int max(const Ruler* rs, int n) {
  int result = 0;
  for (int i = 0; i < n; ++i)
    if (gte(rs[i], rs[result])) result = i;
  return result;
}

void swap(int i, int j, Ruler* rs) {
  const Ruler tmp = rs[i];
  rs[i] = rs[j];
  rs[j] = tmp;
}

int pushr(CandidateStack& s, const Ruler& r) {
  if (s.stack >= MAX_STACK) return -1;
  if (s.stack != 0 && !notinside(r, s.rstack, s.stack)) return 0;
  s.rstack[s.stack++] = r;
  return 1;
}

int popr(CandidateStack& s, int selector) {
  if (s.stack < 1) return -2;
  if (selector == POP_BEST || selector == POP_WORST) {
    const int i = selector == POP_BEST ? min(s.rstack, s.stack) : max(s.rstack, s.stack);
    swap(i, s.stack - 1, s.rstack);
  }
  return --s.stack;
}

}  // namespace selvek
