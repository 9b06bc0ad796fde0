// For tests only: replacing the starter of worker threads, to try a system that refuses threads.
#pragma once

#include <functional>
#include <thread>

namespace tarvelin {

// Starts a thread running its argument, or throws as the system does when it refuses one.
using ThreadStarter = std::thread (*)(std::function<void()>);

// Every later worker thread is started by `starter`; nullptr puts the system's starter back.
void setThreadStarterForTesting(ThreadStarter starter);

}  // namespace tarvelin
