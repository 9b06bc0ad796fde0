// Bands of a row from its ordered connection values.
#include "levels/row_readings.h"

#include <algorithm>
#include <atomic>

#include "analysis/connection_masks.h"
#include "check/parallel.h"
#include "check/progress.h"

namespace tarvelin {

namespace {

// Masks kept for bands already named: a pointer moving over the chart names a few hundred at most.
constexpr size_t kKnownMasks = 4096;
// Equal values asked together on each side of a band, so that they get distinct masks.
constexpr int64_t kEqualRun = 64;

// Blocks of bands whose bounds one thread compares while the extremes of a path's bands are found: a
// millisecond or so of work.
constexpr int64_t kExtremesBlocks = 1024;

// The nominal chain: exact parts, an exact ADC.
ToleranceSettings exact(ToleranceSettings settings) {
  settings.resistorTolerance = settings.shuntTolerance = settings.supplyTolerance = 0;
  settings.analyserError = 0;
  settings.tempco = settings.shuntTempco = 0;
  return settings;
}
AdcSettings exact(AdcSettings adc) {
  adc.referenceTolerance = adc.error = adc.gainError = 0;
  return atChosenShunt(adc);
}

}  // namespace

RowReadings::RowReadings(const std::vector<double>& row, const ToleranceSettings& settings, double shunt,
                         const std::atomic<bool>* cancel)
    : RowReadings(row, settings, toleranceModel(settings),
                  margins::Model{settings.supplyVoltage, settings.supplyVoltage, 1, 1, 1, 1, 0, 0}, shunt,
                  false, cancel) {}

RowReadings::RowReadings(const std::vector<double>& row, const ToleranceSettings& settings,
                         const AdcSettings& adc, double shunt, const std::atomic<bool>* cancel)
    : RowReadings(row, settings, adcModel(settings, adc), adcModel(exact(settings), exact(adc)), shunt, true,
                  cancel) {}

RowReadings::RowReadings(const std::vector<double>& row, const ToleranceSettings& settings,
                         const margins::Model& bounds, const margins::Model& nominal, double shunt,
                         bool openState, const std::atomic<bool>* cancel)
    : row_(row), model_(bounds), nominal_(nominal), shunt_(shunt), openState_(openState) {
  SilentProgress silent;
  const std::atomic<bool> never{false};
  WorkPoll poll(silent, cancel ? *cancel : never, threadCount(0));
  if (needsEnds(settings)) {
    ordering_ = middleRow(row, settings);
    order_ = std::make_unique<ConnectionOrder>(ordering_, poll);
    ends_ = std::make_unique<ConductorEnds>(row, settings, settings.resistorTolerance);
    descending_ = order_->descending();
    count_ = order_->size();
    // A band of precise conductors, or one whose path weighs more than its middle says, may reach past its
    // neighbours: the extremes come from every band, a block at a time.
    const int64_t blocks = (size() + kBlock - 1) / kBlock;
    highestUpTo_.assign(static_cast<size_t>(blocks), 0);
    lowestFrom_.assign(static_cast<size_t>(blocks), 0);
    parallelChunks((blocks + kExtremesBlocks - 1) / kExtremesBlocks, poll.threads(),
                   [&](int64_t c) {
                     const int64_t end = std::min(blocks, (c + 1) * kExtremesBlocks);
                     for (int64_t block = c * kExtremesBlocks; block < end; ++block) {
                       double lowest = std::numeric_limits<double>::infinity();
                       double highest = -std::numeric_limits<double>::infinity();
                       for (int64_t i = block * kBlock; i < std::min(size(), (block + 1) * kBlock); ++i) {
                         lowest = std::min(lowest, lo(i));
                         highest = std::max(highest, hi(i));
                       }
                       lowestFrom_[static_cast<size_t>(block)] = lowest;
                       highestUpTo_[static_cast<size_t>(block)] = highest;
                     }
                   },
                   [&](int64_t) { poll.check(); });
    for (size_t b = 1; b < highestUpTo_.size(); ++b)
      highestUpTo_[b] = std::max(highestUpTo_[b], highestUpTo_[b - 1]);
    for (size_t b = lowestFrom_.size() - 1; b-- > 0;)
      lowestFrom_[b] = std::min(lowestFrom_[b], lowestFrom_[b + 1]);
    lowest_ = lowestFrom_.front();
    highest_ = highestUpTo_.back();
  } else {
    ordering_ = row;
    values_.reserve(row.size(), poll.threads());
    values_.build(row, poll);
    descending_ = values_.descending();
    count_ = values_.size();
    lowest_ = lo(0);
    highest_ = hi(size() - 1);
  }
}

int64_t RowReadings::firstReaching(double from) const {
  // The first block whose bands reach `from` holds the first band that does.
  const auto block = std::lower_bound(highestUpTo_.begin(), highestUpTo_.end(), from);
  if (block == highestUpTo_.end()) return size();
  int64_t i = (block - highestUpTo_.begin()) * kBlock;
  while (hi(i) < from) ++i;
  return i;
}

int64_t RowReadings::lastReaching(double to) const {
  // The last block with a band at most `to` holds the last band that is.
  const auto after = std::upper_bound(lowestFrom_.begin(), lowestFrom_.end(), to);
  if (after == lowestFrom_.begin()) return -1;
  int64_t i = std::min(size(), (after - lowestFrom_.begin()) * kBlock) - 1;
  while (to < lo(i)) --i;
  return i;
}

double RowReadings::lowerEnd(int64_t i) const {
  return openState_ && i == 0 ? kOpen : ends_->lower(order_->masks()[entry(i)]);
}

double RowReadings::upperEnd(int64_t i) const {
  return openState_ && i == 0 ? kOpen : ends_->upper(order_->masks()[entry(i)]);
}

double RowReadings::valueOf(uint32_t mask) const {
  if (mask == 0) return kOpen;
  double sum = 0;
  for (int b = static_cast<int>(row_.size()) - 1; b >= 0; --b)
    if (mask & (uint32_t{1} << b)) sum = 1 / ordering_[static_cast<size_t>(b)] + sum;
  return 1 / sum;
}

int64_t RowReadings::bandOf(uint32_t mask, bool first) const {
  if (mask == 0) return openState_ ? 0 : -1;
  if (mask >> row_.size() != 0) return -1;
  const double value = valueOf(mask);
  if (ends_) return bandWithin(value, mask);
  // Band i holds the i-th largest value: bisect the descending values.
  int64_t a = openState_ ? 1 : 0, b = size();
  while (a < b) {
    const int64_t m = a + (b - a) / 2;
    if (first ? resistance(m) > value : resistance(m) >= value)
      a = m + 1;
    else
      b = m;
  }
  const int64_t at = first ? a : a - 1;
  return at >= 0 && at < size() && resistance(at) == value ? at : -1;
}

int64_t RowReadings::bandWithin(double value, uint32_t mask) const {
  int64_t a = openState_ ? 1 : 0, b = size();
  while (a < b) {
    const int64_t m = a + (b - a) / 2;
    if (resistance(m) > value)
      a = m + 1;
    else
      b = m;
  }
  // The connections of equal values stand in the order's own sequence: look for the mask among them.
  for (int64_t i = a; i < size() && resistance(i) == value; ++i)
    if (order_->masks()[entry(i)] == mask) return i;
  return -1;
}

void RowReadings::name(int64_t i, uint32_t mask) {
  if (ends_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  known_[i] = mask;
}

std::vector<uint32_t> RowReadings::masks(const std::vector<int64_t>& indices) const {
  if (ends_) {
    std::vector<uint32_t> result;
    result.reserve(indices.size());
    for (int64_t i : indices) result.push_back(openState_ && i == 0 ? 0 : order_->masks()[entry(i)]);
    return result;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<int64_t> wanted;
  for (int64_t i : indices)
    if (!known_.count(i) && !(openState_ && i == 0)) wanted.push_back(i);
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  if (!wanted.empty()) {
    // Equal values get distinct masks only when asked together: take in the whole run of equal values.
    std::vector<int64_t> asked;
    for (int64_t i : wanted) {
      int64_t a = i, b = i;
      while (a > 0 && i - a < kEqualRun && resistance(a - 1) == resistance(i)) --a;
      while (b + 1 < size() && b - i < kEqualRun && resistance(b + 1) == resistance(i)) ++b;
      for (int64_t k = a; k <= b; ++k)
        if (asked.empty() || asked.back() < k) asked.push_back(k);
    }
    std::vector<double> targets;
    for (int64_t i : asked) targets.push_back(resistance(i));
    SilentProgress silent;
    const std::atomic<bool> never{false};
    WorkPoll poll(silent, never);
    const std::vector<uint32_t> found = findMasks(row_, false, 0, targets, poll);
    if (known_.size() + asked.size() > kKnownMasks) known_.clear();
    for (size_t k = 0; k < asked.size(); ++k) known_[asked[k]] = found[k];
  }
  std::vector<uint32_t> result;
  result.reserve(indices.size());
  for (int64_t i : indices) result.push_back(openState_ && i == 0 ? 0 : known_.at(i));
  return result;
}

}  // namespace tarvelin
