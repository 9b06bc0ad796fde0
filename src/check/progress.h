// What the kernels tell their front end between chunks of work: the progress caption's data and the sink it
// goes to.
#pragma once

#include <cstdint>
#include <string>

namespace tarvelin {

// What the progress caption shows; the caption text is built only when asked for.
struct Progress {
  enum class Stage {
    kEnumerate,  // "Расчет параллельных соединений (в омах) с шунтом S Ом, шагом T Ом: k / total"
    kSortConnections,  // "Сортировка параллельных соединений (в омах): k / total"
    kDiffOhms,  // "Расчет разниц соединений (в омах): k / total"
    kMinuend,  // "Поиск уменьшаемого минимальной разницы в омах: k / total"
    kDiffPercent,  // "Расчет разниц (в %): k / total"
    kAccuracy,  // "Расчет измерительной точности с шунтом S Ом (в зн): k / total"
    kTolerance,  // "Расчет запасов с учетом допусков, шунт S Ом: k / total"
    // A row of the tolerance mode computed beside others, its shunt not known yet:
    // "Расчет запасов с учетом допусков: k / total" (k of its connections analysed)
    kToleranceRow,
    // "Расчет выхода годных, шунт S Ом: k / total, P %, осталось m:ss" (k of the testers tried)
    kYield,
  };
  Stage stage = Stage::kEnumerate;
  double shunt = 0;  // the shunt value, for kEnumerate, kAccuracy, kTolerance and kYield
  double step = 0;   // the sweep step, for kEnumerate
  int64_t k = 0;
  int64_t total = 0;
  // kYield: the seconds the stage is expected to take still; negative when not known yet.
  double secondsLeft = -1;
  std::string caption(const std::string& separator) const;
  // Whether the caption tells the share done and the time left itself.
  bool showsTimeLeft() const { return stage == Stage::kYield; }
};

// The whole percent of a share done, rounded down, so that 100 means done: 99.7 % of a large total is 99.
int percentDone(double share);
// A time left in whole seconds as "m:ss", from an hour up as "h:mm:ss".
std::string timeLeftText(double seconds);

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  // Called between chunks of work, at least every ~50 ms while a run computes. A window sink processes
  // pending events here; it need not build the caption every time.
  virtual void report(const Progress& progress) = 0;
  // A row has ended: `rowsCompleted` rows are done and the last line of the list should be selected.
  virtual void rowEnded(int rowsCompleted) { (void)rowsCompleted; }
  // The share of the whole run done, 0 to 1, as far as it can be told (rows of the table, passes within a
  // long row); called with rowEnded and between polls of long rows. Never called when it cannot be told.
  virtual void runShare(double share) { (void)share; }
};

// A sink that shows nothing: for work whose progress nobody watches (worker threads, which never touch the
// front end, searches that report their own progress, tests).
class SilentProgress : public ProgressSink {
 public:
  void report(const Progress&) override {}
};

}  // namespace tarvelin
