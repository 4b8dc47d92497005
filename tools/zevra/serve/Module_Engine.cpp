/*
 * Runs one instrument module on a thread of its own, so that binding, jobs, downloads and disposal
 * happen there one at a time. Callers queue jobs under a mutex; the thread takes them in order and
 * puts a reply for each one it finishes in a second queue. An eventfd signals that replies are
 * waiting, so a network loop can poll it next to its sockets. Progress and abort bypass the queue
 * as atomics, because the thread is busy for the whole of a download.
 */
#include "serve/Module_Engine.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <zevra/AWG_API.h>
#include <zevra/Common_API.h>

#include "frontend/Cli_Steps.h"
#include "frontend/Shell_Targets.h"

namespace Zevra_Serve {

Module_Engine::Module_Engine(std::string family, uint32_t sn, std::string log_dir,
                             std::string scratch_dir) {
    event_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread(
        [this, family, sn, log_dir, scratch_dir] { main(family, sn, log_dir, scratch_dir); });
}

Module_Engine::~Module_Engine() {
    {
        // Set under the mutex so the thread cannot miss it between testing its wait condition and
        // going to sleep.
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // Makes the transfer watch return false, so a running download need not finish before the
    // join.
    abort_.store(true);
    wake_.notify_all();
    // Join before closing the descriptor: the thread may still post a reply to it.
    thread_.join();
    if (event_fd_ >= 0) close(event_fd_);
}

// Blocks until binding has run, whether or not it succeeded. The reference stays valid after the
// unlock because info_ is written once, before ready_ is set.
const Module_Info& Module_Engine::info() {
    std::unique_lock<std::mutex> lock(mutex_);
    ready_cv_.wait(lock, [this] { return ready_; });
    return info_;
}

void Module_Engine::submit(uint64_t client, uint64_t tag, Job_Run run) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(Job{client, tag, false, std::move(run)});
    }
    wake_.notify_one();
}

void Module_Engine::submit_download(uint64_t client, uint64_t tag) {
    progress_.store(0);
    // An abort left from an earlier download would otherwise stop this one at its first transfer.
    abort_.store(false);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(Job{client, tag, true, {}});
    }
    wake_.notify_one();
}

std::vector<Job_Reply> Module_Engine::take_replies() {
    // Resets the event before taking the queue. A reply posted in between is taken now and leaves
    // the event set, which costs one empty call later; the reverse order could leave a reply
    // queued with no signal.
    uint64_t count = 0;
    (void)!read(event_fd_, &count, sizeof count);
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Job_Reply> out;
    out.swap(replies_);
    return out;
}

// Queues first and signals second, so a woken reader finds the reply.
void Module_Engine::post(Job_Reply&& r) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        replies_.push_back(std::move(r));
    }
    const uint64_t one = 1;
    (void)!write(event_fd_, &one, sizeof one);
}

namespace {
std::string fw_version(MOL::Common_API& api) {
    return std::to_string(api.get_firmware_version()) + "." +
           std::to_string(api.get_firmware_subversion());
}
}  // namespace

// Fills m and publishes info_ even when the family is unknown or binding fails; an unbound module
// 7 identifies itself as model "none", serial 7, firmware "0.0".
void Module_Engine::bind(const std::string& family, uint32_t sn, const std::string& log_dir,
                         Module_Access& m) {
    Module_Info info;
    info.family = family;
    info.sn = sn;
    const MOL::Shell_Family* f = MOL::shell_family(family);
    if (f) {
        MOL::shell_build_folder(log_dir);
        m.owner = f->bind(static_cast<int32_t>(sn), m.target, info.banner);
        m.api = m.target.api;
        m.awg = dynamic_cast<MOL::AWG::AWG_API*>(m.api);
    } else {
        info.banner = family + ": not a family the server drives";
    }
    info.bound = m.api && m.api->get_is_bound();
    if (info.bound) {
        info.model = m.api->get_module_name_string();
        info.awg = m.awg != nullptr;
        // The module's progress is read after every transfer; the watch
        // also stops a download on request.
        MOL::Common_API* api = m.api;
        api->set_transfer_watch([this, api] {
            progress_.store(api->get_progress());
            return !abort_.load();
        });
    }
    // Fields are separated by commas: none of them may hold one.
    std::string model = info.model.empty() ? "none" : info.model;
    for (char& c : model)
        if (c == ',' || c == ';' || c == '\n') c = '_';
    info.idn = "Zevra," + model + "," + std::to_string(sn) + "," + ZEVRA_VERSION_TEXT + "," +
               (info.bound ? fw_version(*m.api) : std::string("0.0"));
    for (const MOL::Property_Handle& h : m.target.properties)
        info.properties.push_back({h.name, static_cast<bool>(h.get), static_cast<bool>(h.set)});
    std::lock_guard<std::mutex> lock(mutex_);
    info_ = std::move(info);
    ready_ = true;
}

void Module_Engine::main(std::string family, uint32_t sn, std::string log_dir,
                         std::string scratch_dir) {
    Module_Access m;
    m.scratch_dir = scratch_dir;
    bind(family, sn, log_dir, m);
    ready_cv_.notify_all();
    post(Job_Reply{});  // wakes the network side: binding has run
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            // Tested before the queue, so jobs still waiting at shutdown are dropped without a
            // reply.
            if (stopping_) break;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        Job_Reply r;
        r.client = job.client;
        r.tag = job.tag;
        if (job.download) {
            r.download = true;
            // Reads info_ without the lock: this thread is its sole writer.
            if (!m.api || !info_.bound) {
                r.download_failure = "no module bound";
            } else {
                m.api->download();
                if (m.api->get_transfers_stopped()) {
                    m.api->resume_transfers();
                    r.download_failure = "stopped (DOWNload:ABORt)";
                } else {
                    r.download_failure = m.api->get_download_failure();
                }
                r.download_done = r.download_failure.empty();
                progress_.store(m.api->get_progress());
            }
        } else if (job.run) {
            job.run(m, r);
        }
        post(std::move(r));
    }
    if (m.api) {
        // The watch captures this engine and the raw api pointer, so it is removed before the
        // module is disposed of.
        m.api->set_transfer_watch({});
        m.api->Dispose();
    }
    m.target = MOL::Shell_Target{};
    m.owner.reset();
}

}  // namespace Zevra_Serve
