// A tester's path: every connection's ends from per-half subset tables of conductances, filled in the order
// of the states on all cores.
#include "analysis/path_ends.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <new>

#include "check/parallel.h"
#include "common/failure.h"
#include "common/system_memory.h"

namespace tarvelin {

namespace {

// Connections per chunk of a fill: a few milliseconds of work.
constexpr int64_t kFillChunk = int64_t{1} << 16;
// Kept free beside the tables, as for the ordered table.
constexpr uint64_t kMemoryReserve = uint64_t{64} << 20;
// Rows of up to this many values keep the ends at the analysis' own tolerance beside those of the searches
// (256 MiB more at 24 values), so that the analysis never fills them twice.
constexpr int kKeptRowValues = 24;
// Halvings of the tolerance bound: to the last bits of a double.
constexpr int kBoundSteps = 64;

// The tolerance of conductor b when the row's class is tr.
double toleranceAt(const ToleranceSettings& s, int b, double tr) {
  return s.preciseTolerance && (s.preciseConductors >> b & 1u) ? *s.preciseTolerance : tr;
}

}  // namespace

std::vector<double> subsetSums(const std::vector<double>& g, int first, int count) {
  std::vector<double> sums(size_t{1} << count, 0.0);
  for (uint32_t m = 1; m < (uint32_t{1} << count); ++m)
    sums[m] = sums[m & (m - 1)] + g[static_cast<size_t>(first + std::countr_zero(m))];
  return sums;
}

double lowerEnd(double r, double t, const ToleranceSettings& s) {
  return r * (1 - t) * (1 - s.drift()) + s.pathMin;
}
double upperEnd(double r, double t, const ToleranceSettings& s) {
  return r * (1 + t) * (1 + s.drift()) + s.pathMax;
}

std::vector<double> middleRow(const std::vector<double>& row, const ToleranceSettings& s) {
  const double middle = (s.pathMin + s.pathMax) / 2;
  std::vector<double> shifted;
  shifted.reserve(row.size());
  for (double r : row) shifted.push_back(r + middle);
  return shifted;
}

ConductorEnds::ConductorEnds(const std::vector<double>& row, const ToleranceSettings& s, double tr) {
  const int n = static_cast<int>(row.size());
  half_ = (n + 1) / 2;
  lowBits_ = (uint32_t{1} << half_) - 1;
  std::vector<double> lower, upper;
  for (int b = 0; b < n; ++b) {
    const double t = toleranceAt(s, b, tr);
    lower.push_back(1 / lowerEnd(row[static_cast<size_t>(b)], t, s));
    upper.push_back(1 / upperEnd(row[static_cast<size_t>(b)], t, s));
  }
  lowerLow_ = subsetSums(lower, 0, half_);
  lowerHigh_ = subsetSums(lower, half_, n - half_);
  upperLow_ = subsetSums(upper, 0, half_);
  upperHigh_ = subsetSums(upper, half_, n - half_);
}

namespace {

ConnectionOrder orderWithin(const std::vector<double>& row, const ToleranceSettings& s, WorkPoll& poll) {
  ConnectionValues::checkRowLength(row.size());
  // The order and the two ends: 28 bytes a connection.
  const uint64_t ends = row.size() <= static_cast<size_t>(kKeptRowValues) ? 4 : 2;
  const uint64_t bytes =
      ConnectionOrder::bytesFor(static_cast<int>(row.size())) + (ends * sizeof(double) << row.size());
  const uint64_t available = bytes >= kMemoryReserve ? availableMemoryBytes() : 0;
  if (available != 0 && bytes + kMemoryReserve > available)
    throw FailureError(makeFailure(FailureKind::kMemory));
  return ConnectionOrder(middleRow(row, s), poll);
}

}  // namespace

PathEnds::PathEnds(const std::vector<double>& row, const ToleranceSettings& s, WorkPoll& poll)
    : row_(row), settings_(s), order_(orderWithin(row, s, poll)) {
  const size_t entries = static_cast<size_t>(order_.size() + 1);
  try {
    lower_ = LargeBuffer(entries);
    upper_ = LargeBuffer(entries);
    if (row.size() <= static_cast<size_t>(kKeptRowValues)) {
      keptLower_ = LargeBuffer(entries);
      keptUpper_ = LargeBuffer(entries);
    }
  } catch (const std::bad_alloc&) {
    throw FailureError(makeFailure(FailureKind::kMemory));
  }
}

void PathEnds::use(const ToleranceSettings& s) {
  settings_ = s;
  filled_ = std::numeric_limits<double>::quiet_NaN();
  kept_ = std::numeric_limits<double>::quiet_NaN();
}

void PathEnds::fill(double tr, double* lower, double* upper, WorkPoll& poll) const {
  const ConductorEnds ends(row_, settings_, tr);
  const uint32_t* masks = order_.masks();
  const int64_t count = order_.size();
  parallelChunks((count + kFillChunk - 1) / kFillChunk, count > kFillChunk ? poll.threads() : 1,
                 [&](int64_t c) {
                   const int64_t begin = 1 + c * kFillChunk;
                   const int64_t end = std::min(count + 1, begin + kFillChunk);
                   // The conductances first, then their reciprocals in a loop of its own, which vectorises.
                   for (int64_t k = begin; k < end; ++k) {
                     lower[k] = ends.lowerSum(masks[k]);
                     upper[k] = ends.upperSum(masks[k]);
                   }
                   for (int64_t k = begin; k < end; ++k) {
                     lower[k] = 1 / lower[k];
                     upper[k] = 1 / upper[k];
                   }
                 },
                 [&](int64_t) { poll.check(); });
}

margins::Ends PathEnds::at(double tr, WorkPoll& poll) {
  const int64_t count = order_.size();
  if (kept_ == tr) return margins::Ends{order_.descending(), keptLower_.data(), keptUpper_.data(), count};
  if (keptLower_.size() != 0 && std::isnan(kept_)) {
    // The first tolerance asked for is the analysis' own, which it comes back to after every search.
    fill(tr, keptLower_.data(), keptUpper_.data(), poll);
    kept_ = tr;
    return margins::Ends{order_.descending(), keptLower_.data(), keptUpper_.data(), count};
  }
  if (!(filled_ == tr)) {
    fill(tr, lower_.data(), upper_.data(), poll);
    filled_ = tr;
  }
  return margins::Ends{order_.descending(), lower_.data(), upper_.data(), count};
}

margins::Ends PathEnds::atPairs(double tr, const margins::PairList& list, WorkPoll& poll) {
  if (kept_ == tr) return at(tr, poll);
  if (!(filled_ == tr)) {
    const ConductorEnds ends(row_, settings_, tr);
    const uint32_t* masks = order_.masks();
    double* lower = lower_.data();
    double* upper = upper_.data();
    const int64_t count = static_cast<int64_t>(list.size());
    parallelChunks((count + kFillChunk - 1) / kFillChunk, count > kFillChunk ? poll.threads() : 1,
                   [&](int64_t c) {
                     const int64_t begin = c * kFillChunk;
                     const int64_t end = std::min(count, begin + kFillChunk);
                     for (int64_t t = begin; t < end; ++t) {
                       const uint32_t i = list[static_cast<size_t>(t)];
                       if (i > 0) lower[i] = ends.lower(masks[i]);  // pair 0: the open state's
                       upper[i + 1] = ends.upper(masks[i + 1]);
                     }
                   },
                   [&](int64_t) { poll.check(); });
    filled_ = std::numeric_limits<double>::quiet_NaN();
  }
  return margins::Ends{order_.descending(), lower_.data(), upper_.data(), order_.size()};
}

double PathEnds::toleranceBound(WorkPoll& poll) const {
  const int64_t closest =
      margins::closestPair(margins::Ends{order_.descending(), nullptr, nullptr, order_.size()}, poll).pair;
  const uint32_t high = order_.masks()[closest];
  const uint32_t low = order_.masks()[closest + 1];
  auto overlap = [&](double tr) {
    double lower = 0, upper = 0;
    for (int b = 0; b < static_cast<int>(row_.size()); ++b) {
      const double r = row_[static_cast<size_t>(b)];
      const double t = toleranceAt(settings_, b, tr);
      if (high >> b & 1u) lower += 1 / lowerEnd(r, t, settings_);
      if (low >> b & 1u) upper += 1 / upperEnd(r, t, settings_);
    }
    return 1 / lower <= 1 / upper;
  };
  if (overlap(0)) return 0;
  if (!overlap(1)) return 1;  // a pair of precise conductors only: the row's class never decides it
  double lo = 0, hi = 1;
  for (int step = 0; step < kBoundSteps; ++step) {
    const double mid = lo + (hi - lo) / 2;
    (overlap(mid) ? hi : lo) = mid;
  }
  return hi;
}

void checkReadingsFit(const margins::Ends& order, const ToleranceSettings& s, const margins::Model& model,
                      bool ends) {
  const double largest = order[order.size() - 1];
  const double largestEnd =
      ends ? (largest + s.pathMax) * ((1 + s.resistorTolerance) * (1 + s.drift())) : largest * model.rLo;
  const double topShunt = s.fixedShunt.value_or(margins::searchedShunts(order).hi) * model.sHi;
  if (!std::isfinite(topShunt + largestEnd) || !std::isfinite(model.uHi * topShunt))
    throw FailureError(makeFailure(FailureKind::kOverflow));
}

TightestPair orderNeighbours(const std::vector<double>& row, const ConnectionValues& table,
                             const PathEnds* path, int64_t pair, WorkPoll& poll) {
  if (path) return TightestPair{path->mask(pair), path->mask(pair + 1)};
  return tableNeighbours(row, table, pair, poll);
}

}  // namespace tarvelin
