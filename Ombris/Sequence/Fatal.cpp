/*
 * Turns failures into exceptions: fatal throws a plain message, while fileFailure maps an errno
 * value to a kind and the system's description and throws both in a FileError, which a handler for
 * FatalError also catches.
 */
#include "Ombris/Sequence/Fatal.hpp"

#include <cerrno>
#include <cstring>

namespace ombris {

void fatal(const std::string& message) {
    throw FatalError(message);
}

// The base is initialised before the members, so the message is joined from the parameters while
// they are still intact; only then are they moved.
FileError::FileError(std::string path, std::string operation, std::string kind,
                     std::string description)
    : FatalError(path + ": " + operation + ": " + kind + " (" + description + ")"),
      path_(std::move(path)), operation_(std::move(operation)), kind_(std::move(kind)),
      description_(std::move(description)) {}

// Several errno values share one kind, such as ENOENT and ENOTDIR; a value not listed gives
// "failed".
std::string errorKind(int errnum) {
    switch (errnum) {
    case ENOENT:
    case ENOTDIR:
    case ENXIO:
    case ENODEV:
        return "does not exist";
    case EEXIST:
        return "already exists";
    case EBUSY:
    case ETXTBSY:
        return "resource busy";
    case ENOSPC:
    case EDQUOT:
    case ENOMEM:
    case EMFILE:
    case ENFILE:
    case EFBIG:
        return "resource exhausted";
    case EACCES:
    case EPERM:
    case EROFS:
        return "permission denied";
    case EISDIR:
    case ESPIPE:
    case ENOTTY:
    case ELOOP:
        return "inappropriate type";
    case EPIPE:
        return "resource vanished";
    case EIO:
        return "hardware fault";
    case EINVAL:
    case EBADF:
        return "invalid argument";
    case EINTR:
        return "interrupted";
    default:
        return "failed";
    }
}

void fileFailure(const std::string& path, const std::string& operation, int errnum) {
    throw FileError(path, operation, errorKind(errnum), std::strerror(errnum));
}

} // namespace ombris
