#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "files/Fast_Paths.h"
#include "files/PARA_SETUP.h"
#include "support/Reader_Inputs.h"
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
    const char* order[][2] = {
        {"gamma", "3"}, {"nothing", nullptr}, {"alpha", "1"}, {"beta", "2"}, {"gamma", "3"}};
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

// Keys looked up in one prefetch pass give what separate lookups give, with
// the fast paths on and off: keys at the start and end of the input, in
// comments and blocks, inside other keys' values, repeated, empty, longer
// than the input, and values longer than the buffer.
TEST(PARA_SETUP, PrefetchedKeysMatchSeparateLookups) {
    const std::vector<std::string> keys = {
        "NAME", "AME",      "key", "KEY=", "=",     "a",       "last", "x\ny",
        "",     "PARA_U0=", "{",   ";",    "value", "missing", "NAME"};
    std::vector<std::string> inputs = {
        "",
        "NAME",
        "NAME=",
        "x=1\nlast",
        "last=1",
        "USER_NAME=file.uda\nNAME=real\n",
        "; NAME=hidden\n{ key=hidden }\nkey = 5 {note} 6 ; tail\r\n",
        "NAME = " + std::string(3000, 'v') + "\nkey=after\n",
        "{NAME=first}\nNAME=second\n",
        "PARA_U0=7\r\n\r\nPARA_U0=8",
        "a;b\nkey\n",
        "KEY==1\nKEY=",
    };
    for (const auto& in : zevra_test::edge_inputs()) inputs.push_back(in.bytes);
    std::mt19937 rng(5);
    for (unsigned seed = 1; seed <= 20; ++seed) {
        // Random text with keys dropped in at random places.
        std::string text = zevra_test::random_text(seed, 400);
        for (int i = 0; i < 12; ++i)
            text.insert(rng() % (text.size() + 1), keys[rng() % keys.size()] +
                                                       (rng() % 2 ? "=" : " ") + "v" +
                                                       std::to_string(i) + (rng() % 2 ? "\n" : ""));
        inputs.push_back(text);
    }
    for (size_t n = 0; n < inputs.size(); ++n) {
        Scratch_Dir dir;
        write_file("p.ini", inputs[n]);
        const std::vector<std::string> half(
            keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(keys.size() / 2));
        std::string results[5];
        for (int mode = 0; mode < 5; ++mode) {
            // 0: separate lookups (fast paths off), 1: separate lookups,
            // 2: prefetched, 3: half of them prefetched, 4: prefetched
            // twice.
            MOL::set_fast_paths(mode != 0);
            PARA_SETUP p("p.ini");
            if (mode == 2) p.prefetch(keys);
            if (mode == 3) p.prefetch(half);
            if (mode == 4) {
                p.prefetch(half);
                p.prefetch(keys);
            }
            for (const std::string& k : keys) {
                for (size_t cap : {size_t{8}, PARA_SETUP::VALUE_SIZE}) {
                    std::vector<char> value(cap, '\0');
                    std::strcpy(value.data(), "-");
                    const int found = p.get(k.c_str(), value.data(), cap);
                    results[mode] += k + ":" + std::to_string(found) + ":" + value.data() + "\n";
                }
            }
            p.kill();
        }
        MOL::set_fast_paths(true);
        for (int mode = 1; mode < 5; ++mode)
            EXPECT_EQ(results[mode], results[0]) << "input " << n << ", mode " << mode;
    }
}

// After a prefetch the file is not read again for the keys named: a file
// rewritten in between still answers with what the one pass saw.
TEST(PARA_SETUP, PrefetchReadsTheFileOnce) {
    const MOL::Fast_Paths_Scope fast(true);  // what the prefetch saves
    Scratch_Dir dir;
    const std::string text = "alpha=1\nbeta=2\n";
    write_file("p.ini", text);
    const uint64_t before = TP::bytes_read();
    PARA_SETUP p("p.ini");
    p.prefetch({"alpha", "beta", "gamma"});
    write_file("p.ini", "alpha=9\nbeta=9\ngamma=9\n");
    char value[16] = "";
    EXPECT_EQ(p.get("alpha", value, sizeof value), 1);
    EXPECT_STREQ(value, "1");
    EXPECT_EQ(p.get("beta", value, sizeof value), 1);
    EXPECT_STREQ(value, "2");
    EXPECT_EQ(p.get("gamma", value, sizeof value), 0);
    EXPECT_EQ(TP::bytes_read() - before, text.size());
    // A key the pass was not given is looked up in the file as it is now.
    EXPECT_EQ(p.get("gamma=", value, sizeof value), 1);
    EXPECT_STREQ(value, "9");
    p.kill();
}

}  // namespace

namespace {

// The search over a key list made once answers every key of a table of
// tricky inputs as the reference lookups do (fast paths off, one get per
// key): keys that differ in case, keys that are prefixes of others or end
// inside them, repeated keys and lines, keys in comments and blocks, CR LF
// and lone CR line ends, a key or a value that ends the file without a line
// end, values longer than the buffer, and keys, values and finds on both
// sides of the pass's 64 KiB blocks. The same list serves several files.
TEST(PARA_SETUP, KeyListAnswersAsTheReference) {
    const std::vector<std::string> names = {
        "NAME",      "name",     "Name",      "MARKER1", "MARKER", "MARKER[1].start",
        "MARKER[1]", "PARA_U1=", "PARA_U10=", "PARA_U1", "DELAY",  "DELAY",
        "end",       "x",        "=",         "",        "\n",     "E=a"};
    const PARA_KEYS keys(names);
    const std::string block(65536, '.');
    struct Input {
        const char* what;
        std::string text;
    };
    const Input inputs[] = {
        {"case differences", "name=lower\nNAME=upper\nName=mixed\n"},
        {"only the upper case", "NAME=upper\n"},
        {"the prefix first", "MARKER=0\nMARKER1=1\nMARKER[1].start=5\n"},
        {"the longer key first", "MARKER[1].start=5\nMARKER1=1\nMARKER=0\n"},
        {"PARA_U10 before PARA_U1", "PARA_U10=a\nPARA_U1=b\n"},
        {"repeated keys", "DELAY=1\nDELAY=2\nDELAY=1\n"},
        {"a key inside a value", "USER_NAME=E=a.uda\nNAME=real\n"},
        {"comments", "; DELAY=1\nDELAY=2 ; three\nNAME ;\n"},
        {"blocks", "{DELAY=1\nNAME=n}\nDELAY=2 {x} 3\n"},
        {"CR LF", "NAME=a\r\nDELAY = 7\r\n\r\nend\r\n"},
        {"lone CR", "NAME=a\rDELAY=7\rMARKER1\r"},
        {"a value at the end without line end", "NAME=last"},
        {"a key that is the last bytes", "x=1\nend"},
        {"a key and its equals sign at the end", "DELAY=\nend="},
        {"an empty file", ""},
        {"a line end alone", "\n"},
        {"a value longer than the buffer", "NAME=" + std::string(5000, 'v') + "\nDELAY=1"},
        {"a key across two blocks", block.substr(2) + "NAME=across\n"},
        {"a value across two blocks", block.substr(10) + "\nNAME=" + std::string(3000, 'w')},
        {"keys found in the first block and the third",
         "NAME=1\nx\n" + block + block + "\nDELAY=2\nMARKER1=3\n" + block + "end"},
        {"a long value across blocks, then the key again",
         block.substr(100) + "DELAY=" + std::string(70000, 'd') + "\nDELAY=2\n"},
    };
    for (const Input& in : inputs) {
        Scratch_Dir dir;
        write_file("p.ini", in.text);
        // 0: the reference, 1: separate fast lookups, 2: by index after a
        // prefetch of the list, 3: by key after a prefetch of the names.
        std::string results[4];
        for (int mode = 0; mode < 4; ++mode) {
            const MOL::Fast_Paths_Scope fast(mode != 0);
            PARA_SETUP p("p.ini");
            if (mode == 2) p.prefetch(keys);
            if (mode == 3) p.prefetch(names);
            for (size_t i = 0; i < keys.size(); ++i) {
                for (size_t cap : {size_t{8}, PARA_SETUP::VALUE_SIZE}) {
                    std::vector<char> value(cap, '\0');
                    std::strcpy(value.data(), "-");
                    const int found = mode == 2 ? p.get(i, value.data(), cap)
                                                : p.get(keys.key(i).c_str(), value.data(), cap);
                    results[mode] +=
                        keys.key(i) + ":" + std::to_string(found) + ":" + value.data() + "\n";
                }
            }
            p.kill();
        }
        for (int mode = 1; mode < 4; ++mode)
            EXPECT_EQ(results[mode], results[0]) << in.what << ", mode " << mode;
    }
    // The list holds each key once, at its first place.
    EXPECT_EQ(keys.size(), names.size() - 1);
    EXPECT_EQ(keys.index_of("DELAY"), 10u);
    EXPECT_EQ(keys.index_of("missing"), PARA_KEYS::NONE);
}

// A get by index asks the file itself when no pass answered: with the fast
// paths off, and beyond the list.
TEST(PARA_SETUP, GetByIndexWithoutThePass) {
    Scratch_Dir dir;
    write_file("p.ini", "alpha=1\nbeta=2\n");
    const PARA_KEYS keys({"beta", "gamma"});
    const MOL::Fast_Paths_Scope walk(false);
    PARA_SETUP p("p.ini");
    char value[16] = "-";
    EXPECT_EQ(p.get(size_t{0}, value, sizeof value), 0);  // no list yet
    p.prefetch(keys);
    EXPECT_EQ(p.get(size_t{0}, value, sizeof value), 1);
    EXPECT_STREQ(value, "2");
    EXPECT_EQ(p.get(size_t{1}, value, sizeof value), 0);
    EXPECT_EQ(p.get(size_t{2}, value, sizeof value), 0);
    EXPECT_STREQ(value, "2");
    p.kill();
}

}  // namespace
