/*
 * Blocks the three signals before its thread starts, so that the thread inherits the mask and
 * sigtimedwait can collect them.
 */
#include "blockbatch/signals.h"

#include <pthread.h>

#include <ctime>

namespace blockbatch {

SignalWatcher::SignalWatcher(std::function<void(int)> onSignal) {
  sigemptyset(&signals_);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&signals_, signal);
  ::pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
  thread_ = std::thread([this, onSignal = std::move(onSignal)] {
    // The wait ends every 0.1 s at the latest, so finished_ is noticed.
    timespec wait{0, 100'000'000};
    while (!finished_) {
      int signal = ::sigtimedwait(&signals_, nullptr, &wait);
      if (signal > 0) onSignal(signal);
    }
  });
}

SignalWatcher::~SignalWatcher() {
  finished_ = true;
  thread_.join();
  ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace blockbatch
