#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/wait.h>

#include "Ombris/Sequence/SFF.hpp"
#include "tests/support/SffImage.hpp"

// What the writer produces must be readable by SFF software other than ours: the peer
// files are converted and read back with Biopython, when the machine has it.
TEST(WriterPeer, ConvertedFilesReadBackWithAnIndependentParser) {
    testsupport::TempDir dir;
    std::string command = "/usr/bin/python3 " + std::string(TESTS_DIR) + "/peer/read_back.py";
    for (const char* name : {"E3MFGYR02_random_10_reads.sff", "E3MFGYR02_no_manifest.sff",
                             "E3MFGYR02_alt_index_at_end.sff", "greek.sff", "paired.sff"}) {
        std::string original = std::string(PEER_SFF_DIR) + "/" + name;
        std::string copy = dir.file(name);
        testsupport::writeFile(copy, testsupport::readFile(original));
        ombris::sff::convert(copy);
        command += " " + original + " " + copy + ".out";
    }
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2)
        GTEST_SKIP() << "Biopython is not installed";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
