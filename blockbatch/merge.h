#pragma once
// blockbatch --merge: the JSON files of the shards of one batch joined into
// exactly the table, CSV, JSON, summary and exit status that one batch over
// all the tasks gives. The shards' rows are read twice, one at a time: once
// for the widths of the table, once to show and write them; the parts are
// cut by position, so the rows of shard 1, 2, ... N follow each other in
// task order.

#include "blockbatch/batch.h"
#include "blockbatch/options.h"

namespace blockbatch {

int mergeShards(const Options& options, const Surroundings& io);

}  // namespace blockbatch
