#pragma once
// Memory figures of this process from /proc/self, for the benchmarks.
#include <fstream>
#include <string>

namespace benchmemory {

// A "Vm...:" line of /proc/self/status in kB; -1 when the line is missing.
inline long statusKb(const char* key)
{
    const std::string prefix = std::string(key) + ':';
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0)
            return std::stol(line.substr(prefix.size()));
    return -1;
}

inline long residentKb() { return statusKb("VmRSS"); }
inline long residentHighWaterKb() { return statusKb("VmHWM"); }

// Starts the high-water mark again from the current resident size.
inline void resetHighWater() { std::ofstream("/proc/self/clear_refs") << "5"; }

} // namespace benchmemory
