#include "blockbatch/limits.h"

#include <algorithm>
#include <cmath>

namespace blockbatch {

namespace {

// limit, or the hard limit already in force when that is lower (only root
// may raise it).
rlimit capped(int resource, rlim_t soft, rlim_t hard) {
  rlimit current{};
  if (::getrlimit(resource, &current) != 0) current.rlim_max = RLIM_INFINITY;
  if (current.rlim_max != RLIM_INFINITY) {
    hard = std::min(hard, current.rlim_max);
    soft = std::min(soft, hard);
  }
  return rlimit{soft, hard};
}

}  // namespace

void planLimits(SupervisorPlan& plan, const Limits& limits) {
  plan.limitMemory = limits.memoryBytes > 0;
  if (plan.limitMemory) plan.memory = capped(RLIMIT_AS, limits.memoryBytes, limits.memoryBytes);
  // RLIMIT_CPU counts whole seconds: SIGXCPU at the first whole second past
  // the limit, SIGKILL a second later. The supervisor ends the program at
  // the limit itself, to the hundredth of a second.
  const auto cpu = static_cast<rlim_t>(std::ceil(limits.cpuSeconds));
  plan.cpu = capped(RLIMIT_CPU, cpu, cpu + 1);
  plan.cpuSeconds = limits.cpuSeconds;
  plan.fileSize = capped(RLIMIT_FSIZE, limits.outputBytes, limits.outputBytes);
  plan.core = rlimit{0, 0};
}

}  // namespace blockbatch
