#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "firmware/FW_Info.h"
#include "support/Test_Support.h"

using namespace MOL;
using zevra_test::file_exists;
using zevra_test::read_file;
using zevra_test::Scratch_Dir;
using zevra_test::write_file;

namespace {

std::string z(const std::string& text) {
    return text + std::string(1, '\0');
}

// An image with the block holding the given five texts and byte runs.
struct Image {
    std::string head = "\xC2\x47\x05\x00\x01PiLo";  // a near-miss of the marker first
    std::string texts[5] = {"AB", "CD", "E", "F", "G"};
    std::string numbers = "\x01\xFF\x80\x7F";
    std::string dev = "\x11\x22\x33\x44";
    std::string tail = "\x09\x08\x07\x06\x05";
    // The length is given because the text starts with a 0 byte, at which a plain C string would
    // end.
    std::string rest = std::string("\x00\xFFrest of image", 15);

    std::string bytes() const {
        // The order here is the block's layout: two texts, four number bytes, two texts, four
        // device bytes, one text, five tail bytes. Texts vary in length, so a field's position
        // depends on the texts before it.
        return head + "PiLoT" + z(texts[0]) + z(texts[1]) + numbers + z(texts[2]) + z(texts[3]) +
               dev + z(texts[4]) + tail + rest;
    }
};

std::string text(const char* t) {
    return t ? t : "<absent>";
}

TEST(FW_Info, ConstructionDefaults) {
    FW_Info r;
    EXPECT_EQ(r.image_path, nullptr);
    EXPECT_EQ(r.info_text1, nullptr);
    EXPECT_EQ(r.dev_name, nullptr);
    EXPECT_EQ(r.maker_text, nullptr);
    const uint8_t tail[5] = {0, 1, 1, 0xAB, 0xCD};
    for (int k = 0; k < 5; ++k) EXPECT_EQ(r.tail_bytes[k], tail[k]) << k;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r.info_numbers[k] | r.dev_bytes[k], 0) << k;
}

TEST(FW_Info, ReadsEveryFieldOfTheBlock) {
    Scratch_Dir dir;
    write_file("fw.iic", Image().bytes());
    FW_Info r;
    r.get_info("fw.iic");
    EXPECT_EQ(text(r.image_path), "fw.iic");
    EXPECT_EQ(text(r.info_text1), "AB");
    EXPECT_EQ(text(r.info_text2), "CD");
    EXPECT_EQ(text(r.dev_name), "E");
    EXPECT_EQ(text(r.dev_alias), "F");
    EXPECT_EQ(text(r.maker_text), "G");
    // The number bytes are read as signed, so 0xFF becomes -1 and 0x80 becomes -128, while device
    // and tail bytes stay unsigned.
    const int32_t numbers[4] = {1, -1, -128, 127};
    const uint8_t dev[4] = {0x11, 0x22, 0x33, 0x44};
    const uint8_t tail[5] = {9, 8, 7, 6, 5};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r.info_numbers[k], numbers[k]) << k;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r.dev_bytes[k], dev[k]) << k;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(r.tail_bytes[k], tail[k]) << k;
}

// The copy's text slot keeps the source slot's width whatever the record holds.
TEST(FW_Info, SaveAsKeepsEachSlotWidth) {
    struct Case {
        int slot;             // 0..4: which text of the block
        const char* source;   // the text in the image
        const char* record;   // the record's text
        std::string written;  // the slot in the copy, NUL included
    };
    // A slot is the source text plus its NUL. "Zevra123" takes 9 bytes, so "Zevra" is followed by
    // four 0 bytes; "ABCDEFGH" in the slot of "abc" is cut to "ABC" so that the NUL still fits.
    const Case cases[] = {
        {2, "abc", "ABCDEFGH", z("ABC")},
        {4, "Zevra123", "Zevra", std::string("Zevra\0\0\0\0", 9)},
        {3, "", "xyz", z("")},
        {0, "wxyz", "", std::string(5, '\0')},
        {1, "same", "SAME", z("SAME")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        Scratch_Dir dir;
        Image src;
        src.texts[c.slot] = c.source;
        write_file("src.iic", src.bytes());
        FW_Info r;
        r.get_info("src.iic");
        char** fields[5] = {&r.info_text1, &r.info_text2, &r.dev_name, &r.dev_alias, &r.maker_text};
        FW_Info::set_text(fields[c.slot], c.record);
        r.save_as("out.iic");

        std::string expected = src.bytes();
        size_t at = expected.find("PiLoT") + 5;
        // Walks to the slot over the earlier texts and their NULs, adding the four numbers after
        // text 1 and the four device bytes after text 3. For slot 4 that is 3 + 3 + 4 + 2 + 2 + 4
        // = 18 bytes past the marker.
        for (int s = 0; s < c.slot; ++s) {
            at += src.texts[s].size() + 1;
            if (s == 1 || s == 3) at += 4;
        }
        expected.replace(at, c.written.size(), c.written);
        std::string out = read_file("out.iic");
        EXPECT_EQ(out.size(), src.bytes().size());
        EXPECT_EQ(out, expected);
    }
}

TEST(FW_Info, SaveAsWritesRecordBytesButKeepsTheSourceNumbers) {
    Scratch_Dir dir;
    Image src;
    write_file("src.iic", src.bytes());
    FW_Info r;
    r.get_info("src.iic");
    // These values must not reach the copy: reading it back gives -1 for the second number, as in
    // the source, and not 101.
    for (int k = 0; k < 4; ++k) r.info_numbers[k] = 100 + k;
    r.dev_bytes[3] = 7;
    r.tail_bytes[0] = 0xEE;
    r.save_as("out.iic");

    Image expected = src;
    expected.dev[3] = 7;
    expected.tail[0] = '\xEE';
    EXPECT_EQ(read_file("out.iic"), expected.bytes());
    FW_Info back;
    back.get_info("out.iic");
    EXPECT_EQ(back.info_numbers[1], -1);
    EXPECT_EQ(back.dev_bytes[3], 7);
}

TEST(FW_Info, ImageWithoutMarker) {
    Scratch_Dir dir;
    const std::string image("no block here \x01\x02\x9C", 17);
    write_file("plain.iic", image);
    FW_Info r;
    r.get_info("plain.iic");
    for (const char* t : {r.info_text1, r.info_text2, r.dev_name, r.dev_alias, r.maker_text})
        EXPECT_EQ(text(t), "");
    // Without a block the byte fields all take the image's last byte, 0x9C, which is -100 as a
    // signed number. The texts come out empty, not null.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r.info_numbers[k], static_cast<int8_t>(0x9C)) << k;
    for (int k = 0; k < 4; ++k) EXPECT_EQ(r.dev_bytes[k], 0x9C) << k;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(r.tail_bytes[k], 0x9C) << k;
    // Its copy is the image itself: nothing is appended behind it.
    FW_Info::set_text(&r.dev_name, "name");
    r.dev_bytes[3] = 7;
    r.save_as("copy.iic");
    EXPECT_EQ(read_file("copy.iic"), image);
}

TEST(FW_Info, ImageEndingInsideItsBlockKeepsItsLength) {
    const std::string full = Image().bytes();
    // The default block is 25 bytes long, with numbers from offset 6, device bytes from 14 and the
    // tail from 20. Keeping 8, 16 or 22 bytes therefore leaves two bytes of the field that is cut.
    const size_t block = full.find("PiLoT") + 5;
    // Cuts inside the first text, inside the numbers, the device bytes and the tail.
    for (size_t extra : {1u, 8u, 16u, 22u}) {
        SCOPED_TRACE(extra);
        Scratch_Dir dir;
        const std::string image = full.substr(0, block + extra);
        write_file("cut.iic", image);
        FW_Info r;
        r.get_info("cut.iic");
        FW_Info::set_text(&r.dev_name, "a longer name");
        r.dev_bytes[3] = 7;
        r.save_as("copy.iic");
        const std::string copy = read_file("copy.iic");
        EXPECT_EQ(copy.size(), image.size());
        EXPECT_EQ(copy.substr(0, block), image.substr(0, block));
    }
}

TEST(FW_Info, TextLongerThanTheLimitIsCutAndTheFieldsAfterItStillLineUp) {
    Scratch_Dir dir;
    Image src;
    src.texts[0] = std::string(1500, 'x');
    write_file("long.iic", src.bytes());
    FW_Info r;
    r.get_info("long.iic");
    EXPECT_EQ(text(r.info_text1), std::string(FW_Info::TEXT_LIMIT, 'x'));
    EXPECT_EQ(text(r.info_text2), "CD");
    EXPECT_EQ(text(r.maker_text), "G");
    // The copy writes the kept text into the full slot, padded with 0 bytes.
    r.save_as("copy.iic");
    Image expected = src;
    expected.texts[0] =
        std::string(FW_Info::TEXT_LIMIT, 'x') + std::string(1500 - FW_Info::TEXT_LIMIT, '\0');
    EXPECT_EQ(read_file("copy.iic"), expected.bytes());
}

TEST(FW_Info, MissingFilesAreReportedThroughTheRecord) {
    Scratch_Dir dir;
    write_file("good.iic", Image().bytes());
    FW_Info r;
    r.get_info("good.iic");
    r.get_info("missing.iic");
    // The path of the last image read successfully survives the failure, so a later save_as still
    // works from good.iic.
    EXPECT_EQ(text(r.image_path), "good.iic");
    EXPECT_EQ(text(r.info_text1), FW_Info::NOT_FOUND);
    EXPECT_EQ(text(r.info_text2), "missing.iic");
    EXPECT_EQ(text(r.dev_name), "E");  // the rest of the record is untouched

    // save_as with an image that has gone away writes nothing.
    std::remove("good.iic");
    // Overwrites the earlier report, so the NOT_FOUND checked below can come only from save_as.
    FW_Info::set_text(&r.info_text1, "x");
    r.save_as("out.iic");
    EXPECT_FALSE(file_exists("out.iic"));
    EXPECT_EQ(text(r.info_text1), FW_Info::NOT_FOUND);
    EXPECT_EQ(text(r.info_text2), "good.iic");

    FW_Info fresh;
    fresh.save_as("out.iic");
    EXPECT_FALSE(file_exists("out.iic"));
    EXPECT_EQ(text(fresh.info_text1), FW_Info::NOT_FOUND);
    EXPECT_EQ(text(fresh.info_text2), "");
}

}  // namespace
