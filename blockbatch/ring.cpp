/*
 * Hands out job numbers to the threads that run them and gives the finished rows back in job
 * order. take, put and next share the counters and slots under one mutex; shown_ moves only in
 * next, and that lets a waiting take go on.
 */
#include "blockbatch/ring.h"

#include <chrono>

namespace blockbatch {

std::optional<std::size_t> ResultRing::take() {
  std::unique_lock lock(mutex_);
  workAvailable_.wait(lock, [&] { return closed_ || nextJob_ >= total_ || nextJob_ < shown_ + window_; });
  if (closed_ || nextJob_ >= total_) return std::nullopt;
  return nextJob_++;
}

void ResultRing::put(std::size_t job, Row row) {
  {
    std::lock_guard lock(mutex_);
    // Jobs in flight do not share a slot, since take stays below shown_ + window_: with a window
    // of 4, job 5 gets slot 1 only after job 1 was shown.
    slots_[job % window_] = std::move(row);
  }
  resultReady_.notify_one();
}

std::vector<Row> ResultRing::next(std::size_t count, const std::function<bool()>& interrupted) {
  std::vector<Row> rows;
  std::unique_lock lock(mutex_);
  auto ready = [&] {
    for (std::size_t i = 0; i < count; ++i) {
      if (!slots_[(shown_ + i) % window_].has_value()) return false;
    }
    return true;
  };
  resultReady_.wait_for(lock, std::chrono::milliseconds(250), [&] { return ready() || interrupted(); });
  if (interrupted() || !ready()) return rows;
  for (std::size_t i = 0; i < count; ++i) {
    auto& slot = slots_[(shown_ + i) % window_];
    rows.push_back(std::move(*slot));
    slot.reset();
  }
  shown_ += count;
  lock.unlock();
  workAvailable_.notify_all();
  return rows;
}

void ResultRing::close() {
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
  }
  workAvailable_.notify_all();
  resultReady_.notify_all();
}

std::size_t ResultRing::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

}  // namespace blockbatch
