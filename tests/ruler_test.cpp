/*
 * Tests the operations on a single ruler record: putting marks in, taking them out, finding the
 * reach, scoring, normalizing and printing. A record keeps its marks sorted beside a table of how
 * many pairs lie at each distance, where distance 0 counts the marks themselves. The add and sub
 * tests compare that table and its running sum with counts worked out separately, since both
 * functions carry them over from a source record they must leave unchanged. The reach is carried
 * over as well and is found afresh only by calcVEK. Scores depend on order: the average must be
 * stored before the variance is taken.
 */
#include "ruler.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "addition.h"
#include "rulers.h"
#include "search.h"
#include "selection.h"

namespace selvek {
namespace {

using test::chk;
using test::line;
using test::marks;
using test::ruler;
using test::sameRecord;
using test::upTo;

// A negative mark becomes the new 0 and the others move up by its size: -2 into 0 1 gives 0 2 3.
// With 0 150 and -49 the last mark lands on 199, the largest a record holds. A mark equal to one
// already there goes behind it, hence index 2 in the last row.
TEST(Insert, PutsTheMarkInSortedPositionAndReturnsItsIndex) {
  struct Case {
    const char* what;
    std::vector<int32_t> before;
    int32_t m;
    std::vector<int32_t> after;
    int index;
  };
  const Case cases[] = {
      {"empty record", {}, 5, {5}, 0},
      {"middle", {0, 1, 3}, 2, {0, 1, 2, 3}, 2},
      // Marks start at 0: the others move up to make room below.
      {"negative goes in front, all move up", {0, 1}, -2, {0, 2, 3}, 0},
      {"negative up to the span", {0, 150}, -49, {0, 49, 199}, 0},
      {"the largest mark", {0, 1}, MAX_TAC - 1, {0, 1, MAX_TAC - 1}, 2},
      {"largest goes last", {0, 1, 3}, 7, {0, 1, 3, 7}, 3},
      {"an equal mark stays in front", {0, 1, 3}, 1, {0, 1, 1, 3}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ruler r = ruler(c.before);
    EXPECT_EQ(insert(r, c.m), c.index);
    EXPECT_EQ(marks(r), c.after);
  }
}

// Refusal is -1 with the whole record unchanged. The last row is one step past the widest span
// accepted: -50 would push 150 up to 200, which is MAX_TAC.
TEST(Insert, RefusesAMarkWhenTheRecordIsFullOrTheSpanTooWide) {
  struct Case {
    const char* what;
    std::vector<int32_t> before;
    int32_t m;
  };
  const Case cases[] = {
      {"a full record", upTo(MAX_TAC), 50},
      {"a mark beyond the table", {0, 1}, MAX_TAC},
      {"into an empty record too", {}, MAX_TAC},
      {"a span of MAX_TAC to the left", {0, 150}, -50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ruler r = ruler(c.before);
    const Ruler before = r;
    EXPECT_EQ(insert(r, c.m), -1);
    EXPECT_TRUE(sameRecord(r, before));
  }
}

// A new mark is counted against each mark present and against itself at distance 0. Putting 3 into
// 0 1 5 gives the distances 3, 2, 2 and 0, so the sum grows by 4 and distance 2 gains two pairs.
TEST(Add, CountsTheNewMarksPairsUntilADistanceLeavesTheTable) {
  struct Case {
    const char* what;
    std::vector<int32_t> before;
    int32_t m;
    std::vector<int32_t> after;
    int32_t sumAdded;
    std::vector<std::pair<int, int32_t>> chkAdded;  // (distance, count)
    bool overflow;
  };
  const Case cases[] = {
      {"beyond the last mark", {0, 1}, 3, {0, 1, 3}, 3, {{0, 1}, {2, 1}, {3, 1}}, false},
      {"inside the ruler", {0, 1, 5}, 3, {0, 1, 3, 5}, 4, {{0, 1}, {2, 2}, {3, 1}}, false},
      {"distance 199 is counted", {0, 1}, 199, {0, 1, 199}, 3, {{0, 1}, {198, 1}, {199, 1}}, false},
      // Marks start at 0: -2 becomes 0 and the others move up by 2.
      {"to the left", {0, 1}, -2, {0, 2, 3}, 3, {{0, 1}, {2, 1}, {3, 1}}, false},
      // A distance of MAX_TAC or more cannot be held: nothing is counted.
      {"distance 200", {0, 1}, 200, {0, 1}, 0, {}, true},
      {"distance 210 to the left", {0, 150}, -60, {0, 150}, 0, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The reach of 9 is deliberately not that of the marks: add must pass it on untouched, and
    // only an overflow replaces it, with -1.
    Ruler src = ruler(c.before, 9);
    src.corr = 0.25f;
    src.ave = 7.5f;
    const Ruler copy = src;
    const Ruler r = add(src, c.m);
    EXPECT_TRUE(sameRecord(src, copy));
    EXPECT_EQ(marks(r), c.after);
    EXPECT_EQ(r.sum, src.sum + c.sumAdded);
    std::vector<int32_t> table = chk(src, MAX_TAC);
    // Starting from the source's own table means that any entry changed without being listed in
    // the row fails the comparison.
    for (const auto& [d, n] : c.chkAdded) table[static_cast<std::size_t>(d)] += n;
    EXPECT_EQ(chk(r, MAX_TAC), table);
    EXPECT_EQ(r.vek, c.overflow ? -1 : 9);
    EXPECT_EQ(r.corr, 0.25f);
    EXPECT_EQ(r.ave, 7.5f);
  }
}

TEST(Add, StartRecordOfTheAdditionSearch) {
  const Ruler src = startPair();
  EXPECT_EQ(marks(src), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(chk(src, 3), (std::vector<int32_t>{2, 1, 0}));
  // The start pair has a sum of 1, although its table holds two marks and one pair, 3 in all.
  // Adding a mark then raises the sum by 3, to 4, and not to the 6 that a full count gives.
  EXPECT_EQ(src.sum, 1);
  EXPECT_EQ(src.vek, 1);
  const Ruler r = add(src, 3);
  EXPECT_EQ(marks(r), (std::vector<int32_t>{0, 1, 3}));
  EXPECT_EQ(chk(r, 5), (std::vector<int32_t>{3, 1, 1, 1, 0}));
  EXPECT_EQ(r.sum, 4);
  // The marks 0 1 3 already reach 3, but add does not recompute the reach.
  EXPECT_EQ(r.vek, 1);
}

TEST(Add, AFullRecordComesBackMarkedAndUnchanged) {
  const Ruler src = ruler(upTo(MAX_TAC), MAX_TAC - 1);
  const Ruler copy = src;
  // Mark 100 would fit the range of marks, so the lack of a free place alone causes the refusal.
  const Ruler r = add(src, 100);
  EXPECT_TRUE(sameRecord(src, copy));
  EXPECT_EQ(r.vek, -1);
  EXPECT_EQ(r.t, MAX_TAC);
  EXPECT_EQ(marks(r), upTo(MAX_TAC));
}

// The edges of the byte-sized record: 200 marks, the mark 199, a count of 200.
TEST(CompactRecord, HoldsTheLargestRuler) {
  Ruler r = fullRuler(MAX_TAC - 1);
  EXPECT_EQ(r.t, MAX_TAC);
  EXPECT_EQ(r.tac[MAX_TAC - 1], MAX_TAC - 1);
  EXPECT_EQ(r.chk[0], MAX_TAC);
  EXPECT_EQ(r.chk[MAX_TAC - 1], 1);
  // 200 marks and 199 + 198 + ... + 1 pairs give 20100.
  EXPECT_EQ(r.sum, MAX_TAC * (MAX_TAC + 1) / 2);
  EXPECT_EQ(calcVEK(r), MAX_TAC - 1);
  score(r);
  // The squares of 0..199 over 20100 pairs.
  EXPECT_EQ(r.ave, static_cast<float>(2646700.0 / 20100));
  const std::string printed = line(r);
  EXPECT_TRUE(printed.starts_with("vek(199): (t=200 s=0) [ 0, 1, 2,")) << printed;
  EXPECT_NE(printed.find(",99,100,101,"), std::string::npos) << printed;
  EXPECT_NE(printed.find(",198,199] (corr = "), std::string::npos) << printed;
  // Removing a mark takes one from each count it shared.
  Ruler c;
  ASSERT_TRUE(sub(r, 100, c));
  EXPECT_EQ(c.t, MAX_TAC - 1);
  EXPECT_EQ(c.chk[0], MAX_TAC - 1);
  EXPECT_EQ(c.chk[99], MAX_TAC - 99 - 2);  // 1..99 and 101..199 both lost a pair
  // Mark 100 has only one partner at distance 100, the mark 0, because 200 lies outside the ruler.
  // One of the 100 pairs goes, which leaves 99.
  EXPECT_EQ(c.chk[100], MAX_TAC - 100 - 1);
  EXPECT_EQ(c.tac[100], 101);
}

// Distances after the first gap do not count: 0 1 4 measures 1, 3 and 4 but reaches only 1. A
// record without marks gives -1, which keeps it apart from a single mark with reach 0.
TEST(CalcVEK, IsTheUnbrokenRunOfDistancesFromOne) {
  struct Case {
    const char* what;
    std::vector<int32_t> marks;
    int32_t reach;
  };
  const Case cases[] = {
      {"no marks", {}, -1},
      {"one mark", {4}, 0},
      {"distance 1 missing", {0, 2}, 0},
      {"0 1 3 measures 1..3", {0, 1, 3}, 3},
      {"0 1 4 misses 2", {0, 1, 4}, 1},
      {"0..198 misses 199", upTo(MAX_TAC - 1), MAX_TAC - 2},
      {"every distance of the table", upTo(MAX_TAC), MAX_TAC - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(calcVEK(ruler(c.marks)), c.reach);
  }
}

// The table is rebuilt from nothing, while the sum is added to what was there. Four marks give the
// counts 4, 3, 2, 1, so a sum of 5 before becomes 15; a caller wanting the plain total must clear
// the sum first.
TEST(CalcChkvek, RebuildsTheTableOfAFullRulerAndAddsToSum) {
  struct Case {
    int32_t t;
    int32_t sumBefore;
  };
  for (const Case c : {Case{1, 0}, Case{4, 0}, Case{4, 5}, Case{MAX_TAC, 0}}) {
    SCOPED_TRACE(c.t);
    Ruler r{};
    for (int32_t i = 0; i < c.t; ++i) r.tac[i] = static_cast<Mark>(i);
    r.t = c.t;
    r.sum = c.sumBefore;
    for (Count& e : r.chk) e = 77;  // stale entries must go
    calcChkvek(r);
    for (int32_t d = 0; d < MAX_TAC; ++d) EXPECT_EQ(r.chk[d], d < c.t ? c.t - d : 0) << d;
    EXPECT_EQ(r.sum, c.sumBefore + c.t * (c.t + 1) / 2);
  }
}

// The full ruler 0..3 as the selection search builds it.
Ruler full0to3() {
  Ruler r = ruler({0, 1, 2, 3}, 3);
  // Four marks, then 3, 2 and 1 pairs at distances 1 to 3.
  EXPECT_EQ(r.sum, 10);
  score(r);
  return r;
}

TEST(Scores, FullRulerZeroToThree) {
  const Ruler r = ruler({0, 1, 2, 3});
  // The squares 0 + 1 + 4 + 9 divided by the sum of 10.
  EXPECT_DOUBLE_EQ(media(r), 1.4);
  const Ruler s = full0to3();
  EXPECT_EQ(s.ave, 1.4f);
  // Only mark 3 adds anything: 3 - 1.4 truncates to 1, and 3 times 1 over 10 is 0.3. The
  // differences of marks 1 and 2 both truncate to 0.
  EXPECT_DOUBLE_EQ(varianza(s), 0.3);
  // The average has been rounded to float before the division, so the expected value must divide
  // by 1.4f widened to double, not by 1.4.
  EXPECT_EQ(s.corr, static_cast<float>(0.3 / static_cast<double>(1.4f)));
  EXPECT_NEAR(s.corr, 0.214286, 1e-6);
}

TEST(Scores, MediaSquaresEveryMark) {
  Ruler r = ruler({2, 3});
  // Replaces the helper's own sum, to show that the divisor comes from the field and not from a
  // fresh count of pairs.
  r.sum = 4;
  EXPECT_DOUBLE_EQ(media(r), 13.0 / 4);
}

TEST(Scores, VarianzaTruncatesTowardZeroAndSkipsTheFirstMark) {
  struct Case {
    const char* what;
    std::vector<int32_t> marks;
    int32_t sum;
    float ave;
    double expected;
  };
  const Case cases[] = {
      // 1 - 1.4 truncates to 0, not to -1.
      {"0..3", {0, 1, 2, 3}, 10, 1.4f, 0.3},
      {"differences on both sides", {0, 1, 5}, 4, 3.0f, (1 * 2 + 5 * 2) / 4.0},
      {"divisor is sum minus the first mark", {2, 3}, 5, 0.5f, 3 * 2 / 3.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ruler r = ruler(c.marks);
    r.sum = c.sum;
    r.ave = c.ave;
    EXPECT_DOUBLE_EQ(varianza(r), c.expected);
  }
}

// A lone mark 1 with sum 1 has nothing to add up and a divisor of 1 - 1. Floating-point division
// turns these cases into NaN or infinity, so callers have to expect such scores.
TEST(Scores, VarianzaWithAZeroDivisorIsNotAnError) {
  Ruler r = ruler({1});
  r.sum = 1;
  r.ave = 1.0f;
  EXPECT_TRUE(std::isnan(varianza(r)));  // 0 / 0
  r = ruler({0, 4});
  r.sum = 0;
  r.ave = 1.0f;
  EXPECT_TRUE(std::isinf(varianza(r)));  // 12 / 0
}

// Mark 2 takes four counts with it: itself, distance 2 to mark 0, and distance 1 to each of 1 and
// 3. The sum falls from 10 to 6, and distances 1 to 3 are still measured once each.
TEST(Sub, RemovesAMiddleMarkWithItsPairsAndRescores) {
  const Ruler src = full0to3();
  const Ruler copy = src;
  Ruler r;
  ASSERT_TRUE(sub(src, 2, r));
  EXPECT_TRUE(sameRecord(src, copy));
  EXPECT_EQ(marks(r), (std::vector<int32_t>{0, 1, 3}));
  EXPECT_EQ(chk(r, MAX_TAC), chk(ruler({0, 1, 3}), MAX_TAC));
  EXPECT_EQ(chk(r, 4), (std::vector<int32_t>{3, 1, 1, 1}));
  EXPECT_EQ(r.sum, 6);
  EXPECT_EQ(r.vek, 3);
  EXPECT_EQ(r.ave, static_cast<float>(10.0 / 6));
  EXPECT_EQ(r.corr, static_cast<float>(3.0 / 6 / static_cast<double>(r.ave)));
  EXPECT_EQ(line(r), "vek( 3): (t= 3 s=0) [ 0, 1, 3] (corr = 0.300000 ave = 1.666667)\n");
}

TEST(Sub, UndoesExactlyThePairsOfTheRemovedMark) {
  // Two removals in a row from 0..9, each checked against a table counted
  // from the remaining marks alone.
  const Ruler src = ruler(upTo(10), 9);
  for (int k = 0; k < src.t; ++k) {
    Ruler once;
    ASSERT_TRUE(sub(src, k, once));
    // The second index refers to the record that has already lost a mark, so the expected list
    // below must erase in the same order, k before j.
    for (int j = 0; j < once.t; ++j) {
      SCOPED_TRACE(::testing::PrintToString(std::make_pair(k, j)));
      Ruler twice;
      ASSERT_TRUE(sub(once, j, twice));
      std::vector<int32_t> left = upTo(10);
      left.erase(left.begin() + k);
      left.erase(left.begin() + j);
      const Ruler expected = ruler(left);
      EXPECT_EQ(marks(twice), left);
      EXPECT_EQ(chk(twice, MAX_TAC), chk(expected, MAX_TAC));
      EXPECT_EQ(twice.sum, expected.sum);
      // The reach stays 9 even where it no longer holds, as when mark 0 is gone and 9 cannot be
      // measured. After sub a caller must run calcVEK to learn the true reach.
      EXPECT_EQ(twice.vek, 9);
      double squares = 0;
      for (const int32_t m : left) squares += m * m;
      EXPECT_EQ(twice.ave, static_cast<float>(squares / expected.sum));
    }
  }
}

// Removing mark 0 leaves mark 1 where it was, not shifted to 0. Its average is 1/1, while the
// variance divides 0 by 1 - 1, so the correlation is NaN and sub still returns true.
TEST(Sub, TheLastPairLeftGivesANaNScoreWithoutFailing) {
  const Ruler src = ruler({0, 1}, 1);
  ASSERT_EQ(src.sum, 3);
  Ruler r;
  ASSERT_TRUE(sub(src, 0, r));
  EXPECT_EQ(marks(r), (std::vector<int32_t>{1}));
  EXPECT_EQ(chk(r, 2), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(r.sum, 1);
  EXPECT_EQ(r.ave, 1.0f);
  EXPECT_TRUE(std::isnan(r.corr));
}

// Taking the only mark brings the sum from 1 to 0, which leaves no divisor for the average. Sub
// reports this by returning false, and the test makes no claim about the output record.
TEST(Sub, FailsWhenNoPairIsLeftToAverageOver) {
  const Ruler src = ruler({0}, 0);
  ASSERT_EQ(src.sum, 1);
  Ruler r;
  EXPECT_FALSE(sub(src, 0, r));
}

// Gaps are compared in pairs from both ends inwards, and one pair with the wider gap in front is
// enough to mirror. Gaps 2 1 3 1 pair up as (2, 1) and (1, 3), so 0 2 3 6 7 becomes 0 1 4 5 7.
// Normalizing that result mirrors it back, so the function must not be relied on to give one form
// for a ruler and its mirror image, nor be applied twice.
TEST(Normalizza, MirrorsWhenAFrontGapIsWiderThenShiftsToZero) {
  struct Case {
    const char* what;
    std::vector<int32_t> before;
    std::vector<int32_t> after;
  };
  const Case cases[] = {
      {"no marks", {}, {}},
      {"one mark is shifted", {5}, {0}},
      {"two marks are never mirrored", {-1, 0}, {0, 1}},
      {"two marks, wide gap", {3, 10}, {0, 7}},
      {"gaps 2 1 are mirrored", {-2, 0, 1}, {0, 1, 3}},
      {"gaps 2 1 away from zero", {4, 6, 7}, {0, 1, 3}},
      {"gaps 1 2 stay", {0, 1, 3}, {0, 1, 3}},
      {"gaps 1 2 are only shifted", {-5, -4, -2}, {0, 1, 3}},
      {"gaps 1 2 4 5 stay", {0, 1, 3, 7, 12}, {0, 1, 3, 7, 12}},
      {"equal pairs stay", {0, 1, 3, 4}, {0, 1, 3, 4}},
      // Pair (2, 1) sets the flag although pair (1, 3) goes the other way.
      {"gaps 2 1 3 1", {0, 2, 3, 6, 7}, {0, 1, 4, 5, 7}},
      // Its mirror image is mirrored back: pair (3, 1) sets the flag.
      {"gaps 1 3 1 2", {0, 1, 4, 5, 7}, {0, 2, 3, 6, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int n = static_cast<int>(c.before.size());
    // The forms on plain marks, which may lie below 0 as a search has them
    // before they are kept; the copying one leaves its source.
    std::vector<int32_t> copy(c.before.size());
    // The copying form runs first, while the case's marks are still untouched; the form that works
    // in place gets its own copy.
    normalizza(c.before.data(), n, copy.data());
    EXPECT_EQ(copy, c.after);
    std::vector<int32_t> inPlace = c.before;
    normalizza(inPlace.data(), n);
    EXPECT_EQ(inPlace, c.after);
    // A record holds marks from 0 on.
    if (std::all_of(c.before.begin(), c.before.end(), [](int32_t m) { return m >= 0; })) {
      Ruler r = ruler(c.before);
      normalizza(r);
      EXPECT_EQ(marks(r), c.after);
    }
  }
}

// Mirroring and shifting keep every distance between marks, so the table, sum, reach and scores
// stay valid and must not be altered.
TEST(Normalizza, TouchesOnlyTheMarks) {
  Ruler r = ruler({2, 4, 5}, 3);
  r.corr = 0.5f;
  r.ave = 2.0f;
  Ruler expected = r;
  expected.tac[0] = 0;
  expected.tac[1] = 1;
  expected.tac[2] = 3;
  normalizza(r);
  EXPECT_TRUE(sameRecord(r, expected));
}

// Widths are minimums: a number with more digits than its field pushes the text along instead of
// being cut. The reach is printed as unsigned, so -1 comes out as 4294967295. The unsorted marks
// of the last row show that the line follows the order of the record.
TEST(FormatVEK, WritesTheRecordLine) {
  struct Case {
    const char* what;
    std::vector<int32_t> marks;
    int32_t vek;
    float corr;
    float ave;
    int32_t stack;
    const char* expected;
  };
  const Case cases[] = {
      {"one-digit fields",
       {0, 1, 3},
       3,
       0.3f,
       1.6666666f,
       0,
       "vek( 3): (t= 3 s=0) [ 0, 1, 3] (corr = 0.300000 ave = 1.666667)\n"},
      {"two digits fill the width",
       {0, 2, 3, 4, 9, 10},
       10,
       1.0f / 3,
       10.0f,
       0,
       "vek(10): (t= 6 s=0) [ 0, 2, 3, 4, 9,10] (corr = 0.333333 ave = 10.000000)\n"},
      {"two-digit count",
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12},
       12,
       0.285444f,
       6.782051f,
       0,
       "vek(12): (t=12 s=0) [ 0, 1, 2, 3, 4, 5, 6, 7, 8, 9,10,12] (corr = 0.285444 ave = "
       "6.782051)\n"},
      {"three digits follow the comma",
       {0, 5, 150, 199},
       199,
       0.0f,
       0.0f,
       2999,
       "vek(199): (t= 4 s=2999) [ 0, 5,150,199] (corr = 0.000000 ave = 0.000000)\n"},
      {"one mark, no comma",
       {7},
       0,
       0.0f,
       0.0f,
       1,
       "vek( 0): (t= 1 s=1) [ 7] (corr = 0.000000 ave = 0.000000)\n"},
      {"a negative reach prints unsigned",
       {199, 0},
       -1,
       -0.5f,
       0.0f,
       0,
       "vek(4294967295): (t= 2 s=0) [199, 0] (corr = -0.500000 ave = 0.000000)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Ruler r = ruler(c.marks, c.vek);
    r.corr = c.corr;
    r.ave = c.ave;
    EXPECT_EQ(line(r, c.stack), c.expected);
  }
}

TEST(FormatVEK, TheLongestLineFits) {
  Ruler r{};
  // 255 is more than a kept mark can be, but like 199 it takes three digits, so each place has its
  // widest form.
  for (Mark& m : r.tac) m = UINT8_MAX;
  r.t = MAX_TAC;
  // Printed as unsigned this is 2147483648, ten digits, the most that 32 bits can need. The stack
  // count below uses the same value.
  r.vek = INT32_MIN;
  r.corr = -FLT_MAX;
  r.ave = -FLT_MAX;
  char buf[MAX_LINE];
  // The parts add up to 951 characters, so MAX_LINE needs at least 952 with the closing null. A
  // change to the format must keep this sum and the buffer size in step.
  const std::size_t n = formatVEK(buf, r, INT32_MIN);
  // 39 before the marks, 199 of "255," and the last mark, then the scores:
  // 47 characters each for -FLT_MAX.
  EXPECT_EQ(n, 39u + 199u * 4u + 3u + 10u + 47u + 7u + 47u + 2u);
  // Reading up to the null must give the same text as the returned length, which shows that the
  // length leaves the null out.
  EXPECT_EQ(std::string(buf), std::string(buf, n));
  const std::string tail = " ave = -340282346638528859811704183484516925440.000000)\n";
  EXPECT_EQ(std::string(buf, n).substr(n - tail.size()), tail);
}

TEST(PrintVEK, WritesTheLineAndFlushes) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  Ruler r = ruler({0, 1, 3}, 3);
  r.corr = 0.3f;
  r.ave = 1.6666666f;
  ASSERT_TRUE(printVEK(f, r, 0));
  // Read past the stream's buffer: the bytes must already be in the file.
  char buf[256];
  // Reads through the descriptor and before fclose, which would itself flush and so hide a missing
  // flush in printVEK.
  const ssize_t n = pread(fileno(f), buf, sizeof buf, 0);
  // A failed read gives -1; treating it as length 0 makes the comparison fail cleanly instead of
  // turning into a huge size.
  EXPECT_EQ(std::string(buf, n > 0 ? static_cast<std::size_t>(n) : 0u),
            "vek( 3): (t= 3 s=0) [ 0, 1, 3] (corr = 0.300000 ave = 1.666667)\n");
  std::fclose(f);
}

TEST(PrintVEK, ReportsAFailingStream) {
  // On Linux this device opens normally and fails each write with ENOSPC. A short line can sit in
  // the stream's buffer without an error, so the failure shows up only because printVEK flushes
  // before it returns.
  std::FILE* f = std::fopen("/dev/full", "w");
  ASSERT_NE(f, nullptr);
  // Cleared first, so an error number left by an earlier call cannot satisfy the check below.
  errno = 0;
  EXPECT_FALSE(printVEK(f, ruler({0, 1}, 1), 0));
  EXPECT_EQ(errno, ENOSPC);
  std::fclose(f);
}

}  // namespace
}  // namespace selvek
