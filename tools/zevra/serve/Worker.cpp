/*
 * Serves SCPI sessions for one module from a single poll loop. Bytes from a TCP or Unix client
 * become messages, then units queued on the session, and process() hands these one by one to a
 * command handler, a property access or the module's own line parser. Module access goes to
 * Module_Engine as a job, and the session takes no further unit until replies() brings the result,
 * while other sessions go on. Sessions share the download state and one hold on the module, which
 * a command that changes it must take first. run() fetches the engine's info before any handler
 * can use it.
 */
#include "serve/Worker.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <fstream>
#include <map>

#include <zevra/AWG_API.h>
#include <zevra/Command_Check.h>
#include <zevra/Common_API.h>
#include <zevra/Property_Table.h>
#include <zevra/Recent_Transfers.h>
#include <zevra/Sim_Config.h>

#include "frontend/Cli_Steps.h"
#include "serve/Module_Engine.h"
#include "serve/Scpi_Reader.h"
#include "serve/Scpi_Status.h"

namespace Zevra_Serve {

namespace {

// ---- headers ------------------------------------------------------------

std::string upper(std::string s) {
    // The cast to unsigned char matters: toupper on a negative char, such as a byte above 0x7F
    // where char is signed, is undefined.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
// Strips blanks, tabs and carriage returns from both ends, but not '\n'. Text made of blanks alone
// gives "", which the early return handles because find_last_not_of would have nothing to find
// either.
std::string trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// A keyword of a pattern: "SYSTem" takes SYST and SYSTEM.
bool keyword_matches(const std::string& pattern_word, const std::string& word) {
    // The short form is the leading run of capitals and digits, so the letter case in the pattern
    // carries meaning: "SYSTem" gives "SYST". Forms between the two, such as "SYSTE", match
    // neither comparison and are refused.
    std::string short_form;
    for (char c : pattern_word)
        if (std::isupper(static_cast<unsigned char>(c)) ||
            std::isdigit(static_cast<unsigned char>(c)))
            short_form += c;
        else
            break;
    const std::string w = upper(word);
    return w == short_form || w == upper(pattern_word);
}

// Empty fields are kept and the result has at least one element: "a,,b" gives "a", "" and "b", and
// "" gives one empty string. cmd_sram_q counts on this to notice a missing number.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        const size_t at = s.find(sep, start);
        out.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 1;
    }
}

// pattern words ("[NEXT]" optional) against the header's words.
bool words_match(const std::vector<std::string>& p, size_t i, const std::vector<std::string>& h,
                 size_t j) {
    // Both lists must end together, so a header with words left over fails.
    if (i == p.size()) return j == h.size();
    const bool optional = p[i].size() > 2 && p[i].front() == '[';
    const std::string word = optional ? p[i].substr(1, p[i].size() - 2) : p[i];
    // An optional word is first tried as present, then as left out. For SYSTem, ERRor, [NEXT]
    // against "syst:err", the first two words match, the header is used up at [NEXT], and the last
    // line skips that word and reaches the end of both lists.
    if (j < h.size() && keyword_matches(word, h[j]) && words_match(p, i + 1, h, j + 1)) return true;
    return optional && words_match(p, i + 1, h, j);
}

// "SYSTem:ERRor[:NEXT]?" against a header such as ":syst:err?".
bool header_matches(const char* pattern_text, const std::string& header) {
    std::string pattern = pattern_text;
    // The question mark is compared apart from the words, so "*ESE" and "*ESE?" stay two commands
    // and a query never reaches the handler of the setting form.
    const bool pattern_query = !pattern.empty() && pattern.back() == '?';
    if (pattern_query) pattern.pop_back();
    std::string h = header;
    const bool query = !h.empty() && h.back() == '?';
    if (query) h.pop_back();
    if (query != pattern_query) return false;
    if (!h.empty() && h[0] == ':') h.erase(0, 1);
    // Common commands have no short form: the text must equal the pattern in full, letter case
    // aside.
    if (pattern[0] == '*') return upper(h) == pattern;
    // Moving the colon out of the bracket lets split() cut at it and leaves the brackets around
    // the word, where words_match looks for them. "DOWNload[:STARt]" becomes "DOWNload:[STARt]",
    // then the words "DOWNload" and "[STARt]".
    std::string flat;  // "[:NEXT]" -> ":[NEXT]"
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern.compare(i, 2, "[:") == 0) {
            flat += ":[";
            ++i;
        } else {
            flat += pattern[i];
        }
    }
    return words_match(split(flat, ':'), 0, split(h, ':'), 0);
}

// Builds a definite-length block: '#', the number of digits in the length, the length, then the
// bytes. Eleven bytes start with "#211", 300 bytes with "#3300", and an empty text gives "#10".
std::string block_of(const std::string& bytes) {
    const std::string len = std::to_string(bytes.size());
    return "#" + std::to_string(len.size()) + len + bytes;
}

// ---- sessions -----------------------------------------------------------

struct Unit {
    std::string text;    // the whole unit
    std::string header;  // its first word
    std::string args;    // the rest, trimmed
    bool query = false;
    // Only the last unit of a message sends the collected answers, so the flag travels with the
    // unit and is copied to the session when the unit has to wait.
    bool last = true;                    // the last unit of its message
    std::shared_ptr<std::string> block;  // the message's block, if any
};

// What a session is held up by: the reply to its own job, or the end of the download, whichever
// session started that. While it is not None, process() takes no further unit from the session.
enum class Wait { None, Engine, Download };
enum class Sample_Format { Int16, Float };

// The state of one connection. Status registers, error queue, sample format and pending units
// belong to the session, so one client's *CLS or UPLoad:FORMat does not touch another's.
struct Client {
    Client(uint64_t i, int f, std::string p, const Limits& l)
        : id(i), fd(f), peer(std::move(p)), reader(l.line_max, l.block_max) {}
    uint64_t id;
    int fd;
    std::string peer;
    Scpi_Reader reader;
    Scpi_Status status;
    // Units parsed but not yet run. run() asks for no more input while any are left, which bounds
    // the queue.
    std::deque<Unit> units;
    std::string response;  // answers of the message under way, joined by ';'
    bool answered = false;
    Wait wait = Wait::None;
    // Copied from the unit, which is gone by the time the reply comes; replies() and
    // download_finished() pass it to end_unit().
    bool wait_last = false;     // the unit waited for ends its message
    bool wait_answers = false;  // *OPC? (not *WAI) waits for the download
    // The tag of the job waited for. replies() drops a reply whose tag differs, so a result cannot
    // be taken for the answer to another unit.
    uint64_t wait_tag = 0;
    bool opc_armed = false;  // *OPC given while a download runs
    Sample_Format format = Sample_Format::Int16;
    std::string out;
    time_t last_seen = 0;
    // Set by close_client(). The object stays in the map until the end of the loop pass, and code
    // that may run in between checks this flag first.
    bool closing = false;
    // Job tags start at 1, while start_download() submits with 0, as no session waits for a
    // download by tag.
    uint64_t next_tag = 1;
};

enum class Download_State { Idle, Running, Done, Failed };
const char* state_name(Download_State s) {
    switch (s) {
        case Download_State::Idle:
            return "IDLE";
        case Download_State::Running:
            return "RUNNING";
        case Download_State::Done:
            return "DONE";
        case Download_State::Failed:
            return "FAILED";
    }
    return "IDLE";
}

class Worker;
using Handler = void (*)(Worker& w, Client& c, const Unit& u);

// One row of the command table: the pattern handle() matches, and the text shown to readers of the
// list.
struct Command {
    const char* header;
    const char* summary;
    Handler run;  // nullptr: a row that only documents
};

// The state shared by the sessions of one module, with the loop that drives them. Handlers reach
// it through the public part; the private part moves bytes, units and replies.
class Worker {
  public:
    explicit Worker(const Worker_Config& config);
    int run();

    // ---- what the handlers use
    void answer(Client& c, const std::string& text) {
        // Answers of several units in one message share a line: "*ESE?;*SRE?" with both masks at 0
        // gives "0;0". The separator depends on answered rather than on the text, so an empty
        // answer still counts as one.
        if (c.answered) c.response += ';';
        c.response += text;
        c.answered = true;
    }
    // Takes the module for c (a command that changes it); false, with -240
    // queued, when another session holds it.
    bool hold(Client& c);
    // Runs job on the engine; the session waits for its reply.
    void job(Client& c, const Unit& u, Job_Run run);
    bool need_module(Client& c);
    bool need_awg(Client& c);
    void start_download(Client& c);

    Module_Engine& engine() { return *engine_; }
    // Valid only after run() has set info_; it is null between construction and run().
    const Module_Info& info() const { return *info_; }
    // The function log of the module in the worker's log folder.
    std::string function_log_path() const {
        char tail[40];
        // The serial number is padded to three digits, so 7 gives "_SN007_function.log". Ten
        // digits, the most a uint32_t needs, still fit the buffer.
        std::snprintf(tail, sizeof tail, "_SN%03u_function.log", config.sn);
        return config.log_dir + "/" + info().model + tail;
    }
    // Changed in two places: start_download() sets Running, and download_finished() sets the
    // outcome. An abort leaves it at Running until the engine reports the end.
    Download_State download_state = Download_State::Idle;
    std::string download_failure;
    // The session told of a failed download, or 0 when none is running or that session has closed.
    uint64_t download_owner = 0;
    // The id of the session that holds the module, or 0 when it is free. Session ids start at 1,
    // so 0 is never a session.
    uint64_t holder = 0;
    std::string holder_peer;
    // Each Client has its own allocation, so references and the pointers run() collects stay valid
    // while accept_on() adds sessions.
    std::map<uint64_t, std::unique_ptr<Client>> clients;
    // A reference, not a copy: the caller's configuration must outlive the worker.
    const Worker_Config& config;

  private:
    void log(const std::string& text);
    void accept_on(int listen_fd);
    void read_from(Client& c);
    void write_to(Client& c);
    void close_client(Client& c, const char* why);
    void take_message(Client& c, Scpi_Message&& m);
    void process(Client& c);
    void handle(Client& c, const Unit& u);
    void end_unit(Client& c, bool last);
    void replies();
    void download_finished(const Job_Reply& r);

    std::unique_ptr<Module_Engine> engine_;
    const Module_Info* info_ = nullptr;
    uint64_t next_id_ = 1;
};

// ---- the commands -------------------------------------------------------

bool parse_byte(const std::string& args, uint8_t& out) {
    char* end = nullptr;
    const long v = std::strtol(args.c_str(), &end, 10);
    // The empty text needs its own test, since strtol stops at its end and would pass it as 0.
    // "300" fails the range and "0x10" stops at the 'x', as the base is fixed at 10. On failure
    // out is left as it was.
    if (args.empty() || *end != '\0' || v < 0 || v > 255) return false;
    out = static_cast<uint8_t>(v);
    return true;
}

// Shared by *ESE and *SRE. A missing value queues -109 and an unusable one -222; in both cases the
// mask keeps its former value.
void set_mask(Client& c, const Unit& u, uint8_t& mask) {
    if (u.args.empty()) return c.status.error(-109);
    if (!parse_byte(u.args, mask)) c.status.error(-222, "a mask is 0..255");
}

void cmd_idn(Worker& w, Client& c, const Unit&) {
    w.answer(c, w.info().idn);
}
// The hold comes first, so a session without it changes nothing here. The format is reset and a
// running download is told to stop even if no module is bound; stopping the module itself needs
// one and runs as a job.
void cmd_rst(Worker& w, Client& c, const Unit& u) {
    if (!w.hold(c)) return;
    c.format = Sample_Format::Int16;
    if (w.download_state == Download_State::Running) w.engine().abort_download();
    if (!w.need_module(c)) return;
    w.job(c, u, [](Module_Access& m, Job_Reply&) { m.api->stop(); });
}
// Disarming *OPC as well means that a download still running will not set the operation-complete
// event in this session when it ends.
void cmd_cls(Worker&, Client& c, const Unit&) {
    c.status.clear();
    c.opc_armed = false;
}
void cmd_ese(Worker&, Client& c, const Unit& u) {
    set_mask(c, u, c.status.ese);
}
void cmd_ese_q(Worker& w, Client& c, const Unit&) {
    w.answer(c, std::to_string(c.status.ese));
}
void cmd_esr_q(Worker& w, Client& c, const Unit&) {
    w.answer(c, std::to_string(c.status.read_esr()));
}
void cmd_sre(Worker&, Client& c, const Unit& u) {
    set_mask(c, u, c.status.sre);
}
void cmd_sre_q(Worker& w, Client& c, const Unit&) {
    w.answer(c, std::to_string(c.status.sre));
}
void cmd_stb_q(Worker& w, Client& c, const Unit&) {
    w.answer(c, std::to_string(c.status.status_byte(false)));
}
// Looks at the download alone. Jobs need no tracking, because process() does not reach this unit
// until the reply to the session's earlier job has come.
void cmd_opc(Worker& w, Client& c, const Unit&) {
    if (w.download_state == Download_State::Running)
        c.opc_armed = true;
    else
        c.status.set_event(ESR_OPC);
}
// With no download running, *OPC? answers at once and *WAI does nothing. Otherwise the session is
// parked and download_finished() completes the unit, whether the download went in or failed.
void wait_download(Worker& w, Client& c, const Unit& u, bool answers) {
    if (w.download_state != Download_State::Running) {
        if (answers) w.answer(c, "1");
        return;
    }
    c.wait = Wait::Download;
    c.wait_last = u.last;
    c.wait_answers = answers;
}
void cmd_opc_q(Worker& w, Client& c, const Unit& u) {
    wait_download(w, c, u, true);
}
void cmd_wai(Worker& w, Client& c, const Unit& u) {
    wait_download(w, c, u, false);
}
// Without a bound module the answer is "1" at once, with no error queued. Otherwise the failure
// counter is compared around one status read, so earlier failed transfers do not count against
// this test.
void cmd_tst_q(Worker& w, Client& c, const Unit& u) {
    if (!w.info().bound) return w.answer(c, "1");
    w.job(c, u, [](Module_Access& m, Job_Reply& r) {
        const uint32_t before = m.api->get_transfer_failures();
        m.api->get_status();
        r.query = true;
        r.text = m.api->get_is_bound() && m.api->get_transfer_failures() == before ? "0" : "1";
    });
}
void cmd_err_q(Worker& w, Client& c, const Unit&) {
    w.answer(c, c.status.next_error());
}
void cmd_err_count_q(Worker& w, Client& c, const Unit&) {
    w.answer(c, std::to_string(c.status.error_count()));
}
void cmd_version_q(Worker& w, Client& c, const Unit&) {
    w.answer(c, "1999.0");
}
// A session that does not hold the module changes nothing and gets no error.
void cmd_release(Worker& w, Client& c, const Unit&) {
    if (w.holder == c.id) w.holder = 0;
}
void cmd_owner_q(Worker& w, Client& c, const Unit&) {
    w.answer(c, w.holder ? scpi_quote(w.holder_peer) : std::string("NONE"));
}
// Lists the rows that only document as well, since command_rows() keeps them.
void cmd_help_q(Worker& w, Client& c, const Unit&) {
    std::string text;
    for (const Command_Row& r : command_rows()) text += std::string(r.header) + "\n";
    w.answer(c, block_of(text));
}
void cmd_talk_q(Worker& w, Client& c, const Unit& u) {
    if (!w.need_module(c)) return;
    w.job(c, u, [](Module_Access& m, Job_Reply& r) {
        r.query = true;
        // Either message function may be unset and counts as empty text. The line break goes in
        // only when both have something to say.
        std::string t = m.target.talk ? m.target.talk() : "";
        const std::string t2 = m.target.talk2 ? m.target.talk2() : "";
        if (!t2.empty()) t += (t.empty() ? "" : "\n") + t2;
        r.text = scpi_quote(trim(t));
    });
}
// ---- what the bench panel reads

// Tabs and line ends inside a field of a tab-separated row become blanks.
std::string field(std::string t) {
    for (char& ch : t)
        if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
    return t;
}
// One line of eight tab-separated columns per property. Column four tells whether the property can
// be read, so an empty last column can be told from a property that has no getter. The free texts
// and the value go through field(), because a tab or line end inside them would shift the columns.
void cmd_properties_q(Worker& w, Client& c, const Unit& u) {
    if (!w.need_module(c)) return;
    w.job(c, u, [](Module_Access& m, Job_Reply& r) {
        std::string t;
        for (const MOL::Property_Handle& p : m.target.properties) {
            const std::string value = p.get ? MOL::property_format(p.get()) : std::string();
            t += std::string(p.name) + '\t' + MOL::property_type_name(p.type) + '\t' +
                 MOL::property_tier_name(p.tier) + '\t' + (p.get ? "1" : "0") + '\t' +
                 (p.set ? "1" : "0") + '\t' + field(p.unit) + '\t' + field(p.description) + '\t' +
                 field(value) + '\n';
        }
        r.query = true;
        r.text = block_of(t);
    });
}
// Needs no bound module and no hold; with nothing recorded the answer is the empty block "#10".
void cmd_trace_q(Worker& w, Client& c, const Unit& u) {
    w.job(c, u, [](Module_Access&, Job_Reply& r) {
        std::string t;
        for (const std::string& line : MOL::recent_transfers()) t += line + "\n";
        r.query = true;
        r.text = block_of(t);
    });
}
// The path is worked out before the job and captured by value. A file that cannot be opened gives
// an empty block, not an error.
void cmd_log_q(Worker& w, Client& c, const Unit& u) {
    const std::string path = w.function_log_path();
    w.job(c, u, [path](Module_Access&, Job_Reply& r) {
        // The last 16 KiB of the function log, from a line start.
        constexpr std::streamoff TAIL = 16 * 1024;
        std::string t;
        std::ifstream in(path, std::ios::binary);
        if (in) {
            in.seekg(0, std::ios::end);
            const std::streamoff size = in.tellg();
            // With 20000 bytes in the file and a tail of 16384, reading starts at 3616.
            const std::streamoff from = size > TAIL ? size - TAIL : 0;
            in.seekg(from);
            t.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            // A start inside the file most likely cuts a line, so the text up to the first line
            // end is dropped, or the whole tail if it has none. A file read from its beginning
            // keeps its first line.
            if (from > 0) {
                const size_t nl = t.find('\n');
                t.erase(0, nl == std::string::npos ? t.size() : nl + 1);
            }
        }
        r.query = true;
        r.text = block_of(t);
    });
}
void cmd_format(Worker&, Client& c, const Unit& u) {
    const std::string a = upper(u.args);
    if (a.empty()) return c.status.error(-109);
    if (a == "INT16" || a == "INT")
        c.format = Sample_Format::Int16;
    else if (a == "FLOAT" || a == "FLOAT32" || a == "REAL")
        c.format = Sample_Format::Float;
    else
        c.status.error(-224, "the formats are INT16 and FLOAT");
}
void cmd_format_q(Worker& w, Client& c, const Unit&) {
    w.answer(c, c.format == Sample_Format::Int16 ? "INT16" : "FLOAT");
}
// Tells the two mistakes apart: -109 when nothing follows the header, -104 when something other
// than a block does.
bool need_block(Client& c, const Unit& u) {
    if (u.block) return true;
    c.status.error(u.args.empty() ? -109 : -104,
                   "a definite-length block (#<n><length><bytes>) is expected");
    return false;
}
void cmd_upload_samples(Worker& w, Client& c, const Unit& u) {
    // The order decides which error a client sees, and hold() comes last so that a command refused
    // by the other two checks does not take the module.
    if (!need_block(c, u) || !w.need_awg(c) || !w.hold(c)) return;
    const size_t width = c.format == Sample_Format::Int16 ? 2 : 4;
    // A 5-byte block leaves 1 over with 2-byte samples and is refused with -161 before a job is
    // made.
    if (u.block->size() % width != 0)
        return c.status.error(-161, "the block holds " + std::to_string(u.block->size()) +
                                        " bytes, not whole " + std::to_string(width) +
                                        "-byte samples");
    // The job shares ownership of the block, because the unit is destroyed once the handler
    // returns and the job may run after that.
    std::shared_ptr<std::string> bytes = u.block;
    const bool ints = c.format == Sample_Format::Int16;
    w.job(c, u, [bytes, ints](Module_Access& m, Job_Reply& r) {
        // Little-endian on the wire, whatever the host.
        const auto* b = reinterpret_cast<const unsigned char*>(bytes->data());
        bool ok;
        if (ints) {
            std::vector<int16_t> codes(bytes->size() / 2);
            // The low byte comes first: 34 12 gives 0x1234, or 4660, and FF FF gives -1 after the
            // cast to int16_t.
            for (size_t i = 0; i < codes.size(); ++i)
                codes[i] = static_cast<int16_t>(b[2 * i] | (b[2 * i + 1] << 8));
            ok = m.awg->upload(codes.data(), codes.size());
        } else {
            std::vector<double> levels(bytes->size() / 4);
            for (size_t i = 0; i < levels.size(); ++i) {
                // Each byte is widened to uint32_t before its shift, which keeps the top byte out
                // of the sign bit of an int. The bytes 00 00 80 3F give 0x3F800000, which memcpy
                // turns into the float 1.0 without breaking the aliasing rules.
                const uint32_t bits = uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 |
                                      uint32_t(b[4 * i + 2]) << 16 | uint32_t(b[4 * i + 3]) << 24;
                float f;
                std::memcpy(&f, &bits, sizeof f);
                levels[i] = f;
            }
            ok = m.awg->upload(levels.data(), levels.size());
        }
        // An entry in errors also keeps replies() from sending an answer for this job.
        if (!ok) r.errors.push_back({-222, m.awg->get_last_error().text()});
    });
}
void cmd_upload_definition(Worker& w, Client& c, const Unit& u) {
    if (!need_block(c, u) || !w.need_awg(c) || !w.hold(c)) return;
    std::shared_ptr<std::string> text = u.block;
    w.job(c, u, [text](Module_Access& m, Job_Reply& r) {
        // The library reads definitions from files: each upload becomes the
        // one file of the scratch folder.
        const std::string path = m.scratch_dir + "/uploaded.wfa";
        {
            std::ofstream f(path, std::ios::binary | std::ios::trunc);
            f.write(text->data(), static_cast<std::streamsize>(text->size()));
            if (!f) return r.errors.push_back({-200, "cannot write " + path});
        }
        std::string why;
        if (!MOL::load_definition(*m.awg, path, why))
            r.errors.push_back({-222, "definition refused: " + why});
    });
}
// Sets no wait, so the session's next unit runs while the download goes on; *OPC? or *WAI is the
// way to wait for its end.
void cmd_download(Worker& w, Client& c, const Unit&) {
    if (!w.need_module(c) || !w.hold(c)) return;
    w.start_download(c);
}
// Only asks the engine to stop. The state stays RUNNING until the reply arrives, and with no
// download running the command does nothing beyond taking the hold.
void cmd_download_abort(Worker& w, Client& c, const Unit&) {
    if (!w.hold(c)) return;
    if (w.download_state == Download_State::Running) w.engine().abort_download();
}
// Read straight from the engine rather than through a job, so the session need not wait for a
// reply.
void cmd_progress_q(Worker& w, Client& c, const Unit&) {
    w.answer(c, std::to_string(w.engine().progress()));
}
void cmd_state_q(Worker& w, Client& c, const Unit&) {
    w.answer(c, state_name(w.download_state));
}
// Start of a download clears the text, so "" is also the answer while one runs; DOWNload:STATe?
// tells the cases apart.
void cmd_failure_q(Worker& w, Client& c, const Unit&) {
    w.answer(c, scpi_quote(w.download_failure));
}
// memory_image() fills the three numbers through its arguments; the words it returns are not used
// here.
void cmd_shape_q(Worker& w, Client& c, const Unit& u) {
    if (!w.need_awg(c)) return;
    w.job(c, u, [](Module_Access& m, Job_Reply& r) {
        uint32_t p = 0, rams = 0, a = 0;
        m.awg->memory_image(p, rams, a);
        r.query = true;
        r.text = std::to_string(p) + "," + std::to_string(rams) + "," + std::to_string(a);
    });
}
void cmd_image_q(Worker& w, Client& c, const Unit& u) {
    if (!w.need_awg(c)) return;
    w.job(c, u, [](Module_Access& m, Job_Reply& r) {
        uint32_t p = 0, rams = 0, a = 0;
        const std::vector<uint32_t> words = m.awg->memory_image(p, rams, a);
        // Words go out with the low byte first, whatever the host: 0x11223344 is sent as 44 33 22
        // 11.
        std::string bytes(words.size() * 4, '\0');
        for (size_t i = 0; i < words.size(); ++i)
            for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<char>(words[i] >> (8 * b));
        r.query = true;
        r.text = block_of(bytes);
    });
}
// Needs neither a bound module nor the hold, and is served only while the simulation is active.
// The arguments are checked here, before a job is made.
void cmd_sram_q(Worker& w, Client& c, const Unit& u) {
    const std::vector<std::string> a = split(u.args, ',');
    long v[4] = {};
    bool ok = a.size() == 4;
    for (size_t i = 0; ok && i < 4; ++i) {
        const std::string t = trim(a[i]);
        char* end = nullptr;
        // Base 0 takes decimal, 0x hexadecimal and, with a leading 0, octal. "0,1,0x10,4" gives 0,
        // 1, 16 and 4, and so a block of 16 bytes. The loop ends at the first number that does not
        // parse or is negative.
        v[i] = std::strtol(t.c_str(), &end, 0);
        ok = !t.empty() && *end == '\0' && v[i] >= 0;
    }
    if (!ok) return c.status.error(-109, "RAM,HALF,ADDRESS,COUNT (whole numbers) are expected");
    // The count is in 4-byte words, hence the division; it bounds the buffer the job allocates.
    // With a block_max of 1048576 the largest count is 262144.
    if (static_cast<unsigned long>(v[3]) > w.config.limits.block_max / 4)
        return c.status.error(-223);
    const uint32_t sn = w.info().sn;
    w.job(c, u, [sn, v](Module_Access&, Job_Reply& r) {
        if (!Sim::active())
            return r.errors.push_back({-241, "only the virtual module shows its memory"});
        std::vector<uint32_t> words(static_cast<size_t>(v[3]));
        if (!Sim::sram_words(sn, 0, static_cast<int>(v[0]), static_cast<int>(v[1]),
                             static_cast<uint32_t>(v[2]), static_cast<uint32_t>(v[3]),
                             words.data()))
            return r.errors.push_back({-222, "no such RAM, half or module"});
        std::string bytes(words.size() * 4, '\0');
        for (size_t i = 0; i < words.size(); ++i)
            for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<char>(words[i] >> (8 * b));
        r.query = true;
        r.text = block_of(bytes);
    });
}

// The one table behind both dispatch and help. handle() runs the first row that matches and has a
// handler, so a new pattern must not cover a header that belongs to a later row.
const std::vector<Command>& commands() {
    static const std::vector<Command> rows = {
        {"*IDN?", "maker, model, serial number, library version, firmware version", cmd_idn},
        {"*RST", "stops the module, ends a running download, formats back to INT16", cmd_rst},
        {"*CLS", "clears the error queue and the event status register", cmd_cls},
        {"*ESE", "event status enable mask (0..255)", cmd_ese},
        {"*ESE?", "event status enable mask", cmd_ese_q},
        {"*ESR?", "event status register (reading clears it)", cmd_esr_q},
        {"*SRE", "service request enable mask (0..255)", cmd_sre},
        {"*SRE?", "service request enable mask", cmd_sre_q},
        {"*STB?", "status byte (4 error queue, 32 event summary, 64 master summary)", cmd_stb_q},
        {"*OPC", "sets the operation-complete event once the running download ends", cmd_opc},
        {"*OPC?", "answers 1 once the running download ends", cmd_opc_q},
        {"*WAI", "holds this session's next commands until the running download ends", cmd_wai},
        {"*TST?", "0 when the module answers without a failed transfer, else 1", cmd_tst_q},
        {"SYSTem:ERRor[:NEXT]?", "the oldest error: code,\"text\" (0,\"No error\")", cmd_err_q},
        {"SYSTem:ERRor:COUNt?", "errors in the queue", cmd_err_count_q},
        {"SYSTem:VERSion?", "the SCPI version (1999.0)", cmd_version_q},
        {"SYSTem:LOCK:RELease", "releases the module this session holds", cmd_release},
        {"SYSTem:LOCK:OWNer?", "the session holding the module (\"ADDR:PORT\") or NONE",
         cmd_owner_q},
        {"SYSTem:HELP:HEADers?", "this list, as a block", cmd_help_q},
        {"SYSTem:TALK?", "the module's last messages (Talk, Talk2)", cmd_talk_q},
        {"SYSTem:PROPerties?",
         "the property rows as a block: name, type, tier, readable, settable, unit, "
         "description, value (tab separated, a line each)",
         cmd_properties_q},
        {"SYSTem:TRACe?", "the last transfers (with --http), named from the endpoint-1 table",
         cmd_trace_q},
        {"SYSTem:LOG?", "the tail of the module's function log, as a block", cmd_log_q},
        {"UPLoad:FORMat",
         "INT16 (little-endian DAC codes) or FLOAT (float32 in -1..1) for UPLoad:SAMPles",
         cmd_format},
        {"UPLoad:FORMat?", "the sample format", cmd_format_q},
        {"UPLoad:SAMPles", "#<n><length><bytes>: the samples of the waveform (AWG)",
         cmd_upload_samples},
        {"UPLoad:DEFinition", "#<n><length><bytes>: a waveform definition file's text (AWG)",
         cmd_upload_definition},
        {"DOWNload[:STARt]",
         "starts the download of the current waveform (as !download); returns at once",
         cmd_download},
        {"DOWNload:ABORt", "stops the running download after the current transfer",
         cmd_download_abort},
        {"DOWNload:PROGress?", "progress of the running or last download, 0..100", cmd_progress_q},
        {"DOWNload:STATe?", "IDLE, RUNNING, DONE or FAILED", cmd_state_q},
        {"DOWNload:FAILure?", "why the last download failed (\"\" when it went in)", cmd_failure_q},
        {"MEMory:SHAPe?", "passes,RAMs,addresses of the host's image of the download (AWG)",
         cmd_shape_q},
        {"MEMory:IMAGe?", "the host's image of the download: a block of uint32 words (AWG)",
         cmd_image_q},
        {"DIAGnostic:SRAM?",
         "RAM,HALF,ADDRESS,COUNT: what the virtual module's SRAM holds, a block of uint32",
         cmd_sram_q},
        {":NAME value",
         "sets a property of the family's property table (names as in :help of zevra shell)",
         nullptr},
        {":NAME?", "reads a property", nullptr},
        {"!... @... %... and one-letter lines",
         "the module's own command lines, checked as zevra shell checks them (-100 when refused)",
         nullptr},
    };
    return rows;
}

// ---- the worker ---------------------------------------------------------

Worker::Worker(const Worker_Config& c) : config(c) {
    engine_ = std::make_unique<Module_Engine>(c.family, c.sn, c.log_dir,
                                              c.scratch_dir.empty() ? c.log_dir : c.scratch_dir);
}

void Worker::log(const std::string& text) {
    std::fprintf(stderr, "zevra serve: %s SN %u: %s\n", config.family.c_str(), config.sn,
                 text.c_str());
    std::fflush(stderr);
}

// A free module goes to the first session that asks, and stays with it until SYSTem:LOCK:RELease
// or the end of the session, not just for one command. A repeated call by the holder succeeds.
bool Worker::hold(Client& c) {
    if (holder == 0) {
        holder = c.id;
        holder_peer = c.peer;
        return true;
    }
    if (holder == c.id) return true;
    c.status.error(-240, "held by " + holder_peer);
    return false;
}

bool Worker::need_module(Client& c) {
    if (info_->bound) return true;
    c.status.error(-241, "no module with serial number " + std::to_string(config.sn) + " is bound");
    return false;
}

// Tests the binding first, so with no module the client gets -241 rather than a remark about the
// module's kind.
bool Worker::need_awg(Client& c) {
    if (!need_module(c)) return false;
    if (info_->awg) return true;
    c.status.error(-221, "only an AWG module takes samples, definitions and memory queries");
    return false;
}

// Parks the session before the job is handed over. A handler may submit one job per unit, since
// the session remembers a single tag. Whatever run captures must be owned by it, as the handler's
// locals are gone when it runs.
void Worker::job(Client& c, const Unit& u, Job_Run run) {
    c.wait = Wait::Engine;
    c.wait_last = u.last;
    c.wait_tag = c.next_tag++;
    engine_->submit(c.id, c.wait_tag, std::move(run));
}

void Worker::start_download(Client& c) {
    // One download at a time for the whole worker; the test covers the holder's own second start
    // too.
    if (download_state == Download_State::Running)
        return c.status.error(-200, "a download is running (DOWNload:STATe? says when it ends)");
    download_state = Download_State::Running;
    // Cleared at the start so that the reason of an earlier failure is not reported for the new
    // download.
    download_failure.clear();
    download_owner = c.id;
    engine_->submit_download(c.id, 0);
    log("download started by " + c.peer);
}

void Worker::download_finished(const Job_Reply& r) {
    download_state = r.download_done ? Download_State::Done : Download_State::Failed;
    download_failure = r.download_failure;
    log(r.download_done ? "download done" : "download failed: " + r.download_failure);
    // The owner may have closed meanwhile; its id is then 0, which finds no client, and the
    // failure is still kept in download_failure.
    auto owner = clients.find(download_owner);
    if (!r.download_done && owner != clients.end())
        owner->second->status.error(-240, "download failed: " + r.download_failure);
    download_owner = 0;
    // Runs after the owner's error is queued, so in that session "*OPC?;SYST:ERR?" finds the
    // failure already there. Each session that armed *OPC or waits is served, whichever started
    // the download, and a failed download releases them like a good one.
    for (auto& entry : clients) {
        Client& c = *entry.second;
        if (c.opc_armed) {
            c.status.set_event(ESR_OPC);
            c.opc_armed = false;
        }
        if (c.wait == Wait::Download) {
            c.wait = Wait::None;
            if (c.wait_answers) answer(c, "1");
            // The unit that waited was not ended by process(), so its message is completed here.
            // For "DOWN;*OPC?" the wait was the last unit, and "1" goes out as a line.
            end_unit(c, c.wait_last);
        }
    }
}

void Worker::replies() {
    // Download ends are told apart first: they concern many sessions and carry no tag a session
    // waits for.
    for (Job_Reply& r : engine_->take_replies()) {
        if (r.download) {
            download_finished(r);
            continue;
        }
        auto it = clients.find(r.client);
        if (it == clients.end()) continue;  // the session has gone
        Client& c = *it->second;
        if (c.wait != Wait::Engine || c.wait_tag != r.tag) continue;
        c.wait = Wait::None;
        // Errors go into the session's queue and suppress the answer, so a failed query sends no
        // text and the client learns why from SYSTem:ERRor?.
        for (const Job_Error& e : r.errors) c.status.error(e.code, e.detail);
        if (r.query && r.errors.empty()) answer(c, r.text);
        end_unit(c, c.wait_last);
    }
    // A reply can free several sessions at once, as the end of a download does, so each gets the
    // chance to go on with its queued units and to send what is in out.
    for (auto& entry : clients) process(*entry.second);
}

// Turns the collected answers into one line when the message is complete. A message without
// answers sends nothing, not even an empty line.
void Worker::end_unit(Client& c, bool last) {
    if (!last) return;
    if (c.answered) c.out += c.response + "\n";
    c.response.clear();
    c.answered = false;
}

void Worker::take_message(Client& c, Scpi_Message&& m) {
    // A message the reader could not take is dropped whole; its error is queued and none of it
    // runs.
    if (m.error) {
        c.status.error(m.error, m.error_text);
        return;
    }
    std::shared_ptr<std::string> block;
    if (m.has_block) block = std::make_shared<std::string>(std::move(m.block));
    // A message of common commands and SCPI headers may hold several units
    // separated by ';' (not inside quotes); a module line is one unit.
    std::vector<std::string> parts;
    const std::string text = trim(m.text);
    // The first character decides: '*', ':' or a capital opens a message that may be cut at ';'. A
    // line starting with '!' or a small letter stays whole, so a ';' in it reaches the handling of
    // module lines. A message with a block is not cut either.
    const bool compound =
        !block && !text.empty() &&
        (text[0] == '*' || text[0] == ':' || std::isupper(static_cast<unsigned char>(text[0])));
    if (compound) {
        std::string cur;
        bool quoted = false;
        for (char ch : text) {
            // A doubled quote inside a string flips the flag twice and leaves it as it was.
            if (ch == '"') quoted = !quoted;
            if (ch == ';' && !quoted) {
                parts.push_back(cur);
                cur.clear();
            } else {
                cur += ch;
            }
        }
        parts.push_back(cur);
    } else {
        parts.push_back(text);
    }
    // An ending ';' leaves an empty last unit. It is queued all the same, because it carries the
    // last flag: without it the answer of "*IDN?;" would not be sent.
    for (size_t i = 0; i < parts.size(); ++i) {
        Unit u;
        u.text = trim(parts[i]);
        const size_t sp = u.text.find_first_of(" \t");
        u.header = u.text.substr(0, sp);
        u.args = sp == std::string::npos ? "" : trim(u.text.substr(sp));
        u.query = !u.header.empty() && u.header.back() == '?';
        u.last = i + 1 == parts.size();
        u.block = block;
        c.units.push_back(std::move(u));
    }
}

// Runs one unit, trying the command table first, then the properties, then the module's own lines.
// It either finishes the unit, with any answer or error recorded in the session, or leaves the
// session waiting.
void Worker::handle(Client& c, const Unit& u) {
    for (unsigned char ch : u.text)
        if ((ch < 0x20 && ch != '\t') || ch == 0x7F)
            return c.status.error(-101, "a control character in the line");
    if (u.text.empty()) return;
    for (const Command& cmd : commands())
        if (cmd.run && header_matches(cmd.header, u.header)) return cmd.run(*this, c, u);
    // A property of the family's table: ":NAME value" or ":NAME?" (the
    // colon may be left out of a query; a line without it and without a
    // question mark is a module line such as "status", which the shell's
    // check refuses).
    std::string name = u.header;
    const bool colon = !name.empty() && name[0] == ':';
    if (colon) name.erase(0, 1);
    if (u.query) name.pop_back();
    const Module_Info::Property_Row* row = nullptr;
    // Names are compared without regard to case. The condition keeps a bare word with neither
    // colon nor question mark from being taken for a property.
    for (const Module_Info::Property_Row& p : info_->properties)
        if ((colon || u.query) && lower(p.name) == lower(name)) row = &p;
    if (row) {
        // The job gets a copy of the name and looks the property up again in the module's own
        // table, where the getter and setter are.
        const std::string prop = row->name;
        if (u.query) {
            if (!row->get) return c.status.error(-113, prop + " can only be set");
            return job(c, u, [prop](Module_Access& m, Job_Reply& r) {
                for (const MOL::Property_Handle& h : m.target.properties)
                    if (prop == h.name) {
                        r.query = true;
                        r.text = MOL::property_format(h.get());
                    }
                // Checked after the read: a getter may still return something when the connection
                // is closed, and the error makes replies() hold that value back.
                if (m.target.connected && !m.target.connected())
                    r.errors.push_back(
                        {-240, prop + ": the connection to the module is closed; the value was "
                                      "not read from a module"});
            });
        }
        if (!row->set) return c.status.error(-113, prop + " can only be read");
        if (u.args.empty())
            return c.status.error(-109, prop + " needs a value (" + prop + "? reads it)");
        // Taken only once the property is known to be settable and a value is given; reading a
        // property needs no hold.
        if (!hold(c)) return;
        const std::string value = u.args;
        return job(c, u, [prop, value](Module_Access& m, Job_Reply& r) {
            for (const MOL::Property_Handle& h : m.target.properties) {
                if (prop != h.name) continue;
                MOL::Property_Value v;
                std::string why;
                if (!MOL::property_parse(h, value, v, why))
                    return r.errors.push_back(
                        {-222, MOL::property_refusal(h.name, h.type, value, why)});
                // The counter is read just before and after the set, so only failures that
                // happened in between are reported for this property.
                const uint32_t before =
                    m.target.transfer_failures ? m.target.transfer_failures() : 0;
                h.set(v);
                if (m.target.transfer_failures && m.target.transfer_failures() != before)
                    r.errors.push_back({-240, prop + ": " + m.target.last_transfer_error()});
            }
        });
    }
    // The module's own lines.
    const char first = u.text[0];
    if (first == '!' || first == '@' || first == '%' ||
        std::isalpha(static_cast<unsigned char>(first))) {
        if (!need_module(c)) return;
        // Caught before the general path so that the line goes through start_download() and shows
        // in the download state. Left to the parser it would run as an ordinary job that *OPC? and
        // DOWNload:STATe? know nothing of.
        if (lower(u.text) == "!download") {
            if (!hold(c)) return;
            return start_download(c);
        }
        // Module lines take the hold whatever they do, as no test here tells a line that reads
        // from one that changes something.
        if (!hold(c)) return;
        const std::string line = u.text;
        const std::string family = info_->family;
        return job(c, u, [line, family](Module_Access& m, Job_Reply& r) {
            // The shell's check first: a keyword no table knows, a missing or
            // unreadable argument, or text after a keyword that takes none
            // sends nothing.
            MOL::Command_Context context;
            context.asic = m.api->get_version_asic() != 0;
            const MOL::Line_Check check = MOL::check_command_line(family, line, context);
            if (!check.ok) return r.errors.push_back({-100, check.message});
            const uint32_t before = m.target.transfer_failures ? m.target.transfer_failures() : 0;
            m.target.parser(line + "\n");
            // A line that adds to the failure count is reported with the transfer's error; the
            // closed connection is looked at only when the count did not move, so one line gives
            // one error.
            if (m.target.transfer_failures && m.target.transfer_failures() != before)
                r.errors.push_back({-240, line + ": " + m.target.last_transfer_error()});
            else if (m.target.connected && !m.target.connected())
                r.errors.push_back({-240, line + ": the connection to the module is closed"});
        });
    }
    c.status.error(-113, u.header);
}

void Worker::process(Client& c) {
    while (c.wait == Wait::None && !c.units.empty() && !c.closing && c.out.size() < (1u << 20)) {
        Unit u = std::move(c.units.front());
        c.units.pop_front();
        handle(c, u);
        // A unit that went into waiting is ended later by replies() or download_finished(); ending
        // it here would send the line before its answer is in.
        if (c.wait == Wait::None) end_unit(c, u.last);
    }
    write_to(c);
}

void Worker::accept_on(int listen_fd) {
    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    const int fd =
        accept4(listen_fd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    const std::string name = peer_name(peer);
    // Checked before the session limit, and before a Client exists, so a refused peer costs no
    // session. Both refusals close the descriptor here, since no Client owns it yet.
    if (!config.allow.allows(reinterpret_cast<sockaddr*>(&peer))) {
        log("refused " + name + ": not in the allowed networks");
        close(fd);
        return;
    }
    if (clients.size() >= config.limits.clients) {
        log("refused " + name + ": " + std::to_string(clients.size()) +
            " sessions already (--max-clients)");
        close(fd);
        return;
    }
    const uint64_t id = next_id_++;
    auto c = std::make_unique<Client>(id, fd, name, config.limits);
    c->last_seen = std::time(nullptr);
    clients.emplace(id, std::move(c));
    // The panel's short sessions on the Unix socket would fill the log.
    if (name != "local") log("session " + name + " opened");
}

// Frees what the session holds but does not erase it: callers still have a reference to the
// Client, and run() removes it at the end of the pass. A download the session started goes on.
void Worker::close_client(Client& c, const char* why) {
    if (c.peer != "local") log("session " + c.peer + " closed (" + why + ")");
    if (holder == c.id) holder = 0;
    if (download_owner == c.id) download_owner = 0;
    close(c.fd);
    c.fd = -1;
    c.closing = true;
}

// One recv per call, up to 65536 bytes; poll reports the socket again if more is waiting. A length
// of 0 means that the peer has closed its side.
void Worker::read_from(Client& c) {
    char buf[65536];
    const ssize_t n = recv(c.fd, buf, sizeof buf, 0);
    if (n == 0)
        return close_client(c, c.reader.in_block() ? "gone in the middle of a block" : "gone");
    if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
        return close_client(c, std::strerror(errno));
    }
    c.last_seen = std::time(nullptr);
    // One read may complete several messages or none. The callback only queues units; they run in
    // process() once the whole buffer has been fed.
    c.reader.feed(buf, static_cast<size_t>(n),
                  [&](Scpi_Message&& m) { take_message(c, std::move(m)); });
    process(c);
}

// Sends as much as the socket takes and keeps the rest in out, for which run() then asks for
// POLLOUT. MSG_NOSIGNAL turns a write to a closed peer into an error for this session instead of a
// SIGPIPE that would end the worker.
void Worker::write_to(Client& c) {
    while (!c.out.empty() && !c.closing) {
        const ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) return;
            if (errno == EINTR) continue;
            return close_client(c, std::strerror(errno));
        }
        c.out.erase(0, static_cast<size_t>(n));
    }
}

int Worker::run() {
    // Must come before the loop: the handlers, need_module() and the log line below read info_.
    info_ = &engine_->info();
    log(info_->bound ? "serving " + info_->banner : "serving without a module: " + info_->banner);
    // Reported even when no module is bound, since the sessions are served in that case too.
    if (config.ready_fd >= 0) {
        (void)!write(config.ready_fd, "ready\n", 6);
        close(config.ready_fd);
    }
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<Client*> of;
        // The order is relied on below: 0 is the stop descriptor, 1 the engine, then the listeners
        // that exist, and from first_client on the sessions, with of[i] belonging to
        // fds[first_client + i].
        fds.push_back({config.stop_fd, POLLIN, 0});
        fds.push_back({engine_->event_fd(), POLLIN, 0});
        if (config.tcp_fd >= 0) fds.push_back({config.tcp_fd, POLLIN, 0});
        if (config.unix_fd >= 0) fds.push_back({config.unix_fd, POLLIN, 0});
        const size_t first_client = fds.size();
        for (auto& entry : clients) {
            Client& c = *entry.second;
            short ev = POLLRDHUP;
            // Input is read while the session has nothing left to do, so a
            // session's backlog stays within one read.
            if (c.units.empty() && c.wait == Wait::None) ev |= POLLIN;
            if (!c.out.empty()) ev |= POLLOUT;
            fds.push_back({c.fd, ev, 0});
            of.push_back(&c);
        }
        // The timeout of 1000 ms lets the idle check run about once a second with no traffic.
        // After EINTR the revents are still 0, so the rest of the pass finds no events.
        const int rc = poll(fds.data(), fds.size(), 1000);
        if (rc < 0 && errno != EINTR) return 1;
        if (fds[0].revents) break;
        if (fds[1].revents) replies();
        for (size_t i = 2; i < first_client; ++i)
            if (fds[i].revents & POLLIN) accept_on(fds[i].fd);
        const time_t now = std::time(nullptr);
        for (size_t i = 0; i < of.size(); ++i) {
            Client& c = *of[i];
            const short re = fds[first_client + i].revents;
            if (!c.closing && (re & POLLOUT)) write_to(c);
            // Input is looked at before the hang-up, so bytes that arrived ahead of a close are
            // still read. A hang-up without input closes the session at once, even when it is
            // waiting.
            if (!c.closing && (re & (POLLIN | POLLERR | POLLHUP | POLLRDHUP))) {
                if (re & POLLIN)
                    read_from(c);
                else
                    close_client(c, "gone");
            }
            // A limit of 0 turns the check off, and a session that waits or has units queued does
            // not count as idle.
            if (!c.closing && config.limits.idle_seconds && c.wait == Wait::None &&
                c.units.empty() &&
                now - c.last_seen > static_cast<time_t>(config.limits.idle_seconds))
                close_client(c, "idle");
        }
        // Erasing waits until here because of holds plain pointers to the sessions during the loop
        // above.
        for (auto it = clients.begin(); it != clients.end();)
            it = it->second->closing ? clients.erase(it) : std::next(it);
    }
    for (auto& entry : clients) close_client(*entry.second, "server stopping");
    clients.clear();
    log("stopped");
    return 0;
}

}  // namespace

// The public view of the table, without the handlers. It is built once, on the first call, and its
// texts point at the same literals as commands().
const std::vector<Command_Row>& command_rows() {
    static const std::vector<Command_Row> rows = [] {
        std::vector<Command_Row> out;
        for (const Command& c : commands()) out.push_back({c.header, c.summary});
        return out;
    }();
    return rows;
}

// Blocks until the stop descriptor shows an event (0) or poll fails (1). The worker keeps a
// reference to config, which lives in the caller for the whole call.
int run_worker(const Worker_Config& config) {
    Worker w(config);
    return w.run();
}

}  // namespace Zevra_Serve
