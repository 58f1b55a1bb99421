#pragma once
// Fatal errors: the library's one way of failing. Only the process entry catches them.

#include <exception>
#include <string>
#include <utility>

namespace ombris {

// A message may hold any byte, NUL included (read names and keys enter messages), so it is
// kept whole and handed out as a string; what() is only a C string and ends at the first NUL.
class FatalError : public std::exception {
public:
    explicit FatalError(std::string message) : message_(std::move(message)) {}
    // The whole message, every byte of it.
    const std::string& message() const noexcept { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

[[noreturn]] void fatal(const std::string& message);

// A failed file operation: "PATH: OPERATION: KIND (DESCRIPTION)".
class FileError : public FatalError {
public:
    FileError(std::string path, std::string operation, std::string kind, std::string description);
    const std::string& path() const { return path_; }
    const std::string& operation() const { return operation_; }
    const std::string& kind() const { return kind_; }
    const std::string& description() const { return description_; }

private:
    std::string path_, operation_, kind_, description_;
};

// The kind of failure that an errno value stands for ("does not exist", "resource busy", ...).
std::string errorKind(int errnum);

// Throws the FileError for an operation that failed with errno value `errnum`.
[[noreturn]] void fileFailure(const std::string& path, const std::string& operation, int errnum);

} // namespace ombris
