// Reading the task with the run rule, and the level records.

#include "blockset/blockset.h"

namespace blockset {

namespace {

// The I/O checks of this file, as the failure report shows them.
constexpr files::CodeLocation afterOpeningInput{0x0001, 0x0010};
constexpr files::CodeLocation afterFirstLine{0x0001, 0x0020};
constexpr files::CodeLocation afterXHeight{0x0001, 0x0030};
constexpr files::CodeLocation afterXLine{0x0001, 0x0040};
constexpr files::CodeLocation afterYHeight{0x0001, 0x0050};
constexpr files::CodeLocation afterNoLine{0x0001, 0x0060};
constexpr files::CodeLocation afterNoClose{0x0001, 0x0070};

// The run rule: a non-zero height met before in this profile must continue
// the run of the cell just before it. (At i = 0 nothing has been met, so no
// cell before the profile is looked at.)
bool breaksRun(const HeightSet& seen, const Profile& profile, int i, std::int32_t h) {
  return h != 0 && contains(seen, static_cast<std::uint8_t>(h)) && profile[i - 1] != h;
}

void addLevel(Field& field, std::int8_t h) {
  field.levelCount = static_cast<std::int8_t>(field.levelCount + 1);
  field.levels[field.levelCount].h = h;
}

// Reads the N heights of one profile with the run rule, and gives every
// height that owns no record yet (levelHeights) a record. The NO answer for
// a height out of range or one that breaks the run rule.
Outcome readProfile(TaskFiles& files, Field& field, Profile& profile, HeightSet& levelHeights,
                    files::CodeLocation afterHeight) {
  HeightSet seenHeights;
  for (int i = 0; i < field.n; ++i) {
    const std::int32_t h = files::readInteger(files);
    if (auto o = files::ioCheck(files, afterHeight); o.ended()) return o;
    if (h < 0 || h > maxHeight || breaksRun(seenHeights, profile, i, h)) return writeNoAnswer(files);
    profile[i] = static_cast<std::int8_t>(h);
    if (h != 0) {
      include(seenHeights, static_cast<std::uint8_t>(h));
      if (!contains(levelHeights, static_cast<std::uint8_t>(h))) {
        include(levelHeights, static_cast<std::uint8_t>(h));
        addLevel(field, static_cast<std::int8_t>(h));
      }
    }
  }
  return files::goOn;
}

}  // namespace

Outcome writeNoAnswer(TaskFiles& files) {
  files::writeText(files, "NO");
  files::writeLineEnd(files);
  if (auto o = files::ioCheck(files, afterNoLine); o.ended()) return o;
  files::closeOutput(files);
  if (auto o = files::ioCheck(files, afterNoClose); o.ended()) return o;
  return Outcome{1};
}

Outcome readLevels(TaskFiles& files, Field& field) {
  files::openInput(files, "BLOCK.IN");
  if (auto o = files::ioCheck(files, afterOpeningInput); o.ended()) return o;

  const std::int32_t n = files::readInteger(files);
  const std::int32_t k = files::readInteger(files);
  files::skipLine(files);
  if (auto o = files::ioCheck(files, afterFirstLine); o.ended()) return o;
  if (n < minFieldSize || k < minBlockSize || n > maxFieldSize || k > maxBlockSize) return writeNoAnswer(files);
  field.n = static_cast<std::int16_t>(n);
  field.k = static_cast<std::int16_t>(k);

  field.levelCount = 0;
  field.xProfile.fill(0);
  field.yProfile.fill(0);
  field.levels.fill(LevelRecord{});

  // The heights seen in a profile start empty for each; the heights that own
  // a record carry over from the x-profile to the y-profile.
  HeightSet levelHeights;
  if (auto o = readProfile(files, field, field.xProfile, levelHeights, afterXHeight); o.ended()) return o;
  files::skipLine(files);
  if (auto o = files::ioCheck(files, afterXLine); o.ended()) return o;
  if (auto o = readProfile(files, field, field.yProfile, levelHeights, afterYHeight); o.ended()) return o;

  sortLevels(field, 1, static_cast<std::uint8_t>(field.levelCount));
  return files::goOn;
}

void sortLevels(Field& field, std::uint8_t l, std::uint8_t r) {
  // No record to sort (levelCount = 0): read none.
  if (r < l) return;
  auto& levels = field.levels;
  const std::int8_t p = levels[(l + r) / 2].h;
  std::uint8_t i = l;
  std::uint8_t j = r;
  do {
    // With l >= 1, i stays within l..r+1 and j within l-1..r: neither wraps.
    while (levels[i].h > p) i = static_cast<std::uint8_t>(i + 1);
    while (levels[j].h < p) j = static_cast<std::uint8_t>(j - 1);
    if (i <= j) {
      const LevelRecord swapped = levels[i];
      levels[i] = levels[j];
      levels[j] = swapped;
      i = static_cast<std::uint8_t>(i + 1);
      j = static_cast<std::uint8_t>(j - 1);
    }
  } while (i <= j);
  if (l < j) sortLevels(field, l, j);
  if (i < r) sortLevels(field, i, r);
}

}  // namespace blockset
