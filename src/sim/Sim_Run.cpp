// Run state of the virtual module and the status bits it reports.
#include "sim/Sim_Run.h"

#include "files/MODULE_CODES.h"
#include "sim/Sim_FPGA.h"
#include "sim/Sim_Handlers.h"

namespace Sim {

namespace {

using MOL::ARMED, MOL::AUTO_SGN, MOL::AUTO_TRIG, MOL::BURST_MODE, MOL::INF_LOOP, MOL::SLAVE,
    MOL::WITH_GUARD_PAGE;

// The FPGA register bits the status word mirrors.
struct Register_Bit {
    // Index into Sim_FPGA::sfr.
    uint8_t sfr;
    uint8_t bit;
    uint16_t status;
};
constexpr Register_Bit REGISTER_BITS[] = {
    {10, 0, INF_LOOP},
    {10, 2, BURST_MODE},
    {17, 1, AUTO_TRIG},
    {17, 2, WITH_GUARD_PAGE},
};

Sim_Run& run(Virtual_Module& m) {
    return m.state<Sim_Run>();
}
uint8_t arg(const uint8_t* p, size_t n, size_t i) {
    return i < n ? p[i] : 0;
}

void start(Virtual_Module& m, const uint8_t*, size_t) {
    run(m).armed = true;
    ++run(m).starts;
}
void slave(Virtual_Module& m, const uint8_t* p, size_t n) {
    start(m, p, n);
    run(m).slave = arg(p, n, 1) != 0;
}
void stop(Virtual_Module& m, const uint8_t*, size_t) {
    run(m).armed = false;
    run(m).slave = false;
    ++run(m).stops;
}
void trigger(Virtual_Module& m, const uint8_t*, size_t) {
    ++run(m).triggers;
}
void trigger_auto(Virtual_Module& m, const uint8_t* p, size_t n) {
    run(m).trigger_auto = arg(p, n, 1) != 0;
}

}  // namespace

// Built afresh on each call from the run flags and the FPGA registers. AUTO_TRIG has two sources,
// and either sets it. An armed module with only bits 1 and 2 set in register 17 reports 1 + 8 + 32
// = 41.
uint16_t run_status(Virtual_Module& m) {
    const Sim_Run& r = run(m);
    const Sim_FPGA& f = m.state<Sim_FPGA>();
    uint16_t s = 0;
    if (r.armed) s |= ARMED;
    if (r.slave) s |= SLAVE;
    if (r.trigger_auto) s |= AUTO_TRIG;
    if (f.auto_sgn) s |= AUTO_SGN;
    for (const Register_Bit& b : REGISTER_BITS)
        if (f.sfr[b.sfr] & (1u << b.bit)) s |= b.status;
    return s;
}

ZEVRA_SIM_COMMAND("arm", start);
ZEVRA_SIM_COMMAND("restart", start);
ZEVRA_SIM_COMMAND("free run", start);
ZEVRA_SIM_COMMAND("slave", slave);
ZEVRA_SIM_COMMAND("stop", stop);
ZEVRA_SIM_COMMAND("trigger", trigger);
ZEVRA_SIM_COMMAND("automatic trigger", trigger_auto);

}  // namespace Sim
