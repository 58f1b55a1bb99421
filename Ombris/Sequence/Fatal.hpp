#pragma once
// Fatal errors: the library's one way of failing. Only the process entry catches them.

#include <stdexcept>
#include <string>

namespace ombris {

class FatalError : public std::runtime_error {
public:
    explicit FatalError(const std::string& message) : std::runtime_error(message) {}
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
