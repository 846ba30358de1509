// What the imports' reports share: formatted lines, and kinds of remark that list their first lines and
// count the rest.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

inline std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
inline std::string Format(const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A kind of remark lists its first kRemarksOfAKind lines and counts the rest, so that a file of a million
// tempo changes writes a small report.
constexpr int kRemarksOfAKind = 100;
struct Remarks {
    std::vector<std::string> lines;
    int count = 0;
    const char* what; // "tracks", "tempo changes": named in the closing count
    explicit Remarks(const char* kind)
        : what(kind)
    {
    }
    template <typename... Args> void Add(const char* format, Args... args)
    {
        if (count++ < kRemarksOfAKind) lines.push_back(Format(format, args...));
    }
    void AppendTo(std::vector<std::string>& report)
    {
        report.insert(report.end(), lines.begin(), lines.end());
        if (count > kRemarksOfAKind) report.push_back(Format("... and %d more %s", count - kRemarksOfAKind, what));
    }
};
