// tirnak: the process entry. Runs the tool and turns a fatal error into the error line.

#include <csignal>
#include <cstdio>
#include <exception>
#include <string>
#include <unistd.h>
#include <vector>

#include "Quellan.hpp"

namespace {

std::string programName(const char* argv0) {
    std::string name = argv0 ? argv0 : "tirnak";
    std::size_t slash = name.find_last_of('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

int fail(const std::string& program, const std::string& message) {
    std::fflush(stdout);
    std::string line = program + ": " + message + "\n";
    ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
    (void)ignored;
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // A closed standard output must be reported as an error, not end the process silently.
    std::signal(SIGPIPE, SIG_IGN);
    std::string program = programName(argc > 0 ? argv[0] : nullptr);
    try {
        quellan::main(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const ombris::FatalError& e) {
        return fail(program, e.message());
    } catch (const std::bad_alloc&) {
        return fail(program, "out of memory");
    } catch (const std::exception& e) {
        return fail(program, e.what());
    }
    return 0;
}
