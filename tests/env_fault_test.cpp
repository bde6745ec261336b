// Faults of the environment under the built binary: standard output closed,
// standard output on a full device, and a reader that goes away. Output that
// is lost must never end with status 0: the program names the failure on
// standard error and ends with status 1, or dies of SIGPIPE. /bin/sh does the
// redirections, with the binary as $0.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "process_run.h"
#include "result_lines.h"
#include "ruler_check.h"

namespace {

constexpr int TIMEOUT_SECONDS = 240;

const std::string CLOSED = "selvek: write error: Bad file descriptor\n";
const std::string FULL = selvek_test::FULL_DEVICE_ERROR;
const std::string BROKEN_PIPE = "selvek: write error: Broken pipe\n";

selvek_test::Outcome shell(const std::string& script) {
  return selvek_test::runProgram({"/bin/sh", "-c", script, SELVEK_BINARY}, TIMEOUT_SECONDS);
}

struct Lost {
  const char* name;    // test name
  const char* script;  // run by /bin/sh with the binary as $0
  std::string err;     // what standard error must end with
};

void PrintTo(const Lost& l, std::ostream* os) {
  *os << l.script;
}

class LostOutput : public testing::TestWithParam<Lost> {};

TEST_P(LostOutput, IsReportedWithStatusOne) {
  const selvek_test::Outcome o = shell(GetParam().script);
  const std::string& tail = GetParam().err;
  EXPECT_TRUE(o.exitCode == 1 && o.out.empty() && o.err.ends_with(tail))
      << selvek_test::describe(o);
  // Only the debug trace may come before the message, and the message once.
  if (o.err.find("vek(") == std::string::npos) {
    EXPECT_EQ(o.err, tail);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LostOutput,
    testing::Values(
        // Standard output closed: the first write fails with EBADF.
        Lost{"closed_usage", "exec \"$0\" >&-", CLOSED},
        Lost{"closed_version", "exec \"$0\" -ver >&-", CLOSED},
        Lost{"closed_selection", "exec \"$0\" -s 10 >&-", CLOSED},
        Lost{"closed_addition_multiple", "exec \"$0\" -am 10 >&-", CLOSED},
        // The trace still reaches stderr before the message.
        Lost{"closed_selection_debug", "exec \"$0\" -sd 8 >&-", CLOSED},
        // A full device; the end-to-end table has the result, usage and
        // version texts on /dev/full.
        Lost{"full_addition", "exec \"$0\" -a 10 >/dev/full", FULL},
        Lost{"full_addition_debug", "exec \"$0\" -ad 8 >/dev/full", FULL},
        Lost{"full_selection_multiple", "exec \"$0\" -sm 199 >/dev/full", FULL}),
    [](const testing::TestParamInfo<Lost>& p) { return std::string(p.param.name); });

// The reader takes the first line and leaves. -am 2147483647 does not end by
// itself (from 199 on, each number writes the line of 199 again), so only the
// reader's leaving can end it. The time limit guards against a hang, and the
// limit on processor time ends a program that would keep writing after the
// time limit has killed the shell.
const std::string PIPE_SCRIPT = "ulimit -t " + std::to_string(TIMEOUT_SECONDS) +
                                "; { \"$0\" -am 2147483647; echo \"status $?\" >&2; } | head -n 1";

void expectFirstLine(const selvek_test::Outcome& o) {
  EXPECT_EQ(selvek_check::checkRulerLine(o.out, 3), "") << selvek_test::describe(o);
}

TEST(ReaderGone, EndsBySigpipeOrWithStatusOne) {
  const selvek_test::Outcome o = shell(PIPE_SCRIPT);
  expectFirstLine(o);
  // 141 is the shell's status for a death by SIGPIPE.
  EXPECT_TRUE(o.err == "status 141\n" || o.err == BROKEN_PIPE + "status 1\n")
      << selvek_test::describe(o);
}

TEST(ReaderGone, WithSigpipeIgnoredIsReportedWithStatusOne) {
  const selvek_test::Outcome o = shell("trap '' PIPE; " + PIPE_SCRIPT);
  expectFirstLine(o);
  EXPECT_EQ(o.err, BROKEN_PIPE + "status 1\n") << selvek_test::describe(o);
}

// Short of memory. Under the sanitizers a program needs far more address
// space than the limits below, so these run in the plain builds only.
class ShortOfMemory : public testing::Test {
 protected:
  void SetUp() override {
#ifdef SELVEK_SANITIZED
    GTEST_SKIP() << "address-space limits do not apply to sanitized programs";
#endif
  }
};

// The least address space, in KiB, in which the program runs args.
int roomFor(const std::string& args) {
  int low = 0, high = 1 << 16;  // fails at low, runs at high
  while (high - low > 64) {
    const int mid = (low + high) / 2;
    const selvek_test::Outcome o =
        shell("ulimit -v " + std::to_string(mid) + "; exec \"$0\" " + args);
    (o.exitCode == 0 ? high : low) = mid;
  }
  return high;
}

// The least in which it starts and prints its version: what the binary and
// its libraries take, which depends on how it was linked.
int startingRoom() {
  return roomFor("-ver");
}

// Too little for even one candidate stack (more than a megabyte) beyond what
// the program needs to start: a message, no output, status 1.
TEST_F(ShortOfMemory, WithoutRoomForOneSearchIsReported) {
  const std::string limit = std::to_string(startingRoom() + 256);
  const selvek_test::Outcome o = shell("ulimit -v " + limit + "; exec \"$0\" -s 40");
  EXPECT_TRUE(o.exitCode == 1 && o.out.empty() && o.err == "selvek: out of memory\n")
      << selvek_test::describe(o);
}

// A single search asks for more address space than its context takes, to
// align part of its pool to a huge page; refused that, it runs in just the
// context (about 3 MiB), with the same line.
TEST_F(ShortOfMemory, SingleSearchRunsInTheRoomOfItsContext) {
  const int room = roomFor("-s 40");
  EXPECT_LT(room - startingRoom(), 4 << 10);
  const selvek_test::Outcome limited =
      shell("ulimit -v " + std::to_string(room) + "; exec \"$0\" -s 40");
  const selvek_test::Outcome free = shell("exec \"$0\" -s 40");
  EXPECT_TRUE(limited.exitCode == 0 && limited.err.empty()) << selvek_test::describe(limited);
  EXPECT_EQ(limited.out, free.out);
}

// Room for a few workers only: the multiple run uses fewer, with the same lines.
TEST_F(ShortOfMemory, MultipleRunUsesTheWorkersThatFit) {
  const selvek_test::Outcome limited = shell("ulimit -v 60000; exec \"$0\" -am 60");
  const selvek_test::Outcome free = shell("exec \"$0\" -am 60");
  EXPECT_TRUE(limited.exitCode == 0 && limited.err.empty()) << selvek_test::describe(limited);
  EXPECT_EQ(limited.out, free.out);
}

}  // namespace
