// Texts an API object keeps in its current record and hands back.
#include <gtest/gtest.h>

#include <string>

#include "families/awg/AWG_API.h"
#include "sim/Sim.h"
#include "support/Test_Support.h"

using namespace MOL;

namespace {

// Each name replaces the one before, which is released (the sanitizer
// build's leak check saw every name but the last lost).
TEST(Record_Text, UserFilenameReplacesTheOneBefore) {
    zevra_test::Scratch_Dir dir;
    ASSERT_TRUE(Sim::configure("AWG_KE:7"));
    AWG::AWG_API api;
    api.ini(7);
    for (const std::string& name : {std::string("a"), std::string("b"), std::string(300, 'x')})
        api.set_user_filename(name);
    EXPECT_EQ(api.get_user_filename(), std::string(255, 'x'));  // cut to 255 characters
    api.set_user_filename("b.uda");
    EXPECT_EQ(api.get_user_filename(), "b.uda");
    api.Dispose();
    Sim::reset();
}

}  // namespace
