// Desktop services scripted by tests. Choosers and questions take their answers from queues (an empty
// queue cancels), message boxes and opened targets are recorded, and the per-user folders lie in a
// temporary folder made for the test process. Linked into test executables only.
#pragma once

#include <string>
#include <vector>

namespace scripted {

// Answers for the next choosers, in order: a path confirms, an empty string cancels.
void QueueChooserAnswer(const std::string& path);
// The next chooser with a check box (an option) returns it checked or not.
void QueueChooserOption(bool checked);
// Answers for the next Yes/No/Cancel questions (kAnswerYes, kAnswerNo, kAnswerCancel).
void QueueQuestionAnswer(int answer);
void SetKeys(bool cmd_pressed, bool esc_pressed);

struct Shown {
    std::string kind; // "open", "save", "folder", "message", "question"
    std::string title;
    std::string text; // the message or question
    std::vector<std::string> extensions;
    bool music_folder = false;
    std::string suggested; // the path a chooser was given to start from
    std::vector<std::string> type_names; // a chooser's file types, in order
};
// Every chooser and box shown so far, oldest first.
const std::vector<Shown>& ShownDialogs();
// Targets handed to MacOpenWithDefaultApp, and whether the desktop is to open them (reported at the next
// MacPollOpenResults; true after Reset).
const std::vector<std::string>& OpenedTargets();
void SetOpenSucceeds(bool succeeds);
// Forgets the queues and the records; the folders stay.
void Reset();

// The temporary root that stands for the user's home; its settings, documents and music folders live inside.
const std::string& TempHome();

} // namespace scripted
