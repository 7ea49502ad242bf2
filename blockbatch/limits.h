#pragma once
// The limits of a run as the kernel keeps them: set in the program's process
// just before exec (RLIMIT_AS for memory, RLIMIT_CPU for CPU time,
// RLIMIT_FSIZE for every file it writes, no core files), never above the
// limits blockbatch itself runs under.

#include "blockbatch/containment.h"
#include "blockbatch/options.h"

namespace blockbatch {

void planLimits(SupervisorPlan& plan, const Limits& limits);

}  // namespace blockbatch
