// Desktop services for ludra-convert, which has no window: message boxes print their text to stderr,
// questions are answered Cancel and choosers are cancelled, so that nothing is ever overwritten or lost
// because a batch run could not ask.
#include "platform/platform.h"
#include "platform/open_results.h"

#include <cstdio>

bool MacOpenFileDialog(const char*, const char*, const std::vector<std::string>&, bool, std::string&)
{
    return false;
}
bool MacOpenFileDialogWithTypes(const char*, const char*, const std::vector<FileType>&, std::string&)
{
    return false;
}
bool MacSaveFileDialogWithTypes(
    const char*, const char*, const std::vector<FileType>&, std::string&, int&, const char*, bool*)
{
    return false;
}
bool MacSaveFileDialog(const char*, const char*, const std::vector<std::string>&, bool, std::string&)
{
    return false;
}
bool MacOpenDirectoryDialog(const char*, const char*, std::string&)
{
    return false;
}

void MacMessageBox(const char* text)
{
    std::fprintf(stderr, "ludra-convert: %s\n", text);
}

int MacMessageBoxYesNoCancel(const char* text)
{
    std::fprintf(stderr, "ludra-convert: %s (cancelled)\n", text);
    return kAnswerCancel;
}
int MacMessageBoxChoice(const char* text, const char*, const char*, bool)
{
    return MacMessageBoxYesNoCancel(text);
}

bool MacIsCmdPressed()
{
    return false;
}
bool MacIsEscPressed()
{
    return false;
}
void MacOpenWithDefaultApp(const char* target, void (*done)(const std::string& target, bool opened))
{
    QueueOpenResult(target, false, done); // nothing to open with here
}
void MacSetMainWindow(GLFWwindow*, void (*)()) { }

namespace {
std::string clipboard; // no desktop: the program's own
}
void MacSetClipboardText(const std::string& text)
{
    clipboard = text;
}
std::string MacGetClipboardText()
{
    return clipboard;
}
