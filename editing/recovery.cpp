// The recovery copy of unsaved work (see recovery.h). The frame calls RecoveryStep; the document's owner
// deletes the copy on save and when another document replaces the open one; CleanUp deletes it on a clean
// close; start-up calls OfferRecovery. Main thread only.
#include "editing/recovery.h"

#include "editing/edit.h"
#include "platform/messages.h"
#include "platform/platform.h"
#include "platform/replacing_file.h"
#include "score/document.h"
#include "score/undo.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <signal.h>
#include <unistd.h>
#include <vector>

namespace {

uint64_t seen_changes = UINT64_MAX; // document_changes when last looked at
uint64_t last_change_time; // when it changed
uint64_t written_changes = UINT64_MAX; // document_changes the copy on disk holds
bool copy_written;

std::string StateFolder()
{
    std::string folder;
    MacGetStateDirectory(folder);
    return folder;
}

std::string CopyPath(long pid)
{
    return StateFolder() + "/recovery-" + std::to_string(pid) + ".drx";
}

std::string PathFileOf(const std::string& copy)
{
    return copy.substr(0, copy.size() - 4) + ".path";
}

bool Running(long pid)
{
    return pid == static_cast<long>(getpid()) || kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

void WriteCopy()
{
    const std::string folder = StateFolder();
    MakeDirectories(folder, 0700);
    const std::string copy = RecoveryCopyPath();
    // The path first: a copy is never without the name of the file it belongs to.
    if (!WriteFileReplacing(PathFileOf(copy).c_str(), drx_file_name, std::strlen(drx_file_name), nullptr)) return;
    if (!WriteDrxFile(copy.c_str(), nullptr)) return;
    copy_written = true;
}

} // namespace

std::string RecoveryCopyPath()
{
    return CopyPath(static_cast<long>(getpid()));
}

void RecoveryStep(uint64_t now)
{
    if (document_changes != seen_changes) {
        seen_changes = document_changes;
        last_change_time = now;
    }
    if (!made_unsaved_changes || written_changes == seen_changes || now - last_change_time < kRecoveryDelayNs) return;
    written_changes = seen_changes;
    WriteCopy();
}

uint64_t RecoveryDeadline()
{
    if (!made_unsaved_changes || written_changes == document_changes) return UINT64_MAX;
    // A change not yet seen by a step counts from the next frame's time: ask for that frame.
    return document_changes != seen_changes ? 0 : last_change_time + kRecoveryDelayNs;
}

void DeleteRecoveryCopy()
{
    written_changes = UINT64_MAX;
    if (!copy_written) return;
    const std::string copy = RecoveryCopyPath();
    std::remove(copy.c_str());
    std::remove(PathFileOf(copy).c_str());
    copy_written = false;
}

bool OfferRecovery()
{
    DIR* dir = opendir(StateFolder().c_str());
    if (!dir) return false;
    std::vector<long> pids;
    while (const dirent* e = readdir(dir)) {
        long pid = 0;
        char tail[8] = {};
        if (std::sscanf(e->d_name, "recovery-%ld%7s", &pid, tail) == 2 && std::strcmp(tail, ".drx") == 0 && pid > 0
            && !Running(pid))
            pids.push_back(pid);
    }
    closedir(dir);
    for (long pid : pids) {
        const std::string copy = CopyPath(pid), path_file = PathFileOf(copy);
        std::vector<uint8_t> bytes; // the file's path: refused when it is not a small regular file
        std::string path;
        if (ReadWholeFile(path_file.c_str(), sizeof drx_file_name - 1, bytes, nullptr))
            path.assign(bytes.begin(), bytes.end());
        char question[1400];
        std::snprintf(
            question, sizeof question, msg::kRecoveryOffer, path.empty() ? "a new song" : ("\"" + path + "\"").c_str());
        const int answer = MacMessageBoxChoice(question, "_Restore", "_Discard", false);
        if (answer == kAnswerNo) {
            std::remove(copy.c_str());
            std::remove(path_file.c_str());
            continue;
        }
        if (answer != kAnswerYes) continue; // asked again at the next start
        Document doc;
        std::string error;
        if (!ReadDrxFile(copy.c_str(), doc, &error)) {
            MacMessageBox(msg::WithReason(msg::kFileOpenFailed, error).c_str());
            continue;
        }
        OpenDocument(std::move(doc), path.c_str(), DocumentOrigin::Recovered);
        // The copy is this program's now: rewritten with the next changes, deleted with the work's save.
        if (std::rename(copy.c_str(), RecoveryCopyPath().c_str()) == 0) {
            std::rename(path_file.c_str(), PathFileOf(RecoveryCopyPath()).c_str());
            copy_written = true;
        }
        return true;
    }
    return false;
}
