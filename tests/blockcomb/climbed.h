#pragma once
// Small tasks climbed (one or two profile values changed at a time, kept
// while the search wrote more records of failures) towards levels that fail
// after they are entered, for reasons resting on some of the blocks of a
// level above: each task's first accepted path lies under a combination of
// that level holding some of those blocks but not all of them, so a record
// naming too few blocks passes over it.

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/tasks.h"

namespace blockcombtest::families {

// Tasks from their BLOCK.IN texts.
template <std::size_t count>
std::vector<testsupport::Task> tasksOf(const char* const (&texts)[count]) {
  std::vector<testsupport::Task> list;
  for (const char* text : texts) {
    std::istringstream in(text);
    testsupport::Task task;
    in >> task.n >> task.k;
    task.xProfile.resize(static_cast<std::size_t>(task.n));
    task.yProfile.resize(static_cast<std::size_t>(task.n));
    for (auto& v : task.xProfile) in >> v;
    for (auto& v : task.yProfile) in >> v;
    list.push_back(task);
  }
  return list;
}

inline const std::vector<testsupport::Task>& climbedTasks() {
  static const char* const texts[] = {
    "14 2\n35 37 37 35 33 29 27 27 23 24 38 38 31 29\n34 35 37 37 27 26 27 29 38 38 37 35 31 29\n",
    "14 2\n35 37 37 35 33 29 27 27 23 24 38 38 31 29\n32 35 37 37 27 26 27 29 38 38 37 35 31 29\n",
    "8 2\n3 4 4 3 1 3 4 4\n4 4 4 4 4 4 4 2\n",
    "8 2\n3 4 4 3 1 3 4 4\n4 4 3 4 4 4 4 2\n",
    "14 3\n2 3 3 3 3 3 3 2 0 1 4 4 4 1\n0 1 4 4 4 3 2 2 3 3 3 3 2 1\n",
    "14 3\n2 3 3 3 3 3 3 1 0 1 4 4 4 1\n0 1 4 4 4 3 2 2 3 3 3 3 2 1\n",
    "14 3\n2 3 3 3 3 3 3 1 0 1 4 4 4 1\n0 0 4 4 4 3 2 2 3 3 3 3 2 1\n",
    "14 3\n2 3 3 3 3 3 3 1 0 1 4 4 4 1\n0 2 4 4 4 3 2 2 3 3 3 3 2 1\n",
    "14 3\n2 3 3 3 3 3 3 1 0 1 4 4 4 1\n1 2 4 4 4 3 2 2 3 3 3 3 2 1\n",
    "13 3\n15 15 15 3 5 14 14 14 0 18 18 18 0\n2 2 18 18 18 15 15 14 14 14 14 2 1\n",
    "13 3\n15 15 15 3 5 14 14 14 0 18 18 18 0\n2 3 18 18 18 15 15 14 14 14 14 2 1\n",
    "13 3\n15 15 15 3 5 14 14 14 0 18 18 18 0\n2 3 18 18 18 15 14 14 14 14 14 2 1\n",
    "13 3\n15 15 15 3 5 14 14 14 3 18 18 18 0\n2 3 18 18 18 15 14 14 14 14 14 2 1\n",
    "9 3\n0 3 3 3 3 3 3 2 1\n3 3 3 3 3 2 3 3 3\n",
    "10 3\n3 3 3 3 3 3 3 3 2 2\n3 3 3 1 3 3 3 2 0 0\n",
    "9 2\n18 18 15 14 21 21 11 17 17\n1 16 16 6 10 16 18 21 21\n",
    "12 3\n3 3 3 2 1 3 3 3 3 2 2 1\n3 3 3 2 2 2 0 2 3 3 3 2\n",
    "11 3\n1 3 3 3 3 3 2 3 3 3 1\n3 3 3 3 3 2 3 3 3 2 0\n",
    "11 3\n1 3 3 3 3 3 2 3 3 3 1\n3 3 3 3 1 2 3 3 3 2 0\n",
    "11 3\n1 3 3 3 3 3 2 3 3 3 1\n3 3 3 3 1 2 3 3 3 2 1\n",
    "11 3\n1 3 3 3 3 3 2 3 3 3 1\n3 3 3 3 1 2 3 3 3 2 2\n",
    "12 3\n0 2 4 4 4 3 4 4 4 4 4 0\n2 3 4 4 4 2 4 4 4 4 4 1\n",
    "12 3\n0 1 4 4 4 3 4 4 4 4 4 0\n2 3 4 4 4 2 4 4 4 4 4 1\n",
    "12 3\n0 1 4 4 4 3 4 4 4 4 4 0\n2 3 4 4 4 2 4 4 4 4 4 0\n",
    "14 3\n2 2 2 1 0 2 2 2 2 2 1 1 0 0\n1 2 2 2 2 2 2 0 0 1 2 2 2 1\n",
    "13 3\n0 5 5 5 5 3 5 8 8 8 7 7 2\n6 6 6 3 1 0 1 8 8 8 7 7 7\n",
    "13 3\n0 5 5 5 5 3 6 8 8 8 7 7 2\n6 6 6 3 1 0 1 8 8 8 7 7 7\n",
    "13 3\n0 5 5 5 5 3 6 8 8 8 7 7 2\n6 6 6 3 1 0 2 8 8 8 7 7 7\n",
    "9 3\n3 3 3 3 3 3 3 3 2\n1 3 3 3 3 3 3 3 2\n",
    "9 3\n3 3 3 3 3 3 3 3 2\n1 1 3 3 3 3 3 3 1\n",
    "9 3\n3 3 3 3 3 3 3 2 2\n1 1 3 3 3 3 3 3 1\n",
    "10 3\n0 2 2 2 2 2 2 2 2 2\n1 2 2 2 1 0 1 2 2 2\n",
    "11 3\n4 4 4 1 4 4 4 4 4 4 1\n2 2 2 2 0 2 4 4 4 4 4\n",
    "12 3\n4 5 5 5 5 5 2 3 4 5 5 5\n0 4 5 5 5 4 3 5 5 5 5 5\n",
    "12 3\n4 5 5 5 5 5 2 3 4 5 5 5\n1 4 5 5 5 4 3 5 5 5 5 5\n",
    "12 3\n3 3 3 2 1 0 3 3 3 3 3 3\n0 0 2 3 3 3 3 1 3 3 3 1\n",
    "10 3\n2 3 3 3 3 3 3 3 3 3\n2 3 3 3 2 1 3 3 3 1\n",
    "10 3\n2 3 3 3 3 3 3 3 3 3\n2 3 3 3 2 0 3 3 3 1\n",
    "10 3\n0 1 3 3 3 2 1 5 5 5\n3 3 3 3 5 5 5 3 3 3\n",
    "10 3\n0 2 3 3 3 2 1 5 5 5\n3 3 3 3 5 5 5 3 3 3\n",
    "10 2\n46 46 43 44 51 51 52 52 48 39\n45 47 49 51 52 52 37 45 51 51\n",
    "10 2\n46 46 43 46 51 51 52 52 46 39\n45 47 49 51 52 52 37 45 51 51\n",
    "12 3\n1 4 4 4 1 3 3 3 3 4 4 4\n0 0 2 2 4 4 4 4 2 4 4 4\n",
    "12 3\n1 4 4 4 1 2 3 3 3 4 4 4\n0 0 2 2 4 4 4 4 2 4 4 4\n",
    "12 3\n1 4 4 4 1 0 3 3 3 4 4 4\n0 0 0 2 4 4 4 4 4 4 4 4\n",
    "12 3\n1 4 4 4 1 0 3 3 3 4 4 4\n0 0 0 4 4 4 4 4 4 4 4 4\n",
    "12 3\n1 4 4 4 1 0 2 3 3 4 4 4\n0 0 0 4 4 4 4 4 4 4 4 4\n",
    "11 3\n14 14 15 15 15 15 16 16 16 7 5\n15 15 15 8 12 14 14 16 16 16 13\n",
    "11 3\n14 14 15 15 15 15 16 16 16 7 5\n15 15 15 8 13 14 14 16 16 16 14\n",
    "11 3\n14 14 15 15 15 15 16 16 16 7 5\n15 15 15 6 13 14 14 16 16 16 14\n",
    "11 3\n14 15 15 15 15 15 16 16 16 7 5\n15 15 15 6 13 14 14 16 16 16 14\n",
    "10 2\n37 47 49 54 54 47 48 51 51 42\n44 45 54 54 50 50 41 48 51 51\n",
    "12 3\n1 2 3 3 3 0 0 2 2 2 2 2\n1 2 2 2 2 2 2 2 3 3 3 2\n",
    "12 3\n1 2 3 3 3 1 0 2 2 2 2 2\n1 2 2 2 2 2 2 2 3 3 3 2\n",
    "12 3\n0 1 2 2 3 4 4 4 4 4 4 4\n1 3 4 4 4 4 4 4 4 4 4 4\n",
    "11 3\n1 2 2 2 2 2 2 2 2 2 2\n0 1 2 2 2 2 1 0 2 2 2\n",
  };
  static const std::vector<testsupport::Task> tasks = tasksOf(texts);
  return tasks;
}

// Climbed tasks changed in one to three values, on which a question's
// "none" rests on some of the blocks above the node it passes over: each
// task's first accepted path lies under a combination of a level further up
// that a jump past one of those blocks passes over.
inline std::vector<testsupport::Task> questionedTasks() {
  const char* const texts[] = {
    "12 3\n3 3 3 2 1 2 3 3 3 3 3 3\n0 0 2 3 3 3 3 1 3 3 3 1\n",
    "13 3\n0 5 5 5 5 3 6 8 8 8 7 7 2\n6 6 6 2 1 0 4 8 8 8 7 7 7\n",
    "13 3\n0 5 5 5 5 3 6 8 8 8 7 7 2\n6 6 6 3 1 0 4 8 8 8 7 7 7\n",
  };
  return tasksOf(texts);
}

}  // namespace blockcombtest::families
