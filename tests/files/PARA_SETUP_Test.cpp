#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files/PARA_SETUP.h"
#include "support/Test_Support.h"

using namespace MOL;
using zevra_test::Scratch_Dir;
using zevra_test::write_file;

namespace {

struct Lookup {
    const char* file;
    const char* key;
    int found;
    const char* value;  // expected when found
};

TEST(PARA_SETUP, Lookups) {
    const Lookup cases[] = {
        {"File_Directory = D:\\Data ; data folder\r\n", "File_Directory", 1, "D:\\Data "},
        {"key=value\n", "key", 1, "value"},
        {"key value\n", "key", 1, "value"},
        {"key = value\n", "key", 1, "value"},
        {"key==value\n", "key", 1, "value"},
        {"key\t= \t=value two \n", "key", 1, "value two "},
        {"cat_sub 3\ncat 5\n", "cat", 1, "_sub 3"},
        {"last\nx=1\n", "last", 1, ""},
        {"x=1\nlast", "last", 0, nullptr},
        {"a = 5 ; hidden=1\n", "hidden", 0, nullptr},
        {"a = 5\n{ inside=2\n}\nb=3\n", "inside", 0, nullptr},
        {"{first=1}\nb=2\n", "first", 1, "1}"},
        {"value = 4 {note} 5 ; tail\n", "value", 1, "4  5 "},
        {"other=1\n", "missing", 0, nullptr},
    };
    for (const auto& c : cases) {
        Scratch_Dir dir;
        write_file("p.ini", c.file);
        PARA_SETUP p("p.ini");
        char value[PARA_SETUP::VALUE_SIZE] = "default";
        EXPECT_EQ(p.get(c.key, value), c.found) << c.file;
        EXPECT_STREQ(value, c.found ? c.value : "default") << c.file;
        p.kill();
    }
}

TEST(PARA_SETUP, KeysInAnyOrderAfterAMiss) {
    Scratch_Dir dir;
    write_file("p.ini", "alpha=1\nbeta=2\ngamma=3\n");
    PARA_SETUP p("p.ini");
    char value[64];
    const char* order[][2] = {{"gamma", "3"}, {"nothing", nullptr}, {"alpha", "1"}, {"beta", "2"},
                              {"gamma", "3"}};
    for (const auto& q : order) {
        const int found = p.get(q[0], value, sizeof value);
        EXPECT_EQ(found, q[1] != nullptr) << q[0];
        if (q[1]) {
            EXPECT_STREQ(value, q[1]) << q[0];
        }
    }
    p.kill();
}

TEST(PARA_SETUP, ValueIsCutToTheCallersBuffer) {
    Scratch_Dir dir;
    write_file("p.ini", "path = " + std::string(3000, 'x') + "\nnext=ok\n");
    PARA_SETUP p("p.ini");
    char small[8];
    EXPECT_EQ(p.get("path", small, sizeof small), 1);
    EXPECT_STREQ(small, "xxxxxxx");
    char value[PARA_SETUP::VALUE_SIZE];
    EXPECT_EQ(p.get("path", value), 1);
    // The rest of the line is read into 1023 characters; " = " is then skipped.
    EXPECT_EQ(std::string(value), std::string(PARA_SETUP::VALUE_SIZE - 1 - 3, 'x'));
    EXPECT_EQ(p.get("next", small, sizeof small), 1);
    EXPECT_STREQ(small, "ok");
    p.kill();
}

TEST(PARA_SETUP, MissingFileFindsNoKey) {
    Scratch_Dir dir;
    testing::internal::CaptureStdout();
    PARA_SETUP p("absent.ini");
    char value[16] = "default";
    EXPECT_EQ(p.get("key", value), 0);
    EXPECT_EQ(p.get("key", value), 0);
    // The open failure is reported once, not again on every lookup.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR in open TP_R mode file: absent.ini \n\n");
    EXPECT_FALSE(p.is_open());
    EXPECT_STREQ(value, "default");
    p.kill();
}

}  // namespace
