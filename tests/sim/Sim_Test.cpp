// The virtual module: configuration, dispatch, replies, state, presence.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "files/Time_Source.h"
#include "files/Utilities.h"
#include "sim/Sim.h"
#include "sim/Sim_Backend.h"
#include "sim/Sim_Handlers.h"
#include "sim/Sim_SRAM.h"
#include "support/Sim_Test_Support.h"
#include "support/Test_Support.h"
#include "usb/UIDC2.h"

using namespace zevra_test;

namespace {

// Test-only command bytes (unused by the system).
struct Counter {
    int calls = 0;
    int last = -1;
};
void on_any(Sim::Virtual_Module& m, const uint8_t* p, size_t) {
    m.state<Counter>().calls++;
    m.state<Counter>().last = 0x100;  // the generic handler ran
    m.reply()[1] = p[1];
}
void on_sub5(Sim::Virtual_Module& m, const uint8_t*, size_t) {
    m.state<Counter>().calls++;
    m.state<Counter>().last = 5;
    m.reply()[1] = 0x55;
}
void silent(Sim::Virtual_Module& m, const uint8_t*, size_t) {
    m.state<Counter>().calls++;
}
ZEVRA_SIM_EP1(0x71, on_any);
ZEVRA_SIM_EP1_SUB(0x71, 0x05, on_sub5);
ZEVRA_SIM_EP1(0x72, silent);

struct Reenumerated {
    int times = 0;
};
void count_reenumeration(Sim::Virtual_Module& m) {
    m.state<Reenumerated>().times++;
}
ZEVRA_SIM_ON_REENUMERATE(count_reenumeration);

int ctrl_b0(Sim::Virtual_Module& m, const USB::Control_Setup& s, uint8_t* data) {
    if (s.request_type & 0x80)
        for (uint16_t i = 0; i < s.length; i++) data[i] = static_cast<uint8_t>(0xC0 + i);
    else
        m.state<Counter>().last = data[0];
    return s.length;
}
ZEVRA_SIM_CONTROL(0xB0, ctrl_b0);

// A test-only entry key, and a module that comes back on its own once
// enough virtual time has passed since it left.
ZEVRA_SIM_ENTRY_KEY("level", [](const std::string& v) { return v == "low" || v == "high"; });
struct Away {
    uint64_t until = 0;
};
void come_back(Sim::Virtual_Module& m) {
    if (!m.attached() && m.has_state<Away>() &&
        MOL::Time_Source::instance().now_ms() >= m.state<Away>().until)
        m.attach();
}
ZEVRA_SIM_ON_ENUMERATE(come_back);

TEST(Sim_Config, entries_give_the_identity_of_their_row) {
    struct Case {
        const char* entry;
        uint16_t vid, pid;
        uint8_t cat, subcat, aux, fw_aux;
        uint32_t sn;
    } cases[] = {
        {"AWG_KE:7", 0x5168, 0x100, 1, 5, 1, 0, 7},
        {"AWG_KE:7:aux=3", 0x5168, 0x100, 1, 5, 3, 0, 7},
        {"AWG_KB:2:subcat=2:aux=2", 0x5168, 0x100, 1, 2, 2, 0, 2},
        {"AWG_KA:0x10:pid=0x102", 0x5168, 0x102, 1, 2, 0, 0, 16},
        {" DSM_KB : 3 : vid=0x5555 ", 0x5555, 0x101, 3, 1, 0, 0, 3},
        {"DST_KA:255:fwaux=255", 0x5168, 0x101, 5, 1, 0, 255, 255},
        {"DSM_KB-4:1:aux=1", 0x5168, 0x101, 3, 3, 1, 0, 1},
        {"FHM_KA:4", 0x5168, 0x004, 7, 0, 0, 0, 4},
        {"WM_KA:4:subcat=2", 0x5168, 0x002, 7, 2, 0, 0, 4},
        {"FX2:0", 0x04B4, 0x8613, 0, 0, 0, 0, 0},
        {"FX2:5>DSM_KB", 0x04B4, 0x8613, 0, 0, 0, 0, 5},
        {"FX2:5:after=DSM_KB", 0x04B4, 0x8613, 0, 0, 0, 0, 5},
    };
    for (const Case& c : cases) {
        std::string error;
        ASSERT_TRUE(Sim::configure(c.entry, &error)) << c.entry << ": " << error;
        ASSERT_EQ(Sim::count(), 1u);
        const Sim::Identity& id = Sim::module(0)->identity();
        EXPECT_EQ(id.vid, c.vid) << c.entry;
        EXPECT_EQ(id.pid, c.pid) << c.entry;
        EXPECT_EQ(id.cat, c.cat) << c.entry;
        EXPECT_EQ(id.subcat, c.subcat) << c.entry;
        EXPECT_EQ(id.aux, c.aux) << c.entry;
        EXPECT_EQ(id.fw_aux, c.fw_aux) << c.entry;
        EXPECT_EQ(id.sn, c.sn) << c.entry;
        EXPECT_EQ(id.has_firmware, c.vid != 0x04B4) << c.entry;
    }
    const char* const after[][2] = {
        {"FX2:5>DSM_KB", "DSM_KB"}, {"FX2:5:after=AWG_KE", "AWG_KE"}, {"FX2:5", ""}};
    for (const auto& a : after) {
        ASSERT_TRUE(Sim::configure(a[0]));
        EXPECT_EQ(Sim::module(0)->identity().after_load, a[1]) << a[0];
    }
    Sim::reset();
}

TEST(Sim_Config, registered_entry_keys_are_kept_in_the_identity) {
    Sim_Bus bus("AWG_KE:7:level=high,AWG_KA:3");
    EXPECT_EQ(bus.module(7).identity().options.at("level"), "high");
    EXPECT_TRUE(bus.module(3).identity().options.empty());
    std::string error;
    EXPECT_FALSE(Sim::configure("AWG_KE:7:level=mid", &error));
    EXPECT_EQ(error, "ZEVRA_SIM entry 'AWG_KE:7:level=mid': bad value for 'level'");
}

TEST(Sim_Config, every_model_of_the_table_is_accepted_in_order) {
    size_t n = 0;
    const Sim::Model_Row* rows = Sim::models(n);
    std::string entries;
    for (size_t i = 0; i < n; i++)
        entries += (i ? "," : "") + std::string(rows[i].model) + ":" + std::to_string(i);
    Sim_Bus bus(entries);
    ASSERT_EQ(Sim::count(), n);
    for (size_t i = 0; i < n; i++) {
        EXPECT_EQ(Sim::module(i)->identity().model, rows[i].model);
        EXPECT_EQ(Sim::module(i)->identity().pid, rows[i].pid);
    }
}

TEST(Sim_Config, malformed_entries_are_refused_whole) {
    const char* bad[] = {
        "AWG_KE",
        "AWG_KE:",
        "AWG_KE:256",
        "AWG_KE:x",
        "AWG_KE:-1",
        "NOPE:1",
        "AWG_KE:7:aux",
        "AWG_KE:7:aux=300",
        "AWG_KE:7:color=1",
        "AWG_KE:7,,AWG_KA:3",
        "AWG_KA:3,AWG_KE:7:pid=0x10000",
        "awg_ke:7",
        "AWG_KE:0x",
        "AWG_KE:7:aux=",
        "FX2:0>NOPE",
        "FX2:0:after=NOPE",
        "FX2:>AWG_KE",
        "AWG_KE:7:level=x",
    };
    Sim_Bus bus("AWG_KA:1,AWG_KB:2");
    for (const char* entry : bad) {
        std::string error;
        EXPECT_FALSE(Sim::configure(entry, &error)) << entry;
        EXPECT_EQ(error.rfind("ZEVRA_SIM entry '", 0), 0u) << entry << ": " << error;
        EXPECT_EQ(Sim::count(), 2u) << entry << ": nothing is half-configured";
        EXPECT_EQ(Sim::module(0)->identity().model, "AWG_KA");
        EXPECT_EQ(Sim::add(entry, &error), nullptr) << entry;
    }
    std::string error;
    Sim::configure("AWG_KE:7,BAD:3", &error);
    EXPECT_EQ(error, "ZEVRA_SIM entry 'BAD:3': unknown model 'BAD'");
}

TEST(Sim_Config, two_modules_of_one_serial_number_on_one_bus_are_refused) {
    std::string error;
    // AWG_KA and AWG_KE share the product id: discovery could not tell them apart.
    EXPECT_FALSE(Sim::configure("AWG_KE:7,DSM_KB:3,AWG_KA:7", &error));
    EXPECT_EQ(error,
              "ZEVRA_SIM entry 'AWG_KA:7': serial number 7 is already on the bus as 5168:0100 "
              "(two modules of one serial number cannot be told apart)");
    EXPECT_FALSE(Sim::configure("AWG_KE:7,AWG_KE:7", &error));
    // Another product id, or another serial number, is another module.
    EXPECT_TRUE(Sim::configure("AWG_KE:7,DSM_KB:7,AWG_KA:8", &error)) << error;
    EXPECT_EQ(Sim::add("AWG_KA:8", &error), nullptr);
    EXPECT_NE(error.find("serial number 8 is already on the bus"), std::string::npos) << error;
    EXPECT_NE(Sim::add("AWG_KA:9", &error), nullptr) << error;
    Sim::reset();
}

// What a refusal quotes of the entry, the entry itself or a part of it (a
// model, a key), reaches the terminal escaped and never at full length.
TEST(Sim_Config, refusals_quote_the_entry_escaped_and_cut) {
    struct Case {
        const char* what;
        std::string entries, error;
    };
    const std::string long_key(5000, 'k');
    const Case cases[] = {
        {"model", "AW\x1BG:3", "ZEVRA_SIM entry 'AW\\x1BG:3': unknown model 'AW\\x1BG'"},
        {"key", "AWG_KE:7:co\tlor=1",
         "ZEVRA_SIM entry 'AWG_KE:7:co\\tlor=1': unknown key 'co\\tlor'"},
        {"clash",
         "AWG_KE:7,AWG_KE:7:name=a\x07"
         "b",
         "ZEVRA_SIM entry 'AWG_KE:7:name=a\\x07b': serial number 7 is already on the bus as "
         "5168:0100 (two modules of one serial number cannot be told apart)"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Sim::configure(c.entries, &error)) << c.what;
        EXPECT_EQ(error, c.error) << c.what;
    }
    std::string error;
    EXPECT_FALSE(Sim::configure("AWG_KE:7:" + long_key + "=1", &error));
    EXPECT_LT(error.size(), 4 * MOL::ECHO_MAX) << error.size();  // not the 10000 given
    EXPECT_NE(error.find("more characters)"), std::string::npos) << error;
    Sim::reset();
}

TEST(Sim_Config, time_is_virtual_while_configured) {
    if (const char* real = std::getenv("ZEVRA_SIM_REALTIME"); real && std::string(real) == "1")
        GTEST_SKIP() << "ZEVRA_SIM_REALTIME=1";
    {
        Sim_Bus bus("AWG_KE:7");
        MOL::Time_Source& t = MOL::Time_Source::instance();
        ASSERT_TRUE(t.is_virtual());
        const uint64_t before = t.now_ms();
        MOL::my_delay(3600u * 1000u);  // an hour, at once
        MOL::my_sleep(1000);
        EXPECT_EQ(t.now_ms() - before, 3601000u);
    }
    EXPECT_FALSE(MOL::Time_Source::instance().is_virtual());
}

struct Dispatch : ::testing::Test {
    Scratch_Dir dir;
    Sim_Bus bus{"AWG_KE:7,AWG_KA:3"};
    USB::UIDC2 usb;
    void SetUp() override { usb.ini_sn(0x100, 7); }
    uint8_t reply_byte(int i) {
        uint8_t r[64];
        usb.read_EP1(r);
        return r[i];
    }
};

TEST_F(Dispatch, sub_command_handler_wins_over_the_command_handler) {
    Sim::Virtual_Module& m = bus.module(7);
    struct Case {
        uint8_t sub;
        int handler;
        uint8_t reply1;
    } cases[] = {{0x05, 5, 0x55}, {0x06, 0x100, 0x06}, {0x00, 0x100, 0x00}};
    for (const Case& c : cases) {
        usb.cpu_command1(0x71, c.sub);
        EXPECT_EQ(m.state<Counter>().last, c.handler) << int(c.sub);
        EXPECT_EQ(reply_byte(1), c.reply1) << int(c.sub);
    }
    usb.cpu_command0(0x71);  // a two-byte packet: byte 1 is 0, no sub 0 handler
    EXPECT_EQ(m.state<Counter>().last, 0x100);
    EXPECT_EQ(m.state<Counter>().calls, 4);
    EXPECT_FALSE(bus.module(3).has_state<Counter>()) << "state belongs to one module";
}

TEST_F(Dispatch, only_a_prepared_reply_is_read_and_only_once) {
    usb.cpu_command1(0x71, 0x42);
    usb.cpu_command0(0x72);  // answers nothing: the prepared reply stays
    usb.cpu_command0(0x3E);  // unknown: accepted silently
    EXPECT_EQ(reply_byte(1), 0x42);
    EXPECT_EQ(reply_byte(1), 0x00);
    EXPECT_EQ(bus.module(7).state<Counter>().calls, 2);
}

// A test-only command answering with three packets, then taking the next
// two endpoint-1 packets as data.
struct Data_Seen {
    std::vector<uint8_t> first_bytes;
};
void take_data(Sim::Virtual_Module& m, const uint8_t* p, size_t) {
    m.state<Data_Seen>().first_bytes.push_back(p[0]);
}
void three_replies_then_data(Sim::Virtual_Module& m, const uint8_t*, size_t) {
    m.reply()[0] = 1;
    const uint8_t two = 2, three = 3;
    m.queue_reply(&two, 1);
    m.queue_reply(&three, 1);
    Sim::claim_ep1(m, 2, take_data);
}
ZEVRA_SIM_EP1(0x74, three_replies_then_data);

TEST_F(Dispatch, queued_replies_and_claimed_data_packets) {
    Sim::Virtual_Module& m = bus.module(7);
    usb.cpu_command0(0x74);
    usb.cpu_command1(0x71, 0x09);  // claimed: data, not a command
    usb.cpu_command0(0x72);        // claimed too
    usb.cpu_command0(0x72);        // a command again
    EXPECT_EQ(m.state<Data_Seen>().first_bytes, (std::vector<uint8_t>{0x71, 0x72}));
    EXPECT_EQ(m.state<Counter>().calls, 1) << "only the last packet reached the command table";
    const uint8_t expected[] = {1, 2, 3, 0};
    for (uint8_t e : expected) EXPECT_EQ(reply_byte(0), e);

    usb.cpu_command0(0x74);
    usb.cpu_command1(0x71, 0);     // claimed
    usb.cpu_command1(0x71, 0);     // claimed
    usb.cpu_command1(0x71, 0x42);  // answers: a fresh reply drops the queue
    EXPECT_EQ(reply_byte(1), 0x42);
    EXPECT_EQ(reply_byte(0), 0);
}

TEST_F(Dispatch, control_handlers_see_both_directions) {
    const uint32_t out[2] = {0x9A, 0x01};
    usb.write_ram(0xB0, 0x1234, 2, out);
    EXPECT_EQ(bus.module(7).state<Counter>().last, 0x9A);
    // read_fw uses 0xA9; drive 0xB0 in through the module's dispatch directly.
    uint8_t data[3] = {};
    USB::Control_Setup in{0xC0, 0xB0, 0, 0, 3};
    EXPECT_EQ(Sim::dispatch_control(bus.module(7), in, data), 3);
    EXPECT_EQ(data[2], 0xC2);
    USB::Control_Setup unknown{0xC0, 0xB7, 0, 0, 3};
    EXPECT_EQ(Sim::dispatch_control(bus.module(7), unknown, data), 3) << "no handler: full length";
}

TEST_F(Dispatch, an_unprogrammed_module_answers_no_identity) {
    Sim::add("FX2:0");
    USB::UIDC2 fx2;
    fx2.ini_generic();
    ASSERT_TRUE(fx2.is_device_exist());
    fx2.write(0xFF, fx2.word_buffer);
    uint32_t first = 1;
    fx2.read(first, fx2.word_buffer);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(fx2.word_buffer[0], 0u);
}

TEST(Sim_Presence, reenumeration_brings_the_module_back_as_something_else) {
    Scratch_Dir dir;
    Sim_Bus bus("FX2:12>AWG_KE");
    USB::UIDC2 usb;
    usb.ini_generic();
    ASSERT_TRUE(usb.is_device_exist());
    Sim::Virtual_Module& m = *Sim::module(0);
    Sim::Identity next;
    ASSERT_TRUE(Sim::model_identity(m.identity().after_load, m.identity().sn, &next));
    m.identity() = next;
    m.reenumerate();
    EXPECT_EQ(m.state<Reenumerated>().times, 1);
    m.clear_received();
    usb.cpu_command0(0x14);
    EXPECT_TRUE(m.received().empty()) << "the handle of before the re-enumeration is dead";
    usb.ini_sn(0x100, 12);
    ASSERT_TRUE(usb.is_device_exist());
    EXPECT_EQ(usb.di.name, "AWG_KE");
}

TEST(Sim_Presence, enumeration_hooks_let_a_module_return_after_a_while) {
    if (const char* real = std::getenv("ZEVRA_SIM_REALTIME"); real && std::string(real) == "1")
        GTEST_SKIP() << "ZEVRA_SIM_REALTIME=1";
    Scratch_Dir dir;
    Sim_Bus bus("AWG_KE:7");
    Sim::Virtual_Module& m = bus.module(7);
    m.detach();
    m.state<Away>().until = MOL::Time_Source::instance().now_ms() + 2000;
    USB::UIDC2 usb;
    usb.ini_sn(0x100, 7);
    EXPECT_FALSE(usb.is_device_exist());
    MOL::my_sleep(1000);
    usb.ini_sn(0x100, 7);
    EXPECT_FALSE(usb.is_device_exist());
    MOL::my_sleep(1000);
    usb.ini_sn(0x100, 7);
    EXPECT_TRUE(usb.is_device_exist());
}

TEST(Sim_Presence, reset_and_reconfigure_kill_open_handles) {
    Scratch_Dir dir;
    Sim::configure("AWG_KA:3");
    USB::UIDC2 usb;
    usb.ini_sn(0x100, 3);
    Sim::configure("AWG_KA:3");
    usb.cpu_command0(0xFD);
    EXPECT_TRUE(Sim::find(3)->received().empty());
    Sim::reset();
    EXPECT_EQ(Sim::find(3), nullptr);
    EXPECT_FALSE(Sim::active());
    usb.cpu_command0(0xFD);  // the module is gone; nothing happens
}

TEST(Sim_Registration, no_two_handlers_claim_one_key) {
    const size_t before = Sim::registration_conflicts().size();
    Sim::register_ep1(0x73, Sim::ANY_SUB, silent, "test one");
    Sim::register_ep1(0x73, Sim::ANY_SUB, on_any, "test two");
    ASSERT_EQ(Sim::registration_conflicts().size(), before + 1);
    EXPECT_EQ(Sim::registration_conflicts().back(), "ep1 73 in test two");
    // Every handler linked into this program (the library's and these tests')
    // claims a key of its own.
    for (size_t i = 0; i < before; i++) ADD_FAILURE() << Sim::registration_conflicts()[i];
}

TEST(Sim_History, keeps_the_last_transfers) {
    Sim::Virtual_Module m(Sim::Identity{});
    for (int i = 0; i < int(Sim::Virtual_Module::HISTORY) + 10; i++)
        m.record({Sim::Received::EP1, {static_cast<uint8_t>(i & 0xFF)}, {}});
    ASSERT_EQ(m.received().size(), Sim::Virtual_Module::HISTORY);
    EXPECT_EQ(m.received().front().data[0], 10);
    EXPECT_EQ(m.last_ep1(), std::vector<uint8_t>{
                                static_cast<uint8_t>((Sim::Virtual_Module::HISTORY + 9) & 0xFF)});
}

TEST(Sim_History, reused_entries_hold_only_the_new_transfer) {
    Sim::Virtual_Module m(Sim::Identity{});
    const size_t total = Sim::Virtual_Module::HISTORY + 300;
    for (size_t i = 0; i < total; i++) {
        // Lengths vary so a reused buffer is sometimes longer than the new data.
        std::vector<uint8_t> bytes(i % 7 == 0 ? 1023 : i % 5, static_cast<uint8_t>(i));
        m.record(i % 3 == 0 ? Sim::Received::EP2 : Sim::Received::EP1, bytes.data(), bytes.size());
    }
    ASSERT_EQ(m.received().size(), Sim::Virtual_Module::HISTORY);
    size_t i = total - Sim::Virtual_Module::HISTORY;
    for (const Sim::Received& r : m.received()) {
        EXPECT_EQ(r.kind, i % 3 == 0 ? Sim::Received::EP2 : Sim::Received::EP1) << i;
        EXPECT_EQ(r.data, std::vector<uint8_t>(i % 7 == 0 ? 1023 : i % 5, static_cast<uint8_t>(i)))
            << i;
        i++;
    }
}

// The history against a plain deque, asked for between runs of transfers
// of every size (longer than a slot, empty, more than the history between
// two calls), and after clearing.
TEST(Sim_History, received_shows_what_a_plain_deque_of_the_transfers_holds) {
    constexpr size_t H = Sim::Virtual_Module::HISTORY;
    Sim::Virtual_Module m(Sim::Identity{});
    std::deque<Sim::Received> ref;
    const std::deque<Sim::Received>& view = m.received();
    size_t next = 0;
    auto add = [&](size_t count) {
        for (size_t k = 0; k < count; ++k, ++next) {
            const size_t n = next % 11 == 0 ? 2000 : next % 13 == 0 ? 0 : 1 + next % 1024;
            std::vector<uint8_t> bytes(n);
            for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(next * 31 + i);
            const Sim::Received::Kind kind = next % 3 == 0   ? Sim::Received::CONTROL
                                             : next % 3 == 1 ? Sim::Received::EP2
                                                             : Sim::Received::EP1;
            USB::Control_Setup setup{};
            setup.value = static_cast<uint16_t>(next);
            m.record(kind, bytes.data(), n, setup);
            ref.push_back(Sim::Received{kind, bytes, setup});
            if (ref.size() > H) ref.pop_front();
        }
    };
    const size_t runs[] = {1, 5, 300, H - 306, 1, 2 * H + 17, 0, 77, H, 3};
    for (size_t r = 0; r < sizeof runs / sizeof runs[0]; ++r) {
        if (r == 7) {
            m.clear_received();
            ref.clear();
        }
        add(runs[r]);
        ASSERT_EQ(&m.received(), &view);
        ASSERT_EQ(view.size(), ref.size()) << "after run " << r;
        for (size_t i = 0; i < ref.size(); ++i) {
            ASSERT_EQ(view[i].kind, ref[i].kind) << "run " << r << " entry " << i;
            ASSERT_EQ(view[i].setup.value, ref[i].setup.value) << "run " << r << " entry " << i;
            ASSERT_EQ(view[i].data, ref[i].data) << "run " << r << " entry " << i;
        }
        std::vector<uint8_t> last;
        for (auto it = ref.rbegin(); it != ref.rend(); ++it)
            if (it->kind == Sim::Received::EP1) {
                last = it->data;
                break;
            }
        EXPECT_EQ(m.last_ep1(), last) << "after run " << r;
    }
}

// The SRAM words against a plain vector, across the edges of the memory's blocks.
TEST(Sim_Word_Memory, matches_a_plain_vector_across_blocks) {
    constexpr size_t B = Sim::Word_Memory::CHUNK_WORDS;
    struct Step {
        size_t resize;     // size before the write (0: keep)
        size_t at, count;  // words written
    } steps[] = {
        {5000, 0, 5000},                // one short block, three bytes a word
        {B + 10, 4990, B - 4990 + 10},  // grows past a block edge
        {3 * B + 7, B - 3, 2 * B + 8},  // spans three edges, one write
        {0, 2 * B, 1},                  // a single word inside
        {B / 2, 0, 0},                  // shrinks inside the first block
        {2 * B, B / 2 - 1, 2},          // grows again: the dropped words read 0
    };
    Sim::Word_Memory mem;
    std::vector<uint32_t> ref;
    uint32_t next = 1;
    for (const Step& st : steps) {
        if (st.resize) {
            mem.resize(st.resize);
            ref.resize(st.resize, 0);
        }
        std::vector<uint8_t> bytes;
        for (size_t k = 0; k < st.count; k++) {
            const uint32_t w = (next++ * 2654435761u) & 0xFFFFFFu;
            ref[st.at + k] = w;
            bytes.push_back(static_cast<uint8_t>(w));
            bytes.push_back(static_cast<uint8_t>(w >> 8));
            bytes.push_back(static_cast<uint8_t>(w >> 16));
        }
        mem.set_bytes(st.at, bytes.data(), st.count);
        // Three bytes a word held at most (words never written inside the
        // size are not held).
        EXPECT_LE(mem.bytes(), 3 * ref.size());
        if (&st == &steps[0]) {
            EXPECT_EQ(mem.bytes(), 3u * 5000u);
        }
        ASSERT_EQ(mem.size(), ref.size());
        ASSERT_EQ(mem.to_vector(), ref)
            << "after the step writing " << st.count << " words at " << st.at;
    }
    // Words of a block after its last written one read 0; set extends it.
    mem.resize(3 * B);
    EXPECT_EQ(mem[3 * B - 1], 0u);
    mem.set(2 * B + 100, 0x123456);
    EXPECT_EQ(mem[2 * B + 99], 0u);
    EXPECT_EQ(mem[2 * B + 100], 0x123456u);
    mem.set(B, 0xABCDEF);
    EXPECT_EQ(mem[B], 0xABCDEFu);
    ref.resize(3 * B, 0);
    ref[2 * B + 100] = 0x123456;
    ref[B] = 0xABCDEF;
    EXPECT_EQ(mem.to_vector(), ref);
    Sim::Word_Memory other;
    other.swap(mem);
    EXPECT_TRUE(mem.empty());
    EXPECT_EQ(other[B], 0xABCDEFu);
    EXPECT_EQ(other.size(), ref.size());
}

// A block that another memory gave back to the pool holds none of its words.
TEST(Sim_Word_Memory, a_reused_block_reads_only_its_own_words) {
    constexpr size_t B = Sim::Word_Memory::CHUNK_WORDS;
    const std::vector<uint8_t> ones(3 * 2 * B, 0xFF);  // two blocks of three-byte words
    {
        Sim::Word_Memory first;
        first.resize(2 * B);
        first.set_bytes(0, ones.data(), 2 * B);
    }
    Sim::Word_Memory second;
    second.resize(2 * B);
    second.set(B - 1, 0x000001);  // the words before it in its block were never written
    second.set(B + 10, 0x000002);
    std::vector<uint32_t> ref(2 * B, 0);
    ref[B - 1] = 0x000001;
    ref[B + 10] = 0x000002;
    EXPECT_EQ(second.to_vector(), ref);
    EXPECT_EQ(second.bytes(), 3 * B + 3 * 11);
}

// The CLI over the environment: what a user types.
std::string run(const std::string& command, int* rc) {
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) out += buf;
    int status = pclose(p);
    *rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

TEST(Zevra_List, lists_the_modules_of_ZEVRA_SIM) {
    Scratch_Dir dir;
    const std::string zevra = std::string(ZEVRA_BINARY_DIR) + "/zevra list";
    struct Case {
        const char* env;
        int rc;
        const char* output;
    } cases[] = {
        {"ZEVRA_SIM=AWG_KE:7,AWG_KA:3", 0,
         "PID 0100 SN 7 AWG_KE cat 1 subcat 5 aux 1 family awg (VID 5168)\n"
         "PID 0100 SN 3 AWG_KA cat 1 subcat 2 aux 0 family awg (VID 5168)\n"},
        {"ZEVRA_SIM=FX2:0,WM_KA:2:subcat=2", 0,
         "FX2 04B4:8613 unprogrammed microcontroller\n"
         "PID 0002 SN 2 WM_KA cat 7 subcat 2 aux 0 family wm (VID 5168)\n"},
        {"ZEVRA_SIM=DSM_KB:1,DST_KA:2,DSM_KC:3,SYN_KA:4,FHM_KA:5", 0,
         "PID 0101 SN 1 DSM_KB cat 3 subcat 1 aux 0 family dsm (VID 5168)\n"
         "PID 0101 SN 2 DST_KA cat 5 subcat 1 aux 0 family dst (VID 5168)\n"
         "PID 0101 SN 3 DSM_KC cat 4 subcat 0 aux 0 family dsm2 (VID 5168)\n"
         "PID 0101 SN 4 SYN_KA cat 6 subcat 0 aux 0 family syn (VID 5168)\n"
         "PID 0004 SN 5 FHM_KA cat 7 subcat 0 aux 0 family fhm (VID 5168)\n"},
        {"ZEVRA_SIM=' '", 0, "No Zevra module found\n"},
        {"ZEVRA_SIM=AWG_KE:7,BAD:3", 2, "ZEVRA_SIM entry 'BAD:3': unknown model 'BAD'\n"},
    };
    for (const Case& c : cases) {
        int rc = -1;
        EXPECT_EQ(run(std::string(c.env) + " " + zevra + " 2>&1", &rc), c.output) << c.env;
        EXPECT_EQ(rc, c.rc) << c.env;
    }
}

}  // namespace
