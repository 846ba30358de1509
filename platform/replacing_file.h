// Writing a file so that it replaces an older one of the same name only when it is complete: the bytes go
// to a temporary file in the target's folder, which is flushed to disk and renamed over the target at the
// end. A failed write (a full disk, a removed folder) leaves the older file untouched. Every save and export
// is written this way. Only regular files are replaced: a character device or a pipe (/dev/null,
// /dev/stdout, a FIFO) is written through directly, anything else (a socket, a block device) is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ReplacingFile {
public:
    ReplacingFile() = default;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;
    ~ReplacingFile() { Abandon(); }

    // Creates the temporary file beside path (a symbolic link's target is replaced, not the link; a dangling
    // link's target is created). The new file gets the old file's permissions, or the usual ones for a new
    // file. A device or pipe is opened for writing instead.
    bool Begin(const char* path, std::string* error);
    // Appends bytes; false once any write has failed (later calls do nothing).
    bool Write(const void* data, size_t size);
    // Overwrites bytes already written (a header completed at the end).
    bool WriteAt(uint64_t offset, const void* data, size_t size);
    // Flushes, closes and renames over the target; false (and the target untouched) after any failure.
    bool Commit(std::string* error);
    // Removes the temporary file; the target stays as it was.
    void Abandon();
    bool IsOpen() const { return fd_ >= 0; }
    uint64_t Size() const { return size_; }
    // The reason of the first failed write (an errno value), 0 while none failed.
    int FailedWith() const { return errno_; }

private:
    int fd_ = -1;
    bool direct_ = false; // writing through to a device or pipe: nothing to rename or remove
    int errno_ = 0; // the first failure's reason
    uint64_t size_ = 0;
    uint64_t written_back_ = 0; // the bytes already handed to the disk (the flush at the end waits for them)
    std::string target_, temp_;
};

// Writes a whole file from one buffer, replacing path only when every byte is on disk.
bool WriteFileReplacing(const char* path, const void* data, size_t size, std::string* error);
