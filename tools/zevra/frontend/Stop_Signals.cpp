/*
 * Turns SIGINT and SIGTERM into a flag that running operations poll, then reports how a stopped
 * command ended. The handler only stores the signal number in a file-wide variable, which the
 * methods and the watch function read. After a stop, stopped_module_state() describes the module,
 * and report_stop() passes that text to the log and standard error and returns the exit code.
 */
#include "frontend/Stop_Signals.h"

#include <cstdio>

#include <zevra/Common_API.h>

#include "frontend/Cli_Steps.h"
#include "usb/USB_Trace.h"

namespace MOL {

namespace {
volatile std::sig_atomic_t g_signal = 0;

extern "C" void note_signal(int signal) {
    g_signal = signal;
}
}  // namespace

Stop_Signals::Stop_Signals() {
    // Cleared before the handlers go in, so a signal arriving during installation is kept.
    g_signal = 0;
    struct sigaction sa {};
    sa.sa_handler = note_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: a blocking read returns at once
    sigaction(SIGINT, &sa, &old_int_);
    sigaction(SIGTERM, &sa, &old_term_);
}

Stop_Signals::~Stop_Signals() {
    sigaction(SIGINT, &old_int_, nullptr);
    sigaction(SIGTERM, &old_term_, nullptr);
}

int Stop_Signals::received() const {
    return g_signal;
}

int Stop_Signals::exit_code() const {
    return g_signal ? 128 + g_signal : 0;
}

std::string Stop_Signals::name() const {
    switch (g_signal) {
        case 0:
            return "";
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "signal " + std::to_string(g_signal);
    }
}

std::function<bool()> Stop_Signals::watch() const {
    // Captures nothing and reads the shared flag, so clear() or a new Stop_Signals makes an
    // existing watch answer true again.
    return [] { return g_signal == 0; };
}

void Stop_Signals::clear() {
    g_signal = 0;
}

std::string stopped_module_state(Common_API* api) {
    if (api == nullptr || !api->get_is_bound()) return "no module was bound";
    const std::string failure = api->get_download_failure();
    // rfind with position 0 tests only for a prefix. A stopped download already has its
    // description, so no status is read.
    if (failure.rfind("stopped after ", 0) == 0)
        return failure + ": the module holds a partial waveform and was not armed";
    // The signal is still noted, so the watch would keep answering false; it is removed before
    // transfers resume for the status read.
    api->set_transfer_watch({});
    api->resume_transfers();
    const uint32_t status = api->get_status();
    char text[160];
    std::snprintf(text, sizeof text,
                  "status 0x%02X (%s); the module keeps what the transfers before the stop set",
                  status, status_text(status).c_str());
    return text;
}

std::string stop_text(const Stop_Signals& signals, const std::string& state) {
    return "stopped by " + signals.name() + " after the current transfer; " + state;
}

int report_stop(const Stop_Signals& signals, const std::string& cmd, Common_API* api,
                const std::string& state) {
    const std::string what = stop_text(signals, state);
    if (api != nullptr) api->function_log_note(cmd + ": " + what);
    // Pushes out buffered normal output first, so the message follows it when both streams go to
    // the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", cmd.c_str(), what.c_str());
    return signals.exit_code();
}

void finish_trace() {
    USB::trace_set_file(nullptr);
}

}  // namespace MOL
