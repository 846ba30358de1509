// The main thread's identity (see main_thread.h).
#include "platform/main_thread.h"

namespace {

const std::thread::id main_thread_id = std::this_thread::get_id();

} // namespace

std::thread::id MainThreadId()
{
    return main_thread_id;
}
