// Faults on the wire, table-driven: each operation (bind, shell lines, a
// download on an AWG and on a DSM model, a firmware load) under each fault
// kind, on the virtual backend (in this process) and on the libusb backend
// (zevra through the emulated usbfs). Each run ends in bounded time without
// a crash, the failure is logged with its name (a stall, time-out or short
// transfer costs exactly the one transfer it hit), and afterwards the module
// is usable: the operation again, on a new binding, succeeds and a download
// leaves the module holding what a clean download leaves.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <functional>
#include <string>
#include <vector>

#include "sim/Sim.h"
#include "sim/Sim_Backend.h"
#include "sim/Sim_Fault.h"
#include "support/Test_Support.h"
#include "umockdev/Usbfs_Ops.h"
#include "umockdev/Usbfs_Rig.h"

using namespace zevra_test;

namespace {

struct Op {
    const char* name;
    const char* entry;  // the module, without faults
    uint32_t sn;
    std::vector<std::string>
        args;  // zevra ... (logs into the working directory, where they are read)
    std::string input;
    std::function<void()> in_process;  // the same on the virtual backend
    bool download;                     // compare what the module holds afterwards
};

const Op OPS[] = {
    {"bind",
     "AWG_KE:7",
     7,
     {"shell", "awg", "7", "--log-dir", "."},
     "",
     [] { shell_replay("awg", 7, ""); },
     false},
    {"shell",
     "AWG_KE:7",
     7,
     {"shell", "awg", "7", "--log-dir", "."},
     ":status\n:Clock_Frequency 1e9\n:status\n",
     [] { shell_replay("awg", 7, ":status\n:Clock_Frequency 1e9\n:status\n"); },
     false},
    {"download_awg",
     "AWG_KE:7",
     7,
     {"download", EXAMPLE, "awg", "7", "--log-dir", "."},
     "",
     [] { download_replay(7, false); },
     true},
    {"download_dsm",
     "DSM_KB:3",
     3,
     {"shell", "dsm", "3", "--log-dir", "."},
     "!download\n:status\n",
     [] { shell_replay("dsm", 3, "!download\n:status\n"); },
     true},
    {"firmware",
     "FX2:7>AWG_KE",
     7,
     {"firmware", "load", "awg.hex", "--sn", "7", "--log-dir", "."},
     "",
     [] { firmware_replay(7); },
     false},
};

struct Row {
    const char* op;
    const char* fault;  // the fault key's value
    int status;         // zevra's exit status under the fault
};

// The name a failure of each kind is logged with ("" for garbage: the
// transfer itself succeeds).
std::string expected_name(const std::string& fault) {
    const std::string kind = fault.substr(0, fault.find('@'));
    if (kind == "unplug" || kind == "replug") return "NO_DEVICE";
    if (kind == "timeout") return "TIMEOUT";
    if (kind == "stall") return "PIPE";
    if (kind == "short") return "short transfer";
    return "";
}
bool one_transfer(const std::string& fault) {
    const std::string kind = fault.substr(0, fault.find('@'));
    return kind == "timeout" || kind == "stall" || kind == "short";
}

// Each row with the exit status of zevra under the fault: 1 when the
// operation failed; 0 when it went through anyway (garbage the operation
// does not read, a firmware load that retries past the failed transfer).
const Row ROWS[] = {
    {"bind", "unplug@ep1in#2", 1},
    {"bind", "replug@ep1out#3", 1},
    {"bind", "timeout@ep1in#2/5", 1},
    {"bind", "stall@ep1out#2", 1},
    {"bind", "short@ep1in#2/10", 1},
    {"bind", "garbage@ep1in#1", 1},
    {"bind", "garbage@ep1in#4", 0},
    {"shell", "unplug@ep1out#9", 1},
    {"shell", "replug@ep1in#8", 1},
    {"shell", "timeout@ep1in#7", 1},
    {"shell", "stall@ep1out#8", 1},
    {"shell", "short@ep1in#7/1", 1},
    {"shell", "garbage@ep1in#7", 0},
    {"download_awg", "unplug@ep2#5", 1},
    {"download_awg", "replug@ep2#5", 1},
    {"download_awg", "replug@ep1out#40", 1},
    {"download_awg", "timeout@ep1in#20/3", 1},
    {"download_awg", "stall@ep2#3", 1},
    {"download_awg", "stall@ep1out#30", 1},
    {"download_awg", "short@ep2#4/100", 1},
    {"download_awg", "garbage@ep1in#20", 0},
    {"download_dsm", "unplug@ep2#1", 1},
    {"download_dsm", "replug@ep2#2", 1},
    {"download_dsm", "timeout@ep1out#12", 1},
    {"download_dsm", "stall@ep2#1", 1},
    {"download_dsm", "short@ep2#2/10", 1},
    {"download_dsm", "garbage@ep1in#12", 0},
    {"firmware", "unplug@ctrl#2", 1},
    {"firmware", "replug@ctrl#5", 0},
    {"firmware", "timeout@ep1in#2", 0},
    {"firmware", "stall@ctrl#2", 1},
    {"firmware", "stall@ctrl#6", 0},
    {"firmware", "short@ctrl#5/0", 0},
    {"firmware", "garbage@ep1in#2", 0},
};

const Op& op_of(const Row& r) {
    for (const Op& o : OPS)
        if (std::string(o.name) == r.op) return o;
    return OPS[0];
}

// Every log of the working directory, together.
std::string all_logs() {
    std::string text;
    DIR* d = opendir(".");
    if (!d) return text;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0)
            text += read_file(name);
    }
    closedir(d);
    return text;
}
void remove_logs() {
    DIR* d = opendir(".");
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".log") == 0) names.push_back(name);
    }
    closedir(d);
    for (const std::string& n : names) std::remove(n.c_str());
}
size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}
size_t failures_logged(const std::string& logs) {
    return count(logs, ": failed, ") + count(logs, ": short transfer, ");
}

uint64_t now_ms() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::string row_name(const ::testing::TestParamInfo<Row>& info) {
    return test_name_of(std::string(info.param.op) + "_" + info.param.fault);
}
void PrintTo(const Row& r, std::ostream* os) {
    *os << r.op << " under " << r.fault;
}

// Checks what a run under the fault left: it fired once, it was logged by
// name, and a stall, time-out or short transfer cost one transfer only.
void check_reported(const Row& r, const std::string& logs) {
    const std::string name = expected_name(r.fault);
    if (!name.empty()) {
        EXPECT_NE(logs.find(name), std::string::npos) << logs;
        EXPECT_GE(failures_logged(logs), 1u) << logs;
    }
    if (one_transfer(r.fault)) {
        EXPECT_EQ(failures_logged(logs), 1u) << logs;
    }
}

bool comparable(const Row& r) {
    // Garbage on the data stream lands where its bytes say, outside what a
    // download writes: the module keeps it, as a real one would.
    return std::string(r.fault).find("garbage@ep2") == std::string::npos;
}

bool gone_for_good(const Row& r) {
    return std::string(r.fault).rfind("unplug", 0) == 0;
}

// What a clean run of the operation leaves on a fresh virtual module.
std::vector<Held> clean_reference(const Op& op) {
    Sim::reset();
    EXPECT_TRUE(Sim::configure(op.entry));
    op.in_process();
    std::vector<Held> h = held_all();
    Sim::reset();
    return h;
}

class Fault_Table : public ::testing::TestWithParam<Row> {};

TEST_P(Fault_Table, virtual_backend) {
    const Row& r = GetParam();
    const Op& op = op_of(r);
    Scratch_Dir dir;
    write_firmware_files();
    std::string error;
    ASSERT_TRUE(Sim::configure(std::string(op.entry) + ":fault=" + r.fault, &error)) << error;
    const uint64_t start = now_ms();
    op.in_process();
    EXPECT_LT(now_ms() - start, 5000u);  // virtual time: nothing waits
    Sim::Virtual_Module* m = Sim::find(op.sn);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(Sim::fault_record(*m).fired, 1u);
    const std::string logs = all_logs();
    check_reported(r, logs);

    // Again, on a new binding: the module that stayed or came back answers.
    remove_logs();
    op.in_process();
    const std::string after = all_logs();
    if (gone_for_good(r)) {
        EXPECT_FALSE(m->attached());
        return;
    }
    if (std::string(op.name) == "firmware") {
        // A load cut short leaves the module at some stage; the next load
        // goes through and the module answers.
        EXPECT_TRUE(m->attached());
    } else {
        EXPECT_EQ(failures_logged(after), 0u) << after;
    }
    if (op.download && comparable(r)) {
        const Held now = held(*m);
        const std::vector<Held> clean = clean_reference(op);
        ASSERT_EQ(clean.size(), 1u);
        EXPECT_TRUE(now == clean[0]);
    }
    Sim::reset();
}

TEST_P(Fault_Table, libusb_backend) {
    const Row& r = GetParam();
    const Op& op = op_of(r);
    Scratch_Dir dir;
    write_firmware_files();
    ASSERT_TRUE(Sim::configure(std::string(op.entry) + ":fault=" + r.fault));
    std::vector<Held> after_rerun;
    {
        Usbfs_Rig rig;
        ASSERT_TRUE(rig.ok()) << rig.error();
        std::vector<std::string> argv = {ZEVRA};
        argv.insert(argv.end(), op.args.begin(), op.args.end());
        const Usbfs_Run run = rig.run(argv, op.input, {}, 20000);
        EXPECT_EQ(run.status, r.status) << run.out;
        // Only libusb's own time-outs take real time (1 s on endpoint 1).
        EXPECT_LT(run.elapsed_ms, 8000u);
        Sim::Virtual_Module* m = Sim::find(op.sn);
        ASSERT_NE(m, nullptr);
        {
            std::lock_guard<std::mutex> hold(rig.lock());
            EXPECT_EQ(Sim::fault_record(*m).fired, 1u);
        }
        const std::string logs = all_logs();
        check_reported(r, logs);
        const Usbfs_Record rec = rig.record(*m);
        if (expected_name(r.fault) == "TIMEOUT") {
            // libusb was given the endpoint's time-out and gave up after it.
            ASSERT_EQ(rec.discard_after_ms.size(), 1u);
            EXPECT_GE(rec.discard_after_ms[0],
                      900u);  // measured from the submit, which libusb times from slightly earlier
            EXPECT_LT(rec.discard_after_ms[0], 3000u);
        }
        if (expected_name(r.fault) == "PIPE" &&
            std::string(r.fault).find("ctrl") == std::string::npos) {
            EXPECT_EQ(rec.halts_cleared, 1u);  // the halt was cleared for the next transfer
        }

        remove_logs();
        const Usbfs_Run again = rig.run(argv, op.input, {}, 20000);
        // Again: a module gone for good fails it, any other succeeds.
        EXPECT_EQ(again.status, gone_for_good(r) ? 1 : 0) << again.out;
        const std::string after = all_logs();
        if (gone_for_good(r)) {
            std::lock_guard<std::mutex> hold(rig.lock());
            EXPECT_FALSE(m->attached());
            return;
        }
        std::lock_guard<std::mutex> hold(rig.lock());
        if (std::string(op.name) == "firmware") {
            // A load cut short may leave the module at another stage than
            // the next load expects; that load still ends and the module
            // answers.
            EXPECT_TRUE(m->attached());
        } else {
            EXPECT_EQ(failures_logged(after), 0u) << after;
        }
        after_rerun = held_all();
    }
    if (op.download && comparable(r)) {
        const std::vector<Held> clean = clean_reference(op);
        ASSERT_EQ(clean.size(), after_rerun.size());
        EXPECT_TRUE(after_rerun[0] == clean[0]);
    }
    Sim::reset();
}

INSTANTIATE_TEST_SUITE_P(Wire, Fault_Table, ::testing::ValuesIn(ROWS), row_name);

}  // namespace
