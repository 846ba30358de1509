// Parts of the program that bring large libraries (FFmpeg, PoDoFo, cairo, the sound libraries) live in modules
// of their own, opened with dlopen the first time a job needs them, so that a job that needs none of them
// never loads their libraries. A module exports one function that returns its table of calls, whose first
// field is the ABI of the build that made it. Modules are looked for in $LUDRA_MODULE_DIR when it is set,
// else beside the program, then in ../lib/ludra from it.
#pragma once

#include <string>

struct ModuleInfo {
    const char* file; // "libludra-pdf.so"
    const char* entry; // its exported function, "ludra_pdf_calls"
    const char* what; // what it does, for the message: "PDF"
    const char* packages; // the Debian packages it needs, for the message
};

// The module's table of calls, opened once (any thread): null when it cannot be loaded, with a reason that
// names the module and the packages in *why. Calls must begin with `int abi`.
template <class Calls> const Calls* ModuleCalls(const ModuleInfo& info, std::string* why);

// The table's address, or null with the reason (ModuleCalls's implementation).
const void* OpenModule(const ModuleInfo& info, int abi, std::string* why);

// Implementations
template <class Calls> const Calls* ModuleCalls(const ModuleInfo& info, std::string* why)
{
    struct Loaded {
        const Calls* calls;
        std::string why;
    };
    static const Loaded loaded = [&info] {
        Loaded l { nullptr, "" };
        l.calls = static_cast<const Calls*>(OpenModule(info, Calls::kAbi, &l.why));
        return l;
    }();
    if (!loaded.calls && why) *why = loaded.why;
    return loaded.calls;
}

// What a module's entry point is declared as: `LUDRA_MODULE_ENTRY const void* ludra_pdf_calls()`, returning
// its table of calls.
#define LUDRA_MODULE_ENTRY extern "C" __attribute__((visibility("default")))
