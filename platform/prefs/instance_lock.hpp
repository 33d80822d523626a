#pragma once
// One running game per data folder: two games on one store each keep their
// own copy of it in memory and write over each other's progress.

#include <filesystem>
#include <memory>
#include <string>

namespace ts {

class InstanceLock {
public:
    // Takes the folder's lock, creating the folder when needed. Null, with
    // `error` saying why, when another process holds it (then `in_use`, when
    // given, is set) or it cannot be taken. The lock goes with the process,
    // however that ends.
    static std::unique_ptr<InstanceLock> acquire(const std::filesystem::path& data_dir, std::string& error,
                                                 bool* in_use = nullptr);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // The lock file inside a data folder.
    static std::filesystem::path file_in(const std::filesystem::path& data_dir);

private:
    explicit InstanceLock(int fd) : fd_(fd) {}
    int fd_;
};

}  // namespace ts
