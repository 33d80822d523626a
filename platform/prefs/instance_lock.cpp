#include "platform/prefs/instance_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace ts {

namespace fs = std::filesystem;

fs::path InstanceLock::file_in(const fs::path& data_dir) { return data_dir / "tightspot.lock"; }

std::unique_ptr<InstanceLock> InstanceLock::acquire(const fs::path& data_dir, std::string& error, bool* in_use) {
    if (in_use) *in_use = false;
    std::error_code ec;
    fs::create_directories(data_dir, ec);
    if (ec) {
        error = "cannot create folder " + data_dir.string() + ": " + ec.message();
        return nullptr;
    }
    const fs::path file = file_in(data_dir);
    // The file stays: removing it would let a third process lock a new file
    // while the second still holds the old one.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // A lock file someone else made, read-only to this user, locks all the same.
    const int open_error = errno;
    if (fd < 0 && (open_error == EACCES || open_error == EROFS)) fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + file.string() + ": " + std::strerror(open_error);
        return nullptr;
    }
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {}
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (in_use && err == EWOULDBLOCK) *in_use = true;
        error = err == EWOULDBLOCK ? "the data folder " + data_dir.string() + " is in use by another running game"
                                   : "cannot lock " + file.string() + ": " + std::strerror(err);
        return nullptr;
    }
    return std::unique_ptr<InstanceLock>(new InstanceLock(fd));
}

InstanceLock::~InstanceLock() {
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

}  // namespace ts
