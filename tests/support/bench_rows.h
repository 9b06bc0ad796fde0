// The rows the benchmarks time: n random distinct values, the same for the same n in every benchmark.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace tarvelin::reference {

// n distinct values 100 * (1 + u), each written with 15 significant digits; the same n gives the same row.
inline std::vector<double> benchRow(int n) {
  std::mt19937_64 rng(0x7a12e1u + static_cast<unsigned>(n));
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> row;
  while (static_cast<int>(row.size()) < n) {
    char text[40];
    std::snprintf(text, sizeof text, "%.15g", 100.0 * (1.0 + unit(rng)));
    const double v = std::strtod(text, nullptr);
    if (std::find(row.begin(), row.end(), v) == row.end()) row.push_back(v);
  }
  return row;
}

}  // namespace tarvelin::reference
