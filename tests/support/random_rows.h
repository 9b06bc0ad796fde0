// Random rows for the tests: rows of the kinds that make close, equal or tied sums, for the tests that hold a
// fast path against a literal one; tables of rows of mixed lengths, for the tests of the run's plumbing.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace tarvelin::testing {

// One row of n values, of one kind drawn per row: random decimals; small integers (equal values, and equal
// sums of different connections); a few values repeated in a pattern; binary weights; values a few units in
// the last place apart and consecutive doubles (sums whose products round to 0 beside exact ties); standard
// values drawn with repeats (E12 and E24 over several decades; equal connections); small multiples of 100
// (many equal sums); arbitrary reals over three decades. Beside the patterned kinds, a value repeats an
// earlier one now and then (a difference of 0). The same generator state gives the same row.
inline std::vector<double> hardRow(std::mt19937_64& random, int n) {
  static constexpr double kE12[] = {1.0, 1.2, 1.5, 1.8, 2.2, 2.7, 3.3, 3.9, 4.7, 5.6, 6.8, 8.2};
  static constexpr double kE24[] = {1.0, 1.1, 1.2, 1.3, 1.5, 1.6, 1.8, 2.0, 2.2, 2.4, 2.7, 3.0,
                                    3.3, 3.6, 3.9, 4.3, 4.7, 5.1, 5.6, 6.2, 6.8, 7.5, 8.2, 9.1};
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const int kind = static_cast<int>(random() % 11);
  const bool patterned = kind == 2 || kind == 3 || kind == 5;
  std::vector<double> row;
  for (int b = 0; b < n; ++b) {
    if (!patterned && !row.empty() && unit(random) < 0.12) {
      row.push_back(row[random() % row.size()]);
      continue;
    }
    const double decade = static_cast<double>(random() % 5);
    switch (kind) {
      case 0:
        row.push_back(100 * (1 + unit(random)));
        break;
      case 1:
        row.push_back(static_cast<double>(1 + random() % 12));
        break;
      case 2:
        row.push_back(b % 3 == 0 ? 150 : 100 + 10 * static_cast<double>(random() % 3));
        break;
      case 3:
        row.push_back(47.0 * static_cast<double>(uint64_t{1} << b));
        break;
      case 4:
        row.push_back(std::nextafter(150.0, 1e9) + static_cast<double>(random() % 4) * 1e-13);
        break;
      case 5:
        row.push_back(150 + std::ldexp(static_cast<double>(b), -45));
        break;
      case 6:
        row.push_back(
            std::round(kE12[random() % 12] * std::pow(10.0, 2 + static_cast<double>(random() % 3))));
        break;
      case 7:
        row.push_back(kE12[random() % 12] * std::pow(10.0, decade));
        break;
      case 8:
        row.push_back(kE24[random() % 24] * std::pow(10.0, std::fmod(decade, 3) + 1));
        break;
      case 9:
        row.push_back(100.0 * static_cast<double>(1 + random() % 12));
        break;
      default:
        row.push_back(100 * (1 + unit(random)) * std::pow(10.0, std::fmod(decade, 3)));
        break;
    }
  }
  return row;
}

// A table of random rows of mixed lengths: row i (from 0) has one value where i % singleEvery == singleAt,
// else 2 to maxValues values, each 470 (equal connections) where i % equalEvery == equalAt, else drawn
// evenly from 10 to 100000. The same table for the same numbers.
struct MixedTable {
  uint64_t seed = 0;
  int rows = 0;
  int maxValues = 2;
  int singleEvery = 1, singleAt = -1;
  int equalEvery = 1, equalAt = -1;
};

inline std::vector<std::vector<double>> mixedRows(const MixedTable& table) {
  std::mt19937_64 random(table.seed);
  std::uniform_real_distribution<double> value(10, 100000);
  std::vector<std::vector<double>> rows;
  for (int i = 0; i < table.rows; ++i) {
    const int n = i % table.singleEvery == table.singleAt
                      ? 1
                      : 2 + static_cast<int>(random() % static_cast<uint64_t>(table.maxValues - 1));
    std::vector<double> row;
    for (int c = 0; c < n; ++c) row.push_back(i % table.equalEvery == table.equalAt ? 470.0 : value(random));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace tarvelin::testing
