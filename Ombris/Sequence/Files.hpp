#pragma once
// File handles for reading and writing, and the table of the files the process holds open.
//
// The table is keyed by (device, inode): a regular file may be open for reading any
// number of times, or for writing once and then for nothing else. A conflicting open
// fails with "resource busy (file is locked)" before the file is touched.

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace ombris {

// A claim in the open-file table; released by its destructor.
class FileClaim {
public:
    FileClaim() = default;
    FileClaim(FileClaim&& other) noexcept;
    FileClaim& operator=(FileClaim&& other) noexcept;
    ~FileClaim() { release(); }
    void release() noexcept;

    // Enters the file open as `fd` into the table, or throws the "file is locked" error
    // naming `path` and `operation`. Files that are not regular are not entered.
    static FileClaim acquire(int fd, bool forWriting, const std::string& path,
                             const std::string& operation);

private:
    std::uint64_t device_ = 0, inode_ = 0;
    bool held_ = false, writing_ = false;
};

// A file open for sequential reading. Closed by `close` or the destructor.
class InputFile {
public:
    // Opens `path` for reading; a failure is a FileError naming the path.
    explicit InputFile(std::string path);
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    ~InputFile() { close(); }

    // Reads up to buffer.size() bytes; 0 means the end of the file.
    std::size_t read(std::span<std::uint8_t> buffer);
    void close() noexcept;
    bool isOpen() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
    FileClaim claim_;
};

// A file open for writing, created or truncated when opened, with buffered output.
// `close` flushes and reports failures; the destructor flushes what it can, without
// throwing, so a run that fails keeps what it had written.
class OutputFile {
public:
    explicit OutputFile(std::string path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    void write(std::span<const std::uint8_t> bytes) {
        // Most writes are a field of a read block: copied inline, with no call.
        if (fd_ >= 0 && bytes.size() < buffer_.size() - used_) {
            std::copy(bytes.begin(), bytes.end(),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(used_));
            used_ += bytes.size();
            return;
        }
        writeSlowly(bytes);
    }
    // Flushes, then moves the file position to `offset`.
    void seek(std::int64_t offset);
    void flush();
    void close();
    const std::string& path() const { return path_; }

private:
    void writeAll(const std::uint8_t* data, std::size_t size);
    void writeSlowly(std::span<const std::uint8_t> bytes);
    std::string path_;
    int fd_ = -1;
    FileClaim claim_;
    std::vector<std::uint8_t> buffer_;
    std::size_t used_ = 0; // bytes of buffer_ not yet written to the file
};

} // namespace ombris
