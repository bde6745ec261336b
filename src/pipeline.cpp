#include "pipeline.h"

#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>

namespace selvek {

Pipeline::~Pipeline() {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stop_ = true;
  }
  cancel_.store(true, std::memory_order_relaxed);
  roomFreed_.notify_all();
  for (unsigned w = 0; w < started_; ++w) pthread_join(workers_[w].thread, nullptr);
  if (request_ != nullptr) request_->forward.store(nullptr);
}

unsigned Pipeline::start(unsigned wanted) {
  ringSize_ = std::max<std::size_t>(64, 4 * std::size_t{wanted});
  ring_.reset(new (std::nothrow) Slot[ringSize_]);
  workers_.reset(new (std::nothrow) Worker[wanted]);
  if (!ring_ || !workers_) return 0;
  if (request_ != nullptr) {
    // Either a request sees the flag, or the flag is set here after it.
    request_->forward.store(&cancel_);
    if (request_->signal.load() != 0) cancel_.store(true);
  }
  sigset_t stopSignals, mask;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, &mask);
  for (unsigned w = 0; w < wanted; ++w) {
    Worker& worker = workers_[w];
    worker.pipeline = this;
    worker.search.reset(new (std::nothrow) Search);
    if (!worker.search) break;
    worker.search->coeff = job_.coeff;
    worker.search->cancel = &cancel_;
    if (pthread_create(&worker.thread, nullptr, &Pipeline::work, &worker) != 0) break;
    ++started_;
  }
  pthread_sigmask(SIG_SETMASK, &mask, nullptr);
  return started_;
}

const SearchOutcome& Pipeline::take(int64_t k) {
  Slot& slot = slotOf(k);
  std::unique_lock<std::mutex> hold(mutex_);
  outcomeReady_.wait(hold, [&] { return slot.ready; });
  return slot.outcome;
}

void Pipeline::release(int64_t k) {
  {
    std::lock_guard<std::mutex> hold(mutex_);
    slotOf(k).ready = false;
    released_ = k + 1;
  }
  roomFreed_.notify_all();
}

void* Pipeline::work(void* arg) {
  Worker& worker = *static_cast<Worker*>(arg);
  worker.pipeline->searchAll(*worker.search);
  return nullptr;
}

void Pipeline::searchAll(Search& s) {
  for (;;) {
    int64_t k = 0;
    {
      std::unique_lock<std::mutex> hold(mutex_);
      roomFreed_.wait(hold, [&] {
        return stop_ || next_ > searchedLast_ ||
               next_ < released_ + static_cast<int64_t>(ringSize_);
      });
      if (stop_ || next_ > searchedLast_) return;
      k = next_++;
    }
    // The slot of k is this worker's from taking k until it is ready.
    // Every number taken gets its outcome, cancelled too, so the writer
    // never waits for a slot that nobody fills.
    Slot& slot = slotOf(k);
    SearchOutcome& o = slot.outcome;
    Ruler best = startRuler(job_.mode, k);
    o.status = searchFn_(s, job_.mode, static_cast<int32_t>(k), best);
    if (o.status == Status::found) o.length = formatVEK(o.line, best, s.cand.stack);
    if (o.status == Status::cancelled) o.length = formatVEK(o.line, best, s.waiting);
    {
      std::lock_guard<std::mutex> hold(mutex_);
      slot.ready = true;
    }
    outcomeReady_.notify_one();
  }
}

}  // namespace selvek
