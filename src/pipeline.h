// The worker pipeline of a multiple run: its numbers searched on worker
// threads, their outcomes handed to the caller in order.
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>

#include "interrupt.h"
#include "ruler.h"
#include "run.h"
#include "search.h"

namespace selvek {

// The numbers of a multiple run, searched by workers and taken in order by
// the calling thread, which writes them. A worker takes the lowest number not
// yet taken, so the numbers finish roughly in order; a ring of outcomes holds
// those finished ahead of the caller, and a worker waits while the ring has
// no room. Everything is allocated before the first search, without
// exceptions: when memory or threads run short, fewer workers run, or none
// and the caller searches on its own thread. A request to stop reaches the
// workers' searches at once (the request sets their flag too), and a worker
// hands the caller the best so far; the workers keep the stop signals
// blocked, so that their handler runs on the caller's thread.
class Pipeline {
 public:
  Pipeline(const Job& job, SearchFn searchFn, StopRequest* request)
      : job_(job),
        next_(firstNumber(job)),
        released_(firstNumber(job)),
        searchedLast_(lastSearched(job)),
        searchFn_(searchFn),
        request_(request) {}
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  // Stops the workers: running searches are cancelled.
  ~Pipeline();

  // Starts up to `wanted` workers, each with its own search context, and
  // returns how many run.
  unsigned start(unsigned wanted);

  // The outcome of k, the lowest number not released, once it is known.
  // It stays the caller's until it releases k.
  const SearchOutcome& take(int64_t k);

  // Gives the slot of k back to the workers.
  void release(int64_t k);

 private:
  struct Slot {
    bool ready = false;  // outcome holds the result of its number
    SearchOutcome outcome;
  };

  struct Worker {
    Pipeline* pipeline = nullptr;
    std::unique_ptr<Search> search;  // this worker's own candidate stack
    pthread_t thread{};
  };

  Slot& slotOf(int64_t k) {
    return ring_[static_cast<std::size_t>(k) % ringSize_];
  }

  static void* work(void* arg);

  void searchAll(Search& s);

  const Job& job_;
  std::mutex mutex_;
  std::condition_variable outcomeReady_;  // a slot became ready
  std::condition_variable roomFreed_;     // the writer freed a slot, or stop
  bool stop_ = false;
  std::atomic<bool> cancel_{false};
  int64_t next_;                // lowest number not taken by a worker
  int64_t released_;            // lowest number not released
  const int64_t searchedLast_;  // the last number searched; those above repeat it
  const SearchFn searchFn_;
  StopRequest* const request_;  // nullptr: nobody asks the run to stop
  std::unique_ptr<Slot[]> ring_;
  std::size_t ringSize_ = 0;
  std::unique_ptr<Worker[]> workers_;
  unsigned started_ = 0;  // workers running, the first ones of workers_
};

}  // namespace selvek
