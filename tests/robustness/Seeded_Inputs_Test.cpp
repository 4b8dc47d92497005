// Seeded random inputs through every reader of outside input and through the
// command interpreter against the virtual module. The inputs are mutations of
// the fuzz seeds (fuzz/seeds/<reader>) and plain random bytes from a fixed
// seed, so every run feeds the same inputs; the checks are only what must
// hold for any input (see support/Input_Feeders.h), the sanitizer build
// catches the rest.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <ostream>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "files/Time_Source.h"
#include "sim/Sim.h"
#include "support/Input_Feeders.h"
#include "support/Test_Support.h"

namespace zevra_test {
namespace {

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> seeds_of(const std::string& reader) {
    std::vector<Bytes> out;
    const std::string folder = std::string(ZEVRA_SOURCE_DIR) + "/fuzz/seeds/" + reader;
    DIR* d = opendir(folder.c_str());
    if (d == nullptr) return out;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (e->d_name[0] != '.') names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());  // readdir order is not stable
    for (const std::string& n : names) {
        const std::string text = read_file(folder + "/" + n);
        out.emplace_back(text.begin(), text.end());
    }
    return out;
}

// One random edit: overwrite, insert, delete, repeat a piece, cut, or add a
// long run (longer than any fixed buffer of the readers).
void mutate(Bytes& b, std::mt19937& rng) {
    auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
    const uint8_t special[] = {0,   '\n', '\r', ' ', '=', ';', '{',  '}',
                               ':', ',',  '#',  '%', '!', '-', 0xFF, '9'};
    const uint8_t byte =
        (rng() & 1) ? static_cast<uint8_t>(rng()) : special[rng() % sizeof special];
    switch (rng() % 7) {
        case 0:
            if (!b.empty()) b[pick(b.size())] = byte;
            break;
        case 1:
            b.insert(b.begin() + static_cast<long>(pick(b.size() + 1)), byte);
            break;
        case 2:
            if (!b.empty()) b.erase(b.begin() + static_cast<long>(pick(b.size())));
            break;
        case 3:
            if (!b.empty()) {
                const size_t at = pick(b.size()), n = 1 + pick(std::min<size_t>(64, b.size() - at));
                Bytes piece(b.begin() + static_cast<long>(at),
                            b.begin() + static_cast<long>(at + n));
                b.insert(b.begin() + static_cast<long>(pick(b.size() + 1)), piece.begin(),
                         piece.end());
            }
            break;
        case 4:
            b.resize(pick(b.size() + 1));
            break;
        case 5:
            b.insert(b.begin() + static_cast<long>(pick(b.size() + 1)), 1500 + pick(1500), byte);
            break;
        default:
            if (!b.empty()) b[pick(b.size())] ^= static_cast<uint8_t>(1u << (rng() % 8));
            break;
    }
}

std::string printable(const Bytes& b) {
    static const char* const digits = "0123456789ABCDEF";
    std::string s;
    for (size_t i = 0; i < b.size() && i < 200; ++i) {
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s + (b.size() > 200 ? "..." : "");
}

struct Budget {
    const char* reader;
    int inputs;  // the readers that bind a module object per input cost more
};

const Budget BUDGETS[] = {
    {"tp", 60},          {"para_setup", 40},    {"wf", 40},           {"user_data", 50},
    {"signature", 40},   {"eprom_id", 30},      {"intel_hex", 40},    {"fw_info", 40},
    {"sim_entries", 60}, {"command_lines", 25}, {"family_lines", 25}, {"module_replies", 25},
    {"trace_text", 60},  {"sample_file", 60},
};

void PrintTo(const Budget& b, std::ostream* os) {
    *os << b.reader << " x" << b.inputs;
}

// Feeders run in a scratch folder on virtual time; the bindings they keep end
// with the test.
template <class Param>
class Feeder_Test : public ::testing::TestWithParam<Param> {
  protected:
    void SetUp() override { MOL::Time_Source::instance().set_virtual(true); }
    void TearDown() override {
        release_kept_bindings();
        Sim::reset();
    }
    Scratch_Dir dir;
};

class Seeded_Inputs : public Feeder_Test<Budget> {};

TEST_P(Seeded_Inputs, AnyInputKeepsTheReaderWithinBounds) {
    const Budget& b = GetParam();
    Feeder feed = find_feeder(b.reader);
    ASSERT_NE(feed, nullptr);
    const std::vector<Bytes> seeds = seeds_of(b.reader);
    ASSERT_FALSE(seeds.empty()) << "no seed inputs for " << b.reader;
    std::mt19937 rng(0x5EED0000u + static_cast<uint32_t>(std::string(b.reader).size()));
    for (int i = 0; i < b.inputs; ++i) {
        Bytes input;
        if (i % 5 == 4) {  // plain random bytes
            input.resize(rng() % 300);
            for (uint8_t& c : input) c = static_cast<uint8_t>(rng());
        } else {
            input = seeds[static_cast<size_t>(i) % seeds.size()];
            const int edits = 1 + static_cast<int>(rng() % 8);
            for (int e = 0; e < edits; ++e) mutate(input, rng);
        }
        EXPECT_EQ(feed(input.data(), input.size()), "")
            << b.reader << " input " << i << ": " << printable(input);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, Seeded_Inputs, ::testing::ValuesIn(BUDGETS),
                         [](const ::testing::TestParamInfo<Budget>& p) {
                             return std::string(p.param.reader);
                         });

// The line feeders keep their module object from one input to the next; an
// input that closes the connection must not leave the inputs after it talking
// to no module. Each case: the selector of an entry, the module it binds.
struct Kept_Entry {
    const char* name;
    uint8_t selector;
    size_t module;  // index on the feeders' virtual bus
};

void PrintTo(const Kept_Entry& e, std::ostream* os) {
    *os << e.name;
}

class Kept_Binding : public Feeder_Test<Kept_Entry> {};

TEST_P(Kept_Binding, AnInputThatClosesTheConnectionIsFollowedByAFreshBinding) {
    const Kept_Entry& e = GetParam();
    auto feed = [&](const std::string& line) {
        Bytes input{e.selector};
        input.insert(input.end(), line.begin(), line.end());
        return feed_command_lines(input.data(), input.size());
    };
    ASSERT_EQ(feed("!sfr_read 3"), "");
    Sim::Virtual_Module* m = Sim::module(e.module);
    ASSERT_NE(m, nullptr);
    m->clear_received();
    ASSERT_EQ(feed("!sfr_read 3"), "");
    const size_t kept = m->received().size();
    EXPECT_GT(kept, 0u) << "the kept object sent nothing";
    ASSERT_EQ(feed("!usb_purge"), "");
    m->clear_received();
    ASSERT_EQ(feed("!sfr_read 3"), "");
    // Bound afresh: the binding's own transfers and the register read.
    EXPECT_GT(m->received().size(), kept);
    m->clear_received();
    ASSERT_EQ(feed("!sfr_read 3"), "");
    EXPECT_EQ(m->received().size(), kept) << "the fresh binding was not kept";
}

const Kept_Entry KEPT_ENTRIES[] = {
    {"awg", 0x00, 0},
    {"wm", 0x08, 3},
    {"fhm", 0x0C, 4},
};

INSTANTIATE_TEST_SUITE_P(Entries, Kept_Binding, ::testing::ValuesIn(KEPT_ENTRIES),
                         [](const ::testing::TestParamInfo<Kept_Entry>& p) {
                             return std::string(p.param.name);
                         });

// Every reader has a budget here, so none is silently left out.
TEST(Seeded_Inputs_Table, CoversEveryFeeder) {
    size_t n = 0;
    const Named_Feeder* all = feeders(n);
    for (size_t i = 0; i < n; ++i) {
        const bool listed =
            std::any_of(std::begin(BUDGETS), std::end(BUDGETS),
                        [&](const Budget& b) { return std::string(b.reader) == all[i].name; });
        EXPECT_TRUE(listed) << all[i].name;
    }
}

}  // namespace
}  // namespace zevra_test
