#include "usb/Trace_Buffer.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "log/Output_Check.h"

namespace USB {

namespace {

// The open buffers, for the exit and the signal handlers. A buffer that finds
// no free slot hands on every event at once.
constexpr size_t SLOTS = 32;
std::atomic<Trace_Buffer*> open_buffers[SLOTS];

constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction before[sizeof SIGNALS / sizeof SIGNALS[0]];

void on_signal(int sig, siginfo_t* info, void* context) {
    const int saved = errno;
    Trace_Buffer::flush_all_on_signal();
    errno = saved;
    for (size_t i = 0; i < sizeof SIGNALS / sizeof SIGNALS[0]; i++) {
        if (SIGNALS[i] != sig) continue;
        const struct sigaction& b = before[i];
        if (b.sa_flags & SA_SIGINFO) {
            if (b.sa_sigaction) b.sa_sigaction(sig, info, context);
        } else if (b.sa_handler == SIG_DFL) {
            // As if this handler had never been here: the signal, blocked
            // while it runs, is taken by its default action on return.
            sigaction(sig, &b, nullptr);
            raise(sig);
        } else if (b.sa_handler != SIG_IGN) {
            b.sa_handler(sig);
        }
    }
}

void at_exit() {
    Trace_Buffer::flush_all();
}

// The handlers are there while a buffer is open; the exit handler from the
// first buffer on.
std::mutex handlers_m;
size_t open_count = 0;
bool mine[sizeof SIGNALS / sizeof SIGNALS[0]];

void buffer_opened() {
    std::lock_guard<std::mutex> l(handlers_m);
    static const bool at_exit_set = std::atexit(at_exit) == 0;
    (void)at_exit_set;
    if (open_count++) return;
    for (size_t i = 0; i < sizeof SIGNALS / sizeof SIGNALS[0]; i++) {
        mine[i] = false;
        struct sigaction current {};
        if (sigaction(SIGNALS[i], nullptr, &current) != 0) continue;
        if (!(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN) continue;
        before[i] = current;
        struct sigaction handler {};
        handler.sa_sigaction = on_signal;
        handler.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&handler.sa_mask);
        mine[i] = sigaction(SIGNALS[i], &handler, nullptr) == 0;
    }
}

void buffer_closed() {
    std::lock_guard<std::mutex> l(handlers_m);
    if (open_count == 0 || --open_count) return;
    for (size_t i = 0; i < sizeof SIGNALS / sizeof SIGNALS[0]; i++) {
        struct sigaction current {};
        // A handler set after this one stays.
        if (!mine[i] || sigaction(SIGNALS[i], nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) && current.sa_sigaction == on_signal)
            sigaction(SIGNALS[i], &before[i], nullptr);
        mine[i] = false;
    }
}

}  // namespace

Trace_Buffer::Trace_Buffer(FILE* f, size_t capacity)
    : f_(f), fd_(f ? fileno(f) : -1), capacity_(capacity) {
    if (!f_) return;
    // The buffer is the only one: what it hands on goes straight to the file.
    std::setvbuf(f_, nullptr, _IONBF, 0);
    for (auto& slot : open_buffers) {
        Trace_Buffer* none = nullptr;
        if (slot.compare_exchange_strong(none, this)) {
            registered_ = true;
            break;
        }
    }
    if (!registered_) return;
    data_.reset(new char[capacity_]);
    buffer_opened();
}

Trace_Buffer::~Trace_Buffer() {
    close();
}

bool Trace_Buffer::put(const void* data, size_t n) {
    std::lock_guard<std::mutex> l(m_);
    if (!f_) return false;
    const size_t held = held_.load(std::memory_order_relaxed);
    if (n <= capacity_ - held && data_) {
        std::memcpy(data_.get() + held, data, n);
        held_.store(held + n, std::memory_order_release);
        return true;
    }
    const bool flushed = flush_locked();
    if (data_ && n <= capacity_) {
        std::memcpy(data_.get(), data, n);
        held_.store(n, std::memory_order_release);
        return flushed;
    }
    // Larger than the buffer, or no buffer: straight to the file.
    return MOL::output_write(f_, data, n) && flushed;
}

bool Trace_Buffer::flush() {
    std::lock_guard<std::mutex> l(m_);
    return flush_locked();
}

bool Trace_Buffer::flush_locked() {
    if (!f_) return false;
    busy_.store(true, std::memory_order_seq_cst);
    const size_t from = written_.load(std::memory_order_seq_cst);
    const size_t to = held_.load(std::memory_order_relaxed);
    const bool ok = MOL::output_write(f_, data_.get() + from, to - from) && MOL::output_flush(f_);
    held_.store(0, std::memory_order_relaxed);
    written_.store(0, std::memory_order_relaxed);
    busy_.store(false, std::memory_order_seq_cst);
    return ok;
}

bool Trace_Buffer::close() {
    std::lock_guard<std::mutex> l(m_);
    if (!f_) return true;
    if (registered_) {
        for (auto& slot : open_buffers) {
            Trace_Buffer* self = this;
            if (slot.compare_exchange_strong(self, nullptr)) break;
        }
        registered_ = false;
        buffer_closed();
    }
    const bool flushed = flush_locked();
    const bool closed = MOL::output_close(f_);
    f_ = nullptr;
    return flushed && closed;
}

void Trace_Buffer::flush_all() {
    for (auto& slot : open_buffers)
        if (Trace_Buffer* b = slot.load()) b->flush();
}

void Trace_Buffer::flush_all_on_signal() {
    for (auto& slot : open_buffers) {
        Trace_Buffer* b = slot.load();
        if (!b || b->busy_.load()) continue;
        size_t from = b->written_.load();
        const size_t to = b->held_.load(std::memory_order_acquire);
        while (from < to) {
            const ssize_t w = ::write(b->fd_, b->data_.get() + from, to - from);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;  // recorded by the next flush, which writes the rest again
            from += static_cast<size_t>(w);
        }
        b->written_.store(from);
    }
}

}  // namespace USB
