// The one thread of a worker that calls the library. The library keeps
// process-wide state and is not made for threads, so every call into it (the
// binding, every property, every module line, the download) runs here, one
// job after the other; the network side hands jobs over and gets their
// replies back through a queue and an event file descriptor it polls. While
// a download runs, its progress is published after every transfer (the
// library's transfer watch), so it can be read without calling the library.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "frontend/Shell_Session.h"

namespace MOL {
class Common_API;
namespace AWG {
class AWG_API;
}
}  // namespace MOL

namespace Zevra_Serve {

// What the engine knows of its module once binding has run.
struct Module_Info {
    bool bound = false;
    std::string family;  // awg, dsm, ...
    uint32_t sn = 0;
    std::string model;   // the module's name ("AWG_KE")
    std::string idn;     // the *IDN? answer
    std::string banner;  // the shell's one-line banner
    bool awg = false;    // an AWG: samples, definitions and downloads go in
    // The property rows: name, and whether each can be read and set.
    struct Property_Row {
        std::string name;
        bool get = false, set = false;
    };
    std::vector<Property_Row> properties;
};

// The module as jobs see it (engine thread only).
struct Module_Access {
    std::shared_ptr<void> owner;       // keeps the API object alive
    MOL::Shell_Target target;          // properties, module lines, messages
    MOL::Common_API* api = nullptr;    // the API object
    MOL::AWG::AWG_API* awg = nullptr;  // the same, when it is an AWG
    std::string scratch_dir;           // where uploaded definition files are written
};

// One SCPI error a job reports.
struct Job_Error {
    int code = 0;
    std::string detail;
};

struct Job_Reply {
    uint64_t client = 0;  // the session that asked
    uint64_t tag = 0;     // the job, as the session numbered it
    bool query = false;   // text is an answer
    std::string text;     // the answer (without line end)
    std::vector<Job_Error> errors;
    bool download = false;  // the reply of a download job
    bool download_done = false;
    std::string download_failure;
};

using Job_Run = std::function<void(Module_Access& m, Job_Reply& reply)>;

class Module_Engine {
  public:
    // Starts the engine thread, which binds the module of family and sn
    // (building the API object in log_dir) and then waits for jobs.
    Module_Engine(std::string family, uint32_t sn, std::string log_dir, std::string scratch_dir);
    ~Module_Engine();
    Module_Engine(const Module_Engine&) = delete;
    Module_Engine& operator=(const Module_Engine&) = delete;

    // Waits until binding has run and returns what it found.
    const Module_Info& info();
    // Readable when replies are waiting (and once binding has run).
    int event_fd() const { return event_fd_; }
    // Queues a job; its reply comes back through take_replies.
    void submit(uint64_t client, uint64_t tag, Job_Run run);
    // Queues the download of the current waveform; progress() follows it.
    void submit_download(uint64_t client, uint64_t tag);
    std::vector<Job_Reply> take_replies();

    // Progress of the running or last download (0..100).
    unsigned progress() const { return progress_.load(); }
    // Stops the running download after the current transfer (what had
    // arrived stays on the module); the next download goes through.
    void abort_download() { abort_.store(true); }

  private:
    struct Job {
        uint64_t client, tag;
        bool download;
        Job_Run run;
    };
    void main(std::string family, uint32_t sn, std::string log_dir, std::string scratch_dir);
    void bind(const std::string& family, uint32_t sn, const std::string& log_dir, Module_Access& m);
    void post(Job_Reply&& r);

    int event_fd_ = -1;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<Job_Reply> replies_;
    bool stopping_ = false;
    bool ready_ = false;
    std::condition_variable ready_cv_;
    Module_Info info_;
    std::atomic<unsigned> progress_{0};
    std::atomic<bool> abort_{false};
    std::thread thread_;
};

}  // namespace Zevra_Serve
