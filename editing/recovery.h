// The recovery copy: about a minute after the last change of unsaved work, the open document is written to
// the per-user state folder (atomically, as saves are), with the path of the file it belongs to beside it.
// The copy goes when the work is saved, given up (another document replaces it) or the program closes
// cleanly; one left by a program that ended otherwise is offered at the next start. A copy never replaces
// the user's file by itself: restored, it opens as unsaved work under the file's name.
#pragma once

#include <cstdint>
#include <string>

// The quiet time after the last change before the copy is written.
constexpr uint64_t kRecoveryDelayNs = 60'000'000'000ull;

// Every frame, with the frame's clock (nanoseconds): notes changes and writes the copy when it is due.
void RecoveryStep(uint64_t now);
// When the next copy is due, for the idle loop; UINT64_MAX when none is.
uint64_t RecoveryDeadline();
// This program's copy (and the path beside it) goes.
void DeleteRecoveryCopy();
// At start-up: copies left by programs that are no longer running are offered one by one ("Restore" opens
// it as unsaved work, "Discard" deletes it, closing the question keeps it for the next start). True when
// one was restored.
bool OfferRecovery();
// This program's copy: "<state folder>/recovery-<pid>.drx".
std::string RecoveryCopyPath();
