// Every file the library writes for its user (the logs, the traffic trace)
// is opened, written, flushed and closed through here, so that bytes that do
// not reach their file are noticed. The first failure is kept as the
// library's output error (Zevra_API::output_error) and every failure is
// counted; a file that failed once adds to the count only, so one full disk
// gives one message. Nothing here ends the process or throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace MOL {

// Opens path with mode (as fopen) and remembers it under what ("log",
// "trace"). A file that cannot be opened is a failure: nullptr.
FILE* output_open(const std::string& path, const char* mode, const char* what);
// Records a file that could not even be tried (a path too long, say).
void output_refused(const std::string& path, const char* what, const char* reason);
// Writes n bytes; false (and the failure recorded) when they did not all go.
bool output_write(FILE* f, const void* data, size_t n);
// Flushes f; false when the flush, or any write since the last check, failed.
bool output_flush(FILE* f);
// Flushes and closes f (nullptr: nothing); false as for output_flush or
// when the close fails.
bool output_close(FILE* f);
// True when f has failed since it was opened.
bool output_failed(FILE* f);

// Replaces fopen for the files opened here (nullptr: fopen again). A harness
// that runs the library many thousand times a second keeps its logs in
// memory or drops them this way; what the opener returns is checked alike.
using Output_Opener = FILE* (*)(const std::string& path, const char* mode, const char* what);
void output_set_opener(Output_Opener opener);

// "cannot write the log /x/AWG_KE_SN007_API.log: No space left on device";
// "" while every output went through.
std::string output_error();
uint32_t output_error_count();
void output_errors_clear();

}  // namespace MOL
