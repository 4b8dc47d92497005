/*
 * Checks the bookkeeping of uPages: how a page of words is cut into uPage lengths, where its run
 * of uPages is placed, and what is given back on re-initialisation or purge. The tests act on the
 * page picked by select_user_page(), with slot 0 current at the start, and ini_user_page() returns
 * true when it fails. RAM size and uPage count are set before a page is initialised, because
 * together they decide the uPage size. Results are read from the getters, the captured commands
 * and the log text.
 */
#include <set>
#include <string>

#include "Pages_Fixture.h"

using namespace pages_test;

TEST_F(Pages, GeometryOfPagesAndUPages) {
    // A uPage holds 16 words less than its even share of the RAM: 0x80000 / 16 = 0x8000 gives
    // 32752. When the remainder is below half a uPage, the last length is raised to half and the
    // one before it gives up the difference: 80000 - 2 * 32752 = 14496 is below 16376, so the
    // lengths end in 30872 and 16376. The remainder 27248 of 60000 words is large enough to stay.
    // A lone uPage has no neighbour to borrow from and keeps even a length of 1.
    struct Case {
        uint32_t ram, total_pn, words;
        uint32_t ups, slots;
        Words lengths;
    } cases[] = {
        // 0x10000 words in uPages of 0xFFF0: two uPages, the last one half full.
        {0x100000, 16, 0x10000, 0xFFF0, 15, {0x10000 - 0x7FF8, 0x7FF8}},
        {0x80000, 16, 40000, 32752, 15, {23624, 16376}},
        {0x80000, 16, 60000, 32752, 15, {32752, 27248}},
        {0x80000, 16, 32752, 32752, 15, {32752}},
        {0x80000, 16, 1, 32752, 15, {1}},
        {0x80000, 16, 3 * 32752, 32752, 15, {32752, 32752, 32752}},
        {0x80000, 16, 80000, 32752, 15, {32752, 30872, 16376}},
        {0x80000, 8, 0x10000, 0xFFF0, 7, {0x10000 - 0x7FF8, 0x7FF8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.words << " words, " << c.total_pn << " uPages of 0x"
                                        << std::hex << c.ram);
        mgr.ram_size_set(c.ram);
        mgr.total_pn_set(c.total_pn);
        EXPECT_EQ(mgr.upage_size_get(), c.ups);
        EXPECT_EQ(mgr.user_page_number, c.slots);
        ASSERT_FALSE(mgr.ini_user_page(c.words));
        const MOL::User_Page& p = mgr.current();
        EXPECT_EQ(p.lengths, c.lengths);
        EXPECT_EQ(p.pn, static_cast<int16_t>(c.lengths.size()));
        EXPECT_EQ(p.sp, 0);
        EXPECT_EQ(p.state, 1);
        EXPECT_EQ(mgr.current_upage_length, c.lengths[0]);
        // The cases share one manager with no purge between them, so this count holds only if the
        // uPages of the previous case have been given back.
        EXPECT_EQ(mgr.get_upage_available(), static_cast<int16_t>(c.total_pn - c.lengths.size()));
    }
}

// Placement is first fit: a page takes the lowest run of adjacent free uPages that is long enough,
// after its own old run has been released. Pages are never moved to close gaps, so a request can
// fail while enough single uPages are free.
TEST_F(Pages, PagesFollowEachOtherAndNeverShareUPages) {
    const uint32_t ups = mgr.upage_size_get();
    ASSERT_EQ(ups, 0x7FF0u);
    struct Step {
        int page;
        uint32_t upages;
        int16_t want_sp;  // -1: out of uPages
    } steps[] = {
        {0, 3, 0},                          // three uPages at 0..2
        {1, 2, 3},                          // the second page starts after the first
        {2, 4, 5},                          // 5..8
        {1, 1, 3},                          // re-initialised smaller: its first free run is 3
        {3, 2, 9},                          // 4 is free but too small; 9..10
        {0, 4, 11},                         // 0..2 freed, but 4 uPages fit only from 11
        {4, 2, 0},                          // the hole 0..2 takes a page of 2
        {5, 2, -1},                         // 3 uPages left (2, 4, 15) but no run of 2
        {5, 1, 2},  {6, 1, 4}, {7, 2, -1},  // one uPage left
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "page " << s.page << " for " << s.upages << " uPages");
        mgr.select_user_page(s.page);
        // Seven words short of full still needs the stated number of uPages: 2 * 32752 - 7 leaves
        // 32745 for the second, well above half, so no words shift between them.
        const bool out = mgr.ini_user_page(s.upages * ups - 7);
        EXPECT_EQ(out, s.want_sp < 0);
        if (s.want_sp >= 0) {
            EXPECT_EQ(mgr.get_user_page_start(), s.want_sp);
            EXPECT_EQ(mgr.get_user_page_used_count(), static_cast<int16_t>(s.upages));
        } else {
            // A failed request leaves the slot empty, which lets the next step try slot 5 again
            // with one uPage.
            EXPECT_FALSE(mgr.current().exist());
        }
        // No two live pages share a uPage; the free count matches the pages.
        std::set<int> taken;
        // Two totals are kept apart: used counts uPages and is checked against the free count,
        // live counts pages and is checked against used_pn.
        int used = 0, live = 0;
        for (uint32_t p = 0; p < mgr.user_page_number; ++p) {
            const MOL::User_Page& page = mgr.page(static_cast<int32_t>(p));
            if (!page.exist()) continue;
            ++live;
            for (int k = 0; k < page.pn; ++k) {
                EXPECT_TRUE(taken.insert(page.sp + k).second)
                    << "uPage " << page.sp + k << " shared";
                EXPECT_LT(page.sp + k, 16);
                ++used;
            }
        }
        EXPECT_EQ(mgr.get_upage_available(), 16 - used);
        EXPECT_EQ(mgr.used_pn, live);
    }
}

TEST_F(Pages, OutOfUPagesAllocatesNothing) {
    mgr.ram_size_set(0x100000);
    mgr.total_pn_set(16);
    // One uPage more than exist, so the free count must stay at 16 instead of dropping by a
    // partial run. In the log this path has no closing "End of" line.
    EXPECT_TRUE(mgr.ini_user_page(17 * 0xFFF0));
    EXPECT_FALSE(mgr.current().exist());
    EXPECT_EQ(mgr.get_upage_available(), 16);
    EXPECT_EQ(mgr.used_pn, 0);
    EXPECT_FALSE(mgr.ini_user_page(16 * 0xFFF0));
    EXPECT_EQ(mgr.get_upage_available(), 0);
    // A page that is re-initialised gives its uPages back first.
    EXPECT_FALSE(mgr.ini_user_page(0xFFF0));
    EXPECT_EQ(mgr.get_upage_available(), 15);
    mgr.log.close();
    const std::string text = zevra_test::read_file("uPage_Manager.log");
    // rfind with position 0 can match only at the very start, so a result of 0 means the log
    // begins with this text; whatever follows is not checked.
    EXPECT_EQ(
        text.rfind(
            "uPage_Manager::ini_user_page for 1113840 (10FEF0) words\nCan Not Recycle 0 user page\n"
            "uPage_Manager::ini_user_page for 1048320 (FFF00) words\nCan Not Recycle 0 user page\n"
            "End of uPage_Manager::ini_user_page( )\n\n"
            "uPage_Manager::ini_user_page for 65520 (FFF0) words\n"
            "Recycle user page 0\nRecycle upage (16)\nEnd of uPage_Manager::ini_user_page( )\n\n",
            0),
        0u)
        << text;
}

TEST_F(Pages, PurgeAndNewGeometryReleaseEveryPage) {
    ASSERT_FALSE(mgr.ini_user_page(100));
    mgr.select_user_page(3);
    // 70000 words leave 4496 after two full uPages, so this page takes three and four are in use
    // before the purge.
    ASSERT_FALSE(mgr.ini_user_page(70000));
    mgr.purge();
    EXPECT_EQ(mgr.get_upage_available(), 16);
    EXPECT_EQ(mgr.used_pn, 0);
    // Slot 3 was selected, so the purge also puts the selection back to slot 0.
    EXPECT_EQ(mgr.current_page(), 0);
    for (uint32_t p = 0; p < mgr.user_page_number; ++p)
        EXPECT_FALSE(mgr.page(static_cast<int32_t>(p)).exist());
    const std::string text = rig.log_text();
    // Slots 1 and 14 were never initialised, yet they are logged: the purge walks all slots in
    // order, not just the live ones.
    EXPECT_NE(text.find("Purge 0 user page\nPurge 1 user page\n"), std::string::npos);
    EXPECT_NE(text.find("Purge 14 user page\nPurge done!\n"), std::string::npos);

    mgr.ram_size_set(0x80000);
    mgr.total_pn_set(8);
    EXPECT_EQ(mgr.user_page_number, 7u);
    EXPECT_EQ(mgr.upage_size_get(), 0xFFF0u);
    EXPECT_FALSE(mgr.select_user_page(7));
}

TEST_F(Pages, SelectingAPageTellsTheModule) {
    mgr.select_user_page(2);
    ASSERT_FALSE(mgr.ini_user_page(3 * 0x7FF0));
    mgr.select_user_page(5);
    ASSERT_FALSE(mgr.ini_user_page(10));
    rig.clear();

    EXPECT_TRUE(mgr.select_user_page(2));
    // The 3 in the first command equals the page's uPage count. Page 2 got uPages 0 to 2, so page
    // 5 starts at uPage 3.
    EXPECT_EQ(ep1(), (std::vector<Bytes>{{0x1A, 3, 0}, {0x48, 0, 0}}));
    EXPECT_FALSE(mgr.select_user_page(4));  // empty slot: selected all the same
    EXPECT_EQ(mgr.current_page(), 4);
    rig.clear();
    EXPECT_FALSE(mgr.select_user_page(15));  // beyond the slots: nothing changes
    EXPECT_FALSE(mgr.select_user_page(-1));
    EXPECT_EQ(mgr.current_page(), 4);
    EXPECT_TRUE(ep1().empty());

    mgr.select_user_page(5);
    mgr.set_user_page_start(20);
    // With 16 uPages, 20 is out of range and the start becomes 0; it neither stays at 3 nor stops
    // at 15.
    EXPECT_EQ(mgr.get_user_page_start(), 0);
    mgr.set_user_page_start(9);
    EXPECT_EQ(mgr.get_user_page_start(), 9);
    mgr.log.close();
    const std::string text = zevra_test::read_file("uPage_Manager.log");
    EXPECT_NE(text.find("Select uPage 2\nStart uPage: 0\nTotal used uPage: 3\n"),
              std::string::npos);
    EXPECT_NE(text.find("User_Page[ 5]: uPage Start= 0\nUser_Page[ 5]: uPage Start= 9\n"),
              std::string::npos);
}

TEST_F(Pages, FpgaKeepsThePageTableWhenItSaysSo) {
    fpga.is_fpga_exist = true;
    mgr.select_user_page(1);
    ASSERT_FALSE(mgr.ini_user_page(100));  // option bit 2 clear: no table
    EXPECT_EQ(fpga.fpga_user_page_ps_get(1), 0xFF);

    // 0x4 sets option bit 2, which makes the FPGA keep the table. Page 1 already holds uPage 0,
    // hence the start of 1 below.
    vm->state<Sim::Sim_FPGA>().hsr[6] = 0x4;
    mgr.select_user_page(2);
    ASSERT_FALSE(mgr.ini_user_page(2 * 0x7FF0));
    EXPECT_EQ(fpga.fpga_user_page_ps_get(2), 1);
    EXPECT_EQ(fpga.fpga_user_page_pn_get(2), 2);
}

TEST_F(Pages, AuxPageAndReports) {
    mgr.ini_aux_upage(0x1234, 0x5678);
    mgr.aux_upage_write();
    EXPECT_EQ(ep1(), (std::vector<Bytes>{{0x49, 0x34, 0x78, 0}, {0x49, 13, 64, 0}}));

    mgr.select_user_page(1);
    ASSERT_FALSE(mgr.ini_user_page(40000));
    // Closing here makes report() begin a fresh file; otherwise the lines logged by
    // ini_user_page() would stand in front and the whole-file comparison would fail.
    mgr.log.close();
    mgr.report();
    mgr.log.close();
    EXPECT_EQ(
        zevra_test::read_file("uPage_Manager.log"),
        "Total uPgaes: 16\nAvailable uPgaes: 14\nuPage Size: 7FF0\nRam ID: 0\nUser Page[ 1]:\n"
        "\tTotal uPages:   2\n\tStrating uPage: 0\n\tFilling uPage:  0\n\tWord Coount:    0\n"
        "\tIndex:          0\n\tData Length :   40000\n\tuPage Size:     32752\n\tRAM ID:         "
        "0\n"
        "\tState:          1\n\tUSB exist:      true\n\tNP Delay:       12\n\tNP width:       1\n"
        "\tNP bit:         22\n\t\tuPage[ 0] Length: 23624\n\t\tuPage[ 1] Length: 16376\n\n");

    FILE* f = std::fopen("dump.txt", "w");
    mgr.debugdump(f);
    std::fclose(f);
    const std::string dump = zevra_test::read_file("dump.txt");
    EXPECT_EQ(dump.rfind("uPage_Manager::\n", 0), 0u);
    for (const char* part :
         {"available_pn", "need_to_write_aux_upage", "// user page [0]\n", "// user page [14]\n",
          "User_Page::\n", "length[1]", "End of uPage_Manager\n"})
        EXPECT_NE(dump.find(part), std::string::npos) << part;
}

TEST_F(Pages, LogMovesAfterTheModuleName) {
    mgr.report();
    mgr.redirect_filename("AWG_KE_SN007");
    mgr.report();
    mgr.log.close();
    const std::string old_log = zevra_test::read_file("uPage_Manager.log");
    const std::string last = "Log file has been redirected to AWG_KE_SN007_uPage_Manager.log\n";
    // Without this check a shorter log would make the unsigned subtraction below wrap round, and
    // substr() would throw.
    ASSERT_GE(old_log.size(), last.size());
    EXPECT_EQ(old_log.substr(old_log.size() - last.size()), last);
    EXPECT_EQ(
        zevra_test::read_file("AWG_KE_SN007_uPage_Manager.log").rfind("Total uPgaes: 16\n", 0), 0u);
}
