// Per-user folders, the settings path and the font-folder rule.
#include "platform/platform.h"
#include "platform/resources.h"
#include "platform/scripted.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

// A key is found by its full name. "$HOME" is replaced by the given home only when "/" or the
// closing quote follows it. A trailing slash is dropped, backslash escapes are undone and the last
// assignment wins. A relative, unquoted, unterminated or absent value gives an empty string.
TEST(UserDirs, ParsesTheXdgFile)
{
    struct Case {
        const char* text;
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        { "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n", "DOCUMENTS", "/home/u/Documents" },
        { "# comment\nXDG_MUSIC_DIR=\"$HOME/Musik\"\nXDG_DOCUMENTS_DIR=\"/data/docs/\"\n", "DOCUMENTS", "/data/docs" },
        { "XDG_MUSIC_DIR=\"$HOME/Musik\"\n", "DOCUMENTS", "" },
        { "XDG_DOCUMENTS_DIR=\"$HOME\"\n", "DOCUMENTS", "/home/u" },
        { "XDG_DOCUMENTS_DIR=\"relative\"\n", "DOCUMENTS", "" }, // not absolute: unusable
        { "XDG_DOCUMENTS_DIR=\"$HOME/unterminated\n", "DOCUMENTS", "" },
        { "XDG_DOCUMENTS_DIR=$HOME/Docs\n", "DOCUMENTS", "" }, // unquoted is not the format
        { "XDG_DOCUMENTS_DIR=\"$HOMEWORK/x\"\n", "DOCUMENTS", "" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", "DOCUMENTS", "/home/u/My \"Docs\"" },
        { "XDG_DOCUMENTS_DIR=\"/a\"\nXDG_DOCUMENTS_DIR=\"/b\"\n", "DOCUMENTS", "/b" },
        { "", "DOCUMENTS", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseUserDirs(c.text, c.name, "/home/u"), c.expected) << c.text;
}

// Asking for a path to read returns it without creating the folder, so the absence check needs the
// folder not to exist when the test starts. Asking for a path to write creates the folder, and
// asking again once it exists returns the same path.
TEST(SettingsFolder, CreatedOnRequestInsideTheApplicationFolder)
{
    std::string support;
    MacGetApplicationSupportDirectory(support);
    const std::string folder = support + "/Ludra v1.0";
    struct stat st;
    const std::string read_path = MacGetLudraPath("prefs.ini", false);
    EXPECT_EQ(read_path, folder + "/prefs.ini");
    EXPECT_NE(stat(folder.c_str(), &st), 0) << "a reader does not create the folder";

    const std::string write_path = MacGetLudraPath("layout.ini", true);
    EXPECT_EQ(write_path, folder + "/layout.ini");
    FILE* f = std::fopen(write_path.c_str(), "w");
    ASSERT_NE(f, nullptr) << "a settings file can be written at once";
    std::fclose(f);
    EXPECT_EQ(MacGetLudraPath("layout.ini", true), write_path) << "an existing folder is fine";
}

TEST(SettingsFolder, ParentsAreCreatedToo)
{
    const std::string deep = scripted::TempHome() + "/a/b/c";
    // Every missing parent of a/b/c is created, and a trailing slash on a path that already exists
    // still reports success.
    EXPECT_TRUE(MakeDirectories(deep, 0777));
    struct stat st;
    EXPECT_EQ(stat(deep.c_str(), &st), 0);
    EXPECT_TRUE(MakeDirectories(deep + "/", 0777));
}

// The first folder in list order that holds all of kFontFileNames wins. The folder named first
// holds only two of the files, so second is chosen although it is listed after it. An empty list
// finds nothing.
TEST(FontFolders, AllThreeFilesComeFromOneFolder)
{
    const std::string root = scripted::TempHome() + "/fonts";
    const std::string first = root + "/first/", second = root + "/second/", empty = root + "/empty/";
    for (const std::string& d : { first, second, empty })
        ASSERT_TRUE(MakeDirectories(d, 0777));
    auto touch = [](const std::string& path) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    };
    touch(first + "Verdana.ttf");
    touch(first + "Verdana Bold.ttf");
    for (const char* name : kFontFileNames)
        touch(second + name);

    FontPaths paths;
    ASSERT_TRUE(FindFontFolder({ empty, first, second }, paths));
    EXPECT_EQ(paths.regular, second + "Verdana.ttf");
    EXPECT_EQ(paths.bold, second + "Verdana Bold.ttf");
    EXPECT_EQ(paths.pdf, second + "Arial Bold.ttf");

    EXPECT_FALSE(FindFontFolder({ empty, first }, paths)) << "two of three is not enough";
    EXPECT_FALSE(FindFontFolder({}, paths));
}

TEST(FontFolders, TheBuildTreeCarriesItsOwnFonts)
{
    // The resource folder is found from the executable, not the working directory.
    ASSERT_EQ(FindResourceFolder(), ExecutableDirectory());
    FontPaths paths;
    ASSERT_TRUE(FindFontFolder(FontFolders(), paths));
    EXPECT_NE(paths.pdf.find("Arial Bold.ttf"), std::string::npos);
}

// File URIs for this machine (no authority, an empty host or localhost in any case) become decoded
// paths. %XX decodes in either hex case, a % without two hex digits stays, a fragment is dropped
// and the scheme's case is ignored. Anything else, including another host, an encoded zero byte or
// a relative "file:" name, comes back unchanged.
TEST(CommandLine, FileUrisBecomePaths)
{
    struct Case {
        const char* argument;
        const char* path;
    };
    const Case cases[] = {
        { "/home/u/song.drx", "/home/u/song.drx" }, { "relative/song.drx", "relative/song.drx" },
        { "file:///home/u/My%20Grooves/song%231.drx", "/home/u/My Grooves/song#1.drx" },
        { "file://localhost/tmp/a%c3%a9.drx", "/tmp/a\xc3\xa9.drx" }, // UTF-8 bytes, either case of hex
        { "file:///tmp/100%.drx", "/tmp/100%.drx" }, // a % without two hex digits stays
        { "file:///tmp/a%2", "/tmp/a%2" },
        { "file://otherhost/song.drx", "file://otherhost/song.drx" }, // not this machine's
        { "file:///tmp/%00x", "file:///tmp/%00x" }, { "https://example.org/song.drx", "https://example.org/song.drx" },
        { "FILE:///tmp/song.drx", "/tmp/song.drx" }, // the scheme in any letter case
        { "file:/tmp/song.drx", "/tmp/song.drx" }, // no authority
        { "file:///tmp/song.drx#page=2", "/tmp/song.drx" }, // a fragment is no part of the path
        { "file://LOCALHOST/tmp/song.drx", "/tmp/song.drx" },
        { "file:notes.drx", "file:notes.drx" }, // a relative name that begins with "file:"
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathFromArgument(c.argument), c.path) << c.argument;
}
