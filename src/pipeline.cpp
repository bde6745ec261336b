#include "pipeline.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>

namespace selvek {

static_assert(std::is_trivially_destructible_v<SearchOutcome> &&
                  std::is_trivially_destructible_v<Search>,
              "outcomes and contexts are left without a destructor call");

Pipeline::~Pipeline() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stop_ = true;
  }
  cancel_.store(true, std::memory_order_relaxed);
  for (unsigned w = 0; w < started_; ++w) pthread_join(workers_[w].thread, nullptr);
  if (request_ != nullptr) request_->forward.store(nullptr);
}

bool Pipeline::start(unsigned wanted) {
  const std::size_t numbers = indexOf(searchedLast_) + 1;
  // Default-initialized: neither array is written here but the flags.
  outcomes_.reset(new (std::nothrow) OutcomeRoom[numbers]);
  ready_.reset(new (std::nothrow) bool[numbers]());
  workers_.reset(new (std::nothrow) Worker[wanted]);
  own_ = mapSearch();
  if (!outcomes_ || !ready_ || !workers_ || !own_) return false;
  own_->coeff = job_.coeff;
  own_->cancel = &cancel_;
  wanted_ = wanted;
  if (request_ != nullptr) {
    // Either a request sees the flag, or the flag is set here after it.
    request_->forward.store(&cancel_);
    if (request_->signal.load() != 0) cancel_.store(true);
  }
  nextRamp_ = std::chrono::steady_clock::now() + ALONE_FIRST;
  return true;
}

bool Pipeline::startWorker() {
  Worker& worker = workers_[started_];
  worker.pipeline = this;
  worker.context.reset(
      ::operator new (sizeof(Search), std::align_val_t{alignof(Search)}, std::nothrow));
  if (!worker.context) return false;
  sigset_t stopSignals, mask;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, &mask);
  const bool started = pthread_create(&worker.thread, nullptr, &Pipeline::work, &worker) == 0;
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  if (!started) {
    worker.context.reset();
    return false;
  }
  ++started_;
  return true;
}

const SearchOutcome& Pipeline::take(int64_t k) {
  const std::size_t i = indexOf(k);
  std::unique_lock<std::mutex> hold(mutex_);
  while (!ready_[i]) {
    const bool more =
        started_ < wanted_ && next_ <= searchedLast_ && !cancel_.load(std::memory_order_relaxed);
    if (more && std::chrono::steady_clock::now() >= nextRamp_) {
      // The workers take numbers meanwhile; the starts need no lock.
      hold.unlock();
      for (unsigned add = started_ + 1; add > 0 && started_ < wanted_; --add)
        if (!startWorker()) wanted_ = started_;
      nextRamp_ = std::chrono::steady_clock::now() + WORKER_RAMP;
      hold.lock();
    } else if (next_ == k) {
      ++next_;
      hold.unlock();
      searchOne(*own_, k);
      hold.lock();
    } else if (more) {
      (void)outcomeReady_.wait_until(hold, nextRamp_);
    } else {
      outcomeReady_.wait(hold, [&] { return ready_[i]; });
    }
  }
  return *std::launder(reinterpret_cast<const SearchOutcome*>(outcomes_[i].bytes));
}

void Pipeline::release(int64_t k) {
  std::lock_guard<std::mutex> hold(mutex_);
  released_ = k + 1;
}

void* Pipeline::work(void* arg) {
  Worker& worker = *static_cast<Worker*>(arg);
  Search* const s = new (worker.context.get()) Search;
  s->coeff = worker.pipeline->job_.coeff;
  s->cancel = &worker.pipeline->cancel_;
  worker.pipeline->searchAll(*s);
  return nullptr;
}

void Pipeline::searchOne(Search& s, int64_t k) {
  // The outcome of k is this thread's from taking k until it is ready.
  // Every number taken gets its outcome, cancelled too, so the caller
  // never waits for one that nobody fills.
  SearchOutcome& o = *new (outcomes_[indexOf(k)].bytes) SearchOutcome;
  Ruler best = startRuler(job_.mode, k);
  o.status = searchFn_(s, job_.mode, static_cast<int32_t>(k), best);
  if (o.status == Status::found) o.length = formatVEK(o.line, best, s.cand.stack);
  if (o.status == Status::cancelled) o.length = formatVEK(o.line, best, s.waiting);
  bool awaited = false;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    ready_[indexOf(k)] = true;
    awaited = k == released_;
  }
  // Only the caller waits, and only for the lowest number not released.
  if (awaited) outcomeReady_.notify_one();
}

void Pipeline::searchAll(Search& s) {
  for (;;) {
    int64_t k = 0;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (stop_ || next_ > searchedLast_) return;
      k = next_++;
    }
    searchOne(s, k);
  }
}

}  // namespace selvek
