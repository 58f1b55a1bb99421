// End-to-end tests of the tirnak binary, each run in a fresh temporary directory.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/SffImage.hpp"

using testsupport::Image;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// The outcome of one run. A child killed by a signal has 128 plus the signal number as its status,
// and out stays empty when the caller supplied the descriptor for standard output.
struct Result {
    int status = -1;
    std::string out, err;
};

// Exit statuses of the child when it could not become the unprivileged user, or could not
// execute the binary; tirnak itself exits with 0 or 1.
constexpr int cannotChangeUser = 97;
constexpr int cannotExecute = 98;
// Serves as both the user id and the group id.
constexpr uid_t nobody = 65534;

// Runs `binary` in `dir` with the given arguments; standard output goes to `stdoutFd` when
// given (>= 0), else it is captured. With `asNobody`, a root process first becomes the
// unprivileged user nobody.
Result runBinary(const std::string& binary, const testsupport::TempDir& dir,
                 std::vector<std::string> args, std::string argv0, int stdoutFd, bool asNobody) {
    // The capture files lie in the test's own directory, so they are removed again before the
    // result is returned.
    std::string outPath = dir.file(".stdout"), errPath = dir.file(".stderr");
    pid_t pid = ::fork();
    if (pid == 0) {
        // The child leaves through _exit, so it runs none of the test process's exit handlers and
        // flushes none of its inherited buffers.
        if (::chdir(dir.path().c_str()) != 0)
            ::_exit(99);
        // Both captures are opened before the user changes, so they belong to the starting user,
        // and the child writes through descriptors it already holds.
        int out =
            stdoutFd >= 0 ? stdoutFd : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. A process that isn't root skips the change and runs as its current user.
        if (asNobody && ::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(cannotChangeUser);
        // The pointers refer to the child's copies of argv0 and args, which live until execv
        // replaces the process. The list must end with a null pointer.
        std::vector<char*> argv{argv0.data()};
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(binary.c_str(), argv.data());
        ::_exit(cannotExecute);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Result r;
    // For example, an exit with 1 gives 1, while death by SIGABRT (6) gives 134.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (stdoutFd < 0)
        r.out = readFile(outPath);
    r.err = readFile(errPath);
    // When the caller supplied standard output, outPath was never created; remove accepts a
    // missing file.
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return r;
}

Result run(const testsupport::TempDir& dir, std::vector<std::string> args,
           std::string argv0 = "tirnak", int stdoutFd = -1) {
    return runBinary(TIRNAK_BINARY, dir, std::move(args), std::move(argv0), stdoutFd, false);
}

// The four flow values match the four-letter flow string "TACG" that these tests put in the
// header, so a read takes 2 x 4 bytes of flow data.
testsupport::ReadSpec readOf(const std::string& name, std::size_t bases) {
    testsupport::ReadSpec r;
    r.name = name;
    r.bases = std::string(bases, 'A');
    r.flows = {100, 200, 0, 100};
    return r;
}

// Reads of 50, 150 and 250 bases; the header announces `announced` reads.
Image threeReads(std::uint32_t announced = 3) {
    // The announced count is independent of the three blocks appended below, so a header may
    // disagree with its contents.
    Image file = testsupport::commonHeader(announced, "TACG", "TCAG");
    for (auto [name, bases] : {std::pair{"r50", 50}, {"r150", 150}, {"r250", 250}})
        file.append(testsupport::readBlock(readOf(name, static_cast<std::size_t>(bases))));
    return file;
}

bool exists(const testsupport::TempDir& dir, const char* name) {
    return std::filesystem::exists(dir.file(name));
}

} // namespace

// Compares the output byte for byte with an image built for the kept reads, so the header's count
// must be the number selected, not the input's 3.
TEST(Tirnak, SelectsWritesAndReports) {
    testsupport::TempDir dir;
    writeFile(dir.file("in.sff"), threeReads().str());
    Result r = run(dir, {"Func GT len 100", "in.sff"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Wrote 2 reads.\n");
    EXPECT_EQ(r.err, "");
    Image expected = testsupport::commonHeader(2, "TACG", "TCAG");
    expected.append(testsupport::readBlock(readOf("r150", 150)));
    expected.append(testsupport::readBlock(readOf("r250", 250)));
    EXPECT_EQ(readFile(dir.file("selected.sff")), expected.str());

    // A second run replaces the first one's output; the arguments are bytes, so 0xA0 is
    // white space like a blank.
    r = run(dir, {"Func\xa0GT len 200", "in.sff"});
    // Of 50, 150 and 250 bases, just the last exceeds 200. An exact match also shows that nothing
    // of the longer first output is left behind it.
    EXPECT_EQ(r.out, "Wrote 1 reads.\n");
    Image one = testsupport::commonHeader(1, "TACG", "TCAG");
    one.append(testsupport::readBlock(readOf("r250", 250)));
    EXPECT_EQ(readFile(dir.file("selected.sff")), one.str());
}

// A filter that keeps all reads must reproduce the file exactly, and a file without reads must
// still give a header.
TEST(Tirnak, KeepsTheSampleWholeAndTheHeaderOfAnEmptyFile) {
    testsupport::TempDir dir;
    std::string sample = readFile(std::string(EXAMPLES_DIR) + "/sample.sff");
    writeFile(dir.file("sample.sff"), sample);
    Result r = run(dir, {"Func GT len 0", "sample.sff"});
    EXPECT_EQ(r.out, "Wrote 20 reads.\n");
    EXPECT_EQ(readFile(dir.file("selected.sff")), sample);

    Image empty = testsupport::commonHeader(0, "TACG", "TCAG");
    writeFile(dir.file("empty.sff"), empty.str());
    r = run(dir, {"Func GT len 0", "empty.sff"});
    EXPECT_EQ(r.out, "Wrote 0 reads.\n");
    EXPECT_EQ(readFile(dir.file("selected.sff")), empty.str());
}

TEST(Tirnak, Sampling) {
    testsupport::TempDir dir;
    writeFile(dir.file("in.sff"), threeReads().str());
    struct Case {
        std::string expression, out;
    };
    // Zero, negative and NaN probabilities keep nothing, while 1 and above keep everything, so
    // these outcomes don't depend on the random draws. Extra blanks and parentheses around the
    // number are accepted.
    for (const Case& c :
         {Case{"Rand 0", "Wrote 0 reads.\n"}, Case{"Rand -1", "Wrote 0 reads.\n"},
          Case{"Rand NaN", "Wrote 0 reads.\n"}, Case{"  Rand   2 ", "Wrote 3 reads.\n"},
          Case{"Rand (1)", "Wrote 3 reads.\n"}}) {
        Result r = run(dir, {c.expression, "in.sff"});
        EXPECT_EQ(r.status, 0) << c.expression;
        EXPECT_EQ(r.out, c.out) << c.expression;
    }
    // The last case of the loop kept all reads, so its output equals the input.
    EXPECT_EQ(readFile(dir.file("selected.sff")), threeReads().str());

    // One draw per read: of 200 reads, a half is kept, not all or none (each has odds 2^-200).
    Image many = testsupport::commonHeader(200, "TACG", "TCAG");
    for (int i = 0; i < 200; ++i)
        many.append(testsupport::readBlock(readOf("r" + std::to_string(i), 10)));
    writeFile(dir.file("many.sff"), many.str());
    Result half = run(dir, {"Rand 0.5", "many.sff"});
    EXPECT_EQ(half.status, 0);
    EXPECT_NE(half.out, "Wrote 0 reads.\n");
    EXPECT_NE(half.out, "Wrote 200 reads.\n");
}

TEST(Tirnak, ArgumentFailuresOpenNoFile) {
    testsupport::TempDir dir;
    const std::string usage = "tirnak: Usage: tirnak <expression> <input.sff>\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // The file missing.sff doesn't exist, so getting these messages instead of an open error shows
    // that the arguments are checked first.
    const Case cases[] = {
        {{}, usage},
        {{"Func GT len 1"}, usage},
        {{"Func GT len 1", "missing.sff", "x"}, usage},
        {{"Pick 5", "missing.sff"}, "tirnak: Pick is not implemented\n"},
        {{"Rand abc", "missing.sff"}, "tirnak: Couldn't parse the probability of Rand: abc\n"},
    };
    for (const Case& c : cases) {
        Result r = run(dir, c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    // Malformed expressions are reported before the input is looked at.
    for (const char* expression :
         {"", "  ", "Pick", "Pick 5 6", "Rand", "Rand 0.5 x", "rand 0.5", "Func XX len 5"}) {
        Result r = run(dir, {expression, "missing.sff"});
        EXPECT_EQ(r.status, 1) << expression;
        // Calling rfind with position 0 matches at the start alone, which makes it a prefix test.
        EXPECT_EQ(r.err.rfind("tirnak: ", 0), 0u) << r.err;
        EXPECT_EQ(r.err.find("missing.sff"), std::string::npos) << r.err;
    }
    // None of the runs above may have created the output.
    EXPECT_FALSE(exists(dir, "selected.sff"));
    // The program's name is the last component of the path it was started by.
    EXPECT_EQ(run(dir, {}, "/some/where/else/tirnak-x").err,
              "tirnak-x: Usage: tirnak <expression> <input.sff>\n");
}

// The old output must survive when the input has a bad magic number, doesn't exist or ends inside
// its header.
TEST(Tirnak, InputFailuresLeaveTheOutputAlone) {
    testsupport::TempDir dir;
    writeFile(dir.file("selected.sff"), "keep me");
    // The explicit length keeps the bytes after the NUL. The first four bytes, 'S' 'F' 'F' 0, are
    // the 53464600 of the message.
    writeFile(dir.file("bad.sff"), std::string("SFF\0rest", 8));
    Result r = run(dir, {"Func GT len 1", "bad.sff"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tirnak: Incorrect magic number - got 53464600, expected 2e736666\n");
    r = run(dir, {"Func GT len 1", "missing.sff"});
    EXPECT_EQ(
        r.err,
        "tirnak: missing.sff: open for reading: does not exist (No such file or directory)\n");
    // Nine bytes hold the magic number, the version and one byte of the eight-byte index offset.
    // The reported position 16 is where that field would end, not where the input stops.
    writeFile(dir.file("short.sff"), std::string("\x2e\x73\x66\x66\0\0\0\1\0", 9));
    r = run(dir, {"Func GT len 1", "short.sff"});
    EXPECT_EQ(r.err, "tirnak: too few bytes. Failed reading at byte position 16\n");
    EXPECT_EQ(readFile(dir.file("selected.sff")), "keep me");
}

TEST(Tirnak, RefusesToOverwriteItsInput) {
    testsupport::TempDir dir;
    std::string input = threeReads().str();
    writeFile(dir.file("selected.sff"), input);
    // The hard link gives the same file an unrelated name, so comparing paths as text would not be
    // enough to catch it.
    std::filesystem::create_hard_link(dir.file("selected.sff"), dir.file("other-name.sff"));
    for (const char* name : {"selected.sff", "./selected.sff", "other-name.sff"}) {
        Result r = run(dir, {"Func GT len 0", name});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "tirnak: selected.sff: open for writing: resource busy (file is locked)\n");
        // Checked after each attempt, since opening the file with truncation would already have
        // destroyed the input.
        EXPECT_EQ(readFile(dir.file("selected.sff")), input);
    }
}

TEST(Tirnak, AnOutputThatCannotBeCreated) {
    testsupport::TempDir dir;
    writeFile(dir.file("in.sff"), threeReads().str());
    // A directory in the output's place makes the open fail even for root.
    std::filesystem::create_directory(dir.file("selected.sff"));
    Result r = run(dir, {"Func GT len 0", "in.sff"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "tirnak: selected.sff: open for writing: inappropriate type (Is a directory)\n");
}

TEST(Tirnak, RefusesAReadOnlyInputAsItsOutputForAnyUser) {
    namespace fs = std::filesystem;
    testsupport::TempDir dir;
    // The user nobody has to enter this directory to run the copy, and must be able to read the
    // input in it.
    fs::permissions(dir.path(), fs::perms::all);
    // The build tree may sit where only its owner can enter (a private home directory), so
    // the unprivileged user runs a copy placed beside its input.
    std::string binary = dir.file("tirnak");
    fs::copy_file(TIRNAK_BINARY, binary);
    fs::permissions(binary, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    std::string input = threeReads().str();
    writeFile(dir.file("selected.sff"), input);
    fs::permissions(dir.file("selected.sff"),
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Run as an unprivileged user, for whom the system would refuse the open by itself.
    Result r = runBinary(binary, dir, {"Func GT len 0", "selected.sff"}, "tirnak", -1, true);
    // These two statuses mean that tirnak never started, so the test is skipped rather than
    // failed.
    if (r.status == cannotChangeUser)
        GTEST_SKIP() << "this root process cannot become the user nobody";
    if (r.status == cannotExecute)
        GTEST_SKIP() << "the user nobody cannot reach " << binary;
    EXPECT_EQ(r.status, 1);
    // The message must be the one for a busy file, not a permission error, so the input has to be
    // recognised before the system's own refusal is reported.
    EXPECT_EQ(r.err, "tirnak: selected.sff: open for writing: resource busy (file is locked)\n");
    EXPECT_EQ(readFile(dir.file("selected.sff")), input);
}

TEST(Tirnak, AReadCutShortKeepsTheReadsBeforeIt) {
    testsupport::TempDir dir;
    std::string whole = threeReads().str();
    // The image has 40 + 184 + 488 + 784 = 1496 bytes. Without the last 100 it ends at 1396,
    // inside the third read, which starts at 712.
    writeFile(dir.file("in.sff"), whole.substr(0, whole.size() - 100));
    Result r = run(dir, {"Func GT len 0", "in.sff"});
    EXPECT_EQ(r.status, 1);
    // No count is reported for a failed run, although two reads were written.
    EXPECT_EQ(r.out, "");
    // Header 40; reads of 24 + 8 + 150 = 182 -> 184 and 24 + 8 + 450 = 482 -> 488; the last
    // read's quality would end at 40 + 184 + 488 + 24 + 8 + 750.
    EXPECT_EQ(r.err, "tirnak: too few bytes. Failed reading at byte position 1494\n");
    // The header still carries the input's count.
    EXPECT_EQ(readFile(dir.file("selected.sff")), whole.substr(0, 40 + 184 + 488));
}

TEST(Tirnak, StandardOutputFailuresAreErrors) {
    testsupport::TempDir dir;
    writeFile(dir.file("in.sff"), threeReads().str());
    // Writes to /dev/full fail with "no space left", which gives a full disk on demand.
    int full = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    Result r = run(dir, {"Func GT len 100", "in.sff"}, "tirnak", full);
    ::close(full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tirnak: <stdout>: write: resource exhausted (No space left on device)\n");
    // The selection was finished before the report failed. Bytes 20 to 23 of the header hold the
    // number of reads, big-endian, here 2.
    EXPECT_EQ(readFile(dir.file("selected.sff")).substr(20, 4), std::string("\0\0\0\2", 4));

    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    ::close(pipeFds[0]); // nobody reads
    // The read end was closed before the fork, so the child doesn't inherit a reader and its write
    // fails. Because tirnak ignores SIGPIPE, that failure comes back as an error with status 1; a
    // death by the signal would show here as 128 + 13 = 141.
    r = run(dir, {"Func GT len 100", "in.sff"}, "tirnak", pipeFds[1]);
    ::close(pipeFds[1]);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tirnak: <stdout>: write: resource vanished (Broken pipe)\n");
}
