// The parent of `zevra serve`: which modules are served on which ports, the
// listening sockets (made here, so a busy port is reported before anything
// runs, and handed to the workers), one worker process per module (this
// program run again as `zevra serve` in worker mode, so each worker starts
// with fresh library state), restarts of a worker that ends, and the
// signals. Another front of the same server (the browser panel) adds its own
// descriptors to the parent's loop through Front and reaches each module
// through the worker's Unix socket, which speaks the same SCPI as the TCP
// port and is open to this user only.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "serve/Net.h"
#include "serve/Worker.h"

namespace Zevra_Serve {

struct Serve_Options {
    std::vector<uint32_t> sns;  // empty: every module on the bus
    uint16_t port_base = 5025;
    std::string map;  // "SN=PORT[,SN=PORT...]"
    std::string listen = "127.0.0.1";
    std::string allow;  // "NET/PREFIX[,...]"
    Limits limits;
    size_t recent_transfers = 0;  // kept by each worker for the panel (0: none)
    std::string log_dir;          // resolved log folder
    std::string program;          // this program, run again for each worker
};

struct Served_Module {
    uint32_t sn = 0;
    std::string family, model;
    uint16_t port = 0;
    std::string resource;   // TCPIP::HOST::PORT::SOCKET
    std::string unix_path;  // the worker's Unix socket
    int tcp_fd = -1;
    pid_t pid = -1;
    unsigned restarts = 0;
    double started = 0;  // monotonic seconds
};

// A front in the parent's loop (the panel's HTTP listener).
class Front {
  public:
    virtual ~Front() = default;
    virtual void add_fds(std::vector<pollfd>& fds) = 0;
    // fds holds what add_fds added, with their events.
    virtual void on_events(const pollfd* fds, size_t n) = 0;
};

// The served modules and their ports from the bus and the options. False,
// with the reason, when a requested serial number is missing, a --map entry
// is malformed or two modules would share a port; usage tells a usage error.
bool plan_modules(const Serve_Options& o, std::vector<Served_Module>& out, std::string& why,
                  bool& usage);

// The listening address's rules: anything but the loopback needs an allow
// list. False with the reason.
bool check_listen(const Serve_Options& o, std::string& why);

class Supervisor {
  public:
    Supervisor(Serve_Options o, std::vector<Served_Module> modules);
    ~Supervisor();
    // Makes the listening sockets and starts the workers, one after the
    // other (each binds its module before the next starts). False with the
    // reason.
    bool start(std::string& why);
    const std::vector<Served_Module>& modules() const { return modules_; }
    // Supervises until SIGINT or SIGTERM; front (may be null) joins the loop.
    int run(Front* front);

  private:
    bool spawn(Served_Module& m, std::string& why);
    void stop_all();

    Serve_Options o_;
    std::vector<Served_Module> modules_;
    std::string runtime_dir_;
    int signal_fd_ = -1;
};

}  // namespace Zevra_Serve
