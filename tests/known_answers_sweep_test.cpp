// Whole tables against the reference design that take seconds: labelled
// "sweep" in CTest with the other long runs.
//
// - -am 199: the pool fills to 3,000 records, so the addition search evicts,
//   for every number from 12 on. It goes through the program's normalization and printout.
// - -sm 50 1.5: past 1,500 records for every number from 15 on, and ties on
//   corr with the best for each of them but 18, up to hundreds of thousands
//   in one search.

#include <gtest/gtest.h>

#include "known_answers.h"

namespace {

// Each takes a few seconds, under ThreadSanitizer up to 100 s of processor
// time; the limit allows for a loaded machine with few cores.
constexpr int TIMEOUT_SECONDS = 480;

TEST(KnownAnswersSweep, AdditionUpTo199) {
  selvek_test::expectKnownAnswer({"addition_199.txt", {"-am", "199"}, 199}, TIMEOUT_SECONDS);
}

TEST(KnownAnswersSweep, SelectionUpTo50WithCoefficient1_5) {
  selvek_test::expectKnownAnswer({"selection_50_coeff_1.5.txt", {"-sm", "50", "1.5"}, 50},
                                 TIMEOUT_SECONDS);
}

}  // namespace
