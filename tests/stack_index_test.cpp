// The indexed candidate stack against the linear scans it stands in for: long
// random runs of pushes and pops must give the same answers and leave the
// records in the same order after every step.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "linear/linear.h"
#include "stack.h"

namespace selvek {
namespace {

struct Pair {
  std::unique_ptr<CandidateStack> fast = std::make_unique<CandidateStack>();
  std::unique_ptr<linear::LinearStack> plain = std::make_unique<linear::LinearStack>();

  void expectSameOrder(int step) const {
    ASSERT_EQ(fast->stack, plain->stack) << "step " << step;
    for (int i = 0; i < fast->stack; ++i)
      ASSERT_TRUE(equal(at(*fast, i), plain->rstack[i])) << "step " << step << " slot " << i;
  }
};

// Few distinct reaches, counts and marks, so that ties and duplicates are
// the rule rather than the exception.
Ruler randomRuler(std::mt19937& rng, int spread) {
  Ruler r{};
  r.vek = std::uniform_int_distribution<int>(0, spread)(rng);
  r.t = std::uniform_int_distribution<int>(1, 4)(rng);
  for (int i = 0; i < r.t; ++i) r.tac[i] = std::uniform_int_distribution<int>(0, spread)(rng);
  r.corr = std::uniform_real_distribution<float>(0, 1)(rng);  // never compared
  return r;
}

void runRandom(unsigned seed, int steps, int spread, int pushPercent) {
  std::mt19937 rng(seed);
  Pair p;
  for (int step = 0; step < steps; ++step) {
    const int what = std::uniform_int_distribution<int>(0, 99)(rng);
    if (what < pushPercent) {
      const Ruler r = randomRuler(rng, spread);
      ASSERT_EQ(pushr(*p.fast, r), linear::pushr(*p.plain, r)) << "push at step " << step;
    } else {
      const int selector = what % 3 == 0 ? 3 : (what % 2 == 0 ? POP_BEST : POP_WORST);
      const int i = popr(*p.fast, selector);
      ASSERT_EQ(i, linear::popr(*p.plain, selector)) << "pop at step " << step;
      if (i >= 0) {
        ASSERT_TRUE(equal(at(*p.fast, i), p.plain->rstack[i])) << "step " << step;
      }
    }
    p.expectSameOrder(step);
    if (testing::Test::HasFatalFailure()) return;
  }
}

TEST(StackIndex, TiesAndDuplicatesAgreeWithScans) {
  runRandom(1, 20000, 3, 60);
}

TEST(StackIndex, WideRanksAgreeWithScans) {
  runRandom(2, 20000, 12, 55);
}

// Pushes outweigh pops: the stack fills to 3000 and stays near full, so the
// full-stack refusal and pops from a crowded stack are exercised.
TEST(StackIndex, FullStackAgreesWithScans) {
  runRandom(3, 12000, 9, 80);
}

TEST(StackIndex, ReusedAfterEmptyingAgreesWithScans) {
  std::mt19937 rng(4);
  Pair p;
  for (int round = 0; round < 3; ++round) {
    for (int k = 0; k < 500; ++k) {
      const Ruler r = randomRuler(rng, 9);
      ASSERT_EQ(pushr(*p.fast, r), linear::pushr(*p.plain, r));
    }
    while (p.fast->stack > 0) {
      const int selector = p.fast->stack % 2 ? POP_BEST : POP_WORST;
      ASSERT_EQ(popr(*p.fast, selector), linear::popr(*p.plain, selector));
      p.expectSameOrder(round);
    }
    EXPECT_EQ(popr(*p.fast, POP_BEST), -2);
    EXPECT_EQ(linear::popr(*p.plain, POP_BEST), -2);
  }
}

}  // namespace
}  // namespace selvek
