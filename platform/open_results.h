// The results of opening files with the default application, handed from the thread that waited for the
// desktop to the main thread (MacPollOpenResults). Shared by the desktop services' implementations.
#pragma once

#include <string>

using OpenDone = void (*)(const std::string& target, bool opened);

// Any thread: records that opening target finished.
void QueueOpenResult(const std::string& target, bool opened, OpenDone done);
