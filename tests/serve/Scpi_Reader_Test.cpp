// The server's reader of program messages, its status registers and the
// rules of its listening sockets.
#include <arpa/inet.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "serve/Net.h"
#include "serve/Scpi_Reader.h"
#include "serve/Scpi_Status.h"

using namespace Zevra_Serve;

namespace {

struct Read_Case {
    const char* name;
    std::string stream;
    // Each message as "text|block" or "!code" for a dropped one.
    std::vector<std::string> messages;
};

// An error wins over any text. The bar is added even for an empty block, so "#10" differs from a
// line without a block.
std::string shown(const Scpi_Message& m) {
    if (m.error) return "!" + std::to_string(m.error);
    return m.has_block ? m.text + "|" + m.block : m.text;
}

// The limits are 32 for a line and 16 for a block, small enough for short cases to exceed them.
// chunk must be at least 1 for a stream that is not empty, or the loop would not advance. The last
// piece is cut to what remains.
std::vector<std::string> read_all(const std::string& stream, size_t chunk) {
    Scpi_Reader r(32, 16);
    std::vector<std::string> out;
    for (size_t i = 0; i < stream.size(); i += chunk)
        r.feed(stream.data() + i, std::min(chunk, stream.size() - i),
               [&](Scpi_Message&& m) { out.push_back(shown(m)); });
    return out;
}

void PrintTo(const Read_Case& c, std::ostream* os) {
    *os << c.name;
}

class Reader : public ::testing::TestWithParam<Read_Case> {};

// Every stream is read whole and one byte at a time: a message may end
// anywhere in a read.
TEST_P(Reader, CutsTheStreamIntoMessages) {
    const Read_Case& c = GetParam();
    EXPECT_EQ(read_all(c.stream, c.stream.size()), c.messages);
    EXPECT_EQ(read_all(c.stream, 1), c.messages);
}

// In "#15" the first digit says how many length digits follow and the 5 is the length, so line
// feeds and zero bytes inside the block are data. That stream is built with an explicit size of 25
// because it holds a zero byte. "#217" announces 17 bytes, one over the limit: they are still
// consumed, or their line feeds would be taken as line ends. In "#13abcdef" the block ends after
// abc, and the leftover def makes the message an error. After each dropped message the next one
// must still be read.
const Read_Case READ_CASES[] = {
    {"lines", "*IDN?\n:loop_count 3\r\n\n  \n", {"*IDN?", ":loop_count 3"}},
    {"block_holding_line_feeds",
     std::string(":UPL:SAMP #15a\nb\0c\n*OPC?\n", 25),
     {":UPL:SAMP |a\nb" + std::string(1, '\0') + "c", "*OPC?"}},
    {"empty_block", ":UPL:DEF #10\n", {":UPL:DEF |"}},
    {"module_lines_take_no_block", "!x #15abcde\n", {"!x #15abcde"}},
    {"indefinite_block", ":UPL:DEF #0abc\n*IDN?\n", {"!-161", "*IDN?"}},
    {"length_not_a_number", ":UPL:DEF #2x1ab\n*IDN?\n", {"!-161", "*IDN?"}},
    {"text_after_the_block", ":UPL:DEF #13abcdef\n*IDN?\n", {"!-161", "*IDN?"}},
    {"block_beyond_the_limit_read_on",
     ":UPL:DEF #217" + std::string(17, '\n') + "\n*IDN?\n",
     {"!-223", "*IDN?"}},
    {"line_beyond_the_limit", std::string(40, 'x') + "\n*IDN?\n", {"!-223", "*IDN?"}},
};

INSTANTIATE_TEST_SUITE_P(Streams, Reader, ::testing::ValuesIn(READ_CASES),
                         [](const ::testing::TestParamInfo<Read_Case>& i) {
                             return std::string(i.param.name);
                         });

TEST(Reader, KnowsWhenAClientLeftInTheMiddleOfABlock) {
    Scpi_Reader r(32, 16);
    // The block announces 10 bytes and 3 arrive, so no message may be delivered yet.
    const std::string part = ":UPL:DEF #210abc";
    r.feed(part.data(), part.size(), [](Scpi_Message&&) { FAIL() << "no message is complete"; });
    EXPECT_TRUE(r.in_block());
}

TEST(Status, ErrorsSetTheirClassEventAndTheQueueEndsInOverflow) {
    Scpi_Status s;
    EXPECT_EQ(s.next_error(), "0,\"No error\"");
    // The hundreds of the code choose the event bit: -113 sets CME, -222 and -240 EXE, -350 DDE
    // and -410 QYE. Reading the register clears it, but the queue keeps its entries and hands them
    // out oldest first. Quotes inside a text are doubled.
    s.error(-113, ":frob");
    s.error(-222, "Data out of range;bad \"x\"");
    s.error(-240);
    s.error(-350);
    s.error(-410);
    EXPECT_EQ(s.read_esr(), ESR_CME | ESR_EXE | ESR_DDE | ESR_QYE);
    EXPECT_EQ(s.read_esr(), 0);
    EXPECT_EQ(s.next_error(), "-113,\"Undefined header;:frob\"");
    EXPECT_EQ(s.next_error(), "-222,\"Data out of range;bad \"\"x\"\"\"");
    EXPECT_EQ(s.next_error(), "-240,\"Hardware error\"");
    s.clear();
    // 40 errors are more than the queue holds. The count stops at QUEUE_MAX, and the last place
    // holds the overflow entry instead of another -100.
    for (int i = 0; i < 40; ++i) s.error(-100);
    EXPECT_EQ(s.error_count(), Scpi_Status::QUEUE_MAX);
    for (size_t i = 1; i < Scpi_Status::QUEUE_MAX; ++i)
        EXPECT_EQ(s.next_error(), "-100,\"Command error\"");
    EXPECT_EQ(s.next_error(), "-350,\"Queue overflow\"");
}

TEST(Status, TheStatusByteSummarisesTheEnabledEvents) {
    Scpi_Status s;
    EXPECT_EQ(s.status_byte(false), 0);
    s.error(-100);  // CME, not enabled
    EXPECT_EQ(s.status_byte(false), STB_EAV);
    // The event was recorded before it was enabled, so enabling it now is enough to raise ESB. MAV
    // follows the argument alone, and MSS appears once sre selects a bit that is set.
    s.ese = ESR_CME;
    EXPECT_EQ(s.status_byte(true), STB_EAV | STB_MAV | STB_ESB);
    s.sre = STB_ESB;
    EXPECT_EQ(s.status_byte(false), STB_EAV | STB_ESB | STB_MSS);
    s.clear();
    EXPECT_EQ(s.status_byte(false), 0);
}

// sockaddr_storage has room for either address family, so both helpers can fill one table. The
// port stays 0.
sockaddr_storage v4(const char* a) {
    sockaddr_storage ss{};
    auto* s = reinterpret_cast<sockaddr_in*>(&ss);
    s->sin_family = AF_INET;
    inet_pton(AF_INET, a, &s->sin_addr);
    return ss;
}
sockaddr_storage v6(const char* a) {
    sockaddr_storage ss{};
    auto* s = reinterpret_cast<sockaddr_in6*>(&ss);
    s->sin6_family = AF_INET6;
    inet_pton(AF_INET6, a, &s->sin6_addr);
    return ss;
}

TEST(Allow, TheLoopbackAndTheAllowedNetworksOnly) {
    std::vector<Net_Prefix> nets;
    std::string why;
    ASSERT_TRUE(parse_allow_list("192.168.4.0/22,fd00::/8,10.1.2.3", nets, why)) << why;
    const Allow_List allow(nets);
    struct {
        sockaddr_storage peer;
        bool allowed;
    } cases[] = {
        {v4("127.0.0.1"), true},          {v4("127.9.9.9"), true},       {v6("::1"), true},
        {v4("192.168.7.255"), true},      {v4("192.168.8.0"), false},    {v4("10.1.2.3"), true},
        {v4("10.1.2.4"), false},          {v6("fd12::1"), true},         {v6("fe80::1"), false},
        {v6("::ffff:192.168.5.1"), true}, {v6("::ffff:8.8.8.8"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(allow.allows(reinterpret_cast<const sockaddr*>(&c.peer)), c.allowed)
            << peer_name(c.peer);
    EXPECT_FALSE(Allow_List().allows(reinterpret_cast<const sockaddr*>(&cases[3].peer)));
}

TEST(Allow, MalformedNetworksAreRefusedByName) {
    std::vector<Net_Prefix> nets;
    std::string why;
    // The lengths exceed 32 and 128 bits, a host name is not an address, and the last two have an
    // empty length and an empty entry after the comma.
    for (const char* bad :
         {"192.168.1.0/33", "fd00::/129", "example.org/8", "10.0.0.0/", "10.0.0.0/8,"}) {
        EXPECT_FALSE(parse_allow_list(bad, nets, why)) << bad;
        EXPECT_NE(why.find('\''), std::string::npos) << why;
    }
    EXPECT_TRUE(is_loopback_address("127.0.0.1") && is_loopback_address("::1") &&
                !is_loopback_address("0.0.0.0"));
}

}  // namespace
