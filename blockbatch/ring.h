#pragma once
// The rows of finished runs waiting for the rows before them: a ring of
// window slots by job number, so that rows come out in task order however
// the runs finish, and no run starts more than window jobs ahead of the
// first row not yet shown.

#include <condition_variable>
#include <functional>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

#include "blockbatch/report.h"

namespace blockbatch {

class ResultRing {
 public:
  ResultRing(std::size_t total, std::size_t window) : total_(total), window_(window), slots_(window) {}

  // The next job to run, or nothing once every job is taken or the ring is
  // closed; waits while the job would be too far ahead.
  std::optional<std::size_t> take();
  void put(std::size_t job, Row row);
  // Up to count rows in job order from the first not yet shown, once all of
  // them are in; waits up to 250 ms, and gives nothing when they are not.
  std::vector<Row> next(std::size_t count, const std::function<bool()>& interrupted);
  void close();
  std::size_t shown() const;

 private:
  std::size_t total_, window_, nextJob_ = 0, shown_ = 0;
  std::vector<std::optional<Row>> slots_;
  bool closed_ = false;
  mutable std::mutex mutex_;
  std::condition_variable workAvailable_, resultReady_;
};

}  // namespace blockbatch
