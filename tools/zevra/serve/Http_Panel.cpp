/*
 * Serves a web panel for a set of modules, each reached through its worker's Unix socket. A
 * request first passes the pre-routing checks; its handler then finds the module, turns the
 * request into SCPI lines, runs them through Impl::command and scpi_exchange in a session of their
 * own, and answers in JSON. Previews are drawn in this process, with definitions computed under a
 * mutex. Handlers run on the server's thread pool, so what start() sets up must not change while
 * it listens. start() registers the routes, binds and launches the listening thread; stop() ends
 * and joins it.
 */
#include "serve/Http_Panel.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>
#include <thread>

#include "frontend/Cli_Steps.h"
#include "frontend/Svg_Plot.h"
#include "frontend/Waveform_View.h"

#include <zevra/Sample_File.h>

namespace Zevra_Serve {

using json = nlohmann::json;

// ---- one SCPI session over a worker's Unix socket ------------------------

namespace {

// Repeats ::send until all bytes are taken, since one call may accept only part of a large block.
// On failure some of the data may already have gone out, so the caller gives up the session.
bool send_all(int fd, const std::string& data, std::string& why) {
    size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL makes a closed peer show up as an error return here; without it SIGPIPE
        // would by default end the whole server.
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            why = std::string("the worker stopped reading: ") + std::strerror(errno);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads one answer: a line, or a definite-length block and its line end.
bool read_answer(int fd, std::string& buffer, std::string& answer, int timeout_ms,
                 std::string& why) {
    // One deadline covers the whole answer, however many reads it takes. The buffer belongs to the
    // caller and outlives this call: bytes that arrive behind this answer stay in it for the next
    // one.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (!buffer.empty() && buffer[0] == '#' && buffer.size() >= 2) {
            // The digit after '#' says how many digits the length has. For "#15hello" and its line
            // end, digits is 1, length 5 and total 8; the answer is the 8 bytes and 9 are taken
            // from the buffer. A lone '#' goes to the other branch, finds no line end and waits
            // for more.
            const int digits = buffer[1] - '0';
            if (digits < 1 || digits > 9) {
                why = "the worker sent a malformed block";
                return false;
            }
            if (buffer.size() >= static_cast<size_t>(2 + digits)) {
                const size_t length = std::stoul(buffer.substr(2, static_cast<size_t>(digits)));
                const size_t total = 2 + static_cast<size_t>(digits) + length;
                // Waits for the line end behind the block as well; left in the buffer, it would be
                // read as an empty answer to the next query.
                if (buffer.size() >= total + 1) {
                    answer = buffer.substr(0, total);
                    buffer.erase(0, total + 1);
                    return true;
                }
            }
        } else {
            const size_t nl = buffer.find('\n');
            if (nl != std::string::npos) {
                answer = buffer.substr(0, nl);
                buffer.erase(0, nl + 1);
                return true;
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        if (left <= 0) {
            why = "the module did not answer in time";
            return false;
        }
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR) continue;
        // A poll that timed out goes round again, so that the deadline check above gives the
        // reason.
        if (r <= 0) continue;
        char chunk[65536];
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        // A return of 0 means the worker closed its side, so the rest of the answer cannot come
        // any more.
        if (n <= 0) {
            why = "the worker closed the session";
            return false;
        }
        buffer.append(chunk, static_cast<size_t>(n));
    }
}

// Looks only at the header, up to the first space or '#', so a '?' among the bytes of a data block
// does not count: "DIAGnostic:SRAM? 0,0,0,16" is a query, ":UPLoad:DEFinition #..." is not.
// scpi_exchange waits for an answer exactly where this says yes; a wrong yes would wait until the
// timeout, and a wrong no would shift all later answers by one.
bool is_query(const std::string& line) {
    const size_t end = line.find_first_of(" #");
    const std::string head = line.substr(0, end);
    return !head.empty() && head.back() == '?';
}

}  // namespace

bool scpi_exchange(const std::string& unix_path, const std::vector<std::string>& lines,
                   std::vector<std::string>& answers, std::string& why, int timeout_ms) {
    // answers gets one entry for each query, in the order of the lines, and none for other lines.
    // After a failure it holds those read up to then. The timeout applies to each query, not to
    // the whole session.
    answers.clear();
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    // A path as long as sun_path is refused too, because the copy below includes the terminating
    // zero.
    if (unix_path.size() >= sizeof a.sun_path) {
        ::close(fd);
        why = "the worker's socket path is too long";
        return false;
    }
    std::memcpy(a.sun_path, unix_path.c_str(), unix_path.size() + 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // The text is made before the close, which could overwrite errno.
        why = "the module's worker does not answer (" + std::string(std::strerror(errno)) + ")";
        ::close(fd);
        return false;
    }
    // Shared by all queries of the session, since one read can bring the end of one answer and the
    // start of the next.
    std::string buffer;
    bool ok = true;
    for (const std::string& line : lines) {
        if (!send_all(fd, line + "\n", why)) {
            ok = false;
            break;
        }
        if (is_query(line)) {
            std::string answer;
            if (!read_answer(fd, buffer, answer, timeout_ms, why)) {
                ok = false;
                break;
            }
            answers.push_back(std::move(answer));
        }
    }
    ::close(fd);
    return ok;
}

// Cuts off the block header: "#15hello" gives "hello". An answer that is no block comes back
// unchanged, and a broken header gives an empty string. The length itself is not compared, as
// read_answer has already cut the answer to it.
std::string scpi_block_payload(const std::string& answer) {
    if (answer.size() < 2 || answer[0] != '#') return answer;
    const int digits = answer[1] - '0';
    if (digits < 1 || digits > 9 || answer.size() < static_cast<size_t>(2 + digits)) return "";
    return answer.substr(2 + static_cast<size_t>(digits));
}

// ---- the panel -----------------------------------------------------------

namespace {

// The counterpart of scpi_block_payload: 1200 bytes become "#41200" and the bytes, 4 being the
// number of digits in 1200. The length has to stay within 9 digits, the most the header's single
// digit can announce.
std::string block_of(const std::string& bytes) {
    const std::string length = std::to_string(bytes.size());
    return "#" + std::to_string(length.size()) + length + bytes;
}

// "-222,\"text\"" -> code and text.
// The library's own words stand after the standard text ("Data out of
// range;bad value ..."): the panel shows those.
int error_code(const std::string& answer, std::string& text) {
    // atoi stops at the comma. An answer of -222,"Data out of range;bad value" gives the code -222
    // and the text "bad value"; when nothing follows the ';' the text is kept whole.
    const int code = std::atoi(answer.c_str());
    const size_t q = answer.find('"');
    text = q == std::string::npos ? answer : answer.substr(q + 1);
    if (!text.empty() && text.back() == '"') text.pop_back();
    const size_t semi = text.find(';');
    if (semi != std::string::npos && semi + 1 < text.size()) text.erase(0, semi + 1);
    return code;
}

// ok tells an empty file from one that could not be opened, as both return an empty string.
std::string read_file(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string random_token() {
    std::random_device rd;
    std::string t;
    static const char* hex = "0123456789abcdef";
    for (int i = 0; i < 32; ++i) t.push_back(hex[rd() & 15]);
    return t;
}

// Collects 6 bits per character and puts out a byte whenever 8 are there. "QUI=" brings 18 bits:
// "AB" comes out and the last 2 bits are dropped. Line ends and '=' are skipped; any other
// character outside the alphabet fails the whole text, with the bytes decoded so far left in out.
bool decode_base64(const std::string& in, std::string& out) {
    static const std::string chars =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    out.clear();
    uint32_t acc = 0;
    int bits = 0;
    for (char c : in) {
        if (c == '=' || c == '\n' || c == '\r') continue;
        const size_t v = chars.find(c);
        if (v == std::string::npos) return false;
        // High bits pushed out of acc belong to bytes already written; no more than the low 12 are
        // still needed.
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return true;
}

}  // namespace

// State shared by the server's threads. The options and the bound port are set before the
// listening thread starts and only read from then on, which is why they need no lock; module_of
// also hands out pointers into o.modules. What changes while serving is atomic, and the mutex
// covers the definition previews.
struct Http_Panel::Impl {
    Panel_Options o;
    httplib::Server server;
    std::thread thread;
    // Made anew for every panel, put into the index page and expected back in X-Zevra-Token. A
    // page loaded from an earlier run therefore has to be reloaded before it can change anything.
    std::string token = random_token();
    std::mutex library;  // the preview computes with the library, one at a time
    std::atomic<bool> stopping{false};
    std::atomic<unsigned> streams{0};
    // The real port, which differs from the option when that is 0; it stays 0 until start() has
    // bound one.
    uint16_t bound = 0;

    const Panel_Module* module_of(const std::string& text) const {
        const uint32_t sn = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
        for (const Panel_Module& m : o.modules)
            if (m.sn == sn) return &m;
        return nullptr;
    }

    static void reply(httplib::Response& res, int status, const json& body) {
        res.status = status;
        res.set_header("Cache-Control", "no-store");
        // Module answers can contain bytes that are not valid UTF-8, on which dump throws by
        // default; with this handler they become replacement characters.
        res.set_content(body.dump(-1, ' ', false, json::error_handler_t::replace),
                        "application/json");
    }
    static void refuse(httplib::Response& res, int status, const std::string& why) {
        // Handlers leave with "return refuse(...)", which works because this and they return void.
        // Errors a module reports mostly go out as status 200 with ok false instead, so the page
        // must look at ok as well as the status.
        reply(res, status, json{{"ok", false}, {"error", why}});
    }

    // One session: the lines, then SYSTem:ERRor? until the queue is empty.
    // False with the first error's text.
    bool command(const Panel_Module& m, std::vector<std::string> lines,
                 std::vector<std::string>& answers, std::string& why) {
        // Taken before the error queries are appended, to tell the caller's lines from them. A
        // setting line and one query bring five answers: the first is the caller's, the other four
        // are entries of the error queue.
        const size_t asked = lines.size();
        // Four error queries go out whatever the first one answers. They are in the same session
        // as the lines, and the first entry with a nonzero code decides the result.
        for (int i = 0; i < 4; ++i) lines.push_back("SYSTem:ERRor?");
        if (!scpi_exchange(m.unix_path, lines, answers, why)) return false;
        size_t queries = 0;
        for (size_t i = 0; i < asked; ++i) queries += is_query(lines[i]) ? 1 : 0;
        for (size_t i = queries; i < answers.size(); ++i) {
            std::string text;
            if (error_code(answers[i], text) != 0) {
                why = text;
                // Cut back on failure too, so the caller never sees error entries among its own
                // answers.
                answers.resize(queries);
                return false;
            }
        }
        answers.resize(queries);
        return true;
    }

    // Builds the entry for one module, used by the list, the event stream and the run action. A
    // worker that does not answer still gets an entry, with alive false and the reason in error,
    // so one dead module does not spoil the list. Each query may take up to 5 seconds here.
    json module_state(const Panel_Module& m) {
        json j{{"sn", m.sn},
               {"family", m.family},
               {"model", m.model},
               {"resource", m.resource},
               {"alive", false}};
        std::vector<std::string> a;
        std::string why;
        if (!scpi_exchange(m.unix_path, {"*IDN?", "DOWNload:STATe?", "DOWNload:PROGress?"}, a, why,
                           5000) ||
            a.size() != 3) {
            j["error"] = why;
            return j;
        }
        j["alive"] = true;
        std::vector<std::string> idn;
        std::stringstream s(a[0]);
        for (std::string part; std::getline(s, part, ',');) idn.push_back(part);
        // The firmware is the fifth comma-separated field of the *IDN? answer; with fewer fields
        // it stays empty.
        j["firmware"] = idn.size() >= 5 ? idn[4] : "";
        j["download"] = a[1];
        j["progress"] = std::atoi(a[2].c_str());
        // The status is not asked for while a download runs. The entry then gets status 0 and no
        // names from the fallback below, as it does when the status query fails, so a 0 here is
        // not always one the module reported.
        if (a[1] != "RUNNING") {
            std::vector<std::string> st;
            if (scpi_exchange(m.unix_path, {":status?"}, st, why, 5000) && st.size() == 1) {
                // Base 0 accepts both notations: "0x1F" and "31" give the same status.
                const uint32_t status =
                    static_cast<uint32_t>(std::strtoul(st[0].c_str(), nullptr, 0));
                j["status"] = status;
                json names = json::array();
                const std::string text = MOL::status_text(status);
                std::stringstream ns(text);
                // Splits the text at white space; a lone "-" is not taken as a name.
                for (std::string n; ns >> n;)
                    if (n != "-") names.push_back(n);
                j["status_names"] = names;
            }
        }
        if (!j.contains("status")) {
            j["status"] = 0;
            j["status_names"] = json::array();
        }
        return j;
    }

    json modules_json() {
        json list = json::array();
        // The modules are asked one after the other, so a worker that accepts the connection and
        // then stays silent holds up the whole list until its timeout.
        for (const Panel_Module& m : o.modules) list.push_back(module_state(m));
        return list;
    }

    // The module clock (2 GHz when it cannot be read).
    double module_clock(const Panel_Module& m) {
        std::vector<std::string> a;
        std::string why;
        if (scpi_exchange(m.unix_path, {":Clock_Frequency?"}, a, why, 5000) && a.size() == 1 &&
            std::strtod(a[0].c_str(), nullptr) > 0)
            return std::strtod(a[0].c_str(), nullptr);
        return 2e9;
    }

    // The samples of an uploaded file (the library's sample file reader),
    // and the definite block of int16 codes or float32 levels the worker
    // takes for them.
    bool sample_block(const Panel_Module& m, const json& body, MOL::Sample_File& file,
                      std::string& format, std::string& block, std::string& why) {
        // An upload carries its content either as base64, which is how arbitrary bytes fit into
        // JSON, or as plain text; base64 wins when both are there.
        std::string bytes;
        if (body.contains("base64")) {
            if (!decode_base64(body.value("base64", ""), bytes)) {
                why = "the file's bytes are not base64";
                return false;
            }
        } else {
            bytes = body.value("text", "");
        }
        MOL::Sample_File_Setup setup;
        // The reader is given the module's own clock, which costs a separate session with the
        // worker before the file is read.
        setup.clock = module_clock(m);
        if (!MOL::read_sample_file(bytes, body.value("kind", ""), file, why, setup)) return false;
        std::string data;
        if (file.integers) {
            format = "INT16";
            // Low byte first, whatever the byte order of this machine: the code 0x0123 is sent as
            // 23 01.
            for (int16_t c : file.codes) {
                data.push_back(static_cast<char>(c & 0xFF));
                data.push_back(static_cast<char>((c >> 8) & 0xFF));
            }
        } else {
            format = "FLOAT";
            for (double v : file.levels) {
                // Levels are sent in single precision, also low byte first: 1.0 has the bits
                // 3F800000 and goes out as 00 00 80 3F. memcpy gets at the bits without breaking
                // the aliasing rules.
                const float f = static_cast<float>(v);
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                for (int b = 0; b < 4; ++b)
                    data.push_back(static_cast<char>((bits >> (8 * b)) & 0xFF));
            }
        }
        // The limit applies to the bytes sent to the worker, 2 per code or 4 per level, not to the
        // size of the file, so it can only be checked after the conversion.
        if (data.size() > o.block_max) {
            why = "the samples are larger than the upload limit of " + std::to_string(o.block_max) +
                  " bytes";
            return false;
        }
        block = block_of(data);
        return true;
    }

    void routes();
    bool host_ok(const httplib::Request& req) const;
};

Http_Panel::Http_Panel(Panel_Options o) : impl_(std::make_unique<Impl>()) {
    impl_->o = std::move(o);
}

// The listening thread uses *impl_, so it has to be joined before the Impl goes; destroying a
// std::thread that is still joinable would also end the program.
Http_Panel::~Http_Panel() {
    stop();
}

uint16_t Http_Panel::port() const {
    return impl_->bound;
}

std::string Http_Panel::address() const {
    // A colon marks an IPv6 address, which needs brackets in a URL to keep its colons apart from
    // the one before the port.
    const std::string host = impl_->o.listen.find(':') != std::string::npos
                                 ? "[" + impl_->o.listen + "]"
                                 : impl_->o.listen;
    return "http://" + host + ":" + std::to_string(impl_->bound) + "/";
}

bool Http_Panel::Impl::host_ok(const httplib::Request& req) const {
    // Compares the whole header, port included, so another DNS name that leads to this machine is
    // refused. When listening on a loopback address, all three usual spellings of it are accepted,
    // whichever one was configured.
    const std::string host = req.get_header_value("Host");
    const std::string port = ":" + std::to_string(bound);
    std::vector<std::string> names = {o.listen + port, "[" + o.listen + "]" + port};
    if (is_loopback_address(o.listen))
        for (const char* n : {"127.0.0.1", "localhost", "[::1]"}) names.push_back(n + port);
    for (const std::string& n : names)
        if (host == n) return true;
    return false;
}

void Http_Panel::Impl::routes() {
    // Runs before any route is chosen, so the checks cover the page files and the API alike. The
    // headers are set first so that refusals carry them too. Then come the peer's network, the
    // Host header and the token, and the first check that fails answers the request.
    server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Content-Security-Policy",
                       "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' "
                       "data:; connect-src 'self'; form-action 'none'; frame-ancestors 'none'; "
                       "base-uri 'none'");
        res.set_header("X-Content-Type-Options", "nosniff");
        res.set_header("Referrer-Policy", "no-referrer");
        res.set_header("X-Frame-Options", "DENY");
        // httplib gives the peer as text while the allow list takes a sockaddr, so the address is
        // parsed back, first as IPv4 and then as IPv6. Text that is neither is refused.
        sockaddr_storage peer{};
        bool parsed = false;
        if (inet_pton(AF_INET, req.remote_addr.c_str(),
                      &reinterpret_cast<sockaddr_in*>(&peer)->sin_addr) == 1) {
            peer.ss_family = AF_INET;
            parsed = true;
        } else if (inet_pton(AF_INET6, req.remote_addr.c_str(),
                             &reinterpret_cast<sockaddr_in6*>(&peer)->sin6_addr) == 1) {
            peer.ss_family = AF_INET6;
            parsed = true;
        }
        if (!parsed || !o.allow.allows(reinterpret_cast<const sockaddr*>(&peer))) {
            std::fprintf(stderr, "zevra serve: panel: refused %s: not in the allowed networks\n",
                         req.remote_addr.c_str());
            refuse(res, 403, "not in the allowed networks");
            return httplib::Server::HandlerResponse::Handled;
        }
        if (!host_ok(req)) {
            refuse(res, 421, "the Host header does not name this server");
            return httplib::Server::HandlerResponse::Handled;
        }
        // Reading needs no token, because the page that delivers it has to load first. It follows
        // that a GET route must not change a module's state.
        if (req.method != "GET" && req.method != "HEAD") {
            if (req.get_header_value("X-Zevra-Token") != token) {
                refuse(res, 403, "this request does not carry the panel's token");
                return httplib::Server::HandlerResponse::Handled;
            }
        }
        return httplib::Server::HandlerResponse::Unhandled;
    });

    // Makes the handler for one panel file. It keeps the bare pointers name and type, so these
    // must outlive the server, as string literals do. The file is read again for each request, so
    // an edited one shows without a restart.
    auto file = [this](const char* name, const char* type, bool page) {
        return [this, name, type, page](const httplib::Request&, httplib::Response& res) {
            bool ok = false;
            std::string text = read_file(o.panel_dir + "/" + name, ok);
            if (!ok) return refuse(res, 404, std::string("the panel has no ") + name);
            if (page) {
                // Only the first "@TOKEN@" is replaced; 7 is its length. The page must not be
                // cached, since a stored copy would bring back the token of an earlier run.
                const size_t at = text.find("@TOKEN@");
                if (at != std::string::npos) text.replace(at, 7, token);
                res.set_header("Cache-Control", "no-store");
            }
            res.set_content(text, type);
        };
    };
    server.Get("/", file("index.html", "text/html; charset=utf-8", true));
    server.Get("/panel.js", file("panel.js", "text/javascript; charset=utf-8", false));
    server.Get("/panel.css", file("panel.css", "text/css; charset=utf-8", false));

    server.Get("/api/modules", [this](const httplib::Request&, httplib::Response& res) {
        reply(res, 200, json{{"ok", true}, {"modules", modules_json()}});
    });

    server.Get("/api/events", [this](const httplib::Request&, httplib::Response& res) {
        // A stream keeps a pool thread for as long as it is open, hence the limit. The count goes
        // up here and comes down in the last callback below, which httplib calls when the response
        // ends, whether finished or broken off.
        if (streams.load() >= 4) return refuse(res, 503, "too many event streams");
        ++streams;
        res.set_header("Cache-Control", "no-store");
        res.set_chunked_content_provider(
            "text/event-stream",
            [this](size_t, httplib::DataSink& sink) {
                // httplib calls this again and again while it returns true. Each round asks all
                // workers anew and sends one event with the whole list, then a progress event for
                // each module that is alive; the blank line ends an event.
                const json list = modules_json();
                std::string out =
                    "event: modules\ndata: " +
                    json{{"modules", list}}.dump(-1, ' ', false, json::error_handler_t::replace) +
                    "\n\n";
                for (const json& m : list)
                    if (m.value("alive", false))
                        out += "event: progress\ndata: " +
                               json{{"sn", m["sn"]},
                                    {"progress", m.value("progress", 0)},
                                    {"state", m.value("download", "IDLE")},
                                    {"failure", ""}}
                                   .dump() +
                               "\n\n";
                if (!sink.write(out.data(), out.size())) return false;
                // Half a second in five short sleeps, so that stop() does not have to wait for the
                // full pause.
                for (int i = 0; i < 5 && !stopping.load(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return !stopping.load();
            },
            [this](bool) { --streams; });
    });

    server.Get(R"(/api/modules/(\d+)/properties)",
               [this](const httplib::Request& req, httplib::Response& res) {
                   const Panel_Module* m = module_of(req.matches[1]);
                   if (!m) return refuse(res, 404, "no such module");
                   std::vector<std::string> a;
                   std::string why;
                   if (!command(*m, {"SYSTem:PROPerties?"}, a, why) || a.empty())
                       return refuse(res, 502, why);
                   json groups = json::array();
                   json pub = json::array(), internal = json::array();
                   std::stringstream rows(scpi_block_payload(a[0]));
                   for (std::string line; std::getline(rows, line);) {
                       // A row has eight cells separated by tabs: name, type, group, readable,
                       // settable, unit, description and value. Short rows are filled up with
                       // empty cells so that the fixed indices below exist. A group other than
                       // "Public" or "public" puts the row under Internal.
                       std::vector<std::string> f;
                       std::stringstream cells(line);
                       for (std::string c; std::getline(cells, c, '\t');) f.push_back(c);
                       while (f.size() < 8) f.emplace_back();
                       json row{{"name", f[0]},
                                {"type", f[1]},
                                {"readable", f[3] == "1"},
                                {"settable", f[4] == "1"},
                                {"unit", f[5]},
                                {"description", f[6]},
                                {"value", f[7]}};
                       (f[2] == "Public" || f[2] == "public" ? pub : internal).push_back(row);
                   }
                   groups.push_back({{"name", "Public"}, {"rows", pub}});
                   groups.push_back({{"name", "Internal"}, {"rows", internal}});
                   reply(res, 200, json{{"ok", true}, {"groups", groups}});
               });

    server.Post(R"(/api/modules/(\d+)/properties/([A-Za-z0-9_]+))",
                [this](const httplib::Request& req, httplib::Response& res) {
                    const Panel_Module* m = module_of(req.matches[1]);
                    if (!m) return refuse(res, 404, "no such module");
                    // With exceptions off, broken JSON gives a discarded value that is no object,
                    // so it ends in the 400 below.
                    const json body = json::parse(req.body, nullptr, false);
                    if (!body.is_object() || !body.contains("value"))
                        return refuse(res, 400, "the body must be {\"value\": ...}");
                    // A JSON string is used without its quotes; other values go out as their JSON
                    // text, such as 5 or true.
                    std::string value = body["value"].is_string() ? body["value"].get<std::string>()
                                                                  : body["value"].dump();
                    // A line end or ';' would end this command and start another one in the same
                    // session. The name needs no such check, as the route's pattern admits
                    // letters, digits and '_' only.
                    if (value.find_first_of("\r\n;") != std::string::npos)
                        return refuse(res, 400, "a value is one line without ';'");
                    const std::string name = req.matches[2];
                    std::vector<std::string> a;
                    std::string why;
                    // Sets the property and reads it back in one session, so the page shows the
                    // value the module now has, which may differ from the one typed.
                    if (!command(*m, {":" + name + " " + value, ":" + name + "?"}, a, why))
                        return reply(res, 200, json{{"ok", false}, {"error", why}});
                    reply(res, 200, json{{"ok", true}, {"value", a.empty() ? "" : a[0]}});
                });

    server.Get("/api/examples", [this](const httplib::Request&, httplib::Response& res) {
        json list = json::array();
        std::vector<std::string> names;
        // With the error code, a folder that cannot be opened gives an empty list instead of an
        // exception.
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(o.examples_dir, ec))
            if (e.is_regular_file(ec)) names.push_back(e.path().filename().string());
        // A directory is listed in no particular order, so the names are sorted to keep the list
        // the same from call to call.
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            const size_t dot = name.rfind('.');
            const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
            if (ext == ".wfa" || ext == ".wf" || ext == ".wf2") list.push_back(name);
        }
        reply(res, 200, json{{"ok", true}, {"examples", list}});
    });
    server.Get(R"(/api/examples/([A-Za-z0-9_.-]+))",
               [this](const httplib::Request& req, httplib::Response& res) {
                   const std::string name = req.matches[1];
                   // The route's pattern lets no '/' through but does allow dots, so ".." is ruled
                   // out here before the name is joined to the folder.
                   if (name.find("..") != std::string::npos)
                       return refuse(res, 400, "not an example name");
                   bool ok = false;
                   const std::string text = read_file(o.examples_dir + "/" + name, ok);
                   if (!ok) return refuse(res, 404, "no example " + name);
                   reply(res, 200, json{{"ok", true}, {"name", name}, {"text", text}});
               });

    server.Post(R"(/api/modules/(\d+)/preview)", [this](const httplib::Request& req,
                                                        httplib::Response& res) {
        const Panel_Module* m = module_of(req.matches[1]);
        if (!m) return refuse(res, 404, "no such module");
        const json body = json::parse(req.body, nullptr, false);
        if (!body.is_object()) return refuse(res, 400, "the body is not a JSON object");
        const MOL::Preview_Model* model = MOL::preview_model(m->model);
        if (!model)
            return reply(res, 200, json{{"ok", false}, {"error", m->model + " has no preview"}});
        std::string caption, svg;
        if (body.value("kind", "") == "definition") {
            // The samples at the module's clock, as the download computes them.
            const double clock = module_clock(*m);
            // The process id and a running number give each preview its own file, even when
            // several requests, or several servers with the same scratch folder, work at once.
            static std::atomic<unsigned> serial{0};
            const std::string path = o.scratch_dir + "/preview-" + std::to_string(getpid()) + "-" +
                                     std::to_string(serial++) + ".wfa";
            {
                // The inner block closes the file, and so flushes it, before Waveform_View opens
                // it by its path.
                std::ofstream f(path, std::ios::binary | std::ios::trunc);
                const std::string text = body.value("text", "");
                f.write(text.data(), static_cast<std::streamsize>(text.size()));
                if (!f) return refuse(res, 500, "cannot write " + path);
            }
            // Taken only after the clock has been read and the file written, so a slow worker does
            // not hold up other previews. It stays held until the picture is done.
            std::lock_guard<std::mutex> lock(library);
            MOL::Waveform_View v(path, *model, 0, clock);
            const uint64_t total = v.samples();
            // Checked before anything is computed, since walk_samples keeps 5 bytes for every
            // sample in memory. The temporary file is removed on this way out as well.
            if (total == 0 || total > MOL::largest_memory_samples()) {
                ::unlink(path.c_str());
                return reply(res, 200,
                             json{{"ok", false},
                                  {"error", "the record holds " + std::to_string(total) +
                                                " samples: nothing to draw, or more than a "
                                                "module holds"}});
            }
            zevra_cli::Svg_Plot plot(total);
            v.walk_samples(0, total, [&](uint32_t n, uint32_t code, uint8_t mk) {
                plot.add(n, code, mk & 1, mk & 2, mk & 4);
            });
            caption = v.name() + " (code " + std::to_string(v.code()) + ", " + m->model + ", " +
                      std::to_string(total) + " samples)";
            svg = plot.text(caption);
            ::unlink(path.c_str());
        } else {
            std::string format, block, why;
            MOL::Sample_File file;
            if (!sample_block(*m, body, file, format, block, why))
                return reply(res, 200, json{{"ok", false}, {"error", why}});
            const size_t n = file.size();
            zevra_cli::Svg_Plot plot(n);
            for (size_t i = 0; i < n; ++i) {
                // Levels are spread over the 12-bit codes: -1 gives 0, 0 gives 2047.5 and so 2047
                // after the cast, and 1 gives 4095. Codes from the file are used as they are.
                // Values outside are held at 0 or 4095, because a negative one could not be
                // converted to unsigned.
                double code = file.integers ? file.codes[i] : (file.levels[i] + 1.0) * 2047.5;
                code = code < 0 ? 0 : (code > 4095 ? 4095 : code);
                const uint8_t mk = file.markers.empty() ? 0 : file.markers[i];
                plot.add(i, static_cast<uint32_t>(code), mk & 1, mk & 2, mk & 4);
            }
            caption = body.value("name", "samples") + " (" + std::to_string(n) +
                      (file.integers ? " DAC codes)" : " levels in -1..1)");
            svg = plot.text(caption);
        }
        reply(res, 200, json{{"ok", true}, {"svg", svg}, {"caption", caption}});
    });

    server.Post(R"(/api/modules/(\d+)/waveform)",
                [this](const httplib::Request& req, httplib::Response& res) {
                    const Panel_Module* m = module_of(req.matches[1]);
                    if (!m) return refuse(res, 404, "no such module");
                    const json body = json::parse(req.body, nullptr, false);
                    if (!body.is_object()) return refuse(res, 400, "the body is not a JSON object");
                    std::vector<std::string> lines;
                    std::string note;
                    if (body.value("kind", "") == "definition") {
                        const std::string text = body.value("text", "");
                        // Definitions do not pass through sample_block, so the limit is applied to
                        // their text here.
                        if (text.size() > o.block_max)
                            return refuse(res, 413, "the definition is too large");
                        // Sent as a block because the text holds line ends, which would otherwise
                        // split it into several commands.
                        lines.push_back(":UPLoad:DEFinition " + block_of(text));
                    } else {
                        std::string format, block, why;
                        MOL::Sample_File file;
                        if (!sample_block(*m, body, file, format, block, why))
                            return reply(res, 200, json{{"ok", false}, {"error", why}});
                        // Two lines in one session: the format says how the bytes of the block
                        // after it are to be read, 2 per sample for INT16 and 4 for FLOAT.
                        lines.push_back(":UPLoad:FORMat " + format);
                        lines.push_back(":UPLoad:SAMPles " + block);
                        if (!file.markers.empty())
                            note = "the file's markers are not sent: the upload takes samples only";
                    }
                    std::vector<std::string> a;
                    std::string why;
                    if (!command(*m, lines, a, why))
                        return reply(res, 200, json{{"ok", false}, {"error", why}});
                    json ok{{"ok", true}};
                    if (!note.empty()) ok["note"] = note;
                    reply(res, 200, ok);
                });

    server.Post(R"(/api/modules/(\d+)/download)",
                [this](const httplib::Request& req, httplib::Response& res) {
                    const Panel_Module* m = module_of(req.matches[1]);
                    if (!m) return refuse(res, 404, "no such module");
                    std::vector<std::string> a;
                    std::string why;
                    // Success means that the command left no error in the queue, not that the
                    // download is finished; its progress is in the module list and the event
                    // stream.
                    if (!command(*m, {"DOWNload"}, a, why))
                        return reply(res, 200, json{{"ok", false}, {"error", why}});
                    reply(res, 200, json{{"ok", true}});
                });

    server.Post(R"(/api/modules/(\d+)/run)",
                [this](const httplib::Request& req, httplib::Response& res) {
                    const Panel_Module* m = module_of(req.matches[1]);
                    if (!m) return refuse(res, 404, "no such module");
                    const json body = json::parse(req.body, nullptr, false);
                    const std::string action = body.is_object() ? body.value("action", "") : "";
                    // The action only selects one of these fixed lines, so no text from the
                    // request reaches the worker.
                    static const std::pair<const char*, const char*> LINES[] = {
                        {"arm", "!arm"}, {"trigger", "!trigger"}, {"stop", "!stop"}};
                    const char* line = nullptr;
                    for (const auto& l : LINES)
                        if (action == l.first) line = l.second;
                    if (!line) return refuse(res, 400, "the actions are arm, trigger and stop");
                    std::vector<std::string> a;
                    std::string why;
                    if (!command(*m, {line}, a, why))
                        return reply(res, 200, json{{"ok", false}, {"error", why}});
                    // The state is read in a new session after the command, so the answer already
                    // shows its effect on the module.
                    reply(res, 200, json{{"ok", true}, {"module", module_state(*m)}});
                });

    // Makes the handler for a query whose answer is a block of text, and returns that text as a
    // list of lines. query is kept as a bare pointer, so it must be a literal or live as long as
    // the server.
    auto lines_of = [this](const char* query) {
        return [this, query](const httplib::Request& req, httplib::Response& res) {
            const Panel_Module* m = module_of(req.matches[1]);
            if (!m) return refuse(res, 404, "no such module");
            std::vector<std::string> a;
            std::string why;
            if (!command(*m, {query}, a, why) || a.empty()) return refuse(res, 502, why);
            json lines = json::array();
            std::stringstream s(scpi_block_payload(a[0]));
            for (std::string line; std::getline(s, line);) lines.push_back(line);
            reply(res, 200, json{{"ok", true}, {"lines", lines}});
        };
    };
    server.Get(R"(/api/modules/(\d+)/transfers)", lines_of("SYSTem:TRACe?"));
    server.Get(R"(/api/modules/(\d+)/log)", lines_of("SYSTem:LOG?"));

    server.Get(R"(/api/modules/(\d+)/verify)", [this](const httplib::Request& req,
                                                      httplib::Response& res) {
        const Panel_Module* m = module_of(req.matches[1]);
        if (!m) return refuse(res, 404, "no such module");
        std::vector<std::string> a;
        std::string why;
        // Compares the image the worker holds with what is read back from the module's memories.
        // The shape comes first, as it says how the image is divided.
        if (!command(*m, {"MEMory:SHAPe?"}, a, why) || a.empty()) return refuse(res, 502, why);
        unsigned passes = 0, rams = 0, addresses = 0;
        if (std::sscanf(a[0].c_str(), "%u,%u,%u", &passes, &rams, &addresses) != 3)
            return refuse(res, 502, "unexpected shape " + a[0]);
        std::vector<std::string> image;
        if (!command(*m, {"MEMory:IMAGe?"}, image, why) || image.empty())
            return refuse(res, 502, why);
        // The image holds one stream of 4-byte words for each RAM, pass after pass. With 2 passes,
        // 6 RAMs and 1000 addresses a stream has 4000 bytes, and RAM 2 of pass 1 starts at byte (1
        // * 6 + 2) * 4000 = 32000.
        const std::string host = scpi_block_payload(image[0]);
        size_t at = 0, mismatches = 0;
        for (unsigned p = 0; p < passes; ++p)
            for (unsigned r = 0; r < rams; ++r) {
                std::vector<std::string> sram;
                char q[96];
                // The query takes the RAM before the pass, the reverse of the loops. Each stream
                // is read in a session of its own, and one failed read ends the whole comparison.
                std::snprintf(q, sizeof q, "DIAGnostic:SRAM? %u,%u,0,%u", r, p, addresses);
                if (!command(*m, {q}, sram, why) || sram.empty()) return refuse(res, 502, why);
                const std::string held = scpi_block_payload(sram[0]);
                const size_t n = static_cast<size_t>(addresses) * 4;
                // The sizes are tested first, so memcmp never reads past either buffer; a stream
                // that is too short counts as different. This counts streams, not words.
                if (held.size() != n || host.size() < at + n ||
                    std::memcmp(held.data(), host.data() + at, n) != 0)
                    ++mismatches;
                at += n;
            }
        const uint64_t words = static_cast<uint64_t>(passes) * rams * addresses;
        // Here ok says that the comparison was carried out; the result is in equal, which stays
        // false when the shape holds no words at all.
        reply(res, 200,
              json{{"ok", true},
                   {"equal", mismatches == 0 && words > 0},
                   {"words", words},
                   {"streams_differing", mismatches}});
    });
}

bool Http_Panel::start(std::string& why) {
    Impl& s = *impl_;
    // Base64 turns 3 bytes into 4, and the extra 65536 leave room for the JSON around them: a
    // block_max of 3000000 allows a body of 4065536 bytes.
    s.server.set_payload_max_length(s.o.block_max * 4 / 3 + 65536);
    s.server.set_read_timeout(10, 0);
    s.server.set_write_timeout(10, 0);
    s.server.set_keep_alive_timeout(5);
    // At least two threads, so that one open event stream still leaves one for other requests.
    // httplib takes ownership of the pool made here.
    const unsigned workers = s.o.clients < 2 ? 2 : s.o.clients;
    s.server.new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    s.routes();
    // Port 0 lets the system choose a free one. Both ways of binding come down to a port number,
    // with -1 for failure.
    const int port = s.o.port == 0 ? s.server.bind_to_any_port(s.o.listen)
                                   : (s.server.bind_to_port(s.o.listen, s.o.port) ? s.o.port : -1);
    if (port <= 0) {
        why = "cannot listen on " + s.o.listen + ":" + std::to_string(s.o.port) + " for the panel";
        return false;
    }
    // Has to be set before the thread starts, because host_ok compares each request with it.
    s.bound = static_cast<uint16_t>(port);
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    return true;
}

void Http_Panel::stop() {
    Impl& s = *impl_;
    // Makes a second call, or one without a successful start(), do nothing; the destructor relies
    // on this.
    if (!s.thread.joinable()) return;
    // Set before the server is stopped: the event streams end only when they see it, and the join
    // below waits until the pool's threads are through.
    s.stopping = true;
    s.server.stop();
    s.thread.join();
}

}  // namespace Zevra_Serve
