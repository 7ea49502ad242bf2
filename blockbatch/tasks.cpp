/*
 * Turns command-line operands into an ordered list of task files, cuts one shard out of it and
 * loads single tasks. Each entry carries two paths: path opens the file, and relative is what
 * juryAnswerPath maps into the answers directory. A bad operand makes findTasks return a reason in
 * place of the list, while a bad task file is recorded in the LoadedTask itself, so the other
 * tasks are not affected.
 */
#include "blockbatch/tasks.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

#include "blockbatch/rundir.h"

namespace blockbatch {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

std::string joined(const std::string& directory, const std::string& name) {
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

// Adds the tasks under directory to tasks; the reason on failure.
std::string search(const std::string& directory, const std::string& relative, std::vector<TaskEntry>& tasks) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
  if (!dir) return "cannot search " + directory + ": " + std::strerror(errno);
  std::vector<std::string> names;
  // readdir returns null both at the end and on an error, and errno alone tells them apart. It is
  // cleared before each call because the work in between may set it.
  errno = 0;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
    errno = 0;
  }
  if (errno != 0) return "cannot search " + directory + ": " + std::strerror(errno);
  // Closed before the recursion, so a deep tree does not hold one open descriptor for each level.
  dir.reset();
  // readdir gives names in no fixed order. Shards are cut by position, so separate processes must
  // arrive at the same list.
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string path = joined(directory, name);
    struct stat status {};
    // lstat shows a link as a link, so one that leads back to a parent directory cannot make the
    // search endless.
    if (::lstat(path.c_str(), &status) != 0) return "cannot search " + path + ": " + std::strerror(errno);
    if (S_ISDIR(status.st_mode)) {
      if (std::string why = search(path, relative.empty() ? name : relative + "/" + name, tasks); !why.empty()) {
        return why;
      }
    } else if (isTaskName(name)) {
      // A link counts when it leads to a regular file.
      if (S_ISLNK(status.st_mode) && (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))) continue;
      if (S_ISREG(status.st_mode)) tasks.push_back({path, relative.empty() ? name : relative + "/" + name});
    }
  }
  return "";
}

}  // namespace

bool isTaskName(std::string_view name) {
  // Three characters are enough: a file called just ".in" is a task too.
  if (name.size() < 3) return false;
  std::string_view end = name.substr(name.size() - 3);
  return end[0] == '.' && (end[1] == 'i' || end[1] == 'I') && (end[2] == 'n' || end[2] == 'N');
}

std::variant<std::vector<TaskEntry>, std::string> findTasks(const std::vector<std::string>& operands) {
  std::vector<TaskEntry> tasks;
  for (const std::string& operand : operands) {
    struct stat status {};
    if (::stat(operand.c_str(), &status) != 0) return "cannot read " + operand + ": " + std::strerror(errno);
    if (S_ISDIR(status.st_mode)) {
      // Each directory operand must add a task of its own, even when earlier operands already gave
      // some.
      std::size_t before = tasks.size();
      if (std::string why = search(operand, "", tasks); !why.empty()) return why;
      if (tasks.size() == before) return "no task files (*.in, BLOCK.IN) in " + operand;
    } else if (S_ISREG(status.st_mode)) {
      std::size_t slash = operand.rfind('/');
      tasks.push_back({operand, slash == std::string::npos ? operand : operand.substr(slash + 1)});
    } else {
      return "cannot read " + operand + ": neither a file nor a directory";
    }
  }
  return tasks;
}

std::vector<TaskEntry> shardOf(std::vector<TaskEntry> tasks, const Shard& shard, std::size_t& first) {
  const std::size_t total = tasks.size();
  // index counts from 1 to count. With 10 tasks in 3 shards the bounds are 0, 3, 6 and 10, so the
  // shards hold 3, 3 and 4 tasks. One shard's end is the next one's first by the same formula,
  // which leaves no gap and no overlap.
  first = total * (shard.index - 1) / shard.count;
  const std::size_t end = total * shard.index / shard.count;
  return std::vector<TaskEntry>(std::make_move_iterator(tasks.begin() + static_cast<std::ptrdiff_t>(first)),
                                std::make_move_iterator(tasks.begin() + static_cast<std::ptrdiff_t>(end)));
}

std::string juryAnswerPath(const std::string& directory, const std::string& relative) {
  std::string path = relative;
  if (isTaskName(path)) {
    // The last letter alone decides the case: "a.In" becomes "a.out" and "a.iN" becomes "a.OUT".
    const bool upper = path.back() == 'N';
    path.replace(path.size() - 2, 2, upper ? "OUT" : "out");
  }
  return directory + (directory.ends_with('/') ? "" : "/") + path;
}

std::shared_ptr<const LoadedTask> loadTask(const TaskEntry& entry, const std::optional<std::string>& answers) {
  auto loaded = std::make_shared<LoadedTask>();
  const std::string& path = entry.path;
  // Without O_NONBLOCK, opening a FIFO would wait for a writer; this way the open returns and the
  // fstat below refuses it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    loaded->error = "cannot read " + path + ": " + std::strerror(errno);
    return loaded;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    loaded->error = "cannot read " + path + ": not a regular file";
    ::close(fd);
    return loaded;
  }
  bool tooLarge = false;
  if (std::string why = readUpTo(fd, maxTaskBytes, loaded->bytes, tooLarge); !why.empty()) {
    loaded->error = "cannot read " + path + ": " + why;
  } else if (tooLarge) {
    loaded->error = path + ": larger than 16 MiB, not a task in the common form";
  }
  ::close(fd);
  // A file that was not read whole leaves no partial bytes behind. A malformed task, found further
  // down, keeps its bytes.
  if (!loaded->error.empty()) {
    loaded->bytes.clear();
    return loaded;
  }
  auto task = lib::readTask(loaded->bytes);
  if (auto* error = std::get_if<lib::TextError>(&task)) {
    loaded->error = "malformed task: " + lib::describe(*error, path);
    return loaded;
  }
  loaded->task = std::move(std::get<lib::Task>(task));
  if (answers) loaded->jury = juryExistence(juryAnswerPath(*answers, entry.relative), loaded->task);
  return loaded;
}

}  // namespace blockbatch
