#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>

#include "files/TP.h"
#include "support/Test_Support.h"

using namespace MOL;
using zevra_test::read_file;
using zevra_test::Scratch_Dir;
using zevra_test::write_file;

namespace {

constexpr uint32_t TEXT = TP_BLK | TP_EOL;  // the text readers' options

// Everything a reader delivers through getcc while END_F is clear.
std::string drain(TP& r) {
    // The getcc call that returns the last byte also sets END_F. Testing the flag before each call
    // therefore keeps that byte and stops before it would be repeated.
    std::string out;
    while (!r.END_F) out += static_cast<char>(r.getcc());
    return out;
}

struct Stream_Case {
    const char* what;
    // A std::string with an explicit length can carry the NUL bytes of the raw case, which a C
    // string would cut short.
    std::string bytes;
    uint32_t options;
    std::string expected;
};

// The processed character stream must not depend on where the buffer refills
// fall, so every case is read with several buffer sizes.
TEST(TP_Stream, DeliversTheProcessedCharacters) {
    const Stream_Case cases[] = {
        {"comment to line end, CR LF folded", "a;xyz\r\nb", TEXT, "a\nb"},
        {"block spanning lines", "a{x\ny}b", TEXT, "ab"},
        {"empty lines vanish", "a\r\n\r\n\r\n\nb", TEXT, "a\nb"},
        {"lone CR", "a\rb\r", TEXT, "a\nb\n"},
        {"first line a comment", ";first\r\nsecond", TEXT, "second"},
        {"leading empty lines dropped at opening", "\n\n\r\nx", TEXT, "x"},
        {"opening block is delivered", "{x}y", TEXT, "{x}y"},
        {"comment hides a close inside a block", "a{x;}\n}b", TEXT, "ab"},
        {"open inside a comment starts a block", "a;x{\n}b\nc", TEXT, "a\nc"},
        {"blocks nest", "a{{x}y}b", TEXT, "ab"},
        {"separator line of comment characters", "a\n;;;;;;;;\nb", TEXT, "a\nb"},
        {"blocks kept without TP_BLK", "a{x}b", TP_EOL, "a{x}b"},
        {"comments kept with TP_NOCMT", "a;x\r\nb", TP_NOCMT, "a;x\r\nb"},
        {"raw bytes unchanged", std::string("\0;{\r\n\xff}\0", 8), TP_NOCMT,
         std::string("\0;{\r\n\xff}\0", 8)},
    };
    for (const auto& c : cases) {
        for (int32_t size : {1, 3, 16384}) {
            Scratch_Dir dir;
            write_file("in.txt", c.bytes);
            TP r("in.txt", TP_R, c.options, size);
            EXPECT_EQ(drain(r), c.expected) << c.what << ", buffer " << size;
            r.kill();
            // The same bytes in memory, read twice (rewind starts again).
            TP m(c.bytes, c.options, size, ';', '{', '}');
            EXPECT_TRUE(m.is_open());
            EXPECT_EQ(drain(m), c.expected) << c.what << ", in memory, buffer " << size;
            m.rewind();
            EXPECT_EQ(drain(m), c.expected) << c.what << ", in memory again, buffer " << size;
        }
    }
}

TEST(TP_Stream, EndIsSetWithTheLastByteAndTheLastByteRepeats) {
    Scratch_Dir dir;
    write_file("in.txt", "xyz");
    TP r("in.txt", TP_R, TP_NOCMT, 2);
    // Opening only fills the lookahead: current starts as a line feed, as if a line had just
    // ended, and the first byte waits in next.
    EXPECT_EQ(r.current, '\n');
    EXPECT_EQ(r.next, 'x');
    EXPECT_EQ(r.getcc(), 'x');
    EXPECT_EQ(r.getcc(), 'y');
    EXPECT_FALSE(r.END_F);
    EXPECT_EQ(r.getcc(), 'z');
    EXPECT_TRUE(r.END_F);
    // Nothing is left to look ahead to, so next keeps the last byte. Callers must test END_F,
    // since the returned character alone cannot show the end.
    EXPECT_EQ(r.next, 'z');
    EXPECT_EQ(r.getcc(), 'z');
    EXPECT_EQ(r.getcc(), 'z');
    r.kill();
}

TEST(TP_Stream, EmptyFileIsAtEndAfterOpening) {
    Scratch_Dir dir;
    write_file("empty.txt", "");
    TP r("empty.txt", TP_R, TEXT, 16384);
    // An empty file and a failed open both set END_F; is_open tells them apart.
    EXPECT_TRUE(r.is_open());
    EXPECT_TRUE(r.END_F);
    r.kill();
}

TEST(TP_Stream, LowerCaseFoldingAndRewind) {
    Scratch_Dir dir;
    write_file("in.txt", "AbC;Z\nQ");
    TP r("in.txt", TP_R, TEXT, 16384);
    r.case_word |= TP_LOWER;
    EXPECT_EQ(r.next, 'A');  // derived before the caller set the bit
    // The waiting 'A' still comes out as 'a', so folding also applies when a character is
    // delivered, while raw_current keeps the original case.
    EXPECT_EQ(drain(r), "abc\nq");
    EXPECT_EQ(r.raw_current, 'Q');
    r.rewind();
    EXPECT_FALSE(r.END_F);
    EXPECT_EQ(r.current, '\n');
    EXPECT_EQ(r.next, 'a');  // the case word survives rewind
    EXPECT_EQ(drain(r), "abc\nq");
    r.kill();
}

TEST(TP_Tokens, GetstrzStopsBeforeTheStopCharacter) {
    Scratch_Dir dir;
    write_file("in.txt", "type=3\nlast");
    TP r("in.txt", TP_R, TEXT, 16384);
    char word[128];
    r.getstrz(word, sizeof word, "=\n\r");
    EXPECT_STREQ(word, "type");
    EXPECT_EQ(r.next, '=');
    // The stop character stays unread. Without this step the next call could not get past the '='.
    r.getcc();
    r.getstrz(word, sizeof word, "\r\n");
    EXPECT_STREQ(word, "3");
    // The line feed that stopped getstrz is still in next; reading a line skips it first.
    r >> word;
    EXPECT_STREQ(word, "last");  // the last byte is included
    EXPECT_TRUE(r.END_F);
    r.getstrz(word, sizeof word, "\r\n");
    EXPECT_STREQ(word, "");
    r.kill();
}

TEST(TP_Tokens, ReadLineSkipsBlankLinesAndEndsEmpty) {
    Scratch_Dir dir;
    write_file("in.txt", "first line\r\n\r\n  ,\tsecond, with text \n   \n  ");
    TP r("in.txt", TP_R, TEXT, 16384);
    char line[128];
    r >> line;
    EXPECT_STREQ(line, "first line");
    // Leading blanks, commas and empty lines are skipped, but the comma inside the text and the
    // blank at its end are kept.
    r >> line;
    EXPECT_STREQ(line, "second, with text ");
    r >> line;
    EXPECT_STREQ(line, "");
    EXPECT_TRUE(r.END_F);
    r.kill();
}

TEST(TP_Tokens, NumberReader) {
    struct Case {
        const char* text;
        double value;
        char next_after;  // 0: input exhausted
    } const cases[] = {
        {"  -1.5e3x", -1500.0, 'x'},
        {"abc", TP::NO_NUMBER, 'a'},
        {"\n\n, 42;comment\n", 42.0, '\n'},
        {"+ 1", 0.0, ' '},
        {"-", 0.0, 0},
        {".5", 0.5, 0},
        {"", TP::NO_NUMBER, 0},
    };
    for (const auto& c : cases) {
        Scratch_Dir dir;
        write_file("in.txt", c.text);
        TP r("in.txt", TP_R, TEXT, 16384);
        // In "  -1.5e3x" the blanks are skipped, "-1.5e3" gives -1500 and 'x' stays in next. A
        // lone sign is consumed and counts as 0, whereas "abc" yields NO_NUMBER with nothing
        // consumed.
        EXPECT_DOUBLE_EQ(!r, c.value) << c.text;
        if (c.next_after) {
            EXPECT_EQ(r.next, c.next_after) << c.text;
        } else {
            EXPECT_TRUE(r.END_F) << c.text;
        }
        r.kill();
    }
}

TEST(TP_Tokens, NumbersInSequenceThenNoNumber) {
    Scratch_Dir dir;
    write_file("in.txt", "1,2.5\t-3\r\n4e2");
    TP r("in.txt", TP_R, TEXT, 16384);
    double got[5];
    // Five reads on four numbers: the comma, tab and line end are passed over as separators, and
    // the fifth read finds the input exhausted.
    for (double& v : got) v = !r;
    EXPECT_EQ(got[0], 1.0);
    EXPECT_EQ(got[1], 2.5);
    EXPECT_EQ(got[2], -3.0);
    EXPECT_EQ(got[3], 400.0);
    EXPECT_EQ(got[4], TP::NO_NUMBER);
    r.kill();
}

TEST(TP_Tokens, SkipTabKeepsATabAfterAComma) {
    Scratch_Dir dir;
    write_file("in.txt", ",\tx \t y");
    TP r("in.txt", TP_R, TEXT, 16384);
    r.getcc();  // the comma
    // With the comma as current character the tab must survive; after 'x' the same call skips the
    // whole run of blank, tab, blank.
    r.skip_tab();
    EXPECT_EQ(r.next, '\t');
    r.getcc();
    r.skip_tab();
    EXPECT_EQ(r.next, 'x');
    r.getcc();
    r.skip_tab();
    EXPECT_EQ(r.next, 'y');
    r.kill();
}

TEST(TP_Tokens, TrashDropsTheRestOfTheLine) {
    Scratch_Dir dir;
    write_file("in.txt", "abc def\r\n\r\nxyz");
    TP r("in.txt", TP_R, TEXT, 16384);
    r.trash();  // at the start the current character is LF already
    EXPECT_EQ(r.next, 'a');
    r.getcc();
    // From 'a' this drops "bc def" and the line end. The empty line is already folded away, so 'x'
    // comes next.
    r.trash();
    EXPECT_EQ(r.current, '\n');
    EXPECT_EQ(r.next, 'x');
    r.kill();
}

TEST(TP_Tokens, SeekText) {
    struct Case {
        const char* bytes;
        const char* text;
        int found;
        char current_after;
    } const cases[] = {
        {"abcPiLoTrest", "PiLoT", 1, 'T'},
        {"PiLoT", "PiLoT", 1, 'T'},
        {"PiLoPiLoT!", "PiLoT", 1, 'T'},
        {"no marker here", "PiLoT", 0, 'e'},
        // A file shorter than the text: the repeated last byte is no match.
        {"aa", "aaa", 0, 'a'},
    };
    for (const auto& c : cases) {
        Scratch_Dir dir;
        write_file("in.bin", c.bytes);
        TP r("in.bin", TP_R, TP_NOCMT, 16384);
        EXPECT_EQ(r.seek_text(c.text), c.found) << c.bytes;
        EXPECT_EQ(r.current, c.current_after) << c.bytes;
        // A hit sets END_F only if the text ends the file, which the length of 5 picks out; a miss
        // reads to the end.
        EXPECT_EQ(r.END_F != 0, c.found == 0 || std::strlen(c.bytes) == 5) << c.bytes;
        r.kill();
    }
}

TEST(TP_Tokens, CopyUntil) {
    struct Case {
        std::string bytes;
        int found;
        std::string copied;
        char next_after;
    } const cases[] = {
        {std::string("hd\0\xffPiLoT\x01", 10), 1, std::string("hd\0\xff", 4), '\x01'},
        {"PiLoTx", 1, "", 'x'},
        {"all of it", 0, "all of it", 't'},
        {"ab", 0, "ab", 'b'},  // shorter than the text: each byte once
        {"", 0, "", 0},
    };
    for (const auto& c : cases) {
        Scratch_Dir dir;
        write_file("in.bin", c.bytes);
        // Four bytes are fewer than the five of the searched text, so a match has to survive a
        // refill.
        TP r("in.bin", TP_R, TP_NOCMT, 4);
        // With three arguments the last one is the buffer size, not the options.
        TP w("out.bin", TP_W, 16384);
        EXPECT_EQ(r.copy_until("PiLoT", w), c.found) << c.bytes;
        if (c.next_after) {
            EXPECT_EQ(r.next, c.next_after) << c.bytes;
        }
        // Copied bytes may still sit in the writer's buffer, so it is closed before the file is
        // compared.
        w.close();
        r.kill();
        EXPECT_EQ(read_file("out.bin"), c.copied) << c.bytes;
    }
}

TEST(TP_Bounded, LongTextIsCutButFullyConsumed) {
    Scratch_Dir dir;
    const std::string zeros(1500, '0');
    write_file("in.txt", "abcdefgh\nline that is long\n" + zeros + "7 tail\n");
    TP r("in.txt", TP_R, TEXT, 16384);
    // Filling with a non-NUL character proves that the terminator is written by getstrz: three
    // characters fit, then the NUL.
    char small[4] = {'!', '!', '!', '!'};
    r.getstrz(small, sizeof small, "\r\n");
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(r.next, '\n');  // where the uncut copy would have stopped
    r >> small;
    EXPECT_STREQ(small, "lin");
    EXPECT_EQ(r.next, '\n');
    // 1500 zeros and a 7 do not fit the number reader's 1024 bytes: the text
    // is cut (to zeros) and the whole number is still consumed.
    EXPECT_EQ(!r, 0.0);
    EXPECT_EQ(r.next, ' ');
    r >> small;
    EXPECT_STREQ(small, "tai");
    r.kill();
}

TEST(TP_Writer, FullBufferIsWrittenAtTheLastPushout) {
    Scratch_Dir dir;
    TP w("out.bin", TP_W, 8);
    EXPECT_TRUE(w.is_open());
    EXPECT_EQ(w.pushstr("abcdef"), 6);
    w.pushout(0x00);
    // Seven of the eight bytes are in use, so nothing has reached the file; the next byte fills
    // the buffer and triggers the write.
    EXPECT_EQ(read_file("out.bin"), "");
    w.pushout(0xFF);
    EXPECT_EQ(read_file("out.bin"), std::string("abcdef\0\xff", 8));
    EXPECT_EQ(w.indx, 0);
    w.close();
    EXPECT_EQ(read_file("out.bin"), std::string("abcdef\0\xff", 8));
    w.kill();  // after close: no effect
    w.close();
    EXPECT_EQ(read_file("out.bin"), std::string("abcdef\0\xff", 8));
}

TEST(TP_Writer, CloseWritesTheRestAndKillDiscardsIt) {
    Scratch_Dir dir;
    {
        TP w("closed.bin", TP_W, 4);
        // The first four characters fill the buffer and are written at once. "56" stays pending,
        // which close writes and kill discards.
        w.pushstr("123456");
        w.close();
    }
    {
        TP w("killed.bin", TP_W, 4);
        w.pushstr("123456");
        w.kill();
    }
    EXPECT_EQ(read_file("closed.bin"), "123456");
    EXPECT_EQ(read_file("killed.bin"), "1234");
}

// A directory or a FIFO is no input: refused at once as a missing file is
// (a FIFO's open once waited for a writer; a directory opened and read as
// empty without a word).
TEST(TP_Failures, WhatIsNotARegularFileIsNoInput) {
    Scratch_Dir dir;
    ASSERT_EQ(::mkdir("folder", 0700), 0);
    ASSERT_EQ(::mkfifo("pipe", 0600), 0);
    for (const char* name : {"folder", "pipe"}) {
        testing::internal::CaptureStdout();
        TP r(name, TP_R, TEXT, 16384);
        EXPECT_EQ(testing::internal::GetCapturedStdout(),
                  std::string("ERROR in open TP_R mode file: ") + name + " \n\n");
        EXPECT_FALSE(r.is_open()) << name;
        EXPECT_TRUE(r.END_F) << name;
        r.kill();
    }
    write_file("plain.txt", "abc");
    TP r("plain.txt", TP_R, TEXT, 16384);  // a regular file reads as ever
    EXPECT_EQ(r.getcc(), 'a');
    EXPECT_EQ(r.getcc(), 'b');
    r.kill();
}

TEST(TP_Failures, MissingInputReadsAsEmpty) {
    Scratch_Dir dir;
    testing::internal::CaptureStdout();
    TP r("missing.txt", TP_R, TEXT, 16384);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR in open TP_R mode file: missing.txt \n\n");
    EXPECT_FALSE(r.is_open());
    EXPECT_TRUE(r.END_F);
    // The preset text shows that a read at the end still stores an empty string instead of leaving
    // the buffer alone.
    char buf[16] = "untouched";
    r >> buf;
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(!r, TP::NO_NUMBER);
    EXPECT_EQ(r.seek_text("x"), 0);
    r.kill();
}

TEST(TP_Failures, UncreatableWriterDiscards) {
    Scratch_Dir dir;
    testing::internal::CaptureStdout();
    TP w("no_dir/out.bin", TP_W, 4);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR in open TP_W mode file: no_dir/out.bin \n\n"
              "TP failed with error 2: No such file or directory");
    EXPECT_FALSE(w.is_open());
    // The text is longer than the buffer, so the flush is reached with no file behind it. The full
    // length of 20 is still returned, so callers must check is_open to notice the loss.
    EXPECT_EQ(w.pushstr("more than four bytes"), 20);
    w.close();
    EXPECT_FALSE(zevra_test::file_exists("no_dir/out.bin"));
}

TEST(TP_Failures, RewindOnAWriterIsANoOp) {
    Scratch_Dir dir;
    TP w("out.txt", TP_W, 16384);
    w.pushstr("kept");
    testing::internal::CaptureStdout();
    w.rewind();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "TP ERROR: rewind --- Read file only \n\n\a");
    // The refused rewind left "kept" in the buffer, and writing carries on right after it.
    w.pushstr(" too");
    w.close();
    EXPECT_EQ(read_file("out.txt"), "kept too");
}

TEST(TP_Failures, BufferThatCannotBeAllocated) {
    Scratch_Dir dir;
    write_file("in.txt", "abc");
    testing::internal::CaptureStdout();
    TP r("in.txt", TP_R, TEXT, 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error --- 0 bytes too much\n\a");
    EXPECT_FALSE(r.is_open());
    EXPECT_TRUE(r.END_F);
    // Neither call has a buffer to work on; both must return with END_F still set.
    r.getcc();
    r.rewind();
    EXPECT_TRUE(r.END_F);
}

TEST(TP_Failures, ReadingAfterKillIsHarmless) {
    Scratch_Dir dir;
    write_file("in.txt", "abc");
    TP r("in.txt", TP_R, TEXT, 16384);
    r.kill();
    // A second kill must be harmless, and the rewind further down must not bring the reader back
    // to life.
    r.kill();
    EXPECT_TRUE(r.END_F);
    char buf[8];
    r.getstrz(buf, sizeof buf, "\n");
    EXPECT_STREQ(buf, "");
    r.rewind();
    EXPECT_TRUE(r.END_F);
    EXPECT_EQ(r.BUFFER_SIZE, 0);
}

TEST(TP_Stream, DeepBlockNestingDoesNotExhaustTheStack) {
    Scratch_Dir dir;
    // Far beyond any real file; each level would otherwise cost stack frames.
    write_file("in.txt", "a" + std::string(200000, '{') + std::string(200000, '}') + "b");
    TP r("in.txt", TP_R, TEXT, 16384);
    const std::string got = drain(r);
    EXPECT_EQ(got.front(), 'a');
    EXPECT_EQ(got.back(), 'b');
    // The file has 400002 bytes, so a shorter result proves that some braces were removed. The
    // exact count is left open because braces past the nesting limit may come through.
    EXPECT_LT(got.size(), 400002u);  // the outer levels were stripped
    r.kill();
}

}  // namespace
