// The interrupt of a run: the stop signals, the request they make and the
// report of the best ruler found when a run stops.
#pragma once

#include <signal.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <iterator>

namespace selvek {

// An interrupted search: this, then the record line of its best ruler so far.
constexpr char INTERRUPTED_TEXT[] = "selvek: interrupted; best ruler so far:\n";

// A request to stop a run, made from a signal handler (or a test standing in
// for one): lock-free atomics only, so that making it is async-signal-safe.
// One request serves one run; made from another thread, only while the run
// lives (forward points into it).
struct StopRequest {
  std::atomic<int> signal{0};                        // the signal that asked first, 0 until one has
  std::atomic<bool> cancel{false};                   // what the searches poll: set with signal
  std::atomic<std::atomic<bool>*> forward{nullptr};  // when set: a flag set with cancel

  /// Records sig as the reason to stop and tells the searches, unless a
  /// signal has asked already: then changes nothing and returns false.
  bool ask(int sig) noexcept {
    int none = 0;
    if (!signal.compare_exchange_strong(none, sig)) return false;
    cancel.store(true);
    if (std::atomic<bool>* also = forward.load()) also->store(true);
    return true;
  }
  /// The signal that asked, 0 while none has.
  int asked() const noexcept {
    return signal.load(std::memory_order_relaxed);
  }
};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free &&
              std::atomic<std::atomic<bool>*>::is_always_lock_free);

/// The interrupt's text and the record line of the best ruler so far, on
/// err; returns the status of an end by sig.
int reportInterrupt(const char* line, std::size_t length, int sig, std::FILE* err);

// The process's request to stop, made by the handler of the stop signals.
extern StopRequest processStop;

constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM};

// Catches the stop signals while it lives, but leaves alone one that is
// ignored (as in a background job, or under nohup); then puts back what was
// there.
class CatchStopSignals {
 public:
  CatchStopSignals();
  CatchStopSignals(const CatchStopSignals&) = delete;
  CatchStopSignals& operator=(const CatchStopSignals&) = delete;
  ~CatchStopSignals();

 private:
  struct sigaction previous_[std::size(STOP_SIGNALS)]{};
  bool caught_[std::size(STOP_SIGNALS)] = {};
};

/// Ends the process by sig with its default action; returns the status such
/// an end gives only if the process is still there.
int endBySignal(int sig);

}  // namespace selvek
