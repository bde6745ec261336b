// Full sweeps over the whole range of N, every result line held to the
// independent ruler checker, and the limits of the range. Labelled "sweep"
// in CTest: `ctest --test-dir build -L sweep` runs them alone.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process_run.h"
#include "result_lines.h"

namespace {

// One run: a few times a whole sweep under the sanitizers on a loaded machine.
constexpr int TIMEOUT_SECONDS = 480;

selvek_test::Outcome selvek(const std::vector<std::string>& args) {
  return selvek_test::runSelvek(args, TIMEOUT_SECONDS);
}

// A run that must succeed silently on stderr with one true ruler for each of
// first..last.
void expectResults(const std::vector<std::string>& args, long first, long last) {
  const selvek_test::Outcome o = selvek(args);
  ASSERT_TRUE(o.exitCode == 0 && o.err.empty()) << selvek_test::describe(o);
  EXPECT_EQ(selvek_test::checkResults(o.out, first, last), "");
}

TEST(Sweep, SelectionOfEveryNumberUpTo199) {
  expectResults({"-sm", "199"}, 3, 199);
}

TEST(Sweep, AdditionOfEveryNumberUpTo199) {
  expectResults({"-am", "199"}, 3, 199);
}

TEST(Sweep, SelectionOf199StartsFromTheFull200MarkRuler) {
  expectResults({"-s", "199"}, 199, 199);
}

// The distance table bounds the reach at 199, so every larger number is the
// same search.
TEST(Sweep, AdditionBeyond199IsTheSearchOf199) {
  const selvek_test::Outcome at = selvek({"-a", "199"});
  ASSERT_TRUE(at.exitCode == 0 && at.err.empty()) << selvek_test::describe(at);
  EXPECT_EQ(selvek_test::checkResults(at.out, 199, 199), "");
  for (const char* n : {"200", "2147483647"}) {
    const selvek_test::Outcome o = selvek({"-a", n});
    EXPECT_TRUE(o.exitCode == 0 && o.err.empty() && o.out == at.out)
        << "-a " << n << ": " << selvek_test::describe(o);
  }
}

TEST(Sweep, SelectionOfTheLowestNumberHasNothingToAverage) {
  const selvek_test::Outcome o = selvek({"-s", "-2147483648"});
  EXPECT_TRUE(o.exitCode == 1 && o.out.empty() && o.err == "Error: sum 0 on average")
      << selvek_test::describe(o);
}

}  // namespace
