/*
 * Plans which modules to serve on which ports, then runs one worker process per module and keeps
 * them going. The options pass through check_listen and plan_modules, whose list a Supervisor
 * takes over; start opens the sockets and spawns the workers, and run loops until a stop signal.
 * The parent keeps each listening socket open itself, so a port stays bound while its worker is
 * being replaced. Signals are blocked and read from a descriptor, so worker exits and stop
 * requests are handled inside the loop in run and not in signal handlers.
 */
#include "serve/Supervisor.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/Bus_List.h"

namespace Zevra_Serve {

namespace {
// The steady clock keeps the restart and shutdown timing independent of changes to the wall clock.
double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
void log(const std::string& text) {
    std::fprintf(stderr, "zevra serve: %s\n", text.c_str());
    std::fflush(stderr);
}
// Base 0 accepts decimal, 0x hexadecimal and, with a leading 0, octal: "010" reads as 8. out is
// untouched on failure.
bool parse_u32(const std::string& t, uint32_t max, uint32_t& out) {
    char* end = nullptr;
    const unsigned long v = std::strtoul(t.c_str(), &end, 0);
    if (t.empty() || *end != '\0' || v > max) return false;
    out = static_cast<uint32_t>(v);
    return true;
}
}  // namespace

// A non-loopback address needs an allow list that parses. The parsed networks are thrown away
// here; spawn passes the text on to the worker.
bool check_listen(const Serve_Options& o, std::string& why) {
    if (is_loopback_address(o.listen)) return true;
    if (o.allow.empty()) {
        why = "listening on " + o.listen +
              " needs --allow NET/PREFIX[,...] (the networks whose hosts may connect)";
        return false;
    }
    std::vector<Net_Prefix> nets;
    return parse_allow_list(o.allow, nets, why);
}

// Reads the map, filters the bus rows, then assigns ports. usage is set for bad options and when
// the bus cannot be listed, but not when a requested serial number is absent. With no serial
// numbers requested, an empty bus gives an empty plan and true.
bool plan_modules(const Serve_Options& o, std::vector<Served_Module>& out, std::string& why,
                  bool& usage) {
    usage = false;
    out.clear();
    std::vector<std::pair<uint32_t, uint16_t>> map;
    if (!o.map.empty()) {
        size_t start = 0;
        for (;;) {
            const size_t comma = o.map.find(',', start);
            const std::string item =
                o.map.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            const size_t eq = item.find('=');
            uint32_t sn = 0, port = 0;
            if (eq == std::string::npos || !parse_u32(item.substr(0, eq), 0xFFFF, sn) ||
                !parse_u32(item.substr(eq + 1), 65535, port) || port == 0) {
                why = "bad --map entry '" + item + "' (SN=PORT, PORT 1..65535)";
                usage = true;
                return false;
            }
            map.emplace_back(sn, static_cast<uint16_t>(port));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    std::vector<MOL::Bus_Row> rows;
    if (!MOL::bus_rows(rows, why)) {
        usage = true;
        return false;
    }
    std::vector<MOL::Bus_Row> served;
    for (const MOL::Bus_Row& r : rows) {
        if (!r.programmed || r.family == "unknown") continue;
        if (!o.sns.empty() && std::find(o.sns.begin(), o.sns.end(), r.sn) == o.sns.end()) continue;
        // Serial numbers identify modules from here on, so of several rows with the same number
        // the first is kept.
        if (std::any_of(served.begin(), served.end(),
                        [&](const MOL::Bus_Row& s) { return s.sn == r.sn; }))
            continue;
        served.push_back(r);
    }
    // Checks against the filtered rows, so a requested module that is unprogrammed or of unknown
    // family is reported as missing too.
    for (uint32_t sn : o.sns)
        if (std::none_of(served.begin(), served.end(),
                         [&](const MOL::Bus_Row& s) { return s.sn == sn; })) {
            why = "no module with serial number " + std::to_string(sn) + " on the bus";
            return false;
        }
    // Ports follow the position in this order, so the same set of modules gets the same ports
    // however the bus lists them.
    std::sort(served.begin(), served.end(),
              [](const MOL::Bus_Row& a, const MOL::Bus_Row& b) { return a.sn < b.sn; });
    const std::string host = resource_host(o.listen);
    // With base 5000 and modules 3, 7 and 9, the ports are 5000, 5001 and 5002. A map entry 7=6000
    // moves only module 7; module 9 keeps 5002.
    for (size_t i = 0; i < served.size(); ++i) {
        Served_Module m;
        m.sn = served[i].sn;
        m.family = served[i].family;
        m.model = served[i].name;
        // Port base 0: every port the system's choice (printed at start).
        const uint32_t port = o.port_base ? o.port_base + static_cast<uint32_t>(i) : 0;
        m.port = static_cast<uint16_t>(port);
        // A later map entry for the same module overrides an earlier one, and entries for modules
        // that are not served have no effect.
        for (const auto& e : map)
            if (e.first == m.sn) m.port = e.second;
        if (port > 65535 && m.port == port) {
            why = "--port-base " + std::to_string(o.port_base) + " leaves no port for SN " +
                  std::to_string(m.sn);
            usage = true;
            return false;
        }
        m.resource = visa_resource(host, m.port);
        out.push_back(m);
    }
    // A mapped port can collide with a counted one or with another mapped one. Port 0 is exempt
    // because the system picks a separate port for each socket.
    for (size_t i = 0; i < out.size(); ++i)
        for (size_t j = i + 1; j < out.size(); ++j)
            if (out[i].port && out[i].port == out[j].port) {
                why = "SN " + std::to_string(out[i].sn) + " and SN " + std::to_string(out[j].sn) +
                      " would share port " + std::to_string(out[i].port) + " (see --map)";
                usage = true;
                return false;
            }
    return true;
}

Supervisor::Supervisor(Serve_Options o, std::vector<Served_Module> modules)
    : o_(std::move(o)), modules_(std::move(modules)) {}

// Workers are stopped before their sockets go away, and the socket files are removed before the
// folder, because rmdir takes only an empty one.
Supervisor::~Supervisor() {
    stop_all();
    for (Served_Module& m : modules_) {
        if (m.tcp_fd >= 0) close(m.tcp_fd);
        if (!m.unix_path.empty()) unlink(m.unix_path.c_str());
    }
    if (!runtime_dir_.empty()) rmdir(runtime_dir_.c_str());
    if (signal_fd_ >= 0) close(signal_fd_);
}

// On failure, whatever was already opened or started stays recorded in the members, and the
// destructor releases it.
bool Supervisor::start(std::string& why) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGCHLD);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    // Has to happen before the first fork: a worker that dies early then leaves its SIGCHLD
    // pending until run reads it, and a stop signal does not kill the parent midway.
    sigprocmask(SIG_BLOCK, &set, nullptr);
    // Non-blocking, because run reads until nothing is left and would otherwise hang on the last
    // read.
    signal_fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    std::string base = xdg && *xdg ? xdg : "/tmp";
    // A folder of its own (0700), made afresh: a name from the pid alone
    // could meet the leftover of an earlier server that had the same pid.
    std::string name = base + "/zevra-serve-" + std::to_string(getuid()) + "-XXXXXX";
    if (mkdtemp(&name[0]) == nullptr) {
        why = name + ": " + std::strerror(errno);
        return false;
    }
    // Stored only once mkdtemp has made the folder, so the destructor does not try to remove one
    // that was not created here.
    runtime_dir_ = name;
    // Every port is bound before any worker starts, so a port already in use ends the start before
    // a process has been forked.
    for (Served_Module& m : modules_) {
        m.tcp_fd = listen_tcp(o_.listen, m.port, why);
        if (m.tcp_fd < 0) return false;
        // The planned resource string still holds port 0 and is rebuilt with the port the system
        // chose.
        if (m.port == 0) {
            m.port = bound_port(m.tcp_fd);
            m.resource = visa_resource(resource_host(o_.listen), m.port);
        }
        m.unix_path = runtime_dir_ + "/sn" + std::to_string(m.sn) + ".sock";
    }
    for (Served_Module& m : modules_)
        if (!spawn(m, why)) return false;
    return true;
}

// Starts the worker and blocks until it reports ready, fails or 60 seconds pass. run calls this as
// well, so its loop stands still during a restart.
bool Supervisor::spawn(Served_Module& m, std::string& why) {
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) {
        why = std::string("pipe: ") + std::strerror(errno);
        return false;
    }
    std::vector<std::string> args = {o_.program,
                                     "serve",
                                     "--worker-family=" + m.family,
                                     "--worker-sn=" + std::to_string(m.sn),
                                     "--worker-unix=" + m.unix_path,
                                     "--listen=" + o_.listen,
                                     "--max-line=" + std::to_string(o_.limits.line_max),
                                     "--max-block=" + std::to_string(o_.limits.block_max),
                                     "--max-clients=" + std::to_string(o_.limits.clients),
                                     "--idle-timeout=" + std::to_string(o_.limits.idle_seconds),
                                     "--log-dir=" + o_.log_dir};
    if (!o_.allow.empty()) args.push_back("--allow=" + o_.allow);
    if (o_.recent_transfers > 0)
        args.push_back("--worker-recent=" + std::to_string(o_.recent_transfers));
    const pid_t pid = fork();
    if (pid < 0) {
        why = std::string("fork: ") + std::strerror(errno);
        close(ready[0]);
        close(ready[1]);
        return false;
    }
    if (pid == 0) {
        // Ends the worker when the supervisor dies without having stopped it.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        sigset_t none;
        sigemptyset(&none);
        // The blocked mask and an ignored SIGPIPE would both survive exec, so the worker is given
        // the defaults back.
        sigprocmask(SIG_SETMASK, &none, nullptr);
        signal(SIGPIPE, SIG_DFL);
        // The listening socket becomes descriptor 3 and the ready pipe 4.
        const int tcp = fcntl(m.tcp_fd, F_DUPFD, 10);
        const int rd = fcntl(ready[1], F_DUPFD, 10);
        if (tcp < 0 || rd < 0 || dup2(tcp, 3) < 0 || dup2(rd, 4) < 0) _exit(127);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        execv(o_.program.c_str(), argv.data());
        // _exit and not exit, so that the child does not flush the parent's copied stdio buffers
        // or run its exit handlers.
        _exit(127);
    }
    // The parent's write end must be closed; otherwise a worker that dies before reporting would
    // cause no end of file, and the wait would last the full 60 seconds.
    close(ready[1]);
    // Recorded before the wait, so a worker that does not report ready can still be reaped by run
    // or ended by stop_all.
    m.pid = pid;
    m.started = now_seconds();
    // The worker says "ready" once it has bound its module.
    char buf[16];
    pollfd p{ready[0], POLLIN, 0};
    const int rc = poll(&p, 1, 60000);
    const ssize_t n = rc > 0 ? read(ready[0], buf, sizeof buf) : -1;
    close(ready[0]);
    // Any byte counts as ready; 0 means the worker closed the pipe or ended without writing.
    if (n <= 0) {
        why = "the worker for SN " + std::to_string(m.sn) + " did not start";
        return false;
    }
    return true;
}

// All workers get SIGTERM first and then share one 10-second deadline, so they shut down in
// parallel. Those still running afterwards are killed. Setting pid to -1 makes a second call, as
// from the destructor after run, do nothing.
void Supervisor::stop_all() {
    for (Served_Module& m : modules_)
        if (m.pid > 0) kill(m.pid, SIGTERM);
    const double deadline = now_seconds() + 10;
    for (Served_Module& m : modules_) {
        while (m.pid > 0) {
            const pid_t r = waitpid(m.pid, nullptr, WNOHANG);
            // ECHILD means there is no such child left to wait for, which counts as ended.
            if (r == m.pid || (r < 0 && errno == ECHILD)) {
                m.pid = -1;
            } else if (now_seconds() > deadline) {
                kill(m.pid, SIGKILL);
                waitpid(m.pid, nullptr, 0);
                m.pid = -1;
            } else {
                usleep(10000);
            }
        }
    }
}

// Returns 0 after a stop signal and 1 when poll fails for a reason other than an interruption. The
// descriptors are collected anew each round because the front may add different ones.
int Supervisor::run(Front* front) {
    for (;;) {
        std::vector<pollfd> fds;
        fds.push_back({signal_fd_, POLLIN, 0});
        if (front) front->add_fds(fds);
        const int rc = poll(fds.data(), fds.size(), 1000);
        if (rc < 0 && errno != EINTR) return 1;
        // Slot 0 is the signal descriptor, so the front gets the rest. It is called after a
        // timeout too, at least about once a second while the loop is idle.
        if (front && fds.size() > 1) front->on_events(fds.data() + 1, fds.size() - 1);
        if (!(fds[0].revents & POLLIN)) continue;
        signalfd_siginfo si{};
        bool stop = false;
        // Drains everything pending before acting, so a stop request queued behind a worker's exit
        // is seen first and no worker is restarted just to be stopped.
        while (read(signal_fd_, &si, sizeof si) == static_cast<ssize_t>(sizeof si))
            if (si.ssi_signo != SIGCHLD) stop = true;
        if (stop) {
            log("stopping");
            stop_all();
            return 0;
        }
        int status = 0;
        pid_t pid;
        // Several exits can merge into one SIGCHLD, so reaping goes on until no ended child is
        // left.
        while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
            for (Served_Module& m : modules_) {
                if (m.pid != pid) continue;
                m.pid = -1;
                const std::string how = WIFSIGNALED(status)
                                            ? "signal " + std::to_string(WTERMSIG(status))
                                            : "status " + std::to_string(WEXITSTATUS(status));
                // A worker that keeps ending right after its start is given up.
                if (now_seconds() - m.started < 5 && ++m.restarts >= 3) {
                    log("the worker for SN " + std::to_string(m.sn) + " ended (" + how +
                        ") again; given up");
                    continue;
                }
                log("the worker for SN " + std::to_string(m.sn) + " ended (" + how +
                    "); starting it again");
                std::string why;
                // A replacement that dies before reporting ready is picked up by the waitpid loop
                // and, if it was quick, counts towards giving up.
                if (!spawn(m, why)) log(why);
            }
        }
    }
}

}  // namespace Zevra_Serve
