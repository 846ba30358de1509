// Finding the resource folder and the font files at start-up.
#include "platform/resources.h"

#include "platform/platform.h"

#include <climits>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

const char* const kFontFileNames[3] = { "Verdana.ttf", "Verdana Bold.ttf", "Arial Bold.ttf" };

std::string ExecutableDirectory()
{
    char buf[PATH_MAX];
    // readlink does not add a terminating NUL and returns the byte count, so one byte is kept
    // spare and the string is built from exactly n bytes; on failure (-1) or an empty result the
    // working directory "." is used.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.find_last_of('/');
    // A slash at index 0 means the executable sits in the root, as in "/ludra", which gives "/"
    // rather than an empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}

static bool IsDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string FindResourceFolder()
{
    const std::string exe = ExecutableDirectory();
    // The build-tree layout is tried first; for an executable in /usr/bin the second candidate is
    // "/usr/bin/../share/ludra", returned without normalising.
    for (const std::string& candidate : { exe, exe + "/../share/ludra" })
        if (IsDirectory(candidate + "/fonts")) return candidate;
    return "";
}

std::vector<std::string> FontFolders()
{
    std::vector<std::string> folders = {
        "/usr/share/fonts/truetype/msttcorefonts/",
        "/usr/share/fonts/truetype/",
        "/usr/local/share/fonts/",
        HomeDirectory() + "/.local/share/fonts/",
        HomeDirectory() + "/.fonts/",
    };
    const std::string resources = FindResourceFolder();
    if (!resources.empty()) folders.push_back(resources + "/fonts/");
    return folders;
}

static bool CanOpen(const std::string& path)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

bool FindFontFolder(const std::vector<std::string>& folders, FontPaths& out)
{
    for (const std::string& folder : folders) {
        // File names are appended directly, so each folder must already end in '/'.
        const std::string paths[3]
            = { folder + kFontFileNames[0], folder + kFontFileNames[1], folder + kFontFileNames[2] };
        // out is written only when all three files open.
        if (CanOpen(paths[0]) && CanOpen(paths[1]) && CanOpen(paths[2])) {
            out = { paths[0], paths[1], paths[2] };
            return true;
        }
    }
    return false;
}
