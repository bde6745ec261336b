// Small helpers shared by the unit tests: building records from marks and
// reading them back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ruler.h"

namespace selvek::test {

/// A record with the given marks, each in [0, MAX_TAC), and reach; chk counts
/// every pair of marks at its distance (each mark with itself at 0) and sum
/// is the number of pairs counted.
inline Ruler ruler(const std::vector<int32_t>& marks, int32_t vek = 0) {
  Ruler r{};
  for (const int32_t m : marks) {
    if (m < 0 || m >= MAX_TAC) ADD_FAILURE() << "a record cannot hold the mark " << m;
    r.tac[r.t++] = static_cast<Mark>(m);
  }
  for (int i = 0; i < r.t; ++i)
    for (int j = i; j < r.t; ++j) {
      const int32_t d = std::abs(r.tac[j] - r.tac[i]);
      if (d < MAX_TAC) ++r.chk[d];
      ++r.sum;
    }
  r.vek = vek;
  return r;
}

/// The marks 0, 1, ..., n-1.
inline std::vector<int32_t> upTo(int32_t n) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < n; ++i) v.push_back(i);
  return v;
}

/// The marks in use, tac[0, t).
inline std::vector<int32_t> marks(const Ruler& r) {
  return std::vector<int32_t>(r.tac, r.tac + r.t);
}

/// The first n entries of the distance table.
inline std::vector<int32_t> chk(const Ruler& r, int n) {
  return std::vector<int32_t>(r.chk, r.chk + n);
}

/// Every field bit for bit, leftover marks included.
inline bool sameRecord(const Ruler& a, const Ruler& b) {
  return std::memcmp(a.tac, b.tac, sizeof a.tac) == 0 &&
         std::memcmp(a.chk, b.chk, sizeof a.chk) == 0 && a.t == b.t && a.sum == b.sum &&
         a.vek == b.vek && std::memcmp(&a.corr, &b.corr, sizeof a.corr) == 0 &&
         std::memcmp(&a.ave, &b.ave, sizeof a.ave) == 0;
}

/// The record line of r with stack as its s= field.
inline std::string line(const Ruler& r, int32_t stack = 0) {
  char buf[MAX_LINE];
  return std::string(buf, formatVEK(buf, r, stack));
}

}  // namespace selvek::test
