// What the benchmarks' probes read of a running process in /proc.
#pragma once

#include <sys/types.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

// Seconds on the processor of all of a process's threads so far.
inline double CpuSeconds(pid_t pid) {
    double nanoseconds = 0;
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "schedstat");
        double onCpu = 0;
        if (in >> onCpu)
            nanoseconds += onCpu;
    }
    return nanoseconds / 1e9;
}

// A size field of /proc/PID/status ("VmRSS:", "VmHWM:") in kB; -1 when there is none.
inline long StatusKilobytes(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::strlen(field)));
    }
    return -1;
}

// One thread of a process: its name and how often it has gone to sleep of its own accord,
// each of which is one wake-up when it runs again.
struct ThreadSleeps {
    std::string name;
    long sleeps = 0;
};

// The threads of a process now, by thread id.
inline std::map<pid_t, ThreadSleeps> ThreadSleepCounts(pid_t pid) {
    std::map<pid_t, ThreadSleeps> threads;
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream in(task.path() / "status");
        ThreadSleeps thread;
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("Name:", 0) == 0)
                thread.name = line.substr(line.find_first_not_of(" \t", 5));
            else if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
                thread.sleeps = std::stol(line.substr(std::strlen("voluntary_ctxt_switches:")));
        }
        threads[std::stoi(task.path().filename().string())] = thread;
    }
    return threads;
}
