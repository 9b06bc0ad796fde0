// The series search's local search for spaces too large to enumerate: replica-exchange annealing of a fixed
// number of walkers, started from ladders and the enumeration's best rows, its random choices all from the
// seed in a fixed order, so that it does not depend on the number of threads.
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "suggest/search_state.h"

namespace tarvelin::search {
namespace {

constexpr int kWalkers = 32;  // fixed, so that the search does not depend on the thread count
// The walkers' temperatures, relative to the best figure, from the coldest to the hottest.
constexpr double kColdest = 1e-3, kHottest = 300.0;
constexpr int kRefreshRounds = 50;  // the hottest walker restarts every this many rounds
constexpr int kMoveSteps[] = {1, 2, 3, 5};
constexpr int kKickMax = 6;  // a restart moves a few values by up to this many series steps
// Ladder starts: up to this many bases per ratio, and the best of them for this many walkers.
constexpr int kLadderBases = 64;
constexpr double kLadderRatios[] = {2.0, 1.97, 2.03, 1.94, 2.06};
// The best rows of an enumeration the budget's share ended start this many of the coldest walkers.
constexpr int kFoundWalkers = 8;

}  // namespace

Indices Search::startPoint(int w, Random& random) const {
  const std::vector<double>& c = settings_.candidates;
  const double low = c.front(), high = c.back();
  const double span = n_ > 1 ? std::pow(high / low, 1.0 / (n_ - 1)) : 2;
  switch (w) {
    case 0:
      return ladder(c, n_, low, std::min(2.0, span));
    case 1:
      return ladder(c, n_, low, span);
    case 2:
      return ladder(c, n_, high / std::pow(std::min(2.0, span), n_ - 1), std::min(2.0, span));
    default: {
      // A random geometric ladder inside the range.
      const double ratio = std::exp(std::log(1.2) + random.unit() * (std::log(span) - std::log(1.2)));
      const double room = high / low / std::pow(ratio, n_ - 1);
      const double start = low * std::pow(std::max(room, 1.0), random.unit());
      return ladder(c, n_, start, ratio);
    }
  }
}

Indices Search::kick(const Indices& from, Random& random) const {
  Indices moved = from;
  const int moves = 1 + random.below(std::min(3, n_));
  for (int i = 0; i < moves; ++i) {
    int step = 1 + random.below(kKickMax);
    moved[random.below(n_)] += random.below(2) ? step : -step;
  }
  return distinctIndices(moved, m_);
}

void Search::restart(Walker& walker, int w) {
  walker.localBest = walker.current;
  walker.placed = false;
  const int choice = walker.random.below(4);
  if (choice == 0) {
    walker.current = startPoint(kWalkers + w, walker.random);
  } else {
    const Indices& from = choice == 1 || kept_.empty() ? walker.localBest : kept_.bestIndices();
    walker.current = kick(from, walker.random);
  }
  walker.current = representative(walker.current);
}

std::vector<Indices> Search::sampledMoves(const Indices& row, int count, Random& random) const {
  std::vector<Indices> result;
  for (int tries = 0; tries < 8 * count && static_cast<int>(result.size()) < count; ++tries) {
    Indices moved = row;
    const int kind = random.below(100);
    if (kind < 85) {
      const int i = random.below(n_);
      const int step = kMoveSteps[random.below(4)];
      moved[i] += random.below(2) ? step : -step;
    } else if (kind < 97 && n_ >= 2) {
      const int i = random.below(n_);
      const int j = (i + 1 + random.below(n_ - 1)) % n_;
      moved[i] += random.below(2) ? 1 : -1;
      moved[j] += random.below(2) ? 1 : -1;
    } else {
      const int sign = random.below(2) ? 1 : -1;
      for (int& i : moved) i += sign;
    }
    if (std::any_of(moved.begin(), moved.end(), [&](int i) { return i < 0 || i >= m_; })) continue;
    std::sort(moved.begin(), moved.end());
    if (std::adjacent_find(moved.begin(), moved.end()) != moved.end()) continue;
    Indices design = representative(moved);
    if (design != row && std::find(result.begin(), result.end(), design) == result.end())
      result.push_back(std::move(design));
  }
  return result;
}

std::vector<Indices> Search::bestLadders(int wanted) {
  const std::vector<double>& c = settings_.candidates;
  std::vector<Indices> ladders;
  const int step = std::max(1, m_ / kLadderBases);
  for (double ratio : kLadderRatios)
    for (int base = 0; base < m_; base += step) {
      if (c[base] * std::pow(ratio, n_ - 1) > c.back() * ratio / 2 + c.back() / 2) break;
      Indices row = ladder(c, n_, c[base], ratio);
      if (std::find(ladders.begin(), ladders.end(), row) == ladders.end()) ladders.push_back(row);
    }
  std::vector<double> bounds(ladders.size());
  onThreads(static_cast<int64_t>(ladders.size()), [&](int64_t i) {
    SilentProgress sink;
    WorkPoll poll(sink, stop_, innerThreads());
    bounds[i] = evaluator_.bound(valuesOf(c, ladders[i]), poll);
  });
  std::vector<size_t> order(ladders.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return bounds[a] > bounds[b]; });
  std::vector<Indices> best;
  for (size_t i = 0; i < order.size() && static_cast<int>(best.size()) < wanted; ++i)
    best.push_back(ladders[order[i]]);
  return best;
}

bool Search::before(const Indices& a, const Entry& ea, const Indices& b, const Entry& eb) const {
  const double oa = objective(ea), ob = objective(eb);
  if (oa != ob) return oa > ob;
  if (ea.evaluated && eb.evaluated) return ranksBefore(suggested(a, ea), suggested(b, eb));
  return a < b;
}

double Search::temperature(int w) const {
  const double scale = kept_.empty() ? 1e-6 : std::max(1e-9, std::abs(objective(kept_.bestEntry())));
  return scale * kColdest * std::pow(kHottest / kColdest, static_cast<double>(w) / (kWalkers - 1));
}

void Search::localSearch() {
  std::vector<Walker> walkers(kWalkers);
  std::vector<Indices> ladders = ladders_;
  try {
    if (ladders.empty()) evaluating([&] { ladders = bestLadders(kLadderWalkers); });
  } catch (const BudgetSpent&) {
    return;
  }
  // The best rows an enumeration found before its share of the budget ran out start the coldest walkers.
  std::vector<Indices> found;
  {
    const std::vector<SuggestedRow> kept = kept_.rowsNow();
    for (size_t i = 0; i < kept.size() && static_cast<int>(found.size()) < kFoundWalkers; ++i)
      found.push_back(indicesOf(kept[i].values));
  }
  for (int w = 0; w < kWalkers; ++w) {
    walkers[w].random = Random(settings_.seed * 0x100000001b3ULL + static_cast<uint64_t>(w));
    walkers[w].current = startPoint(w, walkers[w].random);
    if (w >= 3 && w - 3 < static_cast<int>(ladders.size())) walkers[w].current = ladders[w - 3];
    if (w < static_cast<int>(found.size())) walkers[w].current = found[w];
    walkers[w].current = representative(walkers[w].current);
  }
  Random exchange(settings_.seed ^ 0x5bd1e9955bd1e995ULL);
  const int sampled = movesPerRound();
  std::vector<Asked> asked(kWalkers);
  std::vector<double> temperatures(kWalkers);
  while (settings_.maxRounds <= 0 || rounds_ < settings_.maxRounds) {
    const double keep = keepObjective();
    for (int w = 0; w < kWalkers; ++w) temperatures[w] = temperature(w);
    for (Asked& a : asked) a.reset();
    try {
      evaluating([&] { round(walkers, asked, temperatures, keep, sampled); });
    } catch (const BudgetSpent&) {
      return;
    }
    // The other threads may have taken every row before this one polled: a cancel set meanwhile still
    // drops the round.
    if (cancel_.load(std::memory_order_relaxed)) throw RunCancelled{};
    // From here on the round is applied in a fixed order. The rows given figures are offered once the round
    // is complete, so that a round the budget or a cancel ends leaves the best rows as they were.
    for (const Asked& a : asked)
      for (size_t k = 0; k < a.seen.size(); ++k)
        if (a.seen[k].analysed) offer(suggested(a.moves[k], a.seen[k].seen), a.moves[k], a.seen[k].seen);
    // Neighbouring temperatures exchange their rows, the even pairs and the odd pairs by turns.
    for (int w = static_cast<int>(rounds_ % 2); w + 1 < kWalkers; w += 2) {
      Walker &cold = walkers[w], &hot = walkers[w + 1];
      if (!cold.placed || !hot.placed) continue;
      const double gain =
          (objective(hot.entry) - objective(cold.entry)) * (1 / temperature(w) - 1 / temperature(w + 1));
      if (gain >= 0 || exchange.unit() < std::exp(gain)) {
        std::swap(cold.current, hot.current);
        std::swap(cold.entry, hot.entry);
      }
    }
    // The hottest walker starts afresh now and then from a kick of the best row or a new ladder, so that
    // the search does not stay in the basin the exchange has filled.
    if (rounds_ % kRefreshRounds == kRefreshRounds - 1) restart(walkers[kWalkers - 1], kWalkers - 1);
    // The cache is emptied when it grows large, at a point fixed by its size, so the search stays
    // reproducible.
    if (cache_.full()) {
      try {
        evaluating([&] {
          onThreads(RowCache::shards(), [&](int64_t s) { cache_.clearShard(static_cast<int>(s)); });
        });
      } catch (const BudgetSpent&) {
        return;
      }
      cache_.cleared();
    }
    ++rounds_;
    report(false);
    if (Clock::now() >= deadline_) return;
  }
}

void Search::choose(Walker& walker, Asked& asked, double t) {
  const std::vector<Indices>& moves = asked.moves;
  if (!walker.placed) {
    walker.entry = asked.seen.front().seen;
    walker.placed = true;
    return;
  }
  const double draw = walker.random.unit();
  auto entryAt = [&](size_t k) -> const Entry& { return asked.seen[k].seen; };
  if (objective(walker.entry) > 0) {
    // Rows with a tolerance: the best of the moves, taken when it ranks before the row or else with the
    // Metropolis chance. Measured, this finds better rows than the heat bath below, which wanders too far
    // from the few good ones.
    std::optional<size_t> bestMove;
    for (size_t k = 0; k < moves.size(); ++k) {
      if (!known(entryAt(k))) continue;
      if (!bestMove || before(moves[k], entryAt(k), moves[*bestMove], entryAt(*bestMove))) bestMove = k;
    }
    if (!bestMove) return;
    const Entry chosen = entryAt(*bestMove);
    if (before(moves[*bestMove], chosen, walker.current, walker.entry) ||
        draw < std::exp((objective(chosen) - objective(walker.entry)) / t)) {
      walker.current = moves[*bestMove];
      walker.entry = chosen;
    }
    return;
  }
  // Rows of no tolerance: heat-bath choice among the row and its known moves, each by its Boltzmann weight
  // at the walker's temperature, so that the cold walkers take the best and the hot ones wander. Taking the
  // best move at every temperature holds even the hot walkers in the nearest local optimum, and the
  // margins of such rows have many.
  std::vector<size_t> choices;
  double top = objective(walker.entry);
  for (size_t k = 0; k < moves.size(); ++k) {
    if (!known(entryAt(k))) continue;
    choices.push_back(k);
    top = std::max(top, objective(entryAt(k)));
  }
  if (choices.empty()) return;
  std::vector<double> weights;
  double total = std::exp((objective(walker.entry) - top) / t);
  for (size_t k : choices) {
    weights.push_back(std::exp((objective(entryAt(k)) - top) / t));
    total += weights.back();
  }
  double left = draw * total - std::exp((objective(walker.entry) - top) / t);
  for (size_t i = 0; i < choices.size() && left >= 0; ++i) {
    left -= weights[i];
    if (left < 0) {
      walker.current = moves[choices[i]];
      walker.entry = entryAt(choices[i]);
    }
  }
}

void Search::round(std::vector<Walker>& walkers, std::vector<Asked>& asked,
                   const std::vector<double>& temperatures, double keep, int sampled) {
  const int64_t round = rounds_;
  std::atomic<int> nextWalker{0};
  std::atomic<bool> failed{false};
  const std::thread::id coordinator = std::this_thread::get_id();
  // Between tasks: the coordinating thread polls as between chunks, the others look at the stop flag.
  auto between = [&] {
    if (std::this_thread::get_id() == coordinator)
      poll(true);
    else if (stop_.load(std::memory_order_relaxed))
      throw RunCancelled{};
  };
  auto examineMove = [&](int w, int k) {
    Asked& a = asked[w];
    const Indices& row = a.moves[k];
    a.seen[k] = examine(row, a.bar, keep, round);
    // The last of the walker's moves: its choice, which only its own moves and generator decide.
    if (a.left.fetch_sub(1, std::memory_order_acq_rel) == 1) choose(walkers[w], a, temperatures[w]);
  };
  auto takeMoves = [&](int w) {
    Asked& a = asked[w];
    const int count = static_cast<int>(a.moves.size());
    bool took = false;
    for (int k; !failed.load(std::memory_order_relaxed) &&
                (k = a.next.fetch_add(1, std::memory_order_relaxed)) < count;) {
      between();
      examineMove(w, k);
      took = true;
    }
    return took;
  };
  // A lane per thread: walkers are sampled one by one, each by the thread that takes it, which then
  // examines its moves; threads with no walker left take the moves still waiting.
  auto lane = [&](int64_t) {
    try {
      for (int w; !failed.load(std::memory_order_relaxed) &&
                  (w = nextWalker.fetch_add(1, std::memory_order_relaxed)) < kWalkers;) {
        between();
        Walker& walker = walkers[w];
        Asked& a = asked[w];
        if (!walker.placed) {
          a.moves = {walker.current};
          a.bar = -std::numeric_limits<double>::infinity();
        } else {
          a.moves = sampledMoves(walker.current, sampled, walker.random);
          // Rows whose objective falls this far below the walker's are accepted with a chance below e^-12.
          a.bar = std::min(keep, objective(walker.entry) - 12 * temperatures[w]);
        }
        a.seen.assign(a.moves.size(), Examined{});
        a.left.store(static_cast<int>(a.moves.size()), std::memory_order_relaxed);
        if (a.moves.empty()) choose(walker, a, temperatures[w]);
        a.ready.store(true, std::memory_order_release);
        takeMoves(w);
      }
      for (;;) {
        bool took = false, waiting = false;
        for (int w = 0; w < kWalkers && !failed.load(std::memory_order_relaxed); ++w) {
          if (!asked[w].ready.load(std::memory_order_acquire)) {
            waiting = true;  // its sampler examines its moves too, and is about to publish them
            continue;
          }
          took |= takeMoves(w);
        }
        if (failed.load(std::memory_order_relaxed) || (!took && !waiting)) return;
        if (!took) std::this_thread::yield();
      }
    } catch (...) {
      failed.store(true);
      throw;
    }
  };
  onThreads(pool_->threads(), lane);
}

}  // namespace tarvelin::search
