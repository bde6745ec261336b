// The run of a search command: one number, or every number from 3 up to it
// spread over worker threads, its result lines written in order, its failures
// reported, and an interrupt that keeps the best ruler found.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "search.h"

namespace selvek {

// Exit statuses of a run.
constexpr int EXIT_OK = 0;      // a result, the usage or the version
constexpr int EXIT_FAILED = 1;  // a search failed, or output was lost

// The texts a failed search leaves on standard error, in order.
constexpr char STACK_EMPTY_POP_TEXT[] = "Error: stack empty\n";
constexpr char STACK_EMPTY_TEXT[] = "Stack Empty \n";
constexpr char SUM_ZERO_TEXT[] = "Error: sum 0 on average";
// No memory for a search context.
constexpr char NO_MEMORY_TEXT[] = "selvek: out of memory\n";
// Lost output: this, the system's reason and a line end.
constexpr char WRITE_ERROR_TEXT[] = "selvek: write error: ";
// An interrupted search: this, then the record line of its best ruler so far.
constexpr char INTERRUPTED_TEXT[] = "selvek: interrupted; best ruler so far:\n";

// The searches a command asks for.
struct Job {
  Mode mode = Mode::addition;
  bool multiple = false;  // search every number from 3 up to n
  int32_t debug = 0;      // 1: trace each new best on standard error
  int32_t n = 0;          // the reach, or the bound of a multiple run
  float coeff = 0.5f;     // selection pruning coefficient
};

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

/// How one number is searched; search() in the program.
using SearchFn = Status (*)(Search& s, Mode mode, int32_t n, Ruler& best);

/// The searches of job, each number with searchFn. A multiple run without
/// debug output spreads its numbers over that many worker threads and writes
/// exactly what one thread would: the lines in increasing order, each as soon
/// as it and those before it are known; a failure's messages after the lines
/// of the numbers below it, and nothing for those above. From 199 on, every
/// number of a multiple addition run is the same search (no distance above
/// 199 is measured): it is searched once and its line repeated. Returns the
/// exit status.
///
/// Once stop asks, the searches stop at their next step: the lines of the
/// numbers found by then are written as ever, up to the first number that was
/// not; for that one, INTERRUPTED_TEXT and the record line of its best ruler
/// so far go to err (its s= field the records still waiting; before the
/// first best, the start ruler of its search stands in), and the status is
/// 128 + the signal's number. A request that comes after the last number
/// changes nothing.
int runSearches(const Job& job, std::FILE* out, std::FILE* err, unsigned workers, SearchFn searchFn,
                StopRequest* stop = nullptr);

/// The searches of job as the program runs them: runSearches with search()
/// on a worker per processor. While they run, SIGINT and SIGTERM ask them to
/// stop (unless the signal was ignored, which it stays) and a second one ends
/// the process at once; after an interrupt, the process ends by the first
/// signal with its default action. Returns the exit status otherwise.
int runJob(const Job& job, std::FILE* out, std::FILE* err);

/// Worker threads for a run of that many numbers: the processors this
/// process may run on, but no more than there are numbers.
unsigned workersFor(int64_t numbers);

// The search context of a run without workers lies in a mapping of its own
// whose pool, from its SMALL_CELLS-th cell on, starts at a huge page
// boundary (see run.cpp).
constexpr std::size_t HUGE_PAGE = std::size_t{2} << 20;
constexpr std::size_t SMALL_CELLS = 128;  // cells before the boundary, 70 KiB

/// Offsets from the start of that mapping, which is CONTEXT_MAPPING bytes.
struct ContextLayout {
  std::size_t first;     // the first byte kept, a page boundary
  std::size_t at;        // where the context starts
  std::size_t boundary;  // where its cell SMALL_CELLS starts: the huge page
  std::size_t end;       // past the context and the huge page, a page boundary
};

/// The bytes of the context before its cell SMALL_CELLS.
static_assert(std::is_standard_layout_v<Search> && std::is_standard_layout_v<CandidateStack>);
constexpr std::size_t BEFORE_BOUNDARY =
    offsetof(Search, cand) + offsetof(CandidateStack, cells) + SMALL_CELLS * sizeof(Ruler);
constexpr std::size_t CONTEXT_MAPPING = BEFORE_BOUNDARY + 2 * HUGE_PAGE;

/// The layout of the context in a mapping that starts misaligned bytes past
/// a huge page boundary (both it and page are multiples of the page size).
ContextLayout contextLayout(std::size_t misaligned, std::size_t page);

/// Reports lost output on err: WRITE_ERROR_TEXT, the system's reason for the
/// current errno and a line end. Returns EXIT_FAILED.
int writeError(std::FILE* err);

}  // namespace selvek
