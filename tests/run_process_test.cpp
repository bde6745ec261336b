// The run as a process: real signals sent to the built program while it
// searches, and the repeated line of multiple addition runs. Every wait is
// for evidence that the program has got where the test needs it (its
// handlers installed, a line written, a write blocked), with a generous
// bound; nothing depends on how long a step takes.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "child_process.h"
#include "process_run.h"
#include "result_lines.h"
#include "ruler_check.h"
#include "run.h"

namespace {

using namespace selvek_test;

constexpr int BOUND_SECONDS = 600;  // for each wait, under sanitizers too

const char* signalName(int sig) {
  return sig == SIGINT ? "SIGINT" : "SIGTERM";
}

bool catchesBoth(pid_t pid) {
  return catchesSignal(pid, SIGINT) && catchesSignal(pid, SIGTERM);
}

std::size_t lineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The standard error of an interrupted run: what came before, then the
// interrupt's text and one record line, a true ruler of reach n. Returns
// what came before, or a message starting with "!" naming the fault.
std::string beforeInterrupt(const std::string& err, long n) {
  const std::size_t at = err.rfind(selvek::INTERRUPTED_TEXT);
  if (at == std::string::npos) return "! no interrupt text in: " + err;
  const std::string line = err.substr(at + std::strlen(selvek::INTERRUPTED_TEXT));
  if (lineCount(line) != 1 || line.back() != '\n') return "! not one line after it: " + line;
  const std::string fault = selvek_check::checkRulerLine(line, n);
  if (!fault.empty()) return "! " + fault + ": " + line;
  return err.substr(0, at);
}

// A single selection search that never ends in a test's time ends by the
// signal with its best ruler so far, and nothing on standard output.
TEST(Interrupt, ASingleSearchEndsByTheSignalWithItsBestRuler) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signalName(sig));
    Child child(selvekCommand({"-s", "60", "2"}));
    ASSERT_EQ(child.failure(), "");
    // The handlers are installed only around the searches.
    ASSERT_TRUE(Child::waitUntil([&] { return catchesBoth(child.pid()); }, BOUND_SECONDS));
    ASSERT_TRUE(child.signal(sig));
    const Outcome o = child.finish(BOUND_SECONDS);
    EXPECT_EQ(o.signal, sig) << describe(o);
    EXPECT_FALSE(o.timedOut);
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(beforeInterrupt(o.err, 60), "");
  }
}

// A multiple run keeps the lines written before the signal, exactly those of
// a plain run up to there, and leaves the best so far of the next number.
TEST(Interrupt, AMultipleRunKeepsItsLinesThenTheNextNumbersBest) {
  for (const int sig : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signalName(sig));
    Child child(selvekCommand({"-sm", "80", "2"}));
    ASSERT_EQ(child.failure(), "");
    ASSERT_TRUE(child.readUntil([&] { return lineCount(child.out()) >= 3; }, BOUND_SECONDS));
    ASSERT_TRUE(child.signal(sig));
    const Outcome o = child.finish(BOUND_SECONDS);
    EXPECT_EQ(o.signal, sig) << describe(o);
    EXPECT_FALSE(o.timedOut);
    const long unfinished = 3 + static_cast<long>(lineCount(o.out));
    EXPECT_EQ(beforeInterrupt(o.err, unfinished), "");
    const Outcome plain = runSelvek({"-sm", std::to_string(unfinished - 1), "2"}, BOUND_SECONDS);
    ASSERT_EQ(plain.exitCode, 0) << describe(plain);
    EXPECT_EQ(o.out, plain.out);
  }
}

// A debug run keeps its trace, then the same two lines.
TEST(Interrupt, ADebugRunKeepsItsTrace) {
  Child child(selvekCommand({"-sd", "60", "2"}));
  ASSERT_EQ(child.failure(), "");
  ASSERT_TRUE(child.readUntil([&] { return lineCount(child.err()) >= 1; }, BOUND_SECONDS));
  const std::string first = child.err().substr(0, child.err().find('\n') + 1);
  ASSERT_TRUE(child.signal(SIGINT));
  const Outcome o = child.finish(BOUND_SECONDS);
  EXPECT_EQ(o.signal, SIGINT) << describe(o);
  EXPECT_EQ(o.out, "");
  const std::string trace = beforeInterrupt(o.err, 60);
  ASSERT_EQ(trace.rfind(first, 0), 0u) << trace;
  for (const std::string& line : lines(trace)) {
    EXPECT_EQ(selvek_check::checkRulerLine(line, 60), "") << line;
  }
}

// A signal ignored when the program starts stays ignored: SIGINT changes
// nothing, and SIGTERM after it is the first signal the run sees.
TEST(Interrupt, ASignalIgnoredAtTheStartStaysIgnored) {
  Child child(selvekCommand({"-sd", "60", "2"}), {SIGINT});
  ASSERT_EQ(child.failure(), "");
  ASSERT_TRUE(child.readUntil([&] { return lineCount(child.err()) >= 1; }, BOUND_SECONDS));
  EXPECT_TRUE(ignoresSignal(child.pid(), SIGINT));
  EXPECT_FALSE(catchesSignal(child.pid(), SIGINT));
  EXPECT_TRUE(catchesSignal(child.pid(), SIGTERM));
  ASSERT_TRUE(child.signal(SIGINT));
  ASSERT_TRUE(child.signal(SIGTERM));
  const Outcome o = child.finish(BOUND_SECONDS);
  EXPECT_EQ(o.signal, SIGTERM) << describe(o);
  const std::string trace = beforeInterrupt(o.err, 60);
  EXPECT_NE(trace.rfind('!', 0), 0u) << trace;
}

// A second signal ends the process at once, here while it is blocked writing
// what the first left: its standard error is a pipe that nobody reads, filled
// up by the test before the first signal.
TEST(Interrupt, ASecondSignalEndsTheProcessAtOnce) {
  Child child(selvekCommand({"-s", "60", "2"}), {}, true);
  ASSERT_EQ(child.failure(), "");
  ASSERT_TRUE(Child::waitUntil([&] { return catchesBoth(child.pid()); }, BOUND_SECONDS));
  // Exactly the pipe's capacity: this write does not block, the next one does
  // (the flag that would make it fail instead is shared with the program).
  const int fill = child.errorWriteEnd();
  const int capacity = fcntl(fill, F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);
  const std::string filler(static_cast<std::size_t>(capacity), 'x');
  ASSERT_EQ(write(fill, filler.data(), filler.size()), capacity);
  ASSERT_TRUE(child.signal(SIGINT));
  // Single-threaded, the program sleeps only in that write; it is a zombie
  // if the write did not hold it.
  char state = '?';
  ASSERT_TRUE(Child::waitUntil(
      [&] { return (state = processState(child.pid())) == 'S' || state == 'Z'; }, BOUND_SECONDS));
  ASSERT_EQ(state, 'S');
  ASSERT_TRUE(child.signal(SIGTERM));
  const Outcome o = child.finish(BOUND_SECONDS);
  EXPECT_EQ(o.signal, SIGTERM) << describe(o);
  EXPECT_FALSE(o.timedOut);
  EXPECT_EQ(o.out, "");
  // The report did not get through whole.
  EXPECT_EQ(o.err.rfind(filler, 0), 0u);
  EXPECT_EQ(beforeInterrupt(o.err, 60).rfind('!', 0), 0u) << o.err.substr(filler.size());
}

// The same signal again at once from the same sender is one request, as
// timeout sends it: to the program, then to its whole process group.
TEST(Interrupt, ARepeatFromTheSameSenderIsOneRequest) {
  Child child(selvekCommand({"-sm", "80", "2"}));
  ASSERT_EQ(child.failure(), "");
  ASSERT_TRUE(Child::waitUntil([&] { return catchesBoth(child.pid()); }, BOUND_SECONDS));
  ASSERT_TRUE(child.signal(SIGTERM));
  ASSERT_TRUE(child.signal(SIGTERM));
  const Outcome o = child.finish(BOUND_SECONDS);
  EXPECT_EQ(o.signal, SIGTERM) << describe(o);
  EXPECT_EQ(beforeInterrupt(o.err, 3 + static_cast<long>(lineCount(o.out))), "") << describe(o);
}

// Under timeout the program leaves its best ruler and timeout reports the
// time limit. The limit only has to outlast the program's start.
TEST(Interrupt, UnderTimeoutTheBestRulerIsLeft) {
  const char* timeout = access("/usr/bin/timeout", X_OK) == 0 ? "/usr/bin/timeout" : nullptr;
  if (timeout == nullptr) GTEST_SKIP() << "no /usr/bin/timeout";
  std::vector<std::string> argv{timeout, "-s", "TERM", "3"};
  for (const std::string& a : selvekCommand({"-s", "60", "2"})) argv.push_back(a);
  const Outcome o = runProgram(argv, BOUND_SECONDS);
  EXPECT_EQ(o.exitCode, 124) << describe(o);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(beforeInterrupt(o.err, 60), "") << describe(o);
}

// From 199 on, a multiple addition run repeats the line of 199, which
// prints its reach, 199.
TEST(AdditionAbove199, RepeatsTheLineOf199) {
  const Outcome upTo199 = runSelvek({"-am", "199"}, BOUND_SECONDS);
  ASSERT_EQ(upTo199.exitCode, 0) << describe(upTo199);
  const std::string line199 = lines(upTo199.out).back();
  const Outcome single = runSelvek({"-a", "200"}, BOUND_SECONDS);
  EXPECT_EQ(single.out, line199);
  std::string expected = upTo199.out;
  for (int n = 200; n <= 205; ++n) expected += line199;
  const Outcome o = runSelvek({"-am", "205"}, BOUND_SECONDS);
  EXPECT_EQ(o.out, expected);
  EXPECT_EQ(o.err, "");
  EXPECT_EQ(o.exitCode, 0);
}

}  // namespace
