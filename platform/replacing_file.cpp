// See replacing_file.h. Plain POSIX calls, and Linux's sync_file_range; nothing here shows a message.
#include "platform/replacing_file.h"
#include "platform/errors.h"

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

// The reason of an errno value (EIO when there is none).
static void SetErrno(std::string* error, int why)
{
    SetError(error, std::strerror(why ? why : EIO));
}

bool ReplacingFile::Begin(const char* path, std::string* error)
{
    Abandon();
    target_ = path;
    direct_ = false;
    struct stat st;
    const bool existed = stat(path, &st) == 0; // through links
    if (existed && S_ISDIR(st.st_mode)) {
        SetErrno(error, EISDIR);
        return false;
    }
    if (existed && (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
        // A device or a pipe (/dev/null, /dev/stdout, a FIFO) is written through: it is not ours to replace.
        fd_ = open(path, O_WRONLY | O_CLOEXEC);
        if (fd_ < 0) {
            SetErrno(error, errno);
            return false;
        }
        direct_ = true;
        errno_ = 0;
        size_ = written_back_ = 0;
        return true;
    }
    if (existed && !S_ISREG(st.st_mode)) {
        return Fail(error, S_ISSOCK(st.st_mode) ? "it is a socket, not a file" : "it is not a regular file");
    }
    struct stat link;
    if (lstat(path, &link) == 0 && S_ISLNK(link.st_mode)) {
        // A link's target is replaced, not the link; a dangling link's target is created.
        char resolved[PATH_MAX];
        if (existed && realpath(path, resolved)) {
            target_ = resolved;
        } else if (!existed) {
            char to[PATH_MAX];
            const ssize_t n = readlink(path, to, sizeof to - 1);
            if (n <= 0) {
                SetErrno(error, errno);
                return false;
            }
            to[n] = '\0';
            const std::string own = path;
            const size_t slash = own.find_last_of('/');
            target_ = to[0] == '/' || slash == std::string::npos ? std::string(to) : own.substr(0, slash + 1) + to;
        }
    }
    temp_ = target_ + ".XXXXXX";
    fd_ = mkstemp(temp_.data());
    if (fd_ < 0) {
        SetErrno(error, errno);
        temp_.clear(); // nothing was created: nothing to remove
        return false;
    }
    if (existed) {
        fchmod(fd_, st.st_mode & 07777);
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        fchmod(fd_, 0666 & ~mask);
    }
    errno_ = 0;
    size_ = written_back_ = 0;
    return true;
}

bool ReplacingFile::Write(const void* data, size_t size)
{
    if (fd_ < 0 || errno_) return false;
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd_, p + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            errno_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    size_ += size;
    // A large file starts going to disk while more is written, so that the flush at the end has little
    // left to do (an audio export writes hundreds of megabytes).
    constexpr uint64_t kWritebackStep = 8u << 20;
    if (!direct_ && size_ - written_back_ >= kWritebackStep) {
        sync_file_range(
            fd_, static_cast<off_t>(written_back_), static_cast<off_t>(size_ - written_back_), SYNC_FILE_RANGE_WRITE);
        written_back_ = size_;
    }
    return true;
}

bool ReplacingFile::WriteAt(uint64_t offset, const void* data, size_t size)
{
    if (fd_ < 0 || errno_) return false;
    const char* p = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(fd_, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            errno_ = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

bool ReplacingFile::Commit(std::string* error)
{
    if (fd_ < 0) {
        SetErrno(error, EBADF);
        return false;
    }
    if (direct_) {
        if (close(fd_) != 0 && !errno_) errno_ = errno;
        fd_ = -1;
        if (errno_) SetErrno(error, errno_);
        return errno_ == 0;
    }
    if (!errno_ && fsync(fd_) != 0) errno_ = errno;
    if (close(fd_) != 0 && !errno_) errno_ = errno;
    fd_ = -1;
    if (!errno_ && rename(temp_.c_str(), target_.c_str()) != 0) errno_ = errno;
    if (errno_) {
        SetErrno(error, errno_);
        unlink(temp_.c_str());
        temp_.clear();
        return false;
    }
    temp_.clear();
    return true;
}

void ReplacingFile::Abandon()
{
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}

bool WriteFileReplacing(const char* path, const void* data, size_t size, std::string* error)
{
    ReplacingFile file;
    if (!file.Begin(path, error)) return false;
    file.Write(data, size); // a failure is kept and named by Commit
    return file.Commit(error);
}
