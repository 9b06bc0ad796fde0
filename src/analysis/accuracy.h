// The accuracy analysis: the best shunt over coarse-to-fine sweep passes, the supply voltage and analyser
// accuracy it needs, and the verdict.
#pragma once

#include <string>
#include <vector>

#include "analysis/running_minimum.h"
#include "check/connection_values.h"

namespace tarvelin {

// bFrom_Step false: decimal places to a step (3 -> 0.001, 0 -> 1, other values below 1 -> 0.1).
// bFrom_Step true: a step to decimal places (0.001 -> 3, 0 -> 0, 1 or more -> -1), counting the leading "0"
// and "," characters of the value's plain decimal text under `separator`, minus one.
double dE_Count(double dValue, bool bFrom_Step, const std::string& separator = ",");

// The smallest step product of one shunt value and how many step products equal it, counted to 2 (two or
// more): only whether the minimum is unique decides the search.
struct ShuntStep {
  double passMinimum = kRunningMinimumStart;
  int tieCount = 0;
};

// One shunt value of a sweep pass over the ordered connections (at least two of them).
ShuntStep accuracyShuntStep(const ConnectionValues& values, bool shuntFlag, double shunt, WorkPoll& poll);

// The steps of several shunt values at once, in one pass over the connections: each equals what
// accuracyShuntStep gives for its shunt. Pairs whose products are bounded above the smallest one so far are
// not computed.
std::vector<ShuntStep> accuracyPassSteps(const ConnectionValues& values, bool shuntFlag,
                                         const std::vector<double>& shunts, WorkPoll& poll);

struct AccuracySettings {
  double shuntAccuracy = 3;
  double analyserAccuracy = 3;
  double supplyVoltage = 5;
  bool shuntFlag = true;
  double rowMaximum = 0;
};

struct AccuracyResult {
  double measuringAccuracy = 0;
  double lastShunt = 0;
};

// Runs the sweep passes of one row: the first from 0 to the row maximum in ten steps (one value 0 without the
// shunt flag), then refinements while the step is at least the shunt tolerance.
AccuracyResult searchBestShunt(const ConnectionValues& values, const AccuracySettings& settings,
                               WorkPoll& poll);

// What the accuracy lines of a row show.
struct AccuracyFigures {
  double measuringAccuracy = 0;
  double shunt = 0;                // the best shunt, rounded to the shunt accuracy
  double minSupplyVoltage = 0;     // volts, rounded to 3 places; +infinity when no voltage suffices
  double minAnalyserAccuracy = 0;  // decimal places, rounded to 3; +infinity when none suffices
  bool suitable = false;           // the supply voltage and the analyser accuracy of the settings suffice
};
AccuracyFigures accuracyFigures(const AccuracyResult& result, const AccuracySettings& settings);

}  // namespace tarvelin
