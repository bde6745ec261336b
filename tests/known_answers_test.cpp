// Whole tables of the selection search against the reference design, and a
// multiple run with nothing to search under a memory limit. The long tables
// are in known_answers_sweep_test.cpp.
//
// What the runs drive the driver through (counted per number of the run):
// - -sm 199 (0.5), -sm 199 0 and -sm 199 1 print the same table: the pool
//   passes 1,500 records, so the best-first pops run, for 150 numbers; it
//   fills to 3,000 records, so children are lost, for 121 of them (the first
//   is 74); a popped record ties with the best on marks and corr for 38, 48
//   and 63; with the coefficient 1 the same three have corr * coeff equal to
//   the best's corr, where the pruning comparison decides.
// - -sm 199 1.2: past 1,500 records for 182 numbers, full for 118, ties on
//   corr with the best in 63 numbers.
// - -sm 24 2: past 1,500 records for 15..24, ties on corr for 14..24, and
//   corr * coeff equal to the best's corr for 13.
// These go through the program's scoring and printout, which the in-process
// comparison with the reference design shares with the program.

#include "known_answers.h"

#include <gtest/gtest.h>

#include <string>

#include "process_run.h"

namespace {

// The longest, -sm 24 2, takes about a second, half a minute under
// ThreadSanitizer; the limit allows for a loaded machine.
constexpr int TIMEOUT_SECONDS = 240;

class KnownAnswers : public testing::TestWithParam<selvek_test::KnownAnswer> {};

TEST_P(KnownAnswers, WholeTableIsTheReferenceDesigns) {
  selvek_test::expectKnownAnswer(GetParam(), TIMEOUT_SECONDS);
}

INSTANTIATE_TEST_SUITE_P(
    Selection, KnownAnswers,
    testing::Values(selvek_test::KnownAnswer{"selection_199.txt", {"-sm", "199"}, 199},
                    selvek_test::KnownAnswer{"selection_199_coeff_0.txt", {"-sm", "199", "0"}, 199},
                    selvek_test::KnownAnswer{"selection_199_coeff_1.txt", {"-sm", "199", "1"}, 199},
                    selvek_test::KnownAnswer{
                        "selection_199_coeff_1.2.txt", {"-sm", "199", "1.2"}, 199},
                    selvek_test::KnownAnswer{"selection_24_coeff_2.txt", {"-sm", "24", "2"}, 24}),
    [](const testing::TestParamInfo<selvek_test::KnownAnswer>& p) {
      std::string name;
      for (const char c : std::string(p.param.file, std::string(p.param.file).find(".txt")))
        name += c == '.' ? '_' : c;
      return name;
    });

// A multiple run whose bound is below 3 searches nothing, so it needs no
// memory for a search: under an address-space limit that leaves no room for
// one it still prints nothing and ends with 0. Under the sanitizers a program
// needs far more address space than this, so it runs in the plain builds only.
TEST(NothingToSearch, NeedsNoMemoryForASearch) {
#ifdef SELVEK_SANITIZED
  GTEST_SKIP() << "address-space limits do not apply to sanitized programs";
#endif
  for (const char* command : {"-sm 2", "-am 2", "-sm -2147483648", "-am 0"}) {
    const selvek_test::Outcome o = selvek_test::runProgram(
        {"/bin/sh", "-c", std::string("ulimit -v 8000; exec \"$0\" ") + command, SELVEK_BINARY},
        TIMEOUT_SECONDS);
    EXPECT_TRUE(o.exitCode == 0 && o.out.empty() && o.err.empty())
        << command << ": " << selvek_test::describe(o);
  }
}

}  // namespace
