// The queue of finished opens: filled by the waiting threads, emptied on the main thread.
#include "platform/open_results.h"
#include "platform/platform.h"

#include <mutex>
#include <vector>

namespace {

struct Result {
    std::string target;
    bool opened;
    OpenDone done;
};

std::mutex mutex;
std::vector<Result> finished;

} // namespace

void QueueOpenResult(const std::string& target, bool opened, OpenDone done)
{
    if (!done) return;
    const std::lock_guard<std::mutex> lock(mutex);
    finished.push_back({ target, opened, done });
}

void MacPollOpenResults()
{
    std::vector<Result> results;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        results.swap(finished);
    }
    for (const Result& r : results)
        r.done(r.target, r.opened);
}
