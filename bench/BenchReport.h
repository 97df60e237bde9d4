#pragma once

// What every benchmark prints: the median of several runs, the machine's load average beside the
// figures (other work on the machine slows them), and one line per goal:
//   goal <name>: <measured> against <goal>: met|missed

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sched.h>
#include <thread>
#include <time.h>
#include <vector>

namespace Bench {

// Median of the values (the mean of the middle two for an even count); NaN for none.
inline double median(std::vector<double> values)
{
    if (values.empty())
        return std::nan("");
    std::sort(values.begin(), values.end());
    const size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Median of `runs` timings of `step`, in milliseconds.
inline double medianMs(int runs, const std::function<void()> &step)
{
    std::vector<double> times;
    for (int r = 0; r < runs; ++r) {
        const auto start = std::chrono::steady_clock::now();
        step();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    return median(times);
}

struct Times {
    double wallMs;
    double cpuMs; // of the calling thread: less disturbed by other work on the machine
};

inline double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Medians of `runs` wall and thread CPU timings of `step`.
inline Times medianTimes(int runs, const std::function<void()> &step)
{
    std::vector<double> wall, cpu;
    for (int r = 0; r < runs; ++r) {
        const double cpuStart = threadCpuMs();
        const auto start = std::chrono::steady_clock::now();
        step();
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    return {median(wall), median(cpu)};
}

// The one-minute load average (-1 when unknown).
inline double loadAverage()
{
    double load[1] = {-1};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

inline void printLoad(const char *when = "")
{
    std::printf("load average%s%s: %.2f (%u cores)\n", *when ? " " : "", when, loadAverage(),
                std::thread::hardware_concurrency());
    std::fflush(stdout);
}

// While it lives, keeps the calling thread, and the programs it starts meanwhile, on the CPU it runs
// on. The CPUs of a shared virtual machine need not be equally fast (on the 8-core test machine two of
// them run everything about 1.6x slower, the sqlite3 shell as well as ours): a ratio against another
// program means something only when both ran on the same one.
class OnOneCpu {
public:
    OnOneCpu()
    {
        const int cpu = sched_getcpu();
        if (cpu < 0 || sched_getaffinity(0, sizeof m_before, &m_before) != 0)
            return;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        if (sched_setaffinity(0, sizeof one, &one) == 0)
            m_cpu = cpu;
    }
    ~OnOneCpu()
    {
        if (m_cpu >= 0)
            sched_setaffinity(0, sizeof m_before, &m_before);
    }
    OnOneCpu(const OnOneCpu &) = delete;
    OnOneCpu &operator=(const OnOneCpu &) = delete;
    int cpu() const { return m_cpu; } // -1 when the thread could not be kept on one

private:
    cpu_set_t m_before;
    int m_cpu = -1;
};

enum Direction { AtMost, AtLeast };

// Prints the goal line and returns whether it was met.
inline bool goal(const char *name, double measured, Direction direction, double target, const char *unit)
{
    const bool met = direction == AtMost ? measured <= target : measured >= target;
    std::printf("goal %s: %.4g%s against %s %.4g%s: %s\n", name, measured, unit,
                direction == AtMost ? "<=" : ">=", target, unit, met ? "met" : "missed");
    std::fflush(stdout);
    return met;
}

// A goal that is a yes or no (e.g. "the same content").
inline bool goal(const char *name, bool measured, const char *target)
{
    std::printf("goal %s: %s against %s: %s\n", name, measured ? "yes" : "no", target,
                measured ? "met" : "missed");
    std::fflush(stdout);
    return measured;
}

} // namespace Bench
