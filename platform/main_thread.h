// The main thread: the window, the score, the engraver and the files belong to it. Writers of the score
// call AssertMainThread, which in a debug build stops the program when another thread gets there.
#pragma once

#include <cassert>
#include <thread>

// The thread that started the program (it runs the static initialisers).
std::thread::id MainThreadId();

inline void AssertMainThread()
{
    assert(std::this_thread::get_id() == MainThreadId() && "the score belongs to the main thread");
}
