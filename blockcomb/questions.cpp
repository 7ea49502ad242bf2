// A search that runs long below a node asks whether a way through lies
// below it at all.
//
// Why the first success stays where it is: a node is passed over only when
// the independent search of below.cpp finds no way through below it, that is
// no combinations for its level (holding what the node fixes) and for every
// lower level that pass every test. The first success below it would be
// one. The nodes are the tallest level as a whole, each level's current
// size and each filled position of its combination. A size node asks for a
// combination of at most that size: the smaller sizes of the level, with the
// same levels above, hold no success (the search has been through them), so
// one with fewer blocks cannot be there. A position node asks for one that
// holds the positions up to it and besides them only later candidates.
//
// When they are asked: a node is asked once the search has tried firstAsk
// blocks since entering it, with an allowance of steps in proportion to
// those blocks; a node found to have a way through is not asked again while
// it stays open, and one whose question ran out of steps is asked again,
// with a larger allowance, when the blocks tried below it have doubled (the
// tallest level, whose "none" ends the search) or grown fourfold. So
// easy tasks ask nothing, and the questions cost at most a share of the
// search they cut.

#include "blockcomb/questions.h"

#include "blockcomb/below.h"

namespace blockcomb::questions {

namespace {

// Steps a question may take per block tried below its node, and at least;
// all questions together, per block tried in all.
constexpr std::int64_t stepsPerBlock = 8;
constexpr std::int64_t leastSteps = 256;
constexpr std::int64_t allowedSteps = 8;
constexpr std::int64_t rootStepsPerBlock = 4;
// The least wait of a node slot, and that of a node whose parent is known to
// have a way through.
constexpr std::int64_t leastWait = 16;
constexpr std::int64_t knownWait = 64;
constexpr std::int64_t rootWait = 1024;

void open(Tables& tab, std::int32_t node, std::int16_t level, std::int16_t position) {
  Questions& qs = tab.questions;
  qs.node[node].level = level;
  qs.node[node].position = position;
  qs.node[node].enteredAt = tab.tests;
  for (; qs.fresh <= node; ++qs.fresh) qs.node[qs.fresh].wait = tab.firstAsk;
  // Below a node known to have a way through, whatever runs long lies off
  // the way, so its nodes are asked soon.
  std::int64_t wait = qs.node[node].wait;
  if (node > 0 && qs.node[node - 1].known && wait > knownWait) wait = knownWait;
  qs.node[node].askAt = tab.tests + wait;
  qs.node[node].known = false;
  qs.depth = node + 1;
  if (qs.node[node].askAt < qs.nextAsk) qs.nextAsk = qs.node[node].askAt;
}

// Whether level k's combination has been accepted (its blocks are in re):
// the level being searched has none there yet.
bool isAccepted(const Tables& tab, std::int16_t k) { return tab.questions.level[k].start < tab.blockNum; }

below::Answer askNode(Tables& tab, std::int32_t node, std::int64_t allowance) {
  Questions& qs = tab.questions;
  below::Question question;
  question.k = qs.node[node].level;
  question.fixed = qs.level[question.k].start;
  question.node = node;
  question.recordNode = qs.recordNode;
  question.prefixNode = qs.level[question.k].base + 1;
  std::int64_t steps = (tab.tests - qs.node[node].enteredAt) * stepsPerBlock;
  if (steps < leastSteps) steps = leastSteps;
  if (steps > allowance) steps = allowance;
  ++qs.asked;
  const std::int16_t position = qs.node[node].position;
  if (position == -2) {
    question.limit = tab.dFromTo[question.k].to;
    return below::ask(tab, question, steps);
  }
  // The level's combination, first position first.
  std::int16_t size = tab.i;
  if (isAccepted(tab, question.k)) {
    const std::int16_t end = qs.level[question.k - 1].start;
    size = static_cast<std::int16_t>(end - question.fixed);
    for (std::int16_t p = 0; p <= position; ++p) qs.prefix[p] = st{tab.re[end - 1 - p].x, tab.re[end - 1 - p].y};
  } else {
    for (std::int16_t p = 0; p <= position; ++p) qs.prefix[p] = tab.el[tab.comb[p]];
  }
  question.limit = size;
  if (position >= 0) {
    const st last = qs.prefix[position];
    question.prefix = qs.prefix;
    question.count = static_cast<std::int16_t>(position + 1);
    question.after = last.numy * tab.n + last.numx;
  }
  return below::ask(tab, question, steps);
}

}  // namespace

void clear(Tables& tab) {
  Questions& qs = tab.questions;
  qs.fresh = 0;
  for (std::int16_t k = 0; k <= tab.q; ++k) qs.level[k].emptyDue = 2;
  qs.depth = 0;
  qs.nextAsk = tab.firstAsk;
  qs.asked = 0;
  qs.rootSteps = 0;
  tab.below.outAtSet = false;
  tab.below.learning = false;
  tab.below.stepsTaken = 0;
}

void enterRoot(Tables& tab) {
  Questions& qs = tab.questions;
  // The tallest level as a whole is asked soon: a "none" there ends the
  // search, and a way through found there is cheap to find.
  if (qs.fresh == 0) {
    qs.node[0].wait = tab.firstAsk < rootWait ? tab.firstAsk : rootWait;
    qs.fresh = 1;
  }
  open(tab, 0, tab.q, -2);
  qs.level[tab.q].base = 1;
  qs.level[tab.q].start = 0;
}

void enterSize(Tables& tab, std::int16_t k) { open(tab, tab.questions.level[k].base, k, -1); }

void enterPosition(Tables& tab, std::int16_t k, std::int16_t p) {
  open(tab, tab.questions.level[k].base + 1 + p, k, p);
}

void accepted(Tables& tab, std::int16_t k) {
  Questions& qs = tab.questions;
  enterPosition(tab, k, static_cast<std::int16_t>(tab.i - 1));
  // The level's records, in descending candidate order: position p is the
  // record i - 1 - p places from the end.
  for (std::int16_t p = 0; p < tab.i; ++p) qs.recordNode[tab.blockNum - 1 - p] = qs.level[k].base + 1 + p;
  if (k > 0) {
    qs.level[k - 1].base = qs.level[k].base + 1 + tab.i;
    qs.level[k - 1].start = tab.blockNum;
  }
}

void leave(Tables& tab, std::int32_t node) {
  if (node < tab.questions.depth) tab.questions.depth = node;
}

void leaveSize(Tables& tab, std::int16_t k) { leave(tab, tab.questions.level[k].base); }

void leavePosition(Tables& tab, std::int16_t k, std::int16_t p) { leave(tab, tab.questions.level[k].base + 1 + p); }

void levelEntered(Tables& tab, std::int16_t k) {
  tab.questions.level[k].enteredAt = tab.tests;
  tab.questions.level[k].failures = 0;
}

std::int32_t lowerLevelsFailed(Tables& tab, std::int16_t k) {
  Questions& qs = tab.questions;
  if (++qs.level[k].failures != qs.level[k].emptyDue || k == tab.bottom) return -1;
  // Level k's entry: the last position of the level above, or the tallest
  // level as a whole.
  const std::int32_t entry = qs.level[k].base - 1;
  below::Question question;
  question.k = static_cast<std::int16_t>(k - 1);
  question.fixed = qs.level[k].start;
  question.limit = tab.dFromTo[k - 1].to;
  question.node = entry;
  question.recordNode = qs.recordNode;
  std::int64_t steps = tab.tests - qs.level[k].enteredAt;
  const std::int64_t allowance = allowedSteps * (tab.tests + 1) + leastSteps - tab.below.stepsTaken;
  if (steps > allowance) steps = allowance;
  if (steps < leastWait) steps = leastWait;
  ++qs.asked;
  if (below::ask(tab, question, steps) != below::Answer::none) {
    if (qs.level[k].emptyDue < (1 << 20)) qs.level[k].emptyDue *= 2;
    return -1;
  }
  qs.level[k].emptyDue = 2;
  return tab.below.deepest < 0 ? 0 : tab.below.deepest < entry ? tab.below.deepest : entry;
}

std::int32_t ask(Tables& tab) {
  Questions& qs = tab.questions;
  std::int32_t failing = -1;
  // Innermost first: those are the cheapest to answer and the likeliest to
  // have no way through.
  for (std::int32_t node = qs.depth - 1; node >= 0; --node) {
    if (qs.node[node].known || tab.tests < qs.node[node].askAt) continue;
    // The tallest level as a whole has an allowance of its own: a "none"
    // there ends the search.
    const std::int64_t allowance = node == 0 ? rootStepsPerBlock * (tab.tests + 1) + leastSteps - qs.rootSteps
                                             : allowedSteps * (tab.tests + 1) + leastSteps -
                                                   (tab.below.stepsTaken - qs.rootSteps);
    if (allowance < leastSteps) {
      // The questions have had their share for now.
      qs.node[node].askAt = tab.tests + qs.node[node].wait;
      continue;
    }
    const std::int64_t before = tab.below.stepsTaken;
    below::Answer answer = askNode(tab, node, allowance);
    if (answer == below::Answer::none && node > 0 && tab.below.allStand && (tab.cuts & cutJumps) != 0) {
      // A "none" resting on every block standing (an aligned corner, or more
      // blocks than below.cpp names) would make the node's level rest on
      // every block above, and its later failures jump nowhere: the search
      // below the node finds finer reasons, so the node stays (passing over
      // less is always safe).
      answer = below::Answer::unknown;
    }
    const std::int64_t cost = tab.below.stepsTaken - before;
    if (node == 0) qs.rootSteps += cost;
    if (answer == below::Answer::none) {
      qs.node[node].wait = cost < leastWait ? leastWait : cost < tab.firstAsk ? cost : tab.firstAsk;
      // The answer rests on the blocks of the nodes up to the deepest it
      // names: none of them has a way through below it either.
      failing = tab.below.deepest < 0 ? 0 : tab.below.deepest < node ? tab.below.deepest : node;
      break;
    }
    if (answer == below::Answer::found) {
      qs.node[node].known = true;
      qs.node[node].wait = 2 * qs.node[node].wait < tab.firstAsk ? 2 * qs.node[node].wait : tab.firstAsk;
    } else {
      // The tallest level is asked again sooner: its "none" ends the search
      // (the sets learned are kept for every question alike).
      const std::int64_t grow = node == 0 ? 2 : 4;
      qs.node[node].askAt = qs.node[node].enteredAt + grow * (tab.tests - qs.node[node].enteredAt);
    }
  }
  // The nodes that stay open: when the next is due.
  const std::int32_t open = failing >= 0 ? failing : qs.depth;
  qs.nextAsk = INT64_MAX;
  for (std::int32_t node = 0; node < open; ++node) {
    if (!qs.node[node].known && qs.node[node].askAt < qs.nextAsk) qs.nextAsk = qs.node[node].askAt;
  }
  return failing;
}

}  // namespace blockcomb::questions
