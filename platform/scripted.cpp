// Scripted desktop services for tests (see scripted.h).
#include "platform/scripted.h"

#include "platform/platform.h"
#include "platform/open_results.h"

#include <cstdlib>
#include <deque>

namespace {

// All queues, records and switches shared by the scripted services; there is one instance, reached
// through S().
struct State {
    std::deque<std::string> chooser_answers;
    std::deque<int> question_answers;
    std::deque<bool> option_answers;
    std::vector<scripted::Shown> shown;
    std::vector<std::string> opened;
    bool open_succeeds = true;
    bool cmd = false, esc = false;
    GLFWwindow* window = nullptr;
    void (*after_dialog)() = nullptr;
    std::string clipboard;
};

State& S()
{
    // A function-local static is built on first use, so any service can be called before any
    // setup.
    static State state;
    return state;
}

void AfterDialog()
{
    // Does nothing until MacSetMainWindow has supplied a callback.
    if (S().after_dialog) S().after_dialog();
}

bool Chooser(const char* kind, const char* title, const char* message, const std::vector<std::string>& ext, bool music,
    std::string& path, const std::vector<std::string>& type_names = {})
{
    // The request is recorded before an answer is taken, so cancelled choosers also appear in
    // ShownDialogs, with the caller's starting path as suggested.
    S().shown.push_back({ kind, title, message, ext, music, path, type_names });
    std::string answer;
    if (!S().chooser_answers.empty()) {
        answer = S().chooser_answers.front();
        S().chooser_answers.pop_front();
    }
    AfterDialog();
    // An empty queue and a queued empty string both cancel; path keeps the caller's value.
    if (answer.empty()) return false;
    path = answer;
    return true;
}

} // namespace

namespace scripted {

void QueueChooserAnswer(const std::string& path)
{
    S().chooser_answers.push_back(path);
}
void QueueChooserOption(bool checked)
{
    S().option_answers.push_back(checked);
}
void QueueQuestionAnswer(int answer)
{
    S().question_answers.push_back(answer);
}
void SetKeys(bool cmd_pressed, bool esc_pressed)
{
    S().cmd = cmd_pressed, S().esc = esc_pressed;
}
const std::vector<Shown>& ShownDialogs()
{
    return S().shown;
}
const std::vector<std::string>& OpenedTargets()
{
    return S().opened;
}
void SetOpenSucceeds(bool succeeds)
{
    S().open_succeeds = succeeds;
}

// Only queues, records and the open and key switches are reset; the window, the after-dialog
// callback, the clipboard and TempHome stay.
void Reset()
{
    S().chooser_answers.clear();
    S().option_answers.clear();
    S().question_answers.clear();
    S().shown.clear();
    S().opened.clear();
    S().open_succeeds = true;
    S().cmd = S().esc = false;
}

const std::string& TempHome()
{
    // Runs once, on the first call; mkdtemp fills in the XXXXXX, and if it fails the folders are
    // made under /tmp itself. The state folder used by MacGetStateDirectory is not made here.
    static const std::string home = [] {
        char pattern[] = "/tmp/ludra-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        std::string dir = made ? made : "/tmp";
        MakeDirectories(dir + "/config", 0777);
        MakeDirectories(dir + "/Documents", 0777);
        MakeDirectories(dir + "/Music", 0777);
        return dir;
    }();
    return home;
}

} // namespace scripted

bool MacOpenFileDialog(const char* title, const char* message, const std::vector<std::string>& extensions,
    bool start_in_music_folder, std::string& path)
{
    return Chooser("open", title, message, extensions, start_in_music_folder, path);
}

bool MacSaveFileDialog(const char* title, const char* message, const std::vector<std::string>& extensions,
    bool start_in_music_folder, std::string& path)
{
    return Chooser("save", title, message, extensions, start_in_music_folder, path);
}

bool MacOpenDirectoryDialog(const char* title, const char* message, std::string& path)
{
    return Chooser("folder", title, message, {}, false, path);
}

bool MacOpenFileDialogWithTypes(
    const char* title, const char* message, const std::vector<FileType>& types, std::string& path)
{
    // Extensions of all types are merged in type order, and names keeps one entry per type in the
    // same order.
    std::vector<std::string> all, names;
    for (const FileType& t : types) {
        all.insert(all.end(), t.extensions.begin(), t.extensions.end());
        names.push_back(t.name);
    }
    return Chooser("open", title, message, all, false, path, names);
}

bool MacSaveFileDialogWithTypes(const char* title, const char* message, const std::vector<FileType>& types,
    std::string& path, int& type, const char* option_label, bool* option)
{
    // The option answer is taken before the chooser runs, so it is consumed even if the chooser
    // then cancels; without both a label and a pointer, or with an empty queue, *option is left
    // unchanged.
    if (option_label && option && !S().option_answers.empty()) {
        *option = S().option_answers.front();
        S().option_answers.pop_front();
    }
    std::vector<std::string> all, names;
    for (const FileType& t : types) {
        all.insert(all.end(), t.extensions.begin(), t.extensions.end());
        names.push_back(t.name);
    }
    if (!Chooser("save", title, message, all, false, path, names)) return false;
    // As the desktop's chooser: a known extension gives the type; else the first type's is added.
    type = FileTypeOfPath(path, types);
    // Example: with a single type whose first extension is "pdf" and the answer "/tmp/x", type
    // becomes 0 and path "/tmp/x.pdf". The first type must have at least one extension.
    if (type < 0 && !types.empty()) {
        type = 0;
        path += "." + types[0].extensions[0];
    }
    return true;
}

void MacMessageBox(const char* text)
{
    // Message boxes take no answer; only the text is recorded, with an empty title.
    S().shown.push_back({ "message", "", text, {}, false });
    AfterDialog();
}

int MacMessageBoxChoice(const char* text, const char*, const char*, bool)
{
    // The button labels and the flag are ignored; the answer comes from the question queue.
    return MacMessageBoxYesNoCancel(text);
}

int MacMessageBoxYesNoCancel(const char* text)
{
    S().shown.push_back({ "question", "", text, {}, false });
    // With no queued answer the question is cancelled.
    int answer = kAnswerCancel;
    if (!S().question_answers.empty()) {
        answer = S().question_answers.front();
        S().question_answers.pop_front();
    }
    AfterDialog();
    return answer;
}

void MacGetApplicationSupportDirectory(std::string& path)
{
    path = scripted::TempHome() + "/config";
}
void MacGetDocumentDirectory(std::string& path)
{
    path = scripted::TempHome() + "/Documents";
}
void MacGetMusicDirectory(std::string& path)
{
    path = scripted::TempHome() + "/Music";
}
void MacGetStateDirectory(std::string& path)
{
    path = scripted::TempHome() + "/state";
}
bool MacIsCmdPressed()
{
    return S().cmd;
}
bool MacIsEscPressed()
{
    return S().esc;
}
void MacOpenWithDefaultApp(const char* target, void (*done)(const std::string& target, bool opened))
{
    S().opened.push_back(target);
    // The target is recorded at once; the current open_succeeds is passed on with it, so a later
    // SetOpenSucceeds does not change results already queued.
    QueueOpenResult(target, S().open_succeeds, done);
}

void MacSetMainWindow(GLFWwindow* window, void (*after_dialog)())
{
    S().window = window;
    // Every scripted dialog calls this after recording itself and taking its answer.
    S().after_dialog = after_dialog;
}

void MacSetClipboardText(const std::string& text)
{
    // Kept only in memory and not cleared by Reset.
    S().clipboard = text;
}

std::string MacGetClipboardText()
{
    return S().clipboard;
}
