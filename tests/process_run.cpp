#include "process_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

namespace selvek_test {

namespace {

Outcome failed(const char* what, int error) {
  Outcome o;
  o.failure = std::string(what) + ": " + std::strerror(error);
  return o;
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

std::string escaped(const std::string& s) {
  std::string e;
  for (const char c : s) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\n') {
      e += "\\n";
    } else if (c == '\r') {
      e += "\\r";
    } else if (u < 0x20 || u >= 0x7f || c == '\\' || c == '"') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", u);
      e += hex;
    } else {
      e += c;
    }
  }
  return e;
}

}  // namespace

Outcome runProgram(const std::vector<std::string>& argv, int timeoutSeconds,
                   const char* stdoutPath) {
  int outPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  if ((stdoutPath == nullptr && pipe2(outPipe, O_CLOEXEC) != 0) || pipe2(errPipe, O_CLOEXEC) != 0) {
    const int e = errno;
    for (int* fd : {&outPipe[0], &outPipe[1]}) closeFd(*fd);
    return failed("pipe", e);
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (stdoutPath != nullptr) {
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath, O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  }
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

  // The test runner may ignore SIGPIPE or block signals; the child must not
  // inherit that.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> copies = argv;
  std::vector<char*> args;
  for (std::string& a : copies) args.push_back(a.data());
  args.push_back(nullptr);

  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  closeFd(outPipe[1]);
  closeFd(errPipe[1]);
  if (spawned != 0) {
    closeFd(outPipe[0]);
    closeFd(errPipe[0]);
    return failed("posix_spawn", spawned);
  }

  Outcome got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string* sinks[2] = {&got.out, &got.err};
  int open = stdoutPath == nullptr ? 2 : 1;
  while (open > 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      kill(pid, SIGKILL);
      got.timedOut = true;
      break;
    }
    const int ready = poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    for (int i = 0; i < 2 && ready > 0; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        sinks[i]->append(buf, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        closeFd(fds[i].fd);
        --open;
      }
    }
  }
  for (pollfd& p : fds) closeFd(p.fd);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return failed("waitpid", errno);
  }
  if (WIFEXITED(status)) got.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) got.signal = WTERMSIG(status);
  return got;
}

Outcome runSelvek(const std::vector<std::string>& args, int timeoutSeconds,
                  const char* stdoutPath) {
  std::vector<std::string> argv{SELVEK_BINARY};
  argv.insert(argv.end(), args.begin(), args.end());
  return runProgram(argv, timeoutSeconds, stdoutPath);
}

std::string describe(const Outcome& o) {
  std::string d;
  if (!o.failure.empty()) return "not run: " + o.failure;
  if (o.timedOut) d += "timed out, ";
  if (o.signal != 0) {
    d += "killed by signal " + std::to_string(o.signal);
  } else {
    d += "status " + std::to_string(o.exitCode);
  }
  d += ", stdout \"" + escaped(o.out) + "\", stderr \"" + escaped(o.err) + "\"";
  return d;
}

}  // namespace selvek_test
