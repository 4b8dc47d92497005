/*
 * Writes words through the page manager and compares what arrives in the simulated SRAM, or in a
 * file, with what was sent. The usual path is ini_user_page(), then assign_ram(),
 * rewind_user_page() and is_control(), then the words, then flush(). Words gather into packets,
 * each uPage is sent as its own stream, and a marker bit may be set near its end. A page goes from
 * state 1 (ready) to 3 (written), or to 4 on misuse. Captured commands and packets are also
 * checked, since their order matters to the module.
 */
#include <algorithm>
#include <string>

#include "Pages_Fixture.h"
#include "files/TP.h"
#include "files/Time_Source.h"

using namespace pages_test;

namespace {

// The multiplication wraps modulo 2^32 and scatters the values, so lost, repeated or swapped words
// show up in a comparison. Keeping bit 22 clear lets the tests add the expected marker with a
// plain OR.
uint32_t pattern(uint32_t i) {
    return (i * 2654435761u >> 8) & 0x3FFFFF;
}  // bits 22, 23 clear

}  // namespace

TEST_F(Pages, PageWrittenEndToEndIntoTheModule) {
    // Occupying uPage 0 first makes page 1 start at uPage 1, so a writer that ignored the page's
    // start would put its words at the wrong address.
    ASSERT_FALSE(mgr.ini_user_page(10));  // page 0 takes uPage 0
    mgr.select_user_page(1);
    ASSERT_FALSE(mgr.ini_user_page(40000));  // uPages 1 and 2: 23624 + 16376
    ASSERT_EQ(mgr.get_user_page_start(), 1);
    rig.clear();

    const uint64_t waited = MOL::Time_Source::instance().waited_ms();
    mgr.assign_ram(1);
    mgr.rewind_user_page();
    mgr.is_control(true);
    for (uint32_t i = 0; i < 40000; ++i) mgr.write_word_stream(pattern(i));
    mgr.flush();
    EXPECT_EQ(mgr.current().state, 3);
    EXPECT_EQ(mgr.current().word_count, 40000u);
    // The wait counter runs on across tests, so only the difference from the value taken before
    // writing is meaningful.
    EXPECT_EQ(MOL::Time_Source::instance().waited_ms() - waited, 100u);  // one pause between uPages

    const Sim::Sim_SRAM& s = sram_model();
    const uint32_t bit = 1u << 22;
    // uPages begin 0x8000 words apart although they hold at most 0x7FF0. The marker is counted
    // from the end of each uPage's own length, here word 23624 - 12 = 23612, not from the end of
    // the page.
    for (uint32_t k = 0; k < 23624; ++k)
        ASSERT_EQ(s.word(1, 0x8000 + k), pattern(k) | (k == 23624 - 12 ? bit : 0))
            << "uPage 1 word " << k;
    for (uint32_t k = 0; k < 16376; ++k)
        ASSERT_EQ(s.word(1, 0x10000 + k), pattern(23624 + k) | (k == 16376 - 12 ? bit : 0))
            << "uPage 2 word " << k;
    EXPECT_EQ(s.word(1, 0x8000 + 23624), 0u);  // the rest of the uPage stays empty
    EXPECT_EQ(s.word(0, 0x8000), 0u);          // another SRAM is untouched
    ASSERT_EQ(s.lengths.size(), 2u);
    EXPECT_EQ(s.lengths[0].upage, 1u);
    EXPECT_EQ(s.lengths[0].length, 23624u);
    EXPECT_EQ(s.lengths[1].upage, 2u);
    EXPECT_EQ(s.lengths[1].length, 16376u);
    EXPECT_EQ(s.streams, 2u);
    // 23624 words: 69 full packets and a closing one of 164 words; every
    // packet goes to SRAM 1.
    const std::vector<Bytes> packets = ep2();
    // A full packet carries 340 words: 69 * 340 + 164 = 23624 gives 70 packets, and 48 * 340 + 56
    // = 16376 gives 49. Packets never mix words of two uPages.
    ASSERT_EQ(packets.size(), 70u + 49u);
    EXPECT_EQ(packets[0][0], 0x40);
    EXPECT_EQ(packets[1][0], 0x41);
    // The closing packet gives its size in bytes, low byte first: 164 * 3 = 492 = 0x01EC.
    EXPECT_EQ(Bytes(packets[69].begin(), packets[69].begin() + 3), (Bytes{0x42, 0xEC, 0x01}));
    EXPECT_EQ(packets[69].size(), 3u + 164u * 3u);

    // After the stream the module reads busy for a few polls, then idle.
    int busy = 0;
    for (int poll = 0; poll < 10; ++poll) {
        usb.cpu_command0(0xDC);
        uint8_t reply[64];
        usb.read_EP1(reply);
        busy += reply[0] & 1;
        if (poll >= 3) {
            EXPECT_EQ(reply[0] & 1, 0) << "poll " << poll;
        }
    }
    // Polls 3 to 9 must read 0, so a sum of 3 proves that polls 0, 1 and 2 each read busy.
    EXPECT_EQ(busy, 3);
}

TEST_F(Pages, TheModuleHoldsThreeBytesAWord) {
    ASSERT_FALSE(mgr.ini_user_page(5000));
    mgr.assign_ram(2);
    for (uint32_t i = 0; i < 5000; ++i) mgr.write_word_stream(pattern(i));
    mgr.flush();
    const Sim::Word_Memory& mem = sram_model().memory[2];
    ASSERT_EQ(mem.size(), 5000u);
    EXPECT_EQ(mem.bytes(), 3u * 5000u);
    EXPECT_EQ(mem[4999], pattern(4999));
    EXPECT_EQ(mem.to_vector()[1234], pattern(1234));
}

// The marker window starts at length - delay, spans width words and is cut off at the end: length
// 20, delay 2 and width 4 would cover 18 to 21, but just 18 and 19 exist. When the delay exceeds
// the length there is no window, so the subtraction must not be allowed to wrap.
TEST_F(Pages, MarkerWindowAtTheEndOfEachUPage) {
    struct Case {
        uint32_t length, delay, width;
        bool control;
        std::vector<uint32_t> marked;
    } cases[] = {
        {1000, 12, 1, true, {988}}, {1000, 12, 3, true, {988, 989, 990}},
        {1000, 12, 1, false, {}},   {12, 12, 1, true, {0}},
        {5, 12, 1, true, {}},  // shorter than the delay: no marker
        {20, 2, 4, true, {18, 19}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.length << " words, delay " << c.delay << ", width " << c.width);
        asic.intnp_delay = c.delay;
        asic.intnp_width = c.width;
        // The data stay below 1000 and so never reach bit 15, which leaves that bit free to show
        // the marker alone.
        module.intnp_bit = 15;
        ASSERT_FALSE(mgr.ini_user_page(c.length));
        mgr.assign_ram(0);
        mgr.is_control(c.control);
        // No flush() is needed: the last word of the page sends the closing packet by itself, even
        // when that packet is not full.
        for (uint32_t i = 0; i < c.length; ++i) mgr.write_word_stream(i);
        std::vector<uint32_t> marked;
        for (uint32_t i = 0; i < c.length; ++i) {
            const uint32_t w = sram_model().word(0, i);
            // Clearing the marker bit must give back the original word, so marking may not disturb
            // the data.
            EXPECT_EQ(w & ~(1u << 15), i);
            if (w & (1u << 15)) marked.push_back(i);
        }
        EXPECT_EQ(marked, c.marked);
    }
}

TEST_F(Pages, UPageLengthGoesToTheFpgaBeforeTheWords) {
    ASSERT_FALSE(mgr.ini_user_page(0x1234));
    mgr.select_user_page(0);
    rig.clear();
    // A single word is enough to trigger the whole setup sequence. The length 0x1234 goes out as
    // two commands, 0x34 and then 0x12, and the delay of 12 is sent shifted left by one, as 24.
    mgr.write_word_stream(7);
    const std::vector<Bytes> sent = ep1();
    ASSERT_EQ(sent.size(), 9u);
    const std::vector<Bytes> want = {
        {0x47, 0, 0},
        {0x34, 0, 0},
        {0x28, 1, 0},
        {0x28, 0, 0},
        {0x34, 0, 0},  // initial page, ASIC reset
        {0xCA, 0x17, 0x10, 0x34, 0},
        {0xCA, 0x17, 0x0F, 0x12, 0},  // length low, high
        {0xCA, 0x18, 0x16, 0},
        {0xCA, 0x17, 0x16, 12 << 1, 0},  // INTNP delay in SFR 22
    };
    EXPECT_EQ(sent, want);
    EXPECT_TRUE(ep2().empty());  // the word waits in the port
}

TEST_F(Pages, MisuseEndsInTheErrorState) {
    // The reference stays usable across purge() and ini_user_page(), because the page object
    // remains in its slot and is reset in place.
    MOL::User_Page& p = mgr.current();
    mgr.write_word_stream(1);  // before ini
    EXPECT_EQ(p.state, 4);
    EXPECT_EQ(p.error_code, 2);
    mgr.purge();

    p.conclude();  // concluding an idle page
    EXPECT_EQ(p.state, 4);
    EXPECT_EQ(p.error_code, 3);
    mgr.purge();

    ASSERT_FALSE(mgr.ini_user_page(3));
    // The third word fills the page, which reaches state 3 without flush().
    for (uint32_t w : {1u, 2u, 3u}) mgr.write_word_stream(w);
    EXPECT_EQ(p.state, 3);
    const size_t packets = ep2().size();
    mgr.write_word_stream(4);  // one word too many
    EXPECT_EQ(p.state, 4);
    EXPECT_EQ(p.error_code, 1);
    EXPECT_EQ(ep2().size(), packets);  // nothing sent for it
    // The fourth word would have landed at address 3, just past the page.
    EXPECT_EQ(sram_model().word(0, 3), 0u);

    // Rewind recovers: the page is written again from its start.
    mgr.rewind_user_page();
    EXPECT_EQ(p.state, 1);
    // After a rewind, state tells whether the page is usable; a nonzero error_code alone does not
    // mean that it is still in error.
    EXPECT_EQ(p.error_code, 1);  // the cause of the error is kept
    for (uint32_t w : {7u, 8u, 9u}) mgr.write_word_stream(w);
    EXPECT_EQ(p.state, 3);
    EXPECT_EQ(sram_model().words(0, 0, 3), (Words{7, 8, 9}));
    // flush on a page already written sends nothing more.
    const size_t after = ep2().size();
    mgr.flush();
    EXPECT_EQ(p.state, 3);
    EXPECT_EQ(ep2().size(), after);
}

TEST_F(Pages, EverySramOfAPassLandsAtThePageUPages) {
    mgr.select_user_page(2);
    ASSERT_FALSE(mgr.ini_user_page(5));
    // Page 2 must get uPage 0 back here. If the old run were kept, page 3 would start at uPage 2
    // and the words would not be found at 0x8000.
    ASSERT_FALSE(mgr.ini_user_page(5));  // recycled in place
    mgr.select_user_page(3);
    ASSERT_FALSE(mgr.ini_user_page(6));  // uPage 1
    for (uint16_t ram = 0; ram < 6; ++ram) {
        mgr.assign_ram(ram);
        mgr.rewind_user_page();
        mgr.is_control(false);
        // The value carries the SRAM number, so words that reached the wrong SRAM are noticed:
        // SRAM 4 holds 400 to 405.
        for (uint32_t i = 0; i < 6; ++i) mgr.write_word_stream(ram * 100 + i);
        mgr.flush();
    }
    // Rewinding the written page for the next SRAM is no misuse.
    EXPECT_EQ(mgr.current().state, 3);
    EXPECT_EQ(mgr.current().error_code, 0);
    for (int ram = 0; ram < 6; ++ram) {
        EXPECT_EQ(sram_model().words(ram, 0x8000, 6),
                  (Words{ram * 100u, ram * 100u + 1, ram * 100u + 2, ram * 100u + 3, ram * 100u + 4,
                         ram * 100u + 5}))
            << "SRAM " << ram;
    }
}

TEST_F(Pages, GpioPageWritesTheStreamIntoAFile) {
    mgr.upage_size_set(4);
    mgr.ini_gpio_user_page(7);  // two uPages: 4 and 3 words
    ASSERT_EQ(mgr.gpio_user_page.lengths, (Words{4, 3}));
    mgr.assign_ram_gpio_user_page(1);
    {
        MOL::TP out("gpio_wf.bin", MOL::TP_W, 16384);
        for (uint8_t pass = 0; pass < 2; ++pass) {
            // Each pass writes the page again from word 0; without the rewind the second pass
            // would run past its 7 words.
            mgr.rewind_gpio_user_page();
            for (uint32_t i = 0; i < 7; ++i)
                mgr.write_word_stream_gpio_wf(out, 0x10203 * (i + 1) + pass, pass);
        }
        mgr.conclude_gpio_wf(out);
        out.close();
    }
    std::string want;
    for (uint8_t pass = 0; pass < 2; ++pass) {
        // The explicit lengths are needed because the strings contain zero bytes, which would
        // otherwise end them. The third byte is 2 in pass 0 and 3 in pass 1. One header covers the
        // whole pass: moving to the second uPage after word 3 shows in the log but adds nothing to
        // the file.
        want += std::string("\xFF\x00", 2) + static_cast<char>(2 + pass) +
                std::string("\x00\x00\x04", 3);
        for (uint32_t i = 0; i < 7; ++i) {
            const uint32_t w = 0x10203 * (i + 1) + pass;
            // Words are stored high byte first, so 0x10203 becomes 01 02 03.
            want += static_cast<char>(w >> 16);
            want += static_cast<char>((w >> 8) & 0xFF);
            want += static_cast<char>(w & 0xFF);
        }
    }
    want += std::string("\xFF\x00\x00\x00\x00\x00", 6);
    EXPECT_EQ(zevra_test::read_file("gpio_wf.bin"), want);
    EXPECT_TRUE(ep2().empty());

    mgr.gpio_user_page.log.close();
    const std::string log_text = zevra_test::read_file("GPIO_USER_PAGE.log");
    EXPECT_EQ(log_text.rfind("\tGPIO User_Page ini RAM 1\n     0 010203\n     1 020406\n", 0), 0u)
        << log_text;
    EXPECT_NE(
        log_text.find("\tGPIO_User_Page[ 0 ] ends\n\tGPIO_User_Page new uPgae 1\n     4 050A0F\n"),
        std::string::npos);
}

TEST_F(Pages, DsmStreamWriterMarksTheEndOfTheData) {
    mgr.write_word_stream_to_upage_ini();
    // The SRAM has to be chosen after the ini call, which assigns RAM 0 as its log line shows.
    sram.assign_ram(2);
    for (uint32_t i = 0; i < 20; ++i) mgr.write_word_stream_to_upage(i, 20, true);
    EXPECT_EQ(sram_model().streams, 1u);  // flushed at the last word
    const size_t packets = ep2().size();
    // Word 21 of 20 is logged and dropped, so the packet count must not move.
    mgr.write_word_stream_to_upage(99, 20, true);
    EXPECT_EQ(ep2().size(), packets);
    for (uint32_t i = 0; i < 20; ++i)
        EXPECT_EQ(sram_model().word(2, i), i | (i == 20 - 12 ? 1u << 22 : 0u)) << "word " << i;

    mgr.write_word_stream_to_upage_ini();
    sram.assign_ram(2);
    // The values are one higher than in the first run, so leftovers cannot pass, and word 8 must
    // lose the marker it had: with false as the last argument no marker is set.
    for (uint32_t i = 0; i < 20; ++i) mgr.write_word_stream_to_upage(i + 1, 20, false);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(sram_model().word(2, i), i + 1) << "word " << i;
    mgr.log.close();
    const std::string text = zevra_test::read_file("uPage_Manager.log");
    EXPECT_EQ(text.rfind("\twrite word_stream_to_uPage assign RAM 0\nINTNP Bit: 22\nINTNP Delay: "
                         "12\nINTNP Width: 1\n"
                         "000000 X:000000\n",
                         0),
              0u)
        << text.substr(0, 200);
    EXPECT_NE(text.find("000008 X:400008\t QNP=1\n"), std::string::npos);
    EXPECT_NE(text.find("in write_word_stream_to_upage, Word Count larger than DL\n"),
              std::string::npos);
}

// Words handed over in blocks reach the module exactly as word by word: the
// same commands, packets, markers, pauses and page states, across uPage
// edges and marker windows, with the page log on or off, and with more words
// than the page holds.
TEST_F(Pages, BlocksOfWordsSendWhatWordByWordSends) {
    struct Case {
        uint32_t length, delay, width;
        bool control, logging;
        uint32_t extra;     // words beyond the page's length
        uint32_t high = 0;  // bits above the 24 a packet carries, set in every word
    } cases[] = {
        {40000, 12, 3, true, false, 0}, {40000, 12, 1, false, false, 0},
        {40000, 0, 2, true, false, 0},  {1000, 1000, 5, true, false, 0},
        {7, 12, 1, true, false, 0},     {3000, 12, 2, true, true, 0},
        {2000, 12, 1, true, false, 5},  {5000, 12, 2, true, false, 0, 0xFF000000u},
    };
    // 340 words fill a packet, so the sizes fall just below, on and just above that edge. In the
    // 40000-word cases a 4096-word block runs from word 21524 to 25620 and so crosses both the
    // marker at 23612 and the uPage edge at 23624. With 5 extra words the last block has 977
    // words, of which 972 still fit.
    const uint32_t pieces[] = {1, 339, 340, 341, 7, 4096};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.length << " words, delay " << c.delay << " width " << c.width
                     << (c.control ? " control" : "") << (c.logging ? " logged" : "") << " extra "
                     << c.extra << " high " << c.high);
        asic.intnp_delay = c.delay;
        asic.intnp_width = c.width;
        module.intnp_bit = 22;
        mgr.purge();
        ASSERT_FALSE(mgr.ini_user_page(c.length));
        MOL::User_Page& page = mgr.current();
        if (c.logging) page.log.log_on();
        std::vector<uint32_t> words(c.length + c.extra);
        for (uint32_t i = 0; i < words.size(); ++i) words[i] = pattern(i) | c.high;
        std::vector<Bytes> sent[2][2];
        int16_t states[2] = {0, 0}, errors[2] = {0, 0};
        uint64_t waits[2] = {0, 0};
        for (int blocks = 0; blocks < 2; ++blocks) {
            // Both runs use the same page, so the second must be rewound even after ending in
            // state 4. The capture is cleared after this setup, so just the traffic of the words
            // and the flush is compared.
            mgr.rewind_user_page();
            mgr.assign_ram(3);
            mgr.is_control(c.control);
            rig.clear();
            const uint64_t before = MOL::Time_Source::instance().waited_ms();
            if (blocks == 0) {
                for (uint32_t w : words) mgr.write_word_stream(w);
            } else {
                uint32_t at = 0;
                for (size_t k = 0; at < words.size(); ++k) {
                    const uint32_t n =
                        std::min<uint32_t>(pieces[k % 6], static_cast<uint32_t>(words.size()) - at);
                    mgr.write_word_stream(words.data() + at, n);
                    at += n;
                }
            }
            mgr.flush();
            waits[blocks] = MOL::Time_Source::instance().waited_ms() - before;
            sent[blocks][0] = ep1();
            sent[blocks][1] = ep2();
            states[blocks] = page.state;
            errors[blocks] = page.error_code;
        }
        // Two empty captures would compare as equal, so make sure that something was sent.
        EXPECT_FALSE(sent[0][1].empty());
        EXPECT_EQ(sent[1][0], sent[0][0]);
        // Stop on a size mismatch, because the loop below indexes both lists with the same p.
        ASSERT_EQ(sent[1][1].size(), sent[0][1].size());
        for (size_t p = 0; p < sent[0][1].size(); ++p)
            ASSERT_EQ(sent[1][1][p], sent[0][1][p]) << "packet " << p;
        EXPECT_EQ(states[1], states[0]);
        EXPECT_EQ(errors[1], errors[0]);
        EXPECT_EQ(waits[1], waits[0]);
        EXPECT_EQ(states[0], c.extra ? 4 : 3);
        // The next case reuses this page object, so logging must not carry over into it.
        page.log.log_off();
    }
}
