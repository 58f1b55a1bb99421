#include "Ombris/Sequence/Files.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "Ombris/Sequence/Fatal.hpp"

namespace ombris {
namespace {

// Large writes cost fewer system calls per byte; 1 MiB keeps the process small.
constexpr std::size_t outputBufferSize = 1 << 20;

struct TableEntry {
    int readers = 0;
    bool writer = false;
};

// The process-wide table of open regular files.
std::map<std::pair<std::uint64_t, std::uint64_t>, TableEntry>& openFiles() {
    static std::map<std::pair<std::uint64_t, std::uint64_t>, TableEntry> table;
    return table;
}

using FileKey = std::pair<std::uint64_t, std::uint64_t>;

FileKey keyOf(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

// Whether opening the file would conflict with what the process holds open.
bool conflicts(const FileKey& key, bool forWriting) {
    auto it = openFiles().find(key);
    return it != openFiles().end() && (it->second.writer || (forWriting && it->second.readers > 0));
}

[[noreturn]] void fileLocked(const std::string& path, const std::string& operation) {
    throw FileError(path, operation, "resource busy", "file is locked");
}

} // namespace

FileClaim::FileClaim(FileClaim&& other) noexcept
    : device_(other.device_), inode_(other.inode_), held_(std::exchange(other.held_, false)),
      writing_(other.writing_) {}

FileClaim& FileClaim::operator=(FileClaim&& other) noexcept {
    if (this != &other) {
        release();
        device_ = other.device_;
        inode_ = other.inode_;
        writing_ = other.writing_;
        held_ = std::exchange(other.held_, false);
    }
    return *this;
}

void FileClaim::release() noexcept {
    if (!held_)
        return;
    held_ = false;
    auto& table = openFiles();
    auto it = table.find({device_, inode_});
    if (it == table.end())
        return;
    if (writing_)
        it->second.writer = false;
    else
        --it->second.readers;
    if (!it->second.writer && it->second.readers == 0)
        table.erase(it);
}

FileClaim FileClaim::acquire(int fd, bool forWriting, const std::string& path,
                             const std::string& operation) {
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        fileFailure(path, operation, errno);
    FileClaim claim;
    if (!S_ISREG(info.st_mode))
        return claim;
    FileKey key = keyOf(info);
    if (conflicts(key, forWriting))
        fileLocked(path, operation);
    claim.device_ = key.first;
    claim.inode_ = key.second;
    claim.writing_ = forWriting;
    TableEntry& entry = openFiles()[key];
    if (forWriting)
        entry.writer = true;
    else
        ++entry.readers;
    claim.held_ = true;
    return claim;
}

InputFile::InputFile(std::string path) : path_(std::move(path)) {
    fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0)
        fileFailure(path_, "open for reading", errno);
    try {
        // A directory opens for reading but cannot be read: say so when it is opened.
        struct stat info {};
        if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode))
            fileFailure(path_, "open for reading", EISDIR);
        claim_ = FileClaim::acquire(fd_, false, path_, "open for reading");
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
}

InputFile::InputFile(InputFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)),
      claim_(std::move(other.claim_)) {}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        claim_ = std::move(other.claim_);
    }
    return *this;
}

std::size_t InputFile::read(std::span<std::uint8_t> buffer) {
    if (fd_ < 0)
        return 0;
    for (;;) {
        ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n >= 0)
            return static_cast<std::size_t>(n);
        if (errno != EINTR)
            fileFailure(path_, "read", errno);
    }
}

void InputFile::close() noexcept {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    claim_.release();
}

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
    // A file the process holds open is refused before the system is asked: for a read-only
    // input the system would report a permission problem instead of the lock.
    struct stat existing {};
    if (::stat(path_.c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
        conflicts(keyOf(existing), true))
        fileLocked(path_, "open for writing");
    // Opened without truncation: the table is consulted again on what was opened, so a
    // refused open leaves the file exactly as it was.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0)
        fileFailure(path_, "open for writing", errno);
    try {
        claim_ = FileClaim::acquire(fd_, true, path_, "open for writing");
        struct stat info {};
        if (::fstat(fd_, &info) != 0)
            fileFailure(path_, "open for writing", errno);
        // An empty file is left alone: on ext4, truncating a file to nothing makes closing it
        // start writing all its data to the disk at once, which costs the run real time.
        if (S_ISREG(info.st_mode) && info.st_size > 0 && ::ftruncate(fd_, 0) != 0)
            fileFailure(path_, "open for writing", errno);
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        throw;
    }
    buffer_.resize(outputBufferSize);
}

OutputFile::~OutputFile() {
    if (fd_ < 0)
        return;
    try {
        flush();
    } catch (const FatalError&) {
        // Already unwinding from a failure, or closing silently: keep what was written.
    }
    ::close(fd_);
}

void OutputFile::writeAll(const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd_, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fileFailure(path_, "write", errno);
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void OutputFile::writeSlowly(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0)
        fileFailure(path_, "write", EBADF);
    // The buffer is filled to the brim before it is written, so the file receives whole
    // buffers at offsets that are multiples of the buffer's size (whole pages for the kernel).
    while (!bytes.empty()) {
        std::size_t n = std::min(bytes.size(), buffer_.size() - used_);
        std::memcpy(buffer_.data() + used_, bytes.data(), n);
        used_ += n;
        bytes = bytes.subspan(n);
        if (used_ == buffer_.size())
            flush();
    }
}

void OutputFile::flush() {
    if (used_ == 0)
        return;
    // Emptied before writing: what failed to be written is not retried by the destructor.
    std::size_t size = std::exchange(used_, 0);
    writeAll(buffer_.data(), size);
}

void OutputFile::seek(std::int64_t offset) {
    flush();
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
        fileFailure(path_, "seek", errno);
}

void OutputFile::close() {
    if (fd_ < 0)
        return;
    try {
        flush();
    } catch (...) {
        ::close(fd_);
        fd_ = -1;
        claim_.release();
        throw;
    }
    int fd = std::exchange(fd_, -1);
    claim_.release();
    if (::close(fd) != 0)
        fileFailure(path_, "close", errno);
}

} // namespace ombris
