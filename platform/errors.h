// Failures with a reason: a function that can fail takes an optional std::string* for why.
#pragma once

#include <string>

// Stores why in *error when the caller asked for it.
inline void SetError(std::string* error, const std::string& why)
{
    if (error) *error = why;
}

// The same, as the failing function's result: `return Fail(error, "not a MIDI file");`
inline bool Fail(std::string* error, const std::string& why)
{
    SetError(error, why);
    return false;
}
