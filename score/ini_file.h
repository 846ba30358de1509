// IniFile: the small reader of the settings files. Lookups rescan the file, so a file edited by hand
// with any content reads safely: a key is found only in its section, the first match wins, comments
// (";") and malformed lines are skipped.
#pragma once

#include <cstdio>
#include <string>

class IniFile {
public:
    IniFile() = default;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;
    ~IniFile() { CleanUp(); }

    bool Init(const char* path);
    // Reads from text in memory instead of a file (tests and the fuzz target).
    bool InitFromText(const std::string& text);
    void CleanUp();

    // The value of key in section (both ignoring letter case); false when not found.
    bool GetString(const char* section, const char* key, std::string& out);
    // Empty values count as not found and leave the target unchanged.
    bool GetInt(const char* section, const char* key, int& out);
    bool GetFloat(const char* section, const char* key, float& out);
    // "false", "no", "off" (any case) and values starting with "0" are false; anything else true.
    bool GetBool(const char* section, const char* key, bool& out);

private:
    FILE* file_ = nullptr;
    std::string text_;
    bool from_text_ = false;
};
