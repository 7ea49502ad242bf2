/*
 * Joins the JSON files of a batch's shards by reading each file as a stream, checking that the
 * files fit together and sending their rows through Output. mergeShards calls readShard twice per
 * file: the first pass collects settings, row counts and column widths, the second hands the rows
 * over. In both passes readShard passes head fields to settingsOf and row elements to rowOf. The
 * checks between the passes rest on the shards being sorted by index, and they come before
 * Output::open, so a batch that fails them prints no table. Errors travel as strings, where an
 * empty string means success.
 */
#include "blockbatch/merge.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <ostream>

#include "blockbatch/jsonread.h"
#include "blockbatch/output.h"
#include "blockbatch/report.h"
#include "lib/outputfile.h"

namespace blockbatch {

namespace {

// What the first pass keeps of one file: the path to open it again, the settings from its head and
// the number of rows. The rows themselves are not kept, so memory does not grow with them.
struct ShardFile {
  std::string path;
  Settings settings;
  std::size_t rows = 0;
};

// Returns an error message, or "" after copying the text to out; on failure out is left as it was.
// A null pointer is accepted, so the result of JsonValue::get can be passed straight in.
std::string stringOf(const JsonValue* value, std::string& out) {
  if (value == nullptr || value->type != JsonValue::Type::string) return "a string is missing";
  out = value->text;
  return "";
}

// Turns one top-level key of the file back into the part of Settings that jsonHead wrote it from.
// The two must change together: a head field that is not read back here is missing both from the
// comparison of shards and from the merged head.
std::string settingsOf(const JsonValue& head, const std::string& key, Settings& settings) {
  auto need = [&](bool ok) { return ok ? std::string() : "the field \"" + key + "\" is not as blockbatch writes it"; };
  if (key == "blockbatch") return need(head.type == JsonValue::Type::string);
  if (key == "time_limit" || key == "cpu_limit") {
    auto value = head.number();
    if (!value) return need(false);
    (key == "time_limit" ? settings.limits.wallSeconds : settings.limits.cpuSeconds) = *value;
    return "";
  }
  if (key == "memory_limit" || key == "output_limit") {
    auto value = head.integer();
    // jsonHead writes null for a memory limit of 0, meaning unlimited, so null is read back as 0.
    // The output limit has no such form, and null is refused there.
    if (head.type == JsonValue::Type::null && key == "memory_limit") {
      settings.limits.memoryBytes = 0;
      return "";
    }
    if (!value || *value <= 0) return need(false);
    (key == "memory_limit" ? settings.limits.memoryBytes : settings.limits.outputBytes) =
        static_cast<std::uint64_t>(*value);
    return "";
  }
  if (key == "limits_by") return need(head.type == JsonValue::Type::string && head.text == "rlimit");
  if (key == "sandbox") {
    settings.sandbox = head.boolean;
    return need(head.type == JsonValue::Type::boolean);
  }
  if (key == "containment") return need(stringOf(&head, settings.containment).empty());
  if (key == "reference") return need(stringOf(&head, settings.reference).empty());
  if (key == "programs") {
    if (head.type != JsonValue::Type::array) return need(false);
    for (const JsonValue& item : head.items) {
      if (item.type != JsonValue::Type::string) return need(false);
      settings.programs.push_back(item.text);
    }
    return "";
  }
  if (key == "blockcomb") {
    if (head.type != JsonValue::Type::object || !stringOf(head.get("directory"), settings.blockcombDir).empty() ||
        !stringOf(head.get("note"), settings.isolationNote).empty()) {
      return need(false);
    }
    const JsonValue* isolation = head.get("isolation");
    // A null isolation leaves the field empty, and jsonHead writes an empty one as null again, so
    // the value survives the round trip.
    if (isolation != nullptr && isolation->type == JsonValue::Type::string) settings.isolation = isolation->text;
    return "";
  }
  if (key == "shard") {
    if (head.type != JsonValue::Type::object) return "it is not the file of a shard (--shard I/N)";
    auto index = head.get("index"), count = head.get("count"), first = head.get("first"), tasks = head.get("tasks");
    // The order of these tests matters: the pointers are checked before integer() is called, and
    // integer() before its result is dereferenced. An index must lie within 1 to count; first and
    // tasks may be 0.
    if (index == nullptr || count == nullptr || first == nullptr || tasks == nullptr || !index->integer() ||
        !count->integer() || !first->integer() || !tasks->integer() || *index->integer() < 1 ||
        *index->integer() > *count->integer() || *first->integer() < 0 || *tasks->integer() < 0) {
      return need(false);
    }
    settings.shard = Shard{static_cast<unsigned>(*index->integer()), static_cast<unsigned>(*count->integer())};
    settings.shardFirst = static_cast<std::size_t>(*first->integer());
    settings.totalTasks = static_cast<std::size_t>(*tasks->integer());
    return "";
  }
  // Other keys are accepted and ignored. The summary and the disagreements come this way, since
  // the merge works both out again from the rows.
  return "";
}

// Task, program, note and a known verdict are required, and a row without them stops the merge.
// The numbers are optional and fall back to a default when missing.
std::string rowOf(const JsonValue& value, Row& row) {
  if (value.type != JsonValue::Type::object) return "a row is not an object";
  const JsonValue* verdict = value.get("verdict");
  if (!stringOf(value.get("task"), row.task).empty() || !stringOf(value.get("program"), row.program).empty() ||
      !stringOf(value.get("note"), row.note).empty() || verdict == nullptr ||
      verdict->type != JsonValue::Type::string || !verdictOfKey(verdict->text, row.verdict)) {
    return "a row is not as blockbatch writes it";
  }
  // The field's own type decides the cast, so one lambda serves members of different integer
  // types. A missing key and a value that is not an integer both give absent.
  auto integer = [&](const char* key, auto& field, std::int64_t absent) {
    const JsonValue* item = value.get(key);
    field = static_cast<std::remove_reference_t<decltype(field)>>(item != nullptr && item->integer() ? *item->integer()
                                                                                                     : absent);
  };
  integer("status", row.status, -1);
  integer("signal", row.signal, 0);
  integer("blocks", row.blocks, -1);
  integer("peak_kib", row.peakKiB, -1);
  const JsonValue* seconds = value.get("seconds");
  const JsonValue* cpu = value.get("cpu_seconds");
  row.seconds = seconds != nullptr ? seconds->number().value_or(0) : 0;
  row.cpuSeconds = cpu != nullptr ? cpu->number().value_or(0) : 0;
  const JsonValue* setup = value.get("setup_failure");
  row.setupFailure = setup != nullptr && setup->boolean;
  return "";
}

// Reads one shard's file: its settings, and every row to onRow.
std::string readShard(const std::string& path, ShardFile& shard, const std::function<void(Row&)>& onRow) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "cannot read " + path + ": " + std::strerror(errno);
  JsonReader reader(fd);
  shard = ShardFile{path, {}, 0};
  bool sawShard = false;
  // The reader hands over one key at a time, and for "rows" one element at a time, so a large file
  // is never held whole. A message returned from a callback becomes the error of the whole read.
  std::string error = reader.object([&](const std::string& key) -> std::string {
    if (key == "rows") {
      return reader.elements([&](JsonValue& element) -> std::string {
        Row row;
        if (std::string why = rowOf(element, row); !why.empty()) return why;
        ++shard.rows;
        onRow(row);
        return "";
      });
    }
    JsonValue value;
    if (std::string why = reader.value(value); !why.empty()) return why;
    sawShard |= key == "shard";
    return settingsOf(value, key, shard.settings);
  });
  ::close(fd);
  // A file without any "shard" key gets the same message as one whose shard is null. Past this
  // check settings.shard is set, which mergeShards relies on when it dereferences it.
  if (error.empty() && !sawShard) error = "it is not the file of a shard (--shard I/N)";
  if (!error.empty()) return path + ": " + error;
  return "";
}

}  // namespace

int mergeShards(const Options& options, const Surroundings& io) {
  auto fail = [&](const std::string& message) {
    io.err << "blockbatch: " << message << "\n";
    return usage;
  };
  // Writing the result over an input would destroy that shard's data. Equal names are caught
  // directly, and sameFile is asked about paths that are spelled differently.
  for (const auto& [file, option] : {std::pair{options.csv, "--csv"}, std::pair{options.json, "--json"}}) {
    if (!file) continue;
    for (const std::string& input : options.operands) {
      if (*file == input || lib::sameFile(input, *file)) {
        return fail(std::string(option) + " " + *file + " is one of the inputs; it is not written over");
      }
    }
  }
  // First pass: the settings of every shard, checked against each other, and
  // the widths of the table.
  std::vector<ShardFile> shards;
  // Both widths only grow from these minimums. A task name counts for at most 60 characters, so
  // one of 75 widens the column to 60; program names have no such cap.
  std::size_t taskWidth = 4, programWidth = 7;
  for (const std::string& path : options.operands) {
    ShardFile shard;
    std::string error = readShard(path, shard, [&](Row& row) {
      taskWidth = std::max(taskWidth, std::min<std::size_t>(row.task.size(), 60));
      programWidth = std::max(programWidth, row.program.size());
    });
    if (!error.empty()) return fail(error);
    shards.push_back(std::move(shard));
  }
  // Sorting by index lets the files be given in any order and lets the loop below expect shard i +
  // 1 at place i.
  std::sort(shards.begin(), shards.end(),
            [](const ShardFile& a, const ShardFile& b) { return a.settings.shard->index < b.settings.shard->index; });
  const Settings& first = shards.front().settings;
  // Takes its argument by copy, so the shard data can be blanked without touching the original.
  // Comparing the heads as text covers whatever jsonHead writes apart from the shard's own
  // position.
  auto withoutShard = [](Settings settings) {
    settings.shard.reset();
    settings.shardFirst = settings.totalTasks = 0;
    return jsonHead(settings);
  };
  const unsigned count = first.shard->count;
  if (shards.size() != count) {
    return fail("the batch has " + std::to_string(count) + " shards, and " + std::to_string(shards.size()) +
                " files are given");
  }
  std::size_t position = 0;
  const std::size_t programs = std::max<std::size_t>(1, first.programs.size());
  for (std::size_t i = 0; i < shards.size(); ++i) {
    const Settings& settings = shards[i].settings;
    // With the number of files equal to count, this proves that shards 1 to N are each there once.
    // Indexes 1, 1, 3 of 3 fail at i = 1, where 2 is expected.
    if (settings.shard->count != count || settings.shard->index != i + 1) {
      return fail(shards[i].path + " is shard " + std::to_string(settings.shard->index) + "/" +
                  std::to_string(settings.shard->count) + ", where shard " + std::to_string(i + 1) + "/" +
                  std::to_string(count) + " is missing or given twice");
    }
    if (withoutShard(settings) != withoutShard(first) || settings.totalTasks != first.totalTasks) {
      return fail(shards[i].path + " comes from a batch with other settings than " + shards.front().path);
    }
    // Each shard must start where the one before it ended and hold whole tasks. With two programs,
    // shards of 6, 8 and 6 rows must start at tasks 0, 3 and 7, and position ends at 10.
    if (settings.shardFirst != position || shards[i].rows % programs != 0) {
      return fail(shards[i].path + " does not hold the tasks that follow those of the shard before it");
    }
    position += shards[i].rows / programs;
  }
  if (position != first.totalTasks) return fail("the shards hold " + std::to_string(position) + " of the " +
                                                std::to_string(first.totalTasks) + " tasks of the batch");

  // Second pass: the rows, task by task, as one batch shows them.
  Settings settings = first;
  // One batch writes "shard": null, so the merged head must not carry the first shard's part. This
  // copy has to outlive output, which keeps a reference to it.
  settings.shard.reset();
  settings.shardFirst = settings.totalTasks = 0;
  Output output(settings, io.out, options.csv, options.json);
  if (std::string why = output.open(taskWidth, programWidth); !why.empty()) return fail(why);
  std::vector<Row> task;
  for (const ShardFile& shard : shards) {
    ShardFile again;
    std::string error = readShard(shard.path, again, [&](Row& row) {
      task.push_back(std::move(row));
      // addTask needs all rows of one task together to find disagreements, so rows are gathered
      // until there is one per program.
      if (task.size() == programs) {
        output.addTask(task);
        task.clear();
      }
    });
    if (!error.empty()) return fail(error);
  }
  std::string problems = output.finish();
  if (!problems.empty()) {
    io.err << problems << "\n";
    return usage;
  }
  // Checked after finish() has flushed, so that a failed write to standard output shows up in the
  // exit status.
  if (!io.out) return fail("cannot write to standard output");
  return exitStatusOf(output);
}

}  // namespace blockbatch
