#pragma once
// SIGINT, SIGTERM and SIGHUP stop a batch cleanly: one thread of its own
// waits for them while every other thread has them blocked, and calls back.

#include <atomic>
#include <csignal>
#include <functional>
#include <thread>

namespace blockbatch {

class SignalWatcher {
 public:
  // Blocks the signals in the calling thread (the threads started after it
  // inherit that) and starts waiting; onSignal gets the signal's number.
  explicit SignalWatcher(std::function<void(int)> onSignal);
  // Stops waiting and restores the signal mask.
  ~SignalWatcher();
  SignalWatcher(const SignalWatcher&) = delete;
  SignalWatcher& operator=(const SignalWatcher&) = delete;

 private:
  sigset_t signals_{}, previous_{};
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace blockbatch
