#include "app/startup_time.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

struct Step {
    const char* name;
    double end_s; // seconds since the process started
};
std::vector<Step> steps;
bool reported;

// Seconds since the process started: the kernel's start time (in clock ticks since boot) against the
// boot-time clock. Ticks are usually 10 ms; the steps after the first are measured to the nanosecond.
double SinceProcessStart()
{
    static double start_s = -1;
    timespec ts;
    clock_gettime(CLOCK_BOOTTIME, &ts);
    const double now_s = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    if (start_s < 0) {
        start_s = now_s;
        if (FILE* f = std::fopen("/proc/self/stat", "r")) {
            char buffer[1024];
            const size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
            std::fclose(f);
            buffer[n] = '\0';
            // Field 22 is the start time; the command name (field 2) may hold spaces, so count after its ')'.
            const char* p = std::strrchr(buffer, ')');
            for (int field = 2; p && field < 22; field++)
                p = std::strchr(p + 1, ' ');
            if (p) {
                const double ticks = std::strtod(p + 1, nullptr);
                const long per_s = sysconf(_SC_CLK_TCK);
                if (ticks > 0 && per_s > 0) start_s = ticks / static_cast<double>(per_s);
            }
        }
    }
    return now_s - start_s;
}

} // namespace

void StartUpMark(const char* step)
{
    static const bool asked = std::getenv("LUDRA_STARTUP_TIME") != nullptr; // the frame loop calls this too
    if (reported || !asked) return;
    steps.push_back({ step, SinceProcessStart() });
}

void ReportStartUpTime()
{
    if (reported || steps.empty()) return;
    StartUpMark("the first frame: swapped");
    reported = true;
    std::string line = "start-up: " + std::to_string(static_cast<int>(steps.back().end_s * 1000 + 0.5))
        + " ms from the process start to the first frame";
    double previous = 0;
    for (const Step& s : steps) {
        line += std::string("\n  ") + std::to_string(static_cast<int>((s.end_s - previous) * 1000 + 0.5)) + " ms  "
            + s.name;
        previous = s.end_s;
    }
    std::fprintf(stderr, "%s\n", line.c_str());
    steps.clear();
}
