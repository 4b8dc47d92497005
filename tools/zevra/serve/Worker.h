// One module on the network: the worker process's loop. It accepts
// sessions on the module's listening sockets (a TCP port, and a Unix socket
// for fronts on the same host such as the panel), reads each session's
// program messages, answers what it can from what it keeps (the status and
// error queue of the session, the cached identity, the download's state
// and progress) and hands everything that calls the library to the
// module's engine thread, so a running download never stops those answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "serve/Net.h"

namespace Zevra_Serve {

struct Limits {
    size_t line_max = 4096;        // bytes of a line (without a block)
    size_t block_max = 32u << 20;  // bytes of a block
    unsigned clients = 4;          // sessions at a time per module
    unsigned idle_seconds = 600;   // a session silent this long is closed (0: never)
};

struct Worker_Config {
    std::string family;  // awg, dsm, ...
    uint32_t sn = 0;
    int tcp_fd = -1;  // listening sockets (taken over)
    int unix_fd = -1;
    Allow_List allow;
    Limits limits;
    std::string log_dir;          // the library's logs
    std::string scratch_dir;      // uploaded definition files ("" : log_dir)
    int stop_fd = -1;             // readable: stop serving
    int ready_fd = -1;            // gets "ready\n" once the module is bound (then closed)
    size_t recent_transfers = 0;  // transfers kept for SYSTem:TRACe? (the panel asks for them)
};

// A row of the command list (`zevra serve --help`, SYSTem:HELP:HEADers?).
struct Command_Row {
    const char* header;  // "SYSTem:ERRor[:NEXT]?"
    const char* summary;
};
const std::vector<Command_Row>& command_rows();

// Serves until the stop descriptor becomes readable. Returns 0.
int run_worker(const Worker_Config& config);

}  // namespace Zevra_Serve
