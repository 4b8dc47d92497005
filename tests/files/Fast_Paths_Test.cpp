// The one fast-path switch: what the environment says at the first query,
// and set_fast_paths over it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "files/Fast_Paths.h"

namespace {

TEST(Fast_Paths, TheEnvironmentDecidesAtTheFirstQuery) {
    const struct {
        const char* fast;       // ZEVRA_FAST_PATHS, null: unset
        const char* word_path;  // ZEVRA_WORD_PATH, null: unset
        bool on;
    } cases[] = {
        {nullptr, nullptr, true}, {"0", nullptr, false},    {"1", nullptr, true},
        {"", nullptr, true},      {nullptr, "walk", false}, {nullptr, "fast", true},
        {"1", "walk", false},
    };
    const bool saved = MOL::fast_paths();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "ZEVRA_FAST_PATHS=" << (c.fast ? c.fast : "(unset)")
                     << " ZEVRA_WORD_PATH=" << (c.word_path ? c.word_path : "(unset)"));
        if (c.fast)
            setenv("ZEVRA_FAST_PATHS", c.fast, 1);
        else
            unsetenv("ZEVRA_FAST_PATHS");
        if (c.word_path)
            setenv("ZEVRA_WORD_PATH", c.word_path, 1);
        else
            unsetenv("ZEVRA_WORD_PATH");
        MOL::detail::fast_paths_state.store(-1);  // as a new process
        EXPECT_EQ(MOL::fast_paths(), c.on);
        // Read once: a later change of the environment does not count ...
        setenv("ZEVRA_FAST_PATHS", c.on ? "0" : "1", 1);
        EXPECT_EQ(MOL::fast_paths(), c.on);
        // ... the function does.
        MOL::set_fast_paths(!c.on);
        EXPECT_EQ(MOL::fast_paths(), !c.on);
        {
            const MOL::Fast_Paths_Scope scope(c.on);
            EXPECT_EQ(MOL::fast_paths(), c.on);
        }
        EXPECT_EQ(MOL::fast_paths(), !c.on);
    }
    unsetenv("ZEVRA_WORD_PATH");
    unsetenv("ZEVRA_FAST_PATHS");
    MOL::set_fast_paths(saved);
}

}  // namespace
