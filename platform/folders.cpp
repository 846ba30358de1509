// Per-user folders on Linux (XDG base and user directories) and the settings path. Shared by every
// implementation of the desktop services.
#include "platform/platform.h"
#include "platform/errors.h"

#include <strings.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// HOME is used only when it is an absolute path, then the password database's entry, and "/" as
// the last resort.
std::string HomeDirectory()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/";
}

std::string XdgConfigHome()
{
    // Relative values are ignored, as the XDG base directory rules require.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config && config[0] == '/') return config;
    return HomeDirectory() + "/.config";
}

std::string XdgStateHome()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return state;
    return HomeDirectory() + "/.local/state";
}

// With name "MUSIC" the key is XDG_MUSIC_DIR; the line XDG_MUSIC_DIR="$HOME/Music" with home
// /home/a gives /home/a/Music. An empty result means no usable line was found.
std::string ParseUserDirs(const std::string& text, const char* name, const std::string& home)
{
    const std::string key = std::string("XDG_") + name + "_DIR";
    std::istringstream in(text);
    std::string line;
    std::string found;
    while (std::getline(in, line)) {
        size_t i = line.find_first_not_of(" \t");
        if (i == std::string::npos || line[i] == '#') continue;
        if (line.compare(i, key.size(), key) != 0) continue;
        i += key.size();
        i = line.find_first_not_of(" \t", i);
        // A longer name with the key as its prefix, such as XDG_MUSIC_DIRS, fails here because no
        // '=' follows the key.
        if (i == std::string::npos || line[i] != '=') continue;
        i = line.find_first_not_of(" \t", i + 1);
        if (i == std::string::npos || line[i] != '"') continue;
        size_t close = i + 1;
        while (close < line.size() && line[close] != '"')
            close += line[close] == '\\' ? 2 : 1;
        if (close >= line.size()) continue;
        std::string value = line.substr(i + 1, close - i - 1);
        // The format allows "$HOME/..." or an absolute path; backslashes escape characters.
        std::string unescaped;
        for (size_t k = 0; k < value.size(); k++) {
            if (value[k] == '\\' && k + 1 < value.size()) k++;
            unescaped += value[k];
        }
        // $HOME is replaced only as a whole first component: "$HOME", "$HOME/x", but not "$HOMEX".
        if (unescaped.compare(0, 5, "$HOME") == 0 && (unescaped.size() == 5 || unescaped[5] == '/'))
            unescaped = home + unescaped.substr(5);
        if (unescaped.empty() || unescaped[0] != '/') continue;
        // Trailing slashes are dropped, but a lone "/" is kept.
        while (unescaped.size() > 1 && unescaped.back() == '/')
            unescaped.pop_back();
        found = unescaped; // the last assignment in the file wins, as in a shell
    }
    return found;
}

std::string XdgUserDirectory(const char* name)
{
    const std::string home = HomeDirectory();
    std::ifstream file(XdgConfigHome() + "/user-dirs.dirs");
    if (file) {
        std::ostringstream text;
        text << file.rdbuf();
        const std::string dir = ParseUserDirs(text.str(), name, home);
        struct stat st;
        // The folder must exist and be a folder; otherwise, and when the file is missing, the home
        // folder stands in.
        if (!dir.empty() && dir != home && stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return dir;
    }
    return home;
}

// The parents are made first by recursion; the search for the last slash starts before the final
// character, so a trailing slash is passed over. A parent's failure is not reported; the final
// mkdir decides.
bool MakeDirectories(const std::string& path, unsigned mode)
{
    struct stat st;
    // A path that already exists succeeds only if it is a folder.
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    const size_t slash = path.find_last_of('/', path.size() > 1 ? path.size() - 2 : 0);
    if (slash != std::string::npos && slash > 0) MakeDirectories(path.substr(0, slash), mode);
    if (mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0) return true;
    // EEXIST counts as success: the folder was made between the stat and the mkdir.
    return errno == EEXIST;
}

std::string MacGetLudraPath(const char* file_name, bool create)
{
    std::string folder;
    MacGetApplicationSupportDirectory(folder);
    folder += "/Ludra v1.0/";
    // The trailing slash is cut before the folders are made; the returned path keeps it to join
    // the file name.
    if (create) MakeDirectories(folder.substr(0, folder.size() - 1), 0777);
    return folder + file_name;
}

// The extension is what follows the last dot of the last path component: "/a.b/song" has none and
// gives -1, "x.MID" matches "mid" in any letter case, and the first type listing it wins.
int FileTypeOfPath(const std::string& path, const std::vector<FileType>& types)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return -1;
    const std::string ext = path.substr(dot + 1);
    for (size_t t = 0; t < types.size(); t++)
        for (const std::string& e : types[t].extensions)
            if (strcasecmp(ext.c_str(), e.c_str()) == 0) return static_cast<int>(t);
    return -1;
}

std::string PathFromArgument(const std::string& argument)
{
    // RFC 8089: the scheme in any letter case, "file:/path", "file:///path" or "file://localhost/path"; a
    // fragment is not part of the path.
    if (argument.size() < 5 || strncasecmp(argument.c_str(), "file:", 5) != 0) return argument;
    std::string rest = argument.substr(5);
    const size_t hash = rest.find('#');
    // The fragment is cut before decoding, so "%23" still becomes a '#' in the path.
    if (hash != std::string::npos) rest.erase(hash);
    if (rest.compare(0, 2, "//") == 0) {
        const size_t slash = rest.find('/', 2);
        if (slash == std::string::npos) return argument;
        const std::string host = rest.substr(2, slash - 2);
        if (!host.empty() && strcasecmp(host.c_str(), "localhost") != 0) return argument; // another host's file
        rest.erase(0, slash);
    }
    if (rest.empty() || rest[0] != '/') return argument;
    const auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0'
            : c >= 'a' && c <= 'f'  ? c - 'a' + 10
            : c >= 'A' && c <= 'F'  ? c - 'A' + 10
                                    : -1;
    };
    std::string path;
    for (size_t i = 0; i < rest.size(); i++) {
        // A '%' not followed by two hex digits is kept as it stands.
        if (rest[i] == '%' && i + 2 < rest.size() && hex(rest[i + 1]) >= 0 && hex(rest[i + 2]) >= 0) {
            const char c = static_cast<char>(hex(rest[i + 1]) * 16 + hex(rest[i + 2]));
            if (c == '\0') return argument; // a NUL cannot be part of a path
            path += c;
            i += 2;
        } else {
            path += rest[i];
        }
    }
    return path;
}

// The size comes from fstat and is checked against limit before any byte is read; a limit of 64 <<
// 20 is reported as 64 MB.
bool ReadWholeFile(const char* path, size_t limit, std::vector<uint8_t>& out, std::string* error)
{
    const auto fail = [&](const std::string& why) { return Fail(error, why); };
    // O_CLOEXEC keeps the descriptor out of processes spawned meanwhile, such as xdg-open.
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st;
    if (fstat(fd, &st) != 0) {
        const std::string why = std::strerror(errno);
        close(fd);
        return fail(why);
    }
    if (S_ISDIR(st.st_mode)) {
        close(fd);
        return fail("it is a folder, not a file");
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return fail("it is not a regular file");
    }
    if (static_cast<uint64_t>(st.st_size) > limit) {
        close(fd);
        return fail("the file is larger than " + std::to_string(limit >> 20) + " MB");
    }
    out.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
        const ssize_t n = read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    // A file that shrank while being read ends with got short of the size and fails; bytes past
    // the size it had at fstat are not read.
    if (got != out.size()) return fail("the file cannot be read");
    return true;
}
