// zevra serve: the modules on the bus as network instruments. Each module is
// a raw-socket SCPI instrument on its own TCP port, served by a worker
// process of its own (this program run again in worker mode: the library's
// state is per process, and a download on one module never waits for
// another); the parent plans the ports, makes the listening sockets, prints
// the VISA resource strings and supervises the workers.
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <zevra/Recent_Transfers.h>

#include "Cli_Command.h"
#include "frontend/Cli_Steps.h"
#include "serve/Http_Panel.h"
#include "serve/Supervisor.h"
#include "serve/Worker.h"

namespace zevra_cli {
namespace {

// Holds the options of both modes. A non-empty worker_family is what makes run_serve take the
// worker path; the initial values here apply whenever an option is not given.
struct Serve_Cli {
    std::vector<std::string> sns;
    int port_base = 5025;
    std::string map, listen = "127.0.0.1", allow, log_dir;
    bool list = false;
    // 32u << 20 is 33554432 bytes, the figure quoted in the help of --max-block: room for 8388608
    // float32 values of four bytes.
    size_t max_line = 4096, max_block = 32u << 20;
    unsigned max_clients = 4, idle = 600;
    // Worker mode (hidden: the parent's own command line for a worker).
    std::string worker_family, worker_unix;
    uint32_t worker_sn = 0;
    size_t worker_recent = 0;
    int http = -1;  // the panel's port (-1: no panel)
    std::string panel_dir;
};

// Where the panel's files and the examples are: beside the installed
// program (PREFIX/bin/zevra -> PREFIX/share/zevra), else in the source tree
// this program was built from.
std::string data_dir(const std::string& program, const char* sub, const char* source) {
    // A program path of /opt/z/bin/zevra gives /opt/z/bin, and the installed folder is then
    // reached through "..". A path without a slash falls back to the working directory.
    const size_t slash = program.rfind('/');
    const std::string bin = slash == std::string::npos ? "." : program.substr(0, slash);
    const std::string installed =
        bin + "/../" + ZEVRA_INSTALL_DATA_DIR + "/zevra" + (*sub ? std::string("/") + sub : "");
    struct stat st {};
    // Only an existing directory counts as installed. Otherwise the source path is returned
    // without being checked, so a missing folder shows up only when its files are used.
    if (::stat(installed.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return installed;
    return source;
}

// Carries a stop signal from the handler to the worker: the handler writes one byte, and the read
// end is handed over as stop_fd. A write is among the few calls allowed inside a signal handler.
int g_stop_pipe[2] = {-1, -1};
void on_stop_signal(int) {
    (void)!write(g_stop_pipe[1], "x", 1);
}

// Used by the parent and by the worker mode, so both turn the same options into limits in the same
// way.
Zevra_Serve::Limits limits_of(const Serve_Cli& o) {
    Zevra_Serve::Limits l;
    l.line_max = o.max_line;
    l.block_max = o.max_block;
    l.clients = o.max_clients;
    l.idle_seconds = o.idle;
    return l;
}

// Runs one module's worker from start to end: log folder, inherited descriptors, scratch folder,
// allow list and signal handling are set up in turn, then run_worker takes over until it returns,
// and the scratch files and the Unix socket are removed.
int run_worker_mode(const Serve_Cli& o) {
    std::string logs, why;
    if (!MOL::use_log_folder(o.log_dir, logs, why)) {
        error("zevra serve", why);
        return EXIT_FAILED;
    }
    Zevra_Serve::Worker_Config c;
    c.family = o.worker_family;
    c.sn = o.worker_sn;
    // Descriptors 3 and 4 are expected to be open already when this process starts. F_GETFD fails
    // on a closed descriptor, so a worker started without one of them gets -1 in its place.
    c.tcp_fd = fcntl(3, F_GETFD) >= 0 ? 3 : -1;
    c.ready_fd = fcntl(4, F_GETFD) >= 0 ? 4 : -1;
    // The two descriptors had to survive the exec that started this worker; from here on,
    // close-on-exec keeps them out of any program the worker itself might start.
    if (c.tcp_fd >= 0) fcntl(c.tcp_fd, F_SETFD, FD_CLOEXEC);
    if (c.ready_fd >= 0) fcntl(c.ready_fd, F_SETFD, FD_CLOEXEC);
    // The Unix socket is optional: a failure to listen is reported, and the worker carries on with
    // unix_fd below zero. The scratch folder takes its name from the socket path, /tmp/a.sock
    // giving /tmp/a.sock.upload.
    if (!o.worker_unix.empty()) {
        c.unix_fd = Zevra_Serve::listen_unix(o.worker_unix, why);
        if (c.unix_fd < 0) error("zevra serve", why);
        c.scratch_dir = o.worker_unix + ".upload";
    } else {
        // Without a socket path, the serial number and the process id keep the scratch folders of
        // different workers apart inside the shared log folder.
        c.scratch_dir =
            logs + "/upload-sn" + std::to_string(o.worker_sn) + "-" + std::to_string(getpid());
    }
    // A folder left by an earlier run is used again; mkdir is tried only when nothing has that
    // name. Mode 0700 gives access to the owner alone.
    if (::access(c.scratch_dir.c_str(), F_OK) != 0 && ::mkdir(c.scratch_dir.c_str(), 0700) != 0) {
        error("zevra serve", "cannot make " + c.scratch_dir);
        return EXIT_FAILED;
    }
    std::vector<Zevra_Serve::Net_Prefix> nets;
    // An unreadable list ends the worker with the usage code, unlike the folder failures above. An
    // empty option skips the parser and leaves nets empty.
    if (!o.allow.empty() && !Zevra_Serve::parse_allow_list(o.allow, nets, why)) {
        error("zevra serve", why);
        return EXIT_USAGE;
    }
    c.allow = Zevra_Serve::Allow_List(nets);
    c.limits = limits_of(o);
    c.log_dir = logs;
    // The pipe has to exist before the handlers are installed, since the handler writes to its
    // second descriptor. O_NONBLOCK keeps that write from hanging inside the handler when the pipe
    // is full.
    if (pipe2(g_stop_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return EXIT_FAILED;
    c.stop_fd = g_stop_pipe[0];
    signal(SIGTERM, on_stop_signal);
    signal(SIGINT, on_stop_signal);
    // Writing to a connection whose peer has gone would otherwise kill the process; with the
    // signal ignored, the write fails with EPIPE instead.
    signal(SIGPIPE, SIG_IGN);
    c.recent_transfers = o.worker_recent;
    if (c.recent_transfers > 0) MOL::keep_recent_transfers(c.recent_transfers);
    const int rc = Zevra_Serve::run_worker(c);
    // rmdir removes only an empty folder, so the uploaded file has to go first. If anything else
    // is left inside, the folder stays.
    const std::string uploaded = c.scratch_dir + "/uploaded.wfa";
    ::unlink(uploaded.c_str());
    ::rmdir(c.scratch_dir.c_str());
    // Closing a Unix socket does not remove its name from the file system, hence the separate
    // unlink.
    if (c.unix_fd >= 0) {
        close(c.unix_fd);
        ::unlink(o.worker_unix.c_str());
    }
    return rc == 0 ? EXIT_OK : EXIT_FAILED;
}

// Plans first and acts later: the options are checked and the modules given their ports before a
// log folder, a worker or the panel exists. The resource strings are printed once everything has
// started, and sup.run then holds this call until serving ends.
int run_serve(const Serve_Cli& o) {
    if (!o.worker_family.empty()) return run_worker_mode(o);
    Zevra_Serve::Serve_Options s;
    // Base 0 lets strtoul read the prefix, so "0x10" becomes 16 while "10" stays ten.
    for (const std::string& t : o.sns)
        s.sns.push_back(static_cast<uint32_t>(std::strtoul(t.c_str(), nullptr, 0)));
    // The range check on --port-base keeps the value within 0 to 65535, so the narrowing cast
    // loses nothing.
    s.port_base = static_cast<uint16_t>(o.port_base);
    s.map = o.map;
    s.listen = o.listen;
    s.allow = o.allow;
    s.limits = limits_of(o);
    std::string why;
    if (!Zevra_Serve::check_listen(s, why)) {
        error("zevra serve", why);
        return EXIT_USAGE;
    }
    std::vector<Zevra_Serve::Served_Module> modules;
    bool usage = false;
    // The usage flag separates a bad request from a failure on the bus, and so picks the exit
    // code. The reason can be empty, in which case nothing is printed here.
    if (!Zevra_Serve::plan_modules(s, modules, why, usage)) {
        if (!why.empty()) error("zevra serve", why);
        return usage ? EXIT_USAGE : EXIT_FAILED;
    }
    if (modules.empty()) {
        error("zevra serve", "no module to serve on the bus");
        return EXIT_FAILED;
    }
    // Placed after the planning, so the listing shows the planned resource strings, and before the
    // log folder is made, so listing starts no worker.
    if (o.list) {
        for (const auto& m : modules)
            std::printf("%s %s SN %u %s\n", m.resource.c_str(), m.model.c_str(), m.sn,
                        m.family.c_str());
        return EXIT_OK;
    }
    std::string logs;
    if (!MOL::use_log_folder(o.log_dir, logs, why)) {
        error("zevra serve", why);
        return EXIT_FAILED;
    }
    s.log_dir = logs;
    char self[4096];
    // The link leads to the real executable even when it was found through PATH, which data_dir
    // needs to look beside it. readlink adds no terminating zero; the string is therefore built
    // from the returned length.
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) {
        error("zevra serve", "cannot find this program (/proc/self/exe)");
        return EXIT_FAILED;
    }
    s.program.assign(self, static_cast<size_t>(n));
    // Workers are asked to keep recent transfers only when there is a panel; otherwise the option
    // keeps its default.
    if (o.http >= 0) s.recent_transfers = 200;
    Zevra_Serve::Supervisor sup(s, modules);
    if (!sup.start(why)) {
        error("zevra serve", why);
        return EXIT_FAILED;
    }
    // Declared after the supervisor, so on every return from here on the panel is destroyed first.
    std::unique_ptr<Zevra_Serve::Http_Panel> panel;
    if (o.http >= 0) {
        Zevra_Serve::Panel_Options p;
        p.listen = o.listen;
        p.port = static_cast<uint16_t>(o.http);
        std::vector<Zevra_Serve::Net_Prefix> nets;
        if (!o.allow.empty() && !Zevra_Serve::parse_allow_list(o.allow, nets, why)) {
            error("zevra serve", why);
            return EXIT_USAGE;
        }
        p.allow = Zevra_Serve::Allow_List(nets);
        p.block_max = o.max_block;
        p.clients = o.max_clients + 4;  // the event stream takes one thread while open
        p.panel_dir = o.panel_dir.empty() ? data_dir(s.program, "panel", ZEVRA_SOURCE_PANEL_DIR)
                                          : o.panel_dir;
        // An empty sub-folder name selects the installed zevra folder itself, with no slash added.
        p.examples_dir = data_dir(s.program, "", ZEVRA_SOURCE_EXAMPLES_DIR);
        p.scratch_dir = logs;
        // The list comes from the supervisor after its start, not from the planned vector. The
        // braces fill the panel's fields by position, so the order of these five values matters.
        for (const auto& m : sup.modules())
            p.modules.push_back({m.sn, m.family, m.model, m.resource, m.unix_path});
        panel = std::make_unique<Zevra_Serve::Http_Panel>(p);
        if (!panel->start(why)) {
            error("zevra serve", why);
            return EXIT_FAILED;
        }
    }
    for (const auto& m : sup.modules())
        std::printf("%s %s SN %u %s\n", m.resource.c_str(), m.model.c_str(), m.sn,
                    m.family.c_str());
    if (panel) std::printf("panel %s\n", panel->address().c_str());
    // Standard output to a pipe is held in a buffer, and sup.run does not return while serving;
    // without the flush, a script waiting for the resource strings would see nothing.
    std::fflush(stdout);
    const int rc = sup.run(nullptr);
    if (panel) panel->stop();
    return rc == 0 ? EXIT_OK : EXIT_FAILED;
}

std::string command_list() {
    std::string t =
        "\n\nCommands of every module (messages end with a line feed; names are case-insensitive,\n"
        "the lower-case part of a keyword may be left out):\n";
    for (const Zevra_Serve::Command_Row& r : Zevra_Serve::command_rows()) {
        std::string h = std::string("  ") + r.header;
        // Pads the header to column 26: a 10-character header becomes 12 with its indent and gets
        // 14 spaces. A header that already reaches the column still gets one space.
        h += std::string(h.size() < 26 ? 26 - h.size() : 1, ' ');
        t += h + r.summary + "\n";
    }
    t += "\nA session that sends a command changing the module holds it until it disconnects or\n"
         "sends SYSTem:LOCK:RELease; others get -240 \"held by ADDR:PORT\" and may still query.\n"
         "Errors go to the session's queue (SYSTem:ERRor?) with SCPI numbers.";
    return t;
}

void setup_serve(CLI::App& app) {
    // The parser keeps references to these fields and the action runs after this function has
    // returned, so the lambda's copy of the pointer keeps them alive.
    auto o = std::make_shared<Serve_Cli>();
    app.add_option("--sn", o->sns,
                   "serve only these modules (serial numbers, comma separated or repeated)")
        ->delimiter(',')
        ->check(serial_number())
        ->type_name("SN[,SN...]");
    app.add_option("--port-base", o->port_base,
                   "TCP port of the first module in serial-number order, the next one above "
                   "(default 5025; 0: "
                   "ports the system picks)")
        ->check(CLI::Range(0, 65535))
        ->type_name("N");
    app.add_option("--map", o->map,
                   "ports of given modules: SN=PORT[,SN=PORT...] (others follow --port-base)")
        ->type_name("SN=PORT,...");
    app.add_option(
           "--listen", o->listen,
           "address to listen on (default 127.0.0.1, the loopback only; any other needs --allow)")
        ->type_name("ADDR");
    app.add_option("--allow", o->allow,
                   "networks whose hosts may connect, NET/PREFIX[,...] (the loopback always may); "
                   "other peers "
                   "are closed at accept and logged")
        ->type_name("NET/PREFIX");
    app.add_flag("--list", o->list,
                 "print the VISA resource string of each module and exit without serving");
    app.add_option("--max-line", o->max_line, "longest line taken, in bytes (default 4096)")
        ->check(CLI::Range(64, 1 << 20))
        ->type_name("BYTES");
    app.add_option(
           "--max-block", o->max_block,
           "longest block taken, in bytes (default 33554432: the largest memory as float32)")
        ->check(CLI::Range(16, 1 << 30))
        ->type_name("BYTES");
    app.add_option("--max-clients", o->max_clients, "sessions at a time per module (default 4)")
        ->check(CLI::Range(1, 64))
        ->type_name("N");
    app.add_option("--idle-timeout", o->idle,
                   "close a session silent this long, in seconds (default 600; 0: never)")
        ->type_name("S");
    app.add_option("--http", o->http,
                   "also serve the bench panel (a page and its JSON API under /api/) on this "
                   "port, with the same listen and allow rules (0: a port the system picks)")
        ->check(CLI::Range(0, 65535))
        ->type_name("PORT");
    app.add_option("--panel-dir", o->panel_dir,
                   "the panel's files (default: share/zevra/panel beside the program)")
        ->type_name("DIR");
    add_log_dir(app, o->log_dir);
    // An empty group name hides an option from the help. These four are accepted like the others,
    // and --worker-family alone switches the mode.
    app.add_option("--worker-family", o->worker_family)->group("");
    app.add_option("--worker-sn", o->worker_sn)->group("");
    app.add_option("--worker-unix", o->worker_unix)->group("");
    app.add_option("--worker-recent", o->worker_recent)->group("");
    describe(app, {"ZEVRA_SIM=AWG_KE:7,AWG_KE:8 zevra serve",
                   "zevra serve --sn 7 --port-base 5025 --list",
                   "zevra serve --listen 0.0.0.0 --allow 192.168.1.0/24 --map 7=5025,8=5030"});
    app.footer(app.get_footer() + command_list());
    set_action(app, [o] { return run_serve(*o); });
}

ZEVRA_CLI_COMMAND("serve",
                  "serve the modules as SCPI instruments on the network (one TCP port each)",
                  setup_serve);

}  // namespace
}  // namespace zevra_cli
