// An AWG_API over the core test device (the AWG device class stands behind
// the same interface) with recorded DAC controls, its logs in a scratch
// working directory and the virtual bus configured per test.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "families/awg/AWG_API.h"
#include "families/awg/AWG_Device_Access.h"
#include "sim/Sim.h"
#include "support/Core_Test_Device.h"
#include "support/Core_Wire.h"
#include "support/Test_Support.h"

namespace zevra_test {

struct Recording_AWG_Parts : MOL::AWG_Device_Access {
    explicit Recording_AWG_Parts(MOL::MOL_Common_Parser& d) : dev(d) {}
    void dac_reset(bool on) override {
        calls.push_back(std::string("dac_reset ") + (on ? "1" : "0"));
    }
    void dac_select(uint8_t v) override { calls.push_back("dac_select " + std::to_string(v)); }
    void dac_select_offset(uint8_t v) override {
        calls.push_back("dac_select_offset " + std::to_string(v));
    }
    void parser(const char* line) override {
        calls.push_back(std::string("parser ") + line);
        dev.parser(line);
    }
    void dump_stream() override { calls.push_back("dump_stream"); }

    MOL::MOL_Common_Parser& dev;
    std::vector<std::string> calls;
};

class Test_AWG_API : public MOL::AWG::AWG_API {
  public:
    static constexpr const char* COMMAND_LOG = "AWG_API.log";
    static constexpr const char* FUNCTION_LOG = "AWG_function";
    Test_AWG_API() : Test_AWG_API(make_device()) {}
    Recording_AWG_Parts& parts() { return *parts_seen; }
    Core_Test_Device& test_device() { return *static_cast<Core_Test_Device*>(device); }

  private:
    struct Made {
        std::unique_ptr<Core_Test_Device> dev;
        std::unique_ptr<Recording_AWG_Parts> parts;
        Recording_AWG_Parts* seen = nullptr;
    };
    static Made make_device() {
        Made m;
        m.dev = std::make_unique<Core_Test_Device>();
        // The family device class opens its command log as it is built.
        m.dev->command_log_open(COMMAND_LOG, "AWG command log\n");
        m.dev->log.ini(FUNCTION_LOG);
        m.parts = std::make_unique<Recording_AWG_Parts>(*m.dev);
        m.seen = m.parts.get();
        return m;
    }
    explicit Test_AWG_API(Made m)
        : AWG_API(std::move(m.dev), std::move(m.parts)), parts_seen(m.seen) {}
    Recording_AWG_Parts* parts_seen;
};

class AWG_API_Fixture : public ::testing::Test {
  protected:
    void TearDown() override {
        api.reset();
        Sim::reset();
    }
    // Configures the bus, builds a new object and binds it to sn.
    // keep_traffic: what binding sent stays in the module's history.
    void bind(const std::string& entries, int32_t sn, bool keep_traffic = false) {
        api.reset();
        Sim::reset();
        ASSERT_TRUE(Sim::configure(entries));
        api = std::make_unique<Test_AWG_API>();
        api->ini(sn);
        vm = Sim::find(static_cast<uint32_t>(sn));
        if (vm && !keep_traffic) vm->clear_received();
    }
    void clear() {
        if (vm) vm->clear_received();
    }
    std::vector<std::string> wire() const {
        return vm ? ep1_packets(*vm) : std::vector<std::string>{};
    }
    // The logs after binding carry the module's name and serial number.
    std::string prefix() const {
        char b[256];
        std::snprintf(b, sizeof b, "%s_SN%03d", api->get_module_name(),
                      static_cast<int>(api->get_device_sn()));
        return b;
    }
    // Each log before and after the renaming at binding, in order.
    std::string function_log() const {
        return read_file(std::string(Test_AWG_API::FUNCTION_LOG) + ".log") +
               read_file(prefix() + "_function.log");
    }
    std::string command_log() const {
        return read_file(Test_AWG_API::COMMAND_LOG) + read_file(prefix() + "_API.log");
    }

    // Forget what the module received and what the function log holds.
    void capture() {
        clear();
        api->test_device().log.log_purge();
    }
    // The lines the interpreter caught since capture(), in order; lines of
    // its first table as "first <line without its first character>".
    std::vector<std::string> caught() const {
        std::vector<std::string> out;
        const std::string text = read_file(prefix() + "_function.log");
        static const std::string CATCH = "MOL_Common_Parser::parser catches: ( ";
        static const std::string FIRST = "MOL_Common_Parser::parser_common0( ";
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string l = text.substr(at, end - at);
            if (l.rfind(CATCH, 0) == 0 && l.size() >= CATCH.size() + 2)
                out.push_back(l.substr(CATCH.size(), l.size() - CATCH.size() - 2));
            else if (l.rfind(FIRST, 0) == 0 && l.size() >= FIRST.size() + 2)
                out.push_back("first " + l.substr(FIRST.size(), l.size() - FIRST.size() - 2));
            at = end + 1;
        }
        return out;
    }
    std::string log_now() const { return read_file(prefix() + "_function.log"); }

    Scratch_Dir dir;
    std::unique_ptr<Test_AWG_API> api;
    Sim::Virtual_Module* vm = nullptr;
};

inline size_t count_of(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos;
         at = text.find(part, at + part.size()))
        ++n;
    return n;
}

}  // namespace zevra_test
