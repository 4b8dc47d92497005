// What a trace writer has produced and not yet handed to its file. A trace
// of a full download is tens of megabytes in some twenty thousand events;
// one write and flush per event made the trace cost more than the download.
// The buffer hands its bytes on through the checked writer
// (log/Output_Check.h), so every failure is still recorded as before:
//  - when it is full, and when the writer asks (an event that failed, a
//    device closed, the writer closed or replaced, trace_flush());
//  - at exit, for every buffer still open;
//  - on SIGINT, SIGTERM and SIGHUP, while a buffer is open (a signal that
//    is ignored stays ignored), with write(2) only; then the handler that
//    was there before runs, or the default action is taken, so the process
//    goes on or ends as it would have.
// The file is unbuffered in stdio, so what the buffer hands on is in the
// file at once. Nothing here ends the process or throws.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>

namespace USB {

class Trace_Buffer {
  public:
    static constexpr size_t CAPACITY = size_t(1) << 20;

    // Takes the file (opened by MOL::output_open); closed by close().
    explicit Trace_Buffer(FILE* f, size_t capacity = CAPACITY);
    ~Trace_Buffer();
    Trace_Buffer(const Trace_Buffer&) = delete;
    Trace_Buffer& operator=(const Trace_Buffer&) = delete;

    // Appends n bytes; false when a write this needed failed.
    bool put(const void* data, size_t n);
    // Hands everything held to the file; false when that failed.
    bool flush();
    // Flushes and closes the file; false when anything failed. Once only.
    bool close();

    // Flushes every open buffer (at exit, by trace_flush()).
    static void flush_all();
    // The signal-safe part of a signal: what every buffer holds, written
    // with write(2).
    static void flush_all_on_signal();

  private:
    bool flush_locked();
    std::mutex m_;
    FILE* f_;
    int fd_;
    std::unique_ptr<char[]> data_;
    size_t capacity_;
    bool registered_ = false;
    std::atomic<size_t> held_{0};     // bytes in data_
    std::atomic<size_t> written_{0};  // of those, written by a signal handler
    std::atomic<bool> busy_{false};   // a flush is under way: a signal leaves the buffer alone
};

}  // namespace USB
