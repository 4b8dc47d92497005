// Shared fixture of the waveform tests: a generator with its own function log
// and an in-memory user-data source.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "log/MY_LOG.h"
#include "waveform/User_Data_Source.h"
#include "waveform/WAVEFORM.h"

namespace zevra_test {

// User-data channels held in vectors; an empty marker vector means the
// channel has no marker column.
class Fake_User_Data : public MOL::User_Data_Source {
  public:
    std::vector<uint32_t> data[2];
    std::vector<uint32_t> control[2];

    uint32_t user_size(uint32_t ch) const override {
        return ch < 2 ? static_cast<uint32_t>(data[ch].size()) : 0;
    }
    uint32_t user_sample(uint32_t ch, uint32_t i) const override { return data[ch][i]; }
    bool user_has_markers(uint32_t ch) const override { return ch < 2 && !control[ch].empty(); }
    uint32_t user_marker(uint32_t ch, uint32_t i) const override { return control[ch][i]; }
};

class Waveform_Test : public ::testing::Test {
  protected:
    Waveform_Test() : wv((log.log_off(), log), &user) {}

    // A record of the given code with a long data window and no marker windows.
    void define(MOL::Waveform::WF& w, uint32_t code, uint32_t length = 0x10000) {
        w.code = code;
        w.delay = 0;
        w.data_length = length;
        for (auto& m : w.markers) m.width = 0;
    }

    MOL::MY_LOG log;
    Fake_User_Data user;
    MOL::WAVEFORM wv;
};

}  // namespace zevra_test
