// A child process that a test drives while it runs: what it writes read as
// it comes, signals sent to it, its signal dispositions looked up, and its
// end awaited with a time limit.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "process_run.h"

namespace selvek_test {

// Where a child's standard error goes.
enum class ErrorTo {
  pipe,         // a pipe the test reads (err())
  terminal,     // a pseudo-terminal of 100 columns in raw mode, read likewise
  terminalToo,  // the same terminal for standard output too (out() stays empty)
  closed,       // nowhere: descriptor 2 closed
};

class Child {
 public:
  /// Starts argv[0] (a path, no search of PATH) with the arguments argv,
  /// standard input from /dev/null, standard output and error to pipes, no
  /// signal blocked and every signal at its default action but those in
  /// ignored, which it starts with ignored. With keepErrorOpen the test keeps
  /// a write end of the error pipe too (errorWriteEnd()), to fill it. With
  /// stdoutPath, standard output goes to that existing file (such as
  /// /dev/full) instead, and out() stays empty. errorTo says where standard
  /// error goes (keepErrorOpen only with a pipe).
  ///
  /// The child leads a process group of its own and is killed (SIGKILL) when
  /// the test's thread ends, however it ends (PR_SET_PDEATHSIG), so that no
  /// child outlives its test, not even one killed by a time limit.
  explicit Child(const std::vector<std::string>& argv, const std::vector<int>& ignored = {},
                 bool keepErrorOpen = false, const char* stdoutPath = nullptr,
                 ErrorTo errorTo = ErrorTo::pipe);
  /// Kills (SIGKILL) the child's process group and reaps a child still
  /// running.
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  /// Why the child could not be started, empty when it was.
  const std::string& failure() const {
    return failure_;
  }
  pid_t pid() const {
    return pid_;
  }
  /// What it wrote so far, as far as read.
  const std::string& out() const {
    return outcome_.out;
  }
  const std::string& err() const {
    return outcome_.err;
  }
  /// The test's read end of the child's output pipe, -1 without one.
  int outputReadEnd() const {
    return outFd_;
  }
  /// The test's write end of the child's error pipe, -1 without keepErrorOpen.
  int errorWriteEnd() const {
    return errorWriteEnd_;
  }

  /// Reads what the child writes until done() holds, both streams have
  /// ended or timeoutSeconds have passed; returns whether done() holds.
  bool readUntil(const std::function<bool()>& done, int timeoutSeconds);

  /// Waits until done() holds, without reading, looking every 10 ms for at
  /// most timeoutSeconds; returns whether it holds.
  static bool waitUntil(const std::function<bool()>& done, int timeoutSeconds);

  /// Sends sig to the child; returns whether it was sent.
  bool signal(int sig) const;

  /// Queues sig to the child with sigqueue (si_code SI_QUEUE), as a signal
  /// with no user sender; returns whether it was queued.
  bool queue(int sig) const;

  /// Whether the child has ended (a zombie, not reaped yet), without reading
  /// anything it writes.
  bool ended() const;

  /// Closes the test's write end of the error pipe, reads both streams to
  /// their end (whoever holds them: the child, or processes it started) and
  /// reaps the child; when that takes more than timeoutSeconds, the child is
  /// killed with SIGKILL (timedOut). Returns everything it wrote and how it
  /// ended.
  Outcome finish(int timeoutSeconds);

 private:
  void readSome(int timeoutMs);
  void closeAll();

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  int errorWriteEnd_ = -1;
  bool reaped_ = false;
  Outcome outcome_;
  std::string failure_;
};

/// The command line of the built selvek binary with args after its name.
std::vector<std::string> selvekCommand(const std::vector<std::string>& args);

/// Whether the process catches sig (it has a handler for it), from the
/// SigCgt line of /proc/<pid>/status; false when that cannot be read.
bool catchesSignal(pid_t pid, int sig);

/// Whether the process ignores sig, from the SigIgn line likewise.
bool ignoresSignal(pid_t pid, int sig);

/// The state letter of the process (R running, S sleeping, ...) from
/// /proc/<pid>/stat, or '?' when it cannot be read.
char processState(pid_t pid);

}  // namespace selvek_test
