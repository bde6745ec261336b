// Runs a program as a child process with a time limit and collects what it
// wrote, for the tests that drive the built binary.
#pragma once

#include <string>
#include <vector>

namespace selvek_test {

struct Outcome {
  std::string out;        // bytes written to standard output
  std::string err;        // bytes written to standard error
  int exitCode = -1;      // the exit status when the child exited
  int signal = 0;         // the signal that ended the child, 0 when it exited
  bool timedOut = false;  // killed at the time limit
  std::string failure;    // why the child could not be run, empty when it ran
};

/// Runs argv[0] (a path, no search of PATH) with the arguments argv, standard
/// input from /dev/null, standard output and error to pipes, every signal at
/// its default action and none blocked: a Child (child_process.h) run to its
/// end. With stdoutPath, standard output goes to that existing file (such as
/// /dev/full) instead, and out stays empty. A child whose output has not
/// ended after timeoutSeconds is killed with SIGKILL.
Outcome runProgram(const std::vector<std::string>& argv, int timeoutSeconds,
                   const char* stdoutPath = nullptr);

/// runProgram for the built selvek binary with the arguments after its name.
Outcome runSelvek(const std::vector<std::string>& args, int timeoutSeconds,
                  const char* stdoutPath = nullptr);

/// The outcome in one line: status or signal, then both streams escaped.
std::string describe(const Outcome& o);

}  // namespace selvek_test
