// EEPROM identity block, identity file, boot-memory writer and the
// microcontroller commands, through the virtual module.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "hardware/Module_EPROM.h"
#include "hardware/Module_FPGA.h"
#include "hardware/Module_USB_CPU.h"
#include "sim/Sim_CPU.h"
#include "sim/Sim_EEPROM.h"
#include "sim/Sim_FX2.h"
#include "support/Module_Rig.h"

using zevra_test::hex;
using zevra_test::Module_Rig;
using zevra_test::Packet;
using Strings = std::vector<std::string>;
using namespace std::string_literals;

namespace {

struct Eprom_Rig : Module_Rig {
    MOL::Module_EPROM eprom{usb, log};
    Sim::Sim_EEPROM& chip() { return sim<Sim::Sim_EEPROM>(); }
    // Block 7 as the host built it: the stored bytes with the substitution undone.
    std::vector<uint8_t> plain_block() {
        std::vector<uint8_t> out;
        for (uint8_t b : chip().blocks[7]) out.push_back(MOL::Module_EPROM::id_restore(b));
        return out;
    }
    std::string text_at(size_t at, size_t n) {
        std::vector<uint8_t> b = plain_block();
        return std::string(reinterpret_cast<const char*>(b.data() + at), n);
    }
};

const char* const FULL_ID =
    "model AWG_KE_Extended_Range\n"
    "company Example Labs\n"
    "alias Bench 3\n"
    "sn 1234\n"
    "year 9\n"
    "month 3\n"
    "date 7\n"
    "build 12\n"
    "build_sub 4\n"
    "cat 1\n"
    "cat_sub 5\n"
    "cat_aux 2\n"
    "option 12 34\n"
    "configuration 01 02 03 04 A5 B6 C7 FF\n"
    "key 4660\n";

}  // namespace

TEST(Module_EPROM, SubstitutionIsOneToOneAndInverted) {
    std::set<uint8_t> images;
    for (int b = 0; b < 256; ++b) {
        uint8_t s = MOL::Module_EPROM::id_substitute(static_cast<uint8_t>(b));
        images.insert(s);
        EXPECT_EQ(MOL::Module_EPROM::id_restore(s), b);
    }
    EXPECT_EQ(images.size(), 256u);
    EXPECT_NE(MOL::Module_EPROM::id_substitute(0), 0);
}

TEST(Module_EPROM, IdentityFileRoundTrip) {
    Eprom_Rig rig;
    zevra_test::write_file(rig.dir.file("unit.id"), FULL_ID);
    rig.eprom.eprom_id_file("unit");
    rig.eprom.eprom_id_set();
    Strings sent = rig.ep1_hex();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], "F9 00");
    EXPECT_EQ(sent[1], "C8 F0 07 00");
    // The halves travel substituted.
    EXPECT_NE(rig.chip().blocks[7][0], 'Z');

    std::vector<uint8_t> b = rig.plain_block();
    EXPECT_EQ(rig.text_at(0, 8), "ZeVrAmRk");
    EXPECT_EQ(rig.text_at(8, 16), std::string("AWG_KE_Extended", 15) + '\0');
    EXPECT_EQ(b[24] | b[25] << 8, 1234);
    EXPECT_EQ(hex(&b[26], 4), "09 00 03 07");
    EXPECT_EQ(hex(&b[30], 8), "0C 00 04 01 05 02 12 34");
    EXPECT_EQ(hex(&b[46], 8), "01 02 03 04 A5 B6 C7 FF");
    EXPECT_EQ(b[62] | b[63] << 8, 4660);
    EXPECT_EQ(rig.text_at(64, 13), "Example Labs\0"s.substr(0, 13));
    EXPECT_EQ(rig.text_at(96, 8), "Bench 3"s + '\0');

    MOL::Module_EPROM back(rig.usb, rig.log);
    rig.clear();
    back.eprom_id_get();
    EXPECT_EQ(rig.ep1_hex(), (Strings{"F9 00", "C8 F1 07 00"}));
    EXPECT_STREQ(back.eprom_id_pilot, "ZeVrAmRk");
    EXPECT_STREQ(back.eprom_id_model, "AWG_KE_Extended");
    EXPECT_STREQ(back.eprom_id_company, "Example Labs");
    EXPECT_STREQ(back.eprom_id_alias, "Bench 3");
    EXPECT_EQ(back.eprom_id_sn, 1234u);
    EXPECT_EQ(back.eprom_id_year, 2009);
    EXPECT_EQ(back.eprom_id_month, 3);
    EXPECT_EQ(back.eprom_id_date, 7);
    EXPECT_EQ(back.eprom_id_build, 12);
    EXPECT_EQ(back.eprom_id_build_sub, 4);
    EXPECT_EQ(back.eprom_id_cat, 1);
    EXPECT_EQ(back.eprom_id_cat_sub, 5);
    EXPECT_EQ(back.eprom_id_cat_aux, 2);
    EXPECT_EQ(back.eprom_id_option, 0x3412u);
    EXPECT_EQ(hex(back.eprom_id_configuration, 8), "01 02 03 04 A5 B6 C7 FF");
    EXPECT_EQ(back.eprom_id_key, 4660u);

    // Writing back what was read keeps the year offset.
    back.eprom_id_set();
    EXPECT_EQ(hex(&rig.plain_block()[26], 2), "09 00");

    const std::string log = rig.log_text();
    const char* lines[] = {
        "EPROM ID File: unit.id\n",
        "cat_sub:  5\n",
        "Configurationj: 01 02 03 04 A5 B6 C7 FF \n",
        "================================== ID Report ===================================\n",
        "Pilot: .Z.e.V.r.A.m.R.k\n",
        "Model\t\t: AWG_KE_Extended\n",
        "SN\t\t\t: 1234\n",
        "Date\t\t: 2009:03:07\n",
        "Build\t\t: EB12_04\n",
        "CAT\t\t: 01.05.02\n",
        "Option\t\t: 12 34\n",
        "KEY:   1234\n",
        "--------------------------------------------------------------------------------\nCompany:"
        " Example Labs\n",
        "Alias:   Bench "
        "3\n================================================================================\n",
    };
    for (const char* l : lines) EXPECT_NE(log.find(l), std::string::npos) << l;
}

// The values are the reader's: blanks before a comment stay part of a text
// (they were cut, and the block lost the model's eighth byte).
TEST(Module_EPROM, TextValuesKeepTheirTrailingBlanks) {
    Eprom_Rig rig;
    zevra_test::write_file(rig.dir.file("blank.id"),
                           "model = Foo Bar ; c\nalias=Bench 3  \nsn 12 ; serial\n");
    rig.eprom.eprom_id_file("blank");
    EXPECT_STREQ(rig.eprom.eprom_id_model, "Foo Bar ");
    EXPECT_STREQ(rig.eprom.eprom_id_alias, "Bench 3  ");
    EXPECT_EQ(rig.eprom.eprom_id_sn, 12u);
    rig.eprom.eprom_id_set();
    EXPECT_EQ(rig.text_at(8, 16), std::string("Foo Bar ") + std::string(8, '\0'));
}

TEST(Module_EPROM, MissingKeysTakeDefaults) {
    struct Default_Case {
        const char* name;
        const char* file;  // nullptr: no file at all
    };
    const Default_Case cases[] = {{"no model or company line", "sn 5\nalias X\n"},
                                  {"no file", nullptr}};
    for (const Default_Case& c : cases) {
        SCOPED_TRACE(c.name);
        Eprom_Rig rig;
        if (c.file) zevra_test::write_file(rig.dir.file("part.id"), c.file);
        rig.eprom.set_eprom_id_year(44);
        rig.eprom.eprom_id_file("part");
        EXPECT_STREQ(rig.eprom.eprom_id_model, "Zevra Module");
        EXPECT_STREQ(rig.eprom.eprom_id_company, MOL::Module_EPROM::DEFAULT_COMPANY);
        EXPECT_EQ(rig.eprom.eprom_id_key, MOL::Module_EPROM::DEFAULT_KEY);
        EXPECT_EQ(rig.eprom.eprom_id_year, 0);
        EXPECT_EQ(rig.eprom.eprom_id_option, 0u);
        rig.eprom.eprom_id_set();
        EXPECT_EQ(rig.text_at(8, 16), std::string("Zevra Module") + std::string(4, '\0'));
    }
    // The defaults are settings.
    Eprom_Rig rig;
    rig.eprom.set_default_company("Other Works");
    rig.eprom.set_default_key(0x0BAD);
    rig.eprom.eprom_id_file("absent");
    EXPECT_STREQ(rig.eprom.eprom_id_company, "Other Works");
    EXPECT_EQ(rig.eprom.eprom_id_key, 0x0BADu);
}

TEST(Module_EPROM, UnsetTextsAndLongTextsWhenWriting) {
    Eprom_Rig rig;
    rig.eprom.set_eprom_id_alias(std::string(40, 'a').c_str());
    rig.eprom.eprom_id_set();
    EXPECT_EQ(rig.text_at(8, 13), std::string("Zevra Module") + '\0');
    EXPECT_EQ(rig.text_at(64, 18), std::string(MOL::Module_EPROM::DEFAULT_COMPANY) + '\0');
    EXPECT_EQ(rig.text_at(96, 32), std::string(31, 'a') + '\0');
    rig.eprom.set_eprom_id_alias("");
    rig.eprom.eprom_id_set();
    EXPECT_EQ(rig.text_at(96, 15), std::string("Generic Module") + '\0');
}

TEST(Module_EPROM, BlockWithoutZerosIsReadWithinItsFields) {
    Eprom_Rig rig;
    std::array<uint8_t, 128> raw;
    raw.fill(MOL::Module_EPROM::id_substitute('Q'));
    rig.chip().blocks[7] = raw;
    rig.eprom.eprom_id_get();
    EXPECT_EQ(std::string(rig.eprom.eprom_id_pilot), std::string(8, 'Q'));
    EXPECT_EQ(std::string(rig.eprom.eprom_id_model), std::string(15, 'Q'));
    EXPECT_EQ(std::string(rig.eprom.eprom_id_company), std::string(31, 'Q'));
    EXPECT_EQ(std::string(rig.eprom.eprom_id_alias), std::string(31, 'Q'));
    EXPECT_EQ(rig.eprom.eprom_id_build, 'Q');  // only byte 30 is read
}

TEST(Module_EPROM, WithoutEepromNothingIsWrittenOrRead) {
    Eprom_Rig rig;
    rig.chip().present = false;
    rig.eprom.set_eprom_id_model("Kept");
    EXPECT_FALSE(rig.eprom.eprom_does_exist());
    rig.eprom.eprom_id_set();
    rig.eprom.eprom_id_get();
    EXPECT_EQ(rig.ep1_hex(), (Strings{"F9 00", "F9 00", "F9 00"}));
    EXPECT_TRUE(rig.chip().blocks.empty());
    EXPECT_STREQ(rig.eprom.eprom_id_model, "Kept");
    EXPECT_NE(rig.log_text().find("Module_Common::eprom_id_get::No EPROM exist!!\n"),
              std::string::npos);
}

TEST(Module_EPROM, FileToEpromChunks) {
    struct Chunk_Case {
        size_t size;
        std::vector<std::pair<uint16_t, uint16_t>> writes;
    };
    const Chunk_Case cases[] = {
        {130, {{0x9000, 64}, {0x9040, 64}, {0x9080, 2}}},
        {64, {{0x9000, 64}}},
        {0, {}},
    };
    for (const Chunk_Case& c : cases) {
        SCOPED_TRACE(c.size);
        Eprom_Rig rig;
        std::string bytes;
        for (size_t i = 0; i < c.size; ++i) bytes += static_cast<char>((i * 7 + 0x80) & 0xFF);
        zevra_test::write_file(rig.dir.file("boot.bin"), bytes);
        rig.eprom.file_to_eprom(0x1234, "boot");
        std::vector<std::pair<uint16_t, uint16_t>> writes;
        for (const Sim::Received& r : rig.module().received())
            if (r.kind == Sim::Received::CONTROL) {
                EXPECT_EQ(r.setup.request, 0xA9);
                EXPECT_EQ(r.setup.request_type, 0x40);
                writes.emplace_back(r.setup.value, r.setup.length);
            }
        EXPECT_EQ(writes, c.writes);
        for (size_t i = 0; i < c.size; ++i)
            ASSERT_EQ(Sim::boot_memory(rig.module())[0x9000 + i], static_cast<uint8_t>(bytes[i]))
                << i;
        const std::string log = rig.log_text();
        EXPECT_NE(log.find("Open File boot.bin\n"), std::string::npos);
        EXPECT_NE(log.find("Write " + std::to_string(c.size) + " byte to ROM @0x9000\n"),
                  std::string::npos);
    }
}

// Boot-memory addresses are 16 bits: a file that runs past 0xFFFF would wrap
// onto address 0 (the controller's boot image), so it is not written at all.
TEST(Module_EPROM, FileToEpromStaysInsideTheBootMemory) {
    struct Room_Case {
        size_t size;
        size_t writes;
    };
    const Room_Case cases[] = {{0x7000, 0x7000 / 64}, {0x7001, 0}};
    for (const Room_Case& c : cases) {
        SCOPED_TRACE(c.size);
        Eprom_Rig rig;
        zevra_test::write_file(rig.dir.file("boot.bin"), std::string(c.size, '\x5A'));
        rig.eprom.file_to_eprom(0, "boot");
        std::vector<uint32_t> ends;
        for (const Sim::Received& r : rig.module().received())
            if (r.kind == Sim::Received::CONTROL) ends.push_back(r.setup.value + r.setup.length);
        ASSERT_EQ(ends.size(), c.writes);
        for (uint32_t end : ends) EXPECT_LE(end, 0x10000u);
        const std::vector<uint8_t>& boot = Sim::boot_memory(rig.module());
        EXPECT_NE(boot.size() > 0 ? boot[0] : 0, 0x5A);
        const std::string written = c.writes ? std::to_string(c.size) : "0";
        EXPECT_NE(rig.log_text().find("Write " + written + " byte to ROM @0x9000\n"),
                  std::string::npos);
    }
}

TEST(Module_USB_CPU, PortsStatusMessagePurge) {
    Module_Rig rig;
    MOL::Module_FPGA fpga(rig.usb, rig.log);
    MOL::Module_USB_CPU cpu(rig.usb, rig.log, fpga);
    Sim::Sim_CPU& held = rig.sim<Sim::Sim_CPU>();
    cpu.cpu_port_set(2, 0x5A);
    cpu.cpu_port_set(4, 0x1FF);
    EXPECT_EQ(held.port[2], 0x5A);
    EXPECT_EQ(held.port[4], 0xFF);
    EXPECT_EQ(cpu.cpu_port_get(2), 0x5A);
    held.usb_status = 0x0301;
    EXPECT_EQ(cpu.usb_status(), 0x0301u);
    EXPECT_EQ(rig.ep1_hex(), (Strings{"B7 5A 00", "B9 FF 00", "BD 00", "DC 00"}));
    std::string log = rig.log_text();
    EXPECT_NE(log.find("Write CPU Port[C]: 5A\nWrite CPU Port[E]: FF\nRead CPU Port[C]: 5A\n"),
              std::string::npos);

    held.message = "Firmware 3.1 ready";
    cpu.module_message();
    const std::string dashes = "\n---------------------------------------------------------\n";
    log = rig.log_text();
    EXPECT_NE(log.find(dashes + "Module Message: Firmware 3.1 ready\n" + dashes + "        "),
              std::string::npos);
    EXPECT_EQ(log.substr(log.size() - dashes.size()), dashes);

    // A message that fills all 64 bytes stops at the reply's end.
    held.message = std::string(70, 'm');
    cpu.module_message();
    EXPECT_NE(rig.log_text().find("Module Message: " + std::string(64, 'm') + "\n"),
              std::string::npos);

    rig.clear();
    cpu.usb_purge();
    EXPECT_EQ(rig.ep1_hex(), Strings{"EF 00"});
    EXPECT_EQ(held.purges, 1u);
    EXPECT_FALSE(rig.usb.is_device_exist());
}
