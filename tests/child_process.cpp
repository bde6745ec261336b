#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <thread>

namespace selvek_test {

namespace {

using Clock = std::chrono::steady_clock;

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// The signal set of one line ("SigCgt:", "SigIgn:") of /proc/<pid>/status as
// a mask, bit sig - 1 for signal sig; 0 when it cannot be read.
uint64_t statusMask(pid_t pid, const std::string& key) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(key, 0) == 0) return std::stoull(line.substr(key.size()), nullptr, 16);
  }
  return 0;
}

// A pseudo-terminal in raw mode, so that what the child writes arrives as
// written, as its two ends: [0] the test's, [1] the child's. Returns whether
// it was made.
bool openTerminal(int ends[2]) {
  termios raw{};
  cfmakeraw(&raw);
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 100;
  if (openpty(&ends[0], &ends[1], nullptr, &raw, &size) != 0) return false;
  fcntl(ends[0], F_SETFD, FD_CLOEXEC);
  fcntl(ends[1], F_SETFD, FD_CLOEXEC);
  return true;
}

}  // namespace

Child::Child(const std::vector<std::string>& argv, const std::vector<int>& ignored,
             bool keepErrorOpen, const char* stdoutPath, ErrorTo errorTo) {
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  const bool toTerminal = errorTo == ErrorTo::terminal || errorTo == ErrorTo::terminalToo;
  const bool outPiped = stdoutPath == nullptr && errorTo != ErrorTo::terminalToo;
  const int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int outFile = stdoutPath != nullptr ? open(stdoutPath, O_WRONLY | O_CLOEXEC) : -1;
  if (devNull < 0 || (stdoutPath != nullptr && outFile < 0) ||
      (outPiped && pipe2(outPipe, O_CLOEXEC) != 0) ||
      (toTerminal ? !openTerminal(errPipe)
                  : errorTo == ErrorTo::pipe && pipe2(errPipe, O_CLOEXEC) != 0)) {
    failure_ = std::string("pipe: ") + std::strerror(errno);
    for (int* fd : {&outPipe[0], &outPipe[1], &errPipe[0], &errPipe[1]}) closeFd(*fd);
    if (devNull >= 0) close(devNull);
    if (outFile >= 0) close(outFile);
    return;
  }
  // Everything the child needs is built before fork: after it, the child
  // only makes async-signal-safe calls.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  bool ignore[NSIG] = {};
  for (const int sig : ignored) ignore[sig] = true;
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    // Its own group, which the test kills whole; and killed with the test's
    // thread, unless that has ended already.
    setpgid(0, 0);
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(127);
    dup2(devNull, STDIN_FILENO);
    dup2(stdoutPath != nullptr             ? outFile
         : errorTo == ErrorTo::terminalToo ? errPipe[1]
                                           : outPipe[1],
         STDOUT_FILENO);
    if (errorTo == ErrorTo::closed) {
      close(STDERR_FILENO);
    } else {
      dup2(errPipe[1], STDERR_FILENO);
    }
    for (int sig = 1; sig < NSIG; ++sig) {
      if (sig != SIGKILL && sig != SIGSTOP) ::signal(sig, ignore[sig] ? SIG_IGN : SIG_DFL);
    }
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  const int forkError = errno;
  close(devNull);
  if (outFile >= 0) close(outFile);
  closeFd(outPipe[1]);
  if (keepErrorOpen) {
    errorWriteEnd_ = errPipe[1];
  } else {
    closeFd(errPipe[1]);
  }
  outFd_ = outPipe[0];
  errFd_ = errPipe[0];
  if (pid_ < 0) {
    failure_ = std::string("fork: ") + std::strerror(forkError);
    closeAll();
  }
}

Child::~Child() {
  if (pid_ > 0 && !reaped_) {
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  closeAll();
}

void Child::closeAll() {
  closeFd(outFd_);
  closeFd(errFd_);
  closeFd(errorWriteEnd_);
}

void Child::readSome(int timeoutMs) {
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  if (poll(fds, 2, timeoutMs) <= 0) return;
  std::string* texts[2] = {&outcome_.out, &outcome_.err};
  int* ends[2] = {&outFd_, &errFd_};
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || fds[i].revents == 0) continue;
    char buf[65536];
    const ssize_t n = read(fds[i].fd, buf, sizeof buf);
    if (n > 0) {
      texts[i]->append(buf, static_cast<std::size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      closeFd(*ends[i]);
    }
  }
}

bool Child::readUntil(const std::function<bool()>& done, int timeoutSeconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  while (!done()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0 || (outFd_ < 0 && errFd_ < 0)) return false;
    readSome(static_cast<int>(std::min<int64_t>(left.count(), 100)));
  }
  return true;
}

bool Child::waitUntil(const std::function<bool()>& done, int timeoutSeconds) {
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  while (!done()) {
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool Child::signal(int sig) const {
  return pid_ > 0 && !reaped_ && kill(pid_, sig) == 0;
}

bool Child::queue(int sig) const {
  return pid_ > 0 && !reaped_ && sigqueue(pid_, sig, sigval{}) == 0;
}

bool Child::ended() const {
  return pid_ > 0 && (reaped_ || processState(pid_) == 'Z');
}

Outcome Child::finish(int timeoutSeconds) {
  closeFd(errorWriteEnd_);
  if (pid_ <= 0) {
    outcome_.failure = failure_;
    return outcome_;
  }
  const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
  while (outFd_ >= 0 || errFd_ >= 0) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      outcome_.timedOut = true;
      kill(-pid_, SIGKILL);
      break;
    }
    readSome(static_cast<int>(std::min<int64_t>(left.count(), 1000)));
  }
  closeAll();
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0) {
    if (errno != EINTR) {
      outcome_.failure = std::string("waitpid: ") + std::strerror(errno);
      break;
    }
  }
  reaped_ = true;
  if (WIFEXITED(status)) outcome_.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome_.signal = WTERMSIG(status);
  return outcome_;
}

std::vector<std::string> selvekCommand(const std::vector<std::string>& args) {
  std::vector<std::string> argv{SELVEK_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

bool catchesSignal(pid_t pid, int sig) {
  return (statusMask(pid, "SigCgt:") >> (sig - 1) & 1) != 0;
}

bool ignoresSignal(pid_t pid, int sig) {
  return (statusMask(pid, "SigIgn:") >> (sig - 1) & 1) != 0;
}

char processState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(stat, text);
  // The state follows the command name, which is in parentheses.
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

}  // namespace selvek_test
