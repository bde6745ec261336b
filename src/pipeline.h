// The worker pipeline of a multiple run: its numbers searched on worker
// threads, their outcomes handed to the caller in order.
#pragma once

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>

#include "interrupt.h"
#include "ruler.h"
#include "run.h"
#include "search.h"

namespace selvek {

// The numbers of a multiple run, searched by workers and taken in order by
// the calling thread, which writes them. A worker takes the lowest number not
// yet taken, so the numbers finish roughly in order. There is an outcome for
// every number searched (at most MAX_TAC - 3 of them), so a worker never
// waits for the caller, and the caller is woken only when the number it
// waits for is done. The workers start one at first, then more as the run
// lasts (see take); each takes the memory of its context as it starts and
// sets the context up on its own thread, so that the contexts' first pages
// are touched at once and not one after another. Nothing throws: when
// memory or threads run short, fewer workers run, or none and the caller
// searches on its own thread. A request to stop reaches the workers'
// searches at once (the request sets their flag too), and a worker hands the
// caller the best so far; the workers keep the stop signals blocked, so that
// their handler runs on the caller's thread.
class Pipeline {
 public:
  // The numbers of job from first on.
  Pipeline(const Job& job, int64_t first, SearchFn searchFn, StopRequest* request)
      : job_(job),
        first_(first),
        next_(first),
        released_(first),
        searchedLast_(lastSearched(job)),
        searchFn_(searchFn),
        request_(request) {}
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // How long take lets the workers run before it doubles them once more.
  static constexpr std::chrono::microseconds WORKER_RAMP{250};

  // Stops the workers: running searches are cancelled.
  ~Pipeline();

  // Starts the first worker, with the memory of its own search context,
  // and returns how many run (0 or 1); take starts the others, up to
  // `wanted` in all.
  unsigned start(unsigned wanted);

  // The outcome of k, the lowest number not released, once it is known.
  // It stays the caller's until it releases k. While numbers are still to be
  // taken, every WORKER_RAMP of the run it doubles the workers (up to the
  // number wanted): a short table is done before most of them would have
  // paid for their start and their context.
  const SearchOutcome& take(int64_t k);

  // The caller is done with k's outcome.
  void release(int64_t k);

 private:
  // The memory of a worker's context, which the worker constructs.
  struct FreeContext {
    void operator()(void* memory) const {
      ::operator delete (memory, std::align_val_t{alignof(Search)});
    }
  };

  struct Worker {
    Pipeline* pipeline = nullptr;
    std::unique_ptr<void, FreeContext> context;  // room for its own Search
    pthread_t thread{};
  };

  // Room for the outcome of a number, which the worker that searches it
  // constructs: its memory is first touched there.
  struct alignas(SearchOutcome) OutcomeRoom {
    unsigned char bytes[sizeof(SearchOutcome)];
  };

  std::size_t indexOf(int64_t k) const {
    return static_cast<std::size_t>(k - first_);
  }

  static void* work(void* arg);

  // Starts worker started_, with its stop signals blocked; false when there
  // is no memory or no thread for it.
  bool startWorker();

  void searchAll(Search& s);

  const Job& job_;
  std::mutex mutex_;
  std::condition_variable outcomeReady_;  // the outcome of released_ became ready
  bool stop_ = false;
  std::atomic<bool> cancel_{false};
  const int64_t first_;         // the first number searched
  int64_t next_;                // lowest number not taken by a worker
  int64_t released_;            // lowest number not released
  const int64_t searchedLast_;  // the last number searched; those above repeat it
  const SearchFn searchFn_;
  StopRequest* const request_;               // nullptr: nobody asks the run to stop
  std::unique_ptr<OutcomeRoom[]> outcomes_;  // one per number searched, from first_
  std::unique_ptr<bool[]> ready_;            // per number: its outcome is constructed and known
  std::unique_ptr<Worker[]> workers_;
  unsigned wanted_ = 0;   // the workers there may be, the size of workers_
  unsigned started_ = 0;  // workers running, the first ones of workers_ (the caller's alone)
  std::chrono::steady_clock::time_point nextRamp_;  // when take next starts workers
};

}  // namespace selvek
