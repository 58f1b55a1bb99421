/*
 * Checks the locking rules and error texts for opening files, using real files in a temporary
 * directory. An open writer shuts out readers and further writers until its scope ends, after
 * which two readers may hold the file together.
 */
#include <gtest/gtest.h>

#include "Ombris/Sequence/Files.hpp"
#include "tests/support/Errors.hpp"
#include "tests/support/SffImage.hpp"

using namespace ombris;
using testsupport::errorOf;

TEST(OpenFileTable, OneWriterExcludesEveryOtherOpen) {
    testsupport::TempDir dir;
    std::string path = dir.file("f");
    // These 16 bytes outlast the 3 written below, so a writer that did not truncate would leave a
    // tail behind "new".
    testsupport::writeFile(path, "older and longer");
    {
        OutputFile writer(path);
        EXPECT_EQ(errorOf([&] { InputFile reader(path); }),
                  path + ": open for reading: resource busy (file is locked)");
        EXPECT_EQ(errorOf([&] { OutputFile second(path); }),
                  path + ": open for writing: resource busy (file is locked)");
        writer.write(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>("new"), 3));
    }
    // Closing removed the entry; an existing longer file was truncated when opened.
    InputFile reader(path);
    InputFile another(path);
    EXPECT_EQ(testsupport::readFile(path), "new");
}

TEST(InputFile, ADirectoryFailsWhenOpened) {
    testsupport::TempDir dir;
    EXPECT_EQ(errorOf([&] { InputFile reader(dir.path()); }),
              dir.path() + ": open for reading: inappropriate type (Is a directory)");
}
