// The settings-file reader. Lines longer than 1023 characters are read in pieces, each piece counting as
// a line, as the format's fixed buffer does.
#include "score/ini_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// Strips spaces and tabs at both ends, and also carriage returns and newlines at the end, so
// neither the newline that fgets keeps nor the "\r" of a CRLF file reaches a key or a value.
std::string Trimmed(const std::string& s)
{
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        a++;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r' || s[b - 1] == '\n'))
        b--;
    return s.substr(a, b - a);
}

} // namespace

bool IniFile::Init(const char* path)
{
    // Closing any earlier file and dropping any text first means a failed open leaves the reader
    // empty, and every later lookup returns false.
    CleanUp();
    file_ = std::fopen(path, "rt");
    return file_ != nullptr;
}

bool IniFile::InitFromText(const std::string& text)
{
    CleanUp();
    text_ = text;
    from_text_ = true;
    return true;
}

void IniFile::CleanUp()
{
    if (file_) std::fclose(file_);
    file_ = nullptr;
    text_.clear();
    from_text_ = false;
}

// Each lookup starts again from the first line (rewind for a file, at = 0 for text), so lookups
// may come in any order. The scan stops at the first matching key, or at the first header after
// the wanted section, so a section repeated later in the file is never searched.
bool IniFile::GetString(const char* section, const char* key, std::string& out)
{
    if (!file_ && !from_text_) return false;
    if (file_) std::rewind(file_);
    size_t at = 0;
    bool in_section = false;
    char buffer[1024];
    for (;;) {
        std::string raw;
        if (file_) {
            if (!std::fgets(buffer, sizeof buffer, file_)) return false;
            raw = buffer;
        } else {
            if (at >= text_.size()) return false;
            size_t end = text_.find('\n', at);
            if (end == std::string::npos) end = text_.size();
            // Cuts text lines at 1023 characters, as fgets into the 1024-byte buffer does. A
            // 1023-character line with its newline gives one piece in both modes, because the
            // newline that fgets then reads alone trims to an empty line and is skipped.
            end = std::min(end, at + 1023);
            raw = text_.substr(at, end - at);
            at = end < text_.size() && text_[end] == '\n' ? end + 1 : end;
        }
        const std::string line = Trimmed(raw);
        if (line.empty() || line[0] == ';') continue;
        const size_t open = line.find('['), close = line.rfind(']');
        if (open != std::string::npos && close != std::string::npos && close > open) {
            const std::string name = line.substr(open + 1, close - open - 1);
            if (in_section) return false; // the next header ends the section
            in_section = strcasecmp(name.c_str(), section) == 0;
            continue;
        }
        if (!in_section) continue;
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string name = line.substr(0, eq);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.pop_back();
        if (strcasecmp(name.c_str(), key) != 0) continue;
        size_t v = eq + 1;
        while (v < line.size() && (line[v] == ' ' || line[v] == '\t'))
            v++;
        out = line.substr(v);
        return true;
    }
}

bool IniFile::GetInt(const char* section, const char* key, int& out)
{
    std::string value;
    if (!GetString(section, key, value) || value.empty()) return false;
    const long v = std::strtol(value.c_str(), nullptr, 10);
    // strtol takes the leading number and ignores the rest: "12px" gives 12, and "abc" gives 0 and
    // still returns true. The result is clamped to ±2147483647 before it is narrowed.
    out = static_cast<int>(v < -2147483647L ? -2147483647L : v > 2147483647L ? 2147483647L : v);
    return true;
}

bool IniFile::GetFloat(const char* section, const char* key, float& out)
{
    std::string value;
    if (!GetString(section, key, value) || value.empty()) return false;
    const double v = std::strtod(value.c_str(), nullptr);
    if (!std::isfinite(v)) return false; // "nan" or "inf" typed by hand: keep the current value
    out = static_cast<float>(v);
    return true;
}

bool IniFile::GetBool(const char* section, const char* key, bool& out)
{
    std::string value;
    if (!GetString(section, key, value)) return false;
    size_t a = 0;
    while (a < value.size() && value[a] == ' ')
        a++;
    value = value.substr(a);
    if (value.empty()) return false;
    // The words match as prefixes, so "No", "nope" and "offline" all read as false. After them,
    // only a leading '0' gives false ("0.5" too), while "1", "yes" or "2" give true.
    for (const char* no : { "false", "no", "off" })
        if (strncasecmp(value.c_str(), no, std::strlen(no)) == 0) {
            out = false;
            return true;
        }
    out = value[0] != '0';
    return true;
}
