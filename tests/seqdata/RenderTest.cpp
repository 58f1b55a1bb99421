/*
 * Checks the text form of a sequence record: an ID, a COMMENT and a DATA section, with residues in
 * numbered lines of blocks and optional highlights. The first tests compare whole rendered texts,
 * and the RenderSteps tests take the single steps apart. Highlights pass through several of these
 * steps: codes are inserted at positions that count visible characters only, blocks are cut
 * without counting the codes, and highlights are closed and reopened around blanks and line ends.
 * In the expected texts, ESC[7m starts a highlight and ESC[0m ends it.
 */
#include <gtest/gtest.h>

#include <limits>

#include "Ombris/Sequence/SeqData.hpp"
#include "tests/seqdata/SeqTestSupport.hpp"

using namespace ombris;
using namespace ombris::seq;
using seqtest::bytewise;
using seqtest::cut;
using seqtest::errorOf;

namespace {

Seq<Nuc> record(std::string_view header, Chunks data) {
    return {cut(header), std::move(data), std::nullopt};
}

// The text after the DATA heading line.
std::string dataBody(const std::string& text) {
    // The match begins at the line feed before the heading, so the second search starts one
    // further on; otherwise it would find that same line feed and return the heading too.
    std::size_t heading = text.find("\nDATA ");
    return text.substr(text.find('\n', heading + 1) + 1);
}

// With two blocks of 4 per line, these 14 residues give one full line of 8 and a second line whose
// last block is short.
const std::string repeated = "ACGTACGTACGTAC";

} // namespace

// The width W is the digits of the residue count plus, for each block, its length and one blank.
// Here 25 residues have 2 digits, so W = 2 + 2 * (10 + 1) = 24, and each heading is filled with
// dashes to that width.
TEST(SeqRender, WorkedExample) {
    Seq<Nuc> s = record("r7 pass one", cut("ACGTTGCAACACGTTGCAACGGGTT", {7, 11}));
    EXPECT_EQ(seqToStr(s, 2, 10, {}), "ID ---------------------\n"
                                      "r7\n"
                                      "\n"
                                      "COMMENT ----------------\n"
                                      "pass one\n"
                                      "\n"
                                      "DATA -------------------\n"
                                      " 0 ACGTTGCAAC ACGTTGCAAC\n"
                                      "20 GGGTT");
}

// The default layout has 60 residues to a line. For 120 residues W = 3 + 6 * 11 = 69, and the
// position field is three characters wide, although the last line starts at 60.
TEST(SeqRender, ShowUsesSixBlocksOfTen) {
    std::string data120;
    for (int i = 0; i < 12; ++i)
        data120 += "ACGTACGTAC";
    EXPECT_EQ(show(record("s120 a b", cut(data120))),
              "ID ------------------------------------------------------------------\n"
              "s120\n"
              "\n"
              "COMMENT -------------------------------------------------------------\n"
              "a b\n"
              "\n"
              "DATA ----------------------------------------------------------------\n"
              "  0 ACGTACGTAC ACGTACGTAC ACGTACGTAC ACGTACGTAC ACGTACGTAC ACGTACGTAC\n"
              " 60 ACGTACGTAC ACGTACGTAC ACGTACGTAC ACGTACGTAC ACGTACGTAC ACGTACGTAC");

    // 61 residues: W = 68 from the residue count, the position field from 120.
    EXPECT_EQ(show(record("s61", bytewise(data120.substr(0, 61)))),
              "ID -----------------------------------------------------------------\n"
              "s61\n"
              "\n"
              "COMMENT ------------------------------------------------------------\n"
              "\n"
              "\n"
              "DATA ---------------------------------------------------------------\n"
              "  0 ACGTACGTAC ACGTACGTAC ACGTACGTAC ACGTACGTAC ACGTACGTAC ACGTACGTAC\n"
              " 60 A");
}

// The three widths are 1 + 1 * 3 = 4, 1 + 2 * 11 = 23 and 1 + 1 * 2 = 3. Wrapping counts
// characters and ignores word borders, so "first second" at width 3 breaks into "fir", "st ",
// "sec" and "ond". A header of one word still gets its COMMENT section, with an empty line in it.
// In the second layout the 4 residues are numbered in a field of two, wide enough for a full line
// of 20.
TEST(SeqRender, HeaderLayouts) {
    // One word longer than W (here 4): cut into lines of W; headings without room get no dashes.
    EXPECT_EQ(seqToStr(record("abcdefghij", cut("ACGT")), 1, 2, {}), "ID -\n"
                                                                     "abcd\n"
                                                                     "efgh\n"
                                                                     "ij\n"
                                                                     "\n"
                                                                     "COMMENT \n"
                                                                     "\n"
                                                                     "\n"
                                                                     "DATA \n"
                                                                     "0 AC\n"
                                                                     "2 GT");
    // Tabs, repeated blanks and a no-break space between the words collapse to single blanks.
    EXPECT_EQ(seqToStr(record("  r1\tfirst  \t second\xA0third  ", cut("ACGT")), 2, 10, {}),
              "ID --------------------\n"
              "r1\n"
              "\n"
              "COMMENT ---------------\n"
              "first second third\n"
              "\n"
              "DATA ------------------\n"
              " 0 ACGT");
    // The comment is wrapped to W too.
    EXPECT_EQ(seqToStr(record("id first second", cut("A")), 1, 1, {}), "ID \n"
                                                                       "id\n"
                                                                       "\n"
                                                                       "COMMENT \n"
                                                                       "fir\n"
                                                                       "st \n"
                                                                       "sec\n"
                                                                       "ond\n"
                                                                       "\n"
                                                                       "DATA \n"
                                                                       "0 A");
}

// A count of 0 still has one digit, so W = 1 + 66 = 67. No position line is written, and the text
// stops right after the line feed of the heading.
TEST(SeqRender, EmptyDataEndsWithTheDataHeading) {
    EXPECT_EQ(show(record("e", Chunks())),
              "ID ----------------------------------------------------------------\n"
              "e\n"
              "\n"
              "COMMENT -----------------------------------------------------------\n"
              "\n"
              "\n"
              "DATA --------------------------------------------------------------\n");
}

TEST(SeqRender, Highlights) {
    // Highlight bounds are zero-based residue positions, and both ends are included.
    struct Case {
        std::vector<Highlight> highlights;
        std::string body;
    };
    // A range puts the start code before its first residue and the end code after its last. For
    // {2, 5} the highlight is also closed before the blank between the blocks and reopened after
    // it. A start below 0 leaves no start code, so {-3, 1} shows only an end code, and {14, 20}
    // lies past the 14 residues and changes nothing. With the largest int64 as last position, the
    // point after it cannot be represented, yet the range must simply run to the end.
    const Case cases[] = {
        {{{2, 5}},
         " 0 AC\x1b[7mGT\x1b[0m \x1b[7m"
         "AC\x1b[0mGT\n"
         " 8 ACGT AC"},
        // Over the line end: the position field and the blank after it stay plain.
        {{{6, 9}},
         " 0 ACGT AC\x1b[7mGT\x1b[0m\n"
         " 8\x1b[7m\x1b[0m \x1b[7m"
         "AC\x1b[0mGT AC"},
        // Up to or beyond the last residue: the text ends with the end code.
        {{{12, 13}},
         " 0 ACGT ACGT\n"
         " 8 ACGT \x1b[7m"
         "AC\x1b[0m"},
        {{{11, 100}},
         " 0 ACGT ACGT\n"
         " 8 ACG\x1b[7mT\x1b[0m \x1b[7m"
         "AC\x1b[0m"},
        {{{14, 20}},
         " 0 ACGT ACGT\n"
         " 8 ACGT AC"},
        {{{-3, 1}},
         " 0 AC\x1b[0mGT ACGT\n"
         " 8 ACGT AC"},
        {{{0, 1}, {8, 8}},
         " 0 \x1b[7m"
         "AC\x1b[0mGT ACGT\n"
         " 8 \x1b[7m"
         "A\x1b[0mCGT AC"},
        {{{3, std::numeric_limits<std::int64_t>::max()}},
         " 0 ACG\x1b[7mT\x1b[0m \x1b[7m"
         "ACGT\x1b[0m\n"
         " 8\x1b[7m\x1b[0m \x1b[7m"
         "ACGT\x1b[0m \x1b[7m"
         "AC\x1b[0m"},
    };
    for (const Case& c : cases) {
        // The data is cut after 3 and 8 residues, so the first cut falls inside a block of 4 and
        // must not show in the output.
        std::string text = seqToStr(record("h", cut(repeated, {3, 5})), 2, 4, c.highlights);
        // Highlights must leave the headings alone; their width is 2 + 2 * 5 = 12, counted without
        // any codes.
        EXPECT_EQ(text.substr(0, text.find("DATA")), "ID ---------\n"
                                                     "h\n"
                                                     "\n"
                                                     "COMMENT ----\n"
                                                     "\n"
                                                     "\n");
        EXPECT_EQ(dataBody(text), c.body) << c.highlights[0].first;
    }
}

TEST(SeqRender, Failures) {
    // A no-break space counts as white space, so the second header is as wordless as the empty
    // one.
    for (const char* header : {"", " \t\xA0"}) {
        EXPECT_EQ(errorOf([&] { seqToStr(record(header, cut("ACGT")), 6, 10, {}); }),
                  "Sequence header holds no word, so it has no label");
    }
    Seq<Nuc> s = record("r", cut("ACGT"));
    EXPECT_EQ(errorOf([&] { seqToStr(s, 0, 10, {}); }),
              "seqToStr: blocks per line (0) and block length (10) must be at least 1");
    EXPECT_EQ(errorOf([&] { seqToStr(s, 6, -1, {}); }),
              "seqToStr: blocks per line (6) and block length (-1) must be at least 1");
    // The layout numbers are checked even when there are no residues to lay out.
    EXPECT_EQ(errorOf([&] { seqToStr(record("r", Chunks()), 0, 0, {}); }),
              "seqToStr: blocks per line (0) and block length (0) must be at least 1");
    // Both layouts exceed the int64 range once the blank per block is counted. One block of the
    // largest length would fit by itself; the added blank is what makes it too long.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max();
    EXPECT_EQ(errorOf([&] { seqToStr(s, big, 2, {}); }),
              "seqToStr: a line of 9223372036854775807 blocks of 2 residues is too long");
    EXPECT_EQ(errorOf([&] { seqToStr(s, 1, big, {}); }),
              "seqToStr: a line of 1 blocks of 9223372036854775807 residues is too long");
}

TEST(SeqRender, TextForms) {
    Seq<Nuc> plain = record("q1 x", cut("ACG"));
    // This record differs from the plain one only by its scores, and the text form must not show
    // them.
    Seq<Nuc> scored{cut("q1 x"), cut("ACG"), cut("\x01\x02\x03")};
    const std::string text = "ID ----------------------------------------------------------------\n"
                             "q1\n"
                             "\n"
                             "COMMENT -----------------------------------------------------------\n"
                             "x\n"
                             "\n"
                             "DATA --------------------------------------------------------------\n"
                             " 0 ACG";
    EXPECT_EQ(show(plain), text);
    EXPECT_EQ(show(scored), text);
    // The precedence argument adds no parentheses, and the last argument is appended unchanged.
    EXPECT_EQ(showsPrec(11, plain, "!"), text + "!");
    EXPECT_EQ(showList(std::vector<Seq<Nuc>>{plain, scored}, "."), "[" + text + "," + text + "].");
    EXPECT_EQ(showList(std::vector<Seq<Amino>>{}, ""), "[]");
}

TEST(SeqRender, PutSeqLnWritesTheTextAndALineFeed) {
    Seq<Nuc> s = record("r7 pass one", cut("ACGTTGCAACACGTTGCAACGGGTT"));
    testing::internal::CaptureStdout();
    // The range {20, 21} covers the first two residues of the second line, so the start code comes
    // after the position field and its blank.
    putSeqLn(s, 2, 10, {{20, 21}});
    // The text may still sit in the stdio buffer, so it is pushed out before the capture is read.
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ID ---------------------\n"
                                                      "r7\n"
                                                      "\n"
                                                      "COMMENT ----------------\n"
                                                      "pass one\n"
                                                      "\n"
                                                      "DATA -------------------\n"
                                                      " 0 ACGTTGCAAC ACGTTGCAAC\n"
                                                      "20 \x1b[7mGG\x1b[0mGTT\n");

    testing::internal::CaptureStdout();
    // The failure has to come before the first byte is written: the capture stays empty and no
    // half-finished record reaches the output.
    std::string message =
        errorOf([] { putSeqLn(record(" ", cut("ACGT")), 2, 10, std::vector<Highlight>{}); });
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(message, "Sequence header holds no word, so it has no label");
}

// The dashes fill what the name and one blank leave of the width: 6 - 2 - 1 = 3 for "ID", and none
// if nothing is left. Text whose length is an exact multiple of the width gets no empty last line.
TEST(RenderSteps, HeadingAndWrapping) {
    EXPECT_EQ(headingLine("ID", 6), "ID ---\n");
    EXPECT_EQ(headingLine("ID", 4), "ID -\n");
    EXPECT_EQ(headingLine("ID", 3), "ID \n");
    EXPECT_EQ(headingLine("DATA", 2), "DATA \n");
    EXPECT_EQ(wrapToWidth("abcdefg", 3), "abc\ndef\ng");
    EXPECT_EQ(wrapToWidth("abcdef", 3), "abc\ndef");
    EXPECT_EQ(wrapToWidth("ab", 3), "ab");
    EXPECT_EQ(wrapToWidth("", 3), "");
    // The unit separator 0x1F is not white space and stays part of the word. The literal is split
    // before "bc" because the hex escape would otherwise take in those two letters.
    EXPECT_EQ(headerWords(bytewise("\t a\x0B\x0C"
                                   "bc\r\n\xA0 d\x1F ")),
              (std::vector<std::string>{"a", "bc", "d\x1F"}));
    EXPECT_TRUE(headerWords(cut(" \t\xA0")).empty());
}

// Points count visible characters; a complete code counts as nothing. An insertion goes before any
// codes standing at its point, and it is made only if some text or code follows.
TEST(RenderSteps, InsertAtVisible) {
    const std::string S = "\x1b[7m";
    const std::string E = "\x1b[0m";
    struct Case {
        std::string text;
        std::int64_t point;
        std::string result;
    };
    // In the case with codes around B, point 2 lies after A and B. The mark lands directly behind
    // B and before the end code, because the start code passed on the way was not counted.
    const Case cases[] = {
        {"ABCD", 0, "#ABCD"},
        {"ABCD", 2, "AB#CD"},
        {"ABCD", 3, "ABC#D"},
        {"ABCD", 4, "ABCD"}, // nothing follows the point
        {"ABCD", 9, "ABCD"},
        {"ABCD", -1, "ABCD"},
        {"", 0, ""},
        {S + "AB", 0, "#" + S + "AB"},          // before the codes at the start
        {"AB" + E + "CD", 2, "AB#" + E + "CD"}, // before the codes that follow
        {"AB" + E, 2, "AB#" + E},               // a code follows, so it is inserted
        {"A" + S + "B" + E + "C", 2, "A" + S + "B#" + E + "C"},
        {"\x1b[7", 2, "\x1b[#7"}, // an incomplete code is visible text
    };
    for (const Case& c : cases)
        EXPECT_EQ(insertAtVisible(c.text, c.point, "#"), c.result) << c.text << " " << c.point;
    // Each range brings its own pair of codes, even where ranges overlap. The starts go to points
    // 0 and 1, the ends to points 2 and 4, one past each last position.
    EXPECT_EQ(applyHighlights("ABCDEF", {{0, 1}, {1, 3}}), S + "A" + S + "B" + E + "CD" + E + "EF");
}

// A code belongs to the chunk of the visible character after it, so the end code behind AB opens
// the chunk with CD. Codes with no character after them form a chunk of their own when the chunk
// before is full.
TEST(RenderSteps, VisibleChunks) {
    const std::string S = "\x1b[7m";
    const std::string E = "\x1b[0m";
    EXPECT_EQ(visibleChunks("ABCDE", 2), (std::vector<std::string>{"AB", "CD", "E"}));
    EXPECT_EQ(visibleChunks("ABCD", 2), (std::vector<std::string>{"AB", "CD"}));
    EXPECT_EQ(visibleChunks(S + "AB" + E + "CDE", 2),
              (std::vector<std::string>{S + "AB", E + "CD", "E"}));
    EXPECT_EQ(visibleChunks("A" + S + "B" + E, 1), (std::vector<std::string>{"A", S + "B", E}));
    EXPECT_TRUE(visibleChunks("", 3).empty());
    // A length of 0 would never use up the text, so it is refused instead of being treated as an
    // empty result.
    EXPECT_EQ(errorOf([] { visibleChunks("AB", 0); }),
              "visibleChunks: the block length must be at least 1, not 0");
    EXPECT_EQ(errorOf([] { wrapToWidth("AB", 0); }),
              "wrapToWidth: the width must be at least 1, not 0");
}

// An open highlight is ended before each blank or line feed and started again after it, and one
// still open at the end of the text is closed there. Text without an open highlight passes through
// unchanged.
TEST(RenderSteps, CloseHighlightsAtBreaks) {
    const std::string S = "\x1b[7m";
    const std::string E = "\x1b[0m";
    EXPECT_EQ(closeHighlightsAtBreaks("A B\nC"), "A B\nC");
    EXPECT_EQ(closeHighlightsAtBreaks(S + "A B\nC"),
              S + "A" + E + " " + S + "B" + E + "\n" + S + "C" + E);
    EXPECT_EQ(closeHighlightsAtBreaks(S + "A" + E + " B"), S + "A" + E + " B");
    // One end code closes the highlight however many start codes came before it: openness is a yes
    // or no, not a depth.
    EXPECT_EQ(closeHighlightsAtBreaks(S + S + "A" + E), S + S + "A" + E);
    // After a line break, blanks and then number characters stay outside.
    const std::string numbers = "0123456789\xB2\xB3\xB9\xBC\xBD\xBE";
    // The highlight reopens right after the number and must close again at once for the blank that
    // follows, which leaves an empty start and end pair. The same pair appears after the position
    // field in the rendered highlight cases.
    EXPECT_EQ(closeHighlightsAtBreaks(S + "A\n  " + numbers + " x"),
              S + "A" + E + "\n  " + numbers + S + E + " " + S + "x" + E);
    // These characters do not count as part of a number, even the bytes close to the accepted
    // ones, so the highlight starts again directly in front of them.
    for (char other : std::string("a-\xB4\xB1\xBF")) {
        EXPECT_EQ(closeHighlightsAtBreaks(S + "A\n 1" + other),
                  S + "A" + E + "\n 1" + S + other + E)
            << int(other);
    }
    // Blanks come before digits, not after.
    EXPECT_EQ(closeHighlightsAtBreaks(S + "\n1 2"), S + E + "\n1" + S + E + " " + S + "2" + E);
    EXPECT_EQ(closeHighlightsAtBreaks(""), "");
}
