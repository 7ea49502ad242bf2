#pragma once
// The process that starts the supervisors. Forking blockbatch itself for
// every run would copy the page tables of a threaded process and make both
// sides fault on every page either writes; a small process forked once,
// before any thread starts, forks the supervisors instead. A run's
// descriptors reach it over a socket; it answers with a pidfd of the
// supervisor, by which blockbatch can kill it. It dies with blockbatch (the
// parent-death signal), and every supervisor with it.

#include <mutex>
#include <string>

#include "blockbatch/containment.h"

namespace blockbatch {

class Spawner {
 public:
  Spawner() = default;
  ~Spawner();
  Spawner(const Spawner&) = delete;
  Spawner& operator=(const Spawner&) = delete;

  // Forks the spawner; to be called while blockbatch has one thread. The
  // reason on failure.
  std::string start();
  // Starts a supervisor with plan; its pidfd, or -1 with errno set.
  int spawn(const SupervisorPlan& plan);

 private:
  int socket_ = -1;
  pid_t pid_ = -1;
  std::mutex mutex_;
};

}  // namespace blockbatch
