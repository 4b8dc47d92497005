// The shell targets of the SYN and DSM classes: a session drives the module
// by property name and by command line.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "frontend/Shell_Targets.h"
#include "sim/Sim.h"
#include "families/syn/Sim_SYN.h"
#include "sim/Virtual_Module.h"
#include "support/Test_Support.h"

namespace {

// Binds shell targets to simulated modules by serial number, then sends text lines through a
// session and checks the codes the synthesizer has taken over. The bind functions fill in the
// target and the banner and return the object that the target works on, which the caller must hold
// while the session is in use.
TEST(DDS_Shell, SessionsDriveTheBoundModule) {
    zevra_test::Scratch_Dir dir;
    ASSERT_TRUE(Sim::configure("SYN_KA:4,DSM_KB:3"));
    struct Case {
        std::shared_ptr<void> (*bind)(int32_t, MOL::Shell_Target&, std::string&);
        int32_t sn;
        const char* banner;
    };
    const Case cases[] = {
        {MOL::shell_bind_syn, 4, "syn: SYN_KA SN 4"},
        {MOL::shell_bind_dsm, 3, "dsm: DSM_KB SN 3"},
        {MOL::shell_bind_dst, 3, "dst: DSM_KB SN 3"},
        {MOL::shell_bind_dsm2, 7,
         "dsm2: no module with serial number 7 (the object stays unbound)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.banner);
        MOL::Shell_Target target;
        std::string banner;
        std::shared_ptr<void> api = c.bind(c.sn, target, banner);
        // Searching at position 0 alone makes this a prefix test. The unbound dsm2 row must still
        // offer properties.
        EXPECT_EQ(banner.rfind(c.banner, 0), 0u) << banner;
        EXPECT_FALSE(target.properties.empty());
    }

    MOL::Shell_Target target;
    std::string banner;
    std::shared_ptr<void> api = MOL::shell_bind_syn(4, target, banner);
    std::ostringstream out, err;
    MOL::Shell_Session session(std::move(target), out, err);
    EXPECT_TRUE(session.line(":frequency_code_cha 0x10203040"));
    // The command reads its code as hexadecimal without a prefix.
    EXPECT_TRUE(session.line("!phaseb 2AB"));
    const Sim::Sim_SYN& syn = Sim::find(4)->state<Sim::Sim_SYN>();
    EXPECT_EQ(syn.loaded[0].frequency, 0x10203040u);
    EXPECT_EQ(syn.loaded[1].phase, 0x2ABu);
    // The object goes before the simulation it is bound to; syn must not be used after the reset.
    api.reset();
    Sim::reset();
}

}  // namespace
