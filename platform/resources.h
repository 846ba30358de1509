// The program's resource folder (fonts/, manual/) and the start-up search for the three font files.
#pragma once

#include <string>
#include <vector>

// The folder of the running executable (from /proc/self/exe), without a trailing slash.
std::string ExecutableDirectory();
// The resource folder: next to the executable in a build tree, or share/ludra/ beside the installed
// bin/. Never the working directory. Empty when neither holds a fonts/ folder.
std::string FindResourceFolder();

// The three font files, always taken together from one folder.
extern const char* const kFontFileNames[3]; // "Verdana.ttf", "Verdana Bold.ttf", "Arial Bold.ttf"
struct FontPaths {
    std::string regular, bold, pdf;
};
// The folders searched, in order: the usual Linux font folders, then the resource folder's fonts/.
std::vector<std::string> FontFolders();
// The first folder (each ending in '/') in which all three files open for reading. A folder holding
// only some of them is passed over; files are never gathered from different folders.
bool FindFontFolder(const std::vector<std::string>& folders, FontPaths& out);
