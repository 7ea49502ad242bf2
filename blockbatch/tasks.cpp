#include "blockbatch/tasks.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace blockbatch {

namespace {

struct DirCloser {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

std::string joined(const std::string& directory, const std::string& name) {
  return directory.ends_with('/') ? directory + name : directory + "/" + name;
}

// Adds the tasks under directory to tasks; the reason on failure.
std::string search(const std::string& directory, std::vector<std::string>& tasks) {
  std::unique_ptr<DIR, DirCloser> dir(::opendir(directory.c_str()));
  if (!dir) return "cannot search " + directory + ": " + std::strerror(errno);
  std::vector<std::string> names;
  errno = 0;
  while (dirent* entry = ::readdir(dir.get())) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(std::move(name));
    errno = 0;
  }
  if (errno != 0) return "cannot search " + directory + ": " + std::strerror(errno);
  dir.reset();
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string path = joined(directory, name);
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return "cannot search " + path + ": " + std::strerror(errno);
    if (S_ISDIR(status.st_mode)) {
      if (std::string why = search(path, tasks); !why.empty()) return why;
    } else if (isTaskName(name)) {
      // A link counts when it leads to a regular file.
      if (S_ISLNK(status.st_mode) && (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))) continue;
      if (S_ISREG(status.st_mode)) tasks.push_back(path);
    }
  }
  return "";
}

}  // namespace

bool isTaskName(std::string_view name) {
  if (name.size() < 3) return false;
  std::string_view end = name.substr(name.size() - 3);
  return end[0] == '.' && (end[1] == 'i' || end[1] == 'I') && (end[2] == 'n' || end[2] == 'N');
}

std::variant<std::vector<std::string>, std::string> findTasks(const std::vector<std::string>& operands) {
  std::vector<std::string> tasks;
  for (const std::string& operand : operands) {
    struct stat status {};
    if (::stat(operand.c_str(), &status) != 0) return "cannot read " + operand + ": " + std::strerror(errno);
    if (S_ISDIR(status.st_mode)) {
      std::size_t before = tasks.size();
      if (std::string why = search(operand, tasks); !why.empty()) return why;
      if (tasks.size() == before) return "no task files (*.in, BLOCK.IN) in " + operand;
    } else if (S_ISREG(status.st_mode)) {
      tasks.push_back(operand);
    } else {
      return "cannot read " + operand + ": neither a file nor a directory";
    }
  }
  return tasks;
}

}  // namespace blockbatch
