#pragma once
// The hard fixtures of tests/fixtures/hard (HARD_FIXTURES): their bytes, and
// a task as blockcomb reads it.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "blockcomb/blockcomb.h"
#include "blockcomb/files.h"
#include "tests/support/process.h"
#include "tests/support/tasks.h"

namespace blockcombtest {

inline std::string fixture(const std::string& name) {
  const std::optional<std::string> bytes = testsupport::readFile(std::filesystem::path(HARD_FIXTURES) / name);
  EXPECT_TRUE(bytes.has_value()) << name;
  return bytes.value_or("");
}

// The task as blockcomb reads it, through its own reading.
inline testsupport::Task readAsBlockcomb(const std::string& bytes) {
  testsupport::TempDir dir;
  dir.write("BLOCK.IN", bytes);
  auto tab = std::make_unique<blockcomb::Tables>();
  blockcomb::files::InFile in;
  EXPECT_TRUE(blockcomb::files::openIn(in, (dir / "BLOCK.IN").c_str()));
  EXPECT_TRUE(blockcomb::readTask(in, *tab));
  blockcomb::files::closeIn(in);
  testsupport::Task task{tab->n, tab->l, {}, {}};
  for (int p = 0; p < tab->n; ++p) {
    task.xProfile.push_back(tab->x[p]);
    task.yProfile.push_back(tab->y[p]);
  }
  return task;
}

}  // namespace blockcombtest
