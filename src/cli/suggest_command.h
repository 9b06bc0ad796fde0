// The checker's series search: `tarvelin-check --suggest N --series E96 --range 100..100000 …`.
#pragma once

#include <atomic>
#include <string>

namespace tarvelin {

// True when the arguments ask for the series search (--suggest or --max-conductors).
bool isSuggestCommand(int argc, char** argv);

// Runs the search the arguments describe and prints its rows; returns the exit status. Bad arguments end
// the program with a usage error (status 2).
int runSuggestCommand(int argc, char** argv, const std::string& separator, const std::atomic<bool>& cancel);

}  // namespace tarvelin
