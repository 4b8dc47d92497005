// Reading files: the throughput (MB/s, 10^6 bytes of file per second) of
// every reader built on TP, on files of 1, 10 and 100 MB generated at run
// time into a fresh temporary folder (removed at the end). Each reader runs
// with the fast paths on ("fast") and, at 1 MB, with them off ("walk"):
//   TP_text     every character of a text file through getcc (comments,
//               blocks, line-end folding), as the text readers see it
//   TP_raw      the same file byte by byte without processing (binary readers)
//   PARA_get    one parameter-file lookup of the key on the file's last line
//   Definition  WF::analyze of a definition file whose keys follow the filler
//   Uda         a .uda import (type 5, hexadecimal, one comment per line as
//               the example generator writes them)
//   Udas        a .udas stream import
//   Intel_HEX   reading and checking an Intel HEX file of 16-byte records
// and two whole-task figures:
//   Uda_full_memory  the .uda of 8 M samples that fills the memory
//   Library_walk     WF_Manager::walk of a folder holding one small definition
//                    file and one large unrelated file; "read_once" is the time
//                    to read the large file once through TP_text, and the
//                    counter "x_read_once" the walk's time as a multiple of it.
//   Library_folder   the walk of a folder of 1 or 1,000 small definition files
//                    against reading each of them once through TP_text
//                    ("x_read_once"); Library_folder_upper the same with the
//                    names in upper case (the walk must find each file under
//                    the lower-case name of its entry).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "files/Fast_Paths.h"
#include "files/PARA_SETUP.h"
#include "files/TP.h"
#include "firmware/Intel_HEX.h"
#include "hardware/USER_DATA.h"
#include "log/MY_LOG.h"
#include "waveform/WF.h"
#include "waveform/WF_Manager.h"

using namespace MOL;

namespace {

constexpr size_t MB = 1000000;

// The temporary folder, made on first use and removed at exit.
class Scratch {
  public:
    Scratch() {
        char pattern[] = "/tmp/zevra_reader_bench_XXXXXX";
        if (const char* made = ::mkdtemp(pattern)) dir_ = made;
    }
    ~Scratch() {
        std::error_code ec;
        if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
    }
    std::string file(const std::string& name) const { return dir_ + "/" + name; }
    bool ok() const { return !dir_.empty(); }

  private:
    std::string dir_;
};

Scratch& scratch() {
    static Scratch s;
    return s;
}

// Writes a file of about `bytes` bytes (or of `lines` lines) from lines
// made by line(i).
template <class Line>
std::string write_lines(const std::string& name, size_t bytes, const std::string& head,
                        const std::string& tail, Line line, size_t lines = SIZE_MAX) {
    const std::string path = scratch().file(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return path;
    std::string chunk = head;
    size_t written = 0;
    for (size_t i = 0; i < lines && written + chunk.size() + tail.size() < bytes; ++i) {
        chunk += line(i);
        if (chunk.size() > 65536) {
            written += std::fwrite(chunk.data(), 1, chunk.size(), f);
            chunk.clear();
        }
    }
    chunk += tail;
    std::fwrite(chunk.data(), 1, chunk.size(), f);
    std::fclose(f);
    return path;
}

// A sample line as the example generator writes it.
std::string sample_line(size_t n) {
    const uint32_t i = static_cast<uint32_t>(n);
    char line[48];
    std::snprintf(line, sizeof line, "%03X %01X\t; [%6u]\n", (i * 7u) & 0xFFFu, i & 7u, i);
    return line;
}

// Text with comments on every line, a block every 64 lines and CR LF line
// ends on every fourth.
std::string text_line(size_t n) {
    const uint32_t i = static_cast<uint32_t>(n);
    std::string l = sample_line(i);
    if (i % 64 == 0) l = "{ block " + std::to_string(i) + " }" + l;
    if (i % 4 == 0) l.insert(l.size() - 1, "\r");
    return l;
}

std::string hex_line(size_t line_number) {
    const uint32_t i = static_cast<uint32_t>(line_number);
    const uint32_t address = (i * 16u) & 0xFFF0u;
    unsigned sum = 0x10 + (address >> 8) + (address & 0xFF);
    char line[64];
    int n = std::snprintf(line, sizeof line, ":10%04X00", address);
    for (int k = 0; k < 16; ++k) {
        const unsigned v = (i * 31u + static_cast<unsigned>(k)) & 0xFFu;
        sum += v;
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%02X", v);
    }
    std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%02X\r\n",
                  (0x100u - (sum & 0xFFu)) & 0xFFu);
    return line;
}

const char* DEFINITION_KEYS =
    "NAME=Bench\nWAVEFORM_CODE=2\nDATALENGTH=00004000\nMEMORYDEPTH=00004000\nDELAY=00000010\n"
    "MARKER1=00000010\nMARKER2=00000040\nMARKER[0].start=0\nMARKER[0].width=100\nMARKER[0].enabled="
    "1\n"
    "MARKER[0].polarity=1\nMARKER[1].start=100\nMARKER[1].width=200\nMARKER[1].enabled=1\n"
    "MARKER[1].polarity=1\nMARKER[2].start=300\nMARKER[2].width=400\nMARKER[2].enabled=1\n"
    "MARKER[2].polarity=1\nPARA_N_U=2\nPARA_U0=00000001\nPARA_U1=00000040\nPARA_N_D=1\n"
    "PARA_D0=1.234500000E+08\nCHIRP1=01000000\nCHIRP2=10000000\nCHIRP3=01000000\nRESET_T1="
    "00000000\n"
    "RESET_T2=00000005\nRESET_T3=00000003\n";

enum Reader : int64_t { TP_TEXT, TP_RAW, PARA_GET, DEFINITION, UDA, UDAS, INTEL_HEX };

std::string make_file(Reader r, size_t bytes) {
    const std::string size = std::to_string(bytes / MB);
    switch (r) {
        case TP_TEXT:
        case TP_RAW:
            return write_lines("text_" + size + ".txt", bytes, "", "", text_line);
        case PARA_GET:
            return write_lines("para_" + size + ".ini", bytes, "", "Last_Key = 42\n", text_line);
        case DEFINITION:
            return write_lines("def_" + size + ".wfa", bytes, "", DEFINITION_KEYS, text_line);
        case UDA:
            return write_lines("data_" + size + ".uda", bytes, "#type=5\n#hex=1\n", "",
                               sample_line);
        case UDAS: {
            std::mt19937 rng(1);
            return write_lines("data_" + size + ".udas", bytes, "", "", [&rng](size_t) {
                std::string s(64, '\0');
                for (char& c : s) c = static_cast<char>(rng());
                return s;
            });
        }
        case INTEL_HEX:
            return write_lines("fw_" + size + ".hex", bytes, "", ":00000001FF\r\n", hex_line);
    }
    return "";
}

size_t file_size(const std::string& path) {
    std::error_code ec;
    const auto n = std::filesystem::file_size(path, ec);
    return ec ? 0 : static_cast<size_t>(n);
}

// Reads the file once with reader r; returns something that depends on all
// of it, so nothing is optimised away.
uint64_t read_once(Reader r, const std::string& path, USER_DATA& ud) {
    switch (r) {
        case TP_TEXT:
        case TP_RAW: {
            TP in(path.c_str(), TP_R, r == TP_TEXT ? (TP_BLK | TP_EOL) : TP_NOCMT, 16384);
            uint64_t sum = 0;
            while (!in.END_F) sum += static_cast<uint8_t>(in.getcc());
            in.kill();
            return sum;
        }
        case PARA_GET: {
            PARA_SETUP p(path.c_str());
            char value[PARA_SETUP::VALUE_SIZE] = "";
            const int found = p.get("Last_Key", value);
            p.kill();
            return static_cast<uint64_t>(found) + static_cast<uint64_t>(std::atoi(value));
        }
        case DEFINITION: {
            Waveform::WF w;
            const std::filesystem::path p(path);
            w.ini(p.parent_path().string().c_str(), p.filename().string().c_str());
            w.analyze();
            return w.code + w.para_u[1];
        }
        case UDA:
            return static_cast<uint64_t>(ud.import_user_data(0, path.c_str(), 2e9, 0x800));
        case UDAS:
            return static_cast<uint64_t>(ud.import_user_data_stream(0, path.c_str()));
        case INTEL_HEX: {
            Intel_HEX h;
            return h.read(path.c_str()) ? h.records().size() : 0;
        }
    }
    return 0;
}

// What reader r makes of the file, value by value: the characters for the
// text readers, the channel's samples and markers for the imports, the
// result of read_once for the others.
std::vector<uint64_t> read_values(Reader r, const std::string& path) {
    MY_LOG log;
    log.log_off();
    USER_DATA ud(log);
    std::vector<uint64_t> out{read_once(r, path, ud)};
    if (r == TP_TEXT || r == TP_RAW) {
        out.clear();
        TP in(path.c_str(), TP_R, r == TP_TEXT ? (TP_BLK | TP_EOL) : TP_NOCMT, 16384);
        while (!in.END_F) out.push_back(static_cast<uint8_t>(in.getcc()));
        in.kill();
    } else if (r == UDA || r == UDAS) {
        const User_Data_Channel& c = ud.channel(0);
        out.push_back(c.size);
        out.insert(out.end(), c.data.begin(),
                   c.data.begin() + std::min<size_t>(c.size, c.data.size()));
        if (c.has_control)
            out.insert(out.end(), c.control.begin(),
                       c.control.begin() + std::min<size_t>(c.size, c.control.size()));
    }
    return out;
}

// Values of the fast paths' reading of the file that differ from the
// reference's (fast paths off), plus the difference in their counts.
uint64_t reader_mismatches(Reader r, const std::string& path) {
    const std::vector<uint64_t> fast = read_values(r, path);
    MOL::set_fast_paths(false);
    const std::vector<uint64_t> ref = read_values(r, path);
    MOL::set_fast_paths(true);
    uint64_t n = fast.size() > ref.size() ? fast.size() - ref.size() : ref.size() - fast.size();
    for (size_t i = 0; i < fast.size() && i < ref.size(); ++i) n += fast[i] != ref[i];
    return n;
}

const char* const READER_NAMES[] = {"TP_text", "TP_raw", "PARA_get", "Definition",
                                    "Uda",     "Udas",   "Intel_HEX"};

void BM_Reader(benchmark::State& state) {
    const Reader r = static_cast<Reader>(state.range(0));
    const size_t bytes = static_cast<size_t>(state.range(1)) * MB;
    const bool fast = state.range(2) != 0;
    if (!scratch().ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = make_file(r, bytes);
    const size_t size = file_size(path);
    MY_LOG log;
    log.log_off();
    USER_DATA ud(log);
    MOL::set_fast_paths(fast);
    for (auto _ : state) benchmark::DoNotOptimize(read_once(r, path, ud));
    MOL::set_fast_paths(true);
    state.counters["mismatches"] = static_cast<double>(reader_mismatches(r, path));
    std::remove(path.c_str());
    state.counters["MB/s"] = benchmark::Counter(static_cast<double>(size) / MB,
                                                benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel(std::string(READER_NAMES[r]) + " " + std::to_string(bytes / MB) + " MB " +
                   (fast ? "fast" : "walk"));
}

void reader_args(benchmark::internal::Benchmark* b) {
    for (int64_t r = TP_TEXT; r <= INTEL_HEX; ++r) {
        for (int64_t mb : {1, 10, 100}) b->Args({r, mb, 1});
        b->Args({r, 1, 0});
    }
}

BENCHMARK(BM_Reader)
    ->Apply(reader_args)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(0.2);

// The .uda that fills the memory: 8 M samples in the example generator's
// format (about 150 MB).
void BM_Uda_full_memory(benchmark::State& state) {
    if (!scratch().ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    constexpr uint32_t SAMPLES = 8u * 1024u * 1024u;
    const std::string path =
        write_lines("full.uda", SIZE_MAX, "#type=5\n#hex=1\n", "", sample_line, SAMPLES);
    MY_LOG log;
    log.log_off();
    USER_DATA ud(log);
    int32_t n = 0;
    for (auto _ : state) n = ud.import_user_data(0, path.c_str(), 2e9, 0x800);
    state.counters["samples"] = n;
    state.counters["MB"] = static_cast<double>(file_size(path)) / MB;
    state.counters["mismatches"] = static_cast<double>(reader_mismatches(UDA, path));
    std::remove(path.c_str());
}

BENCHMARK(BM_Uda_full_memory)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(2);

// Runs a program (argv[0] found on the path) with its output to /dev/null
// and waits for it: its wall time in seconds, or a negative number when it
// could not run or failed. posix_spawn does not copy this process's memory
// as a fork would, so that the time is the program's own.
double run_program(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t out;
    posix_spawn_file_actions_init(&out);
    posix_spawn_file_actions_addopen(&out, 1, "/dev/null", O_WRONLY, 0);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &out, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&out);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The example generator's own file (build-bench/uda_generator, beside this
// program) made as large as the memory: its header once, then its sample
// and section lines over and over up to 8 M samples (about 150 MB). The
// import of it as a whole, against `wc -l` on the same file (the cheaper of
// three): "x_wc" is the import's time as a multiple of it.
void BM_Uda_generator_file(benchmark::State& state) {
    std::error_code ec;
    const std::filesystem::path generator =
        std::filesystem::read_symlink("/proc/self/exe", ec).parent_path() / "uda_generator";
    const std::string small = scratch().file("generated.uda");
    if (!scratch().ok() || !std::filesystem::exists(generator) ||
        run_program({generator.string(), small}) < 0) {
        state.SkipWithError("no uda_generator beside zevra_bench");
        return;
    }
    std::vector<std::string> lines;
    {
        std::ifstream in(small);
        for (std::string l; std::getline(in, l);) lines.push_back(l + "\n");
    }
    std::remove(small.c_str());
    auto sample_line = [](const std::string& l) { return l[0] != ';' && l[0] != '#'; };
    // The header: the lines before the first sample line.
    size_t body = 0;
    while (body < lines.size() && !sample_line(lines[body])) ++body;
    if (body == lines.size()) {
        state.SkipWithError("uda_generator wrote no sample line");
        return;
    }
    std::string head;
    for (size_t i = 0; i < body; ++i) head += lines[i];
    const size_t cycle = lines.size() - body;
    auto line = [&](size_t i) { return lines[body + i % cycle]; };
    constexpr uint32_t SAMPLES = 8u * 1024u * 1024u;
    size_t count = 0;
    for (uint32_t samples = 0; samples < SAMPLES; ++count) samples += sample_line(line(count));
    const std::string path = write_lines("generator_full.uda", SIZE_MAX, head, "", line, count);
    MY_LOG log;
    log.log_off();
    USER_DATA ud(log);
    int32_t n = 0;
    double imported = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        n = ud.import_user_data(0, path.c_str(), 2e9, 0x800);
        imported += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    imported /= static_cast<double>(state.iterations());
    double wc = 0;
    for (int k = 0; k < 3; ++k) {
        const double t = run_program({"wc", "-l", path});
        if (t > 0) wc = wc > 0 ? std::min(wc, t) : t;
    }
    const double bytes = static_cast<double>(file_size(path));
    state.counters["samples"] = n;
    state.counters["MB"] = bytes / MB;
    state.counters["MB/s"] =
        benchmark::Counter(bytes / MB, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["wc_ms"] = wc * 1000;
    state.counters["x_wc"] = wc > 0 ? imported / wc : 0;
    state.counters["mismatches"] = static_cast<double>(reader_mismatches(UDA, path));
    std::remove(path.c_str());
}

BENCHMARK(BM_Uda_generator_file)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// The entries a library walk over folder finds, key by key as the walk read
// them, and their count.
std::pair<int32_t, std::vector<std::vector<double>>> walk_entries(const std::string& folder) {
    Waveform::WF_Manager m("bench");
    m.set_file_directory("missing");
    m.set_program_folder(folder.c_str());
    m.walk("wfa");
    std::vector<std::vector<double>> found;
    for (const Waveform::WF& w : m.entries) {
        std::vector<double> keys{static_cast<double>(w.code), static_cast<double>(w.data_length),
                                 static_cast<double>(w.delay)};
        keys.insert(keys.end(), w.para_u.begin(), w.para_u.end());
        keys.insert(keys.end(), w.para_d.begin(), w.para_d.end());
        found.push_back(keys);
    }
    return std::make_pair(m.N, found);
}

// Entries of a walk of folder with the fast paths on that differ from the
// walk with them off (found is the fast walk's), plus 1 when the counts
// differ.
uint64_t walk_mismatches(const std::string& folder, int32_t entries,
                         const std::vector<std::vector<double>>& found) {
    MOL::set_fast_paths(false);
    const auto ref = walk_entries(folder);
    MOL::set_fast_paths(true);
    uint64_t mismatches = ref.first == entries && ref.second.size() == found.size() ? 0 : 1;
    for (size_t i = 0; i < found.size() && i < ref.second.size(); ++i)
        mismatches += found[i] != ref.second[i];
    return mismatches;
}

// One small definition file (DEFINITION_KEYS) at path.
void write_definition(const std::string& path) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        std::fputs(DEFINITION_KEYS, f);
        std::fclose(f);
    }
}

// The timed walks of folder, their counters against reading its files once
// (once, in seconds) and the walk's mismatches with its reference; removes
// the folder afterwards.
void time_walks(benchmark::State& state, const std::string& folder, double once) {
    double walked = 0;
    int32_t entries = 0;
    std::vector<std::vector<double>> fast_found;
    for (auto _ : state) {
        const auto t = std::chrono::steady_clock::now();
        auto [n, found] = walk_entries(folder);
        walked += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
        entries = n;
        fast_found = std::move(found);
    }
    walked /= static_cast<double>(state.iterations());
    state.counters["entries"] = entries;
    state.counters["read_once_ms"] = once * 1000;
    state.counters["x_read_once"] = once > 0 ? walked / once : 0;
    state.counters["mismatches"] =
        static_cast<double>(walk_mismatches(folder, entries, fast_found));
    std::filesystem::remove_all(folder);
    std::remove("bench_WF_Manager.log");
}

// A library walk over a folder with one small definition file and a large
// unrelated file of state.range(0) MB, against reading that file once.
void BM_Library_walk(benchmark::State& state) {
    if (!scratch().ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const size_t bytes = static_cast<size_t>(state.range(0)) * MB;
    const std::string folder = scratch().file("library");
    std::filesystem::create_directories(folder);
    write_definition(folder + "/sine.wfa");
    const std::string big = write_lines("library/unrelated.wfa", bytes, "", "", text_line);
    MY_LOG log;
    log.log_off();
    USER_DATA ud(log);
    const auto t0 = std::chrono::steady_clock::now();
    read_once(TP_TEXT, big, ud);
    const double once =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    time_walks(state, folder, once);
}

// A library walk over a folder of state.range(0) small definition files,
// against reading each of them once through TP (the files' text, as the
// walk reads it).
// names_upper: the files named in upper case (SINE_n.WFA), as files from
// another system often are.
void library_folder(benchmark::State& state, bool names_upper) {
    if (!scratch().ok()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const int64_t files = state.range(0);
    const std::string folder = scratch().file("folder");
    std::filesystem::create_directories(folder);
    std::vector<std::string> paths;
    for (int64_t i = 0; i < files; ++i) {
        paths.push_back(folder + (names_upper ? "/SINE_" : "/sine_") + std::to_string(i) +
                        (names_upper ? ".WFA" : ".wfa"));
        write_definition(paths.back());
    }
    MY_LOG log;
    log.log_off();
    USER_DATA ud(log);
    // The cheaper of three readings, each after a walk (the files cached).
    walk_entries(folder);
    double once = 1e9;
    for (int k = 0; k < 3; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        uint64_t sum = 0;
        for (const std::string& p : paths) sum += read_once(TP_TEXT, p, ud);
        benchmark::DoNotOptimize(sum);
        once = std::min(
            once, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    time_walks(state, folder, once);
}

void BM_Library_folder(benchmark::State& state) {
    library_folder(state, false);
}

void BM_Library_folder_upper(benchmark::State& state) {
    library_folder(state, true);
}

BENCHMARK(BM_Library_folder)
    ->Arg(1)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

BENCHMARK(BM_Library_folder_upper)
    ->Arg(1000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

BENCHMARK(BM_Library_walk)
    ->Arg(10)
    ->Arg(100)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
