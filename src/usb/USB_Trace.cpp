#include "usb/USB_Trace.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace USB {

namespace {

// The text writer: one line per event, appended and flushed per line.
class Text_Trace_Writer : public Trace_Writer {
public:
    explicit Text_Trace_Writer(FILE* f) : f_(f) {}
    ~Text_Trace_Writer() override { std::fclose(f_); }
    void open(uint16_t vid, uint16_t pid) override {
        std::fprintf(f_, "OPEN %04X:%04X\n", vid, pid);
        std::fflush(f_);
    }
    void close() override { line("CLOSE"); }
    void transfer(uint8_t endpoint, const uint8_t* data, size_t n) override {
        const char* tag = endpoint == 0x81 ? "EP1IN" : endpoint == 0x02 ? "EP2OUT" : "EP1OUT";
        line(trace_line(tag, data, n));
    }
    void control(const Control_Setup& s, const uint8_t* data, size_t n) override {
        char head[64];
        std::snprintf(head, sizeof head, "CTRL %02X %02X %04X %04X", s.request_type, s.request, s.value, s.index);
        line(trace_line(head, data, n));
    }

private:
    void line(const std::string& text) {
        std::fputs(text.c_str(), f_);
        std::fputc('\n', f_);
        std::fflush(f_);
    }
    FILE* f_;
};

struct Tap {
    bool env_read = false;
    std::shared_ptr<Trace_Writer> text;
    std::vector<std::shared_ptr<Trace_Writer>> others;

    void ensure() {
        if (env_read) return;
        env_read = true;
        const char* path = std::getenv("ZEVRA_TRACE");
        if (path && *path) open_text(path);
    }
    void open_text(const char* path) {
        text.reset();
        if (!path || !*path) return;
        if (FILE* f = std::fopen(path, "a")) text = std::make_shared<Text_Trace_Writer>(f);
    }
    template <class F>
    void each(F f) {
        ensure();
        if (text) f(*text);
        for (auto& w : others) f(*w);
    }
};

// Never destroyed, so connections that outlive static destruction (a client's
// global object) still find it.
Tap& tap() {
    static Tap* t = new Tap;
    return *t;
}

}  // namespace

std::string trace_line(const char* tag, const uint8_t* data, size_t n) {
    static const char hex[] = "0123456789ABCDEF";
    std::string s = tag;
    s += ' ';
    s += std::to_string(n);
    s += ':';
    for (size_t i = 0; i < n; i++) {
        s += ' ';
        s += hex[data[i] >> 4];
        s += hex[data[i] & 0xF];
    }
    return s;
}

void trace_set_file(const char* path) {
    tap().env_read = true;
    tap().open_text(path);
}

void trace_add_writer(std::shared_ptr<Trace_Writer> writer) {
    if (writer) tap().others.push_back(std::move(writer));
}

void trace_clear_writers() { tap().others.clear(); }

void trace_open(uint16_t vid, uint16_t pid) {
    tap().each([&](Trace_Writer& w) { w.open(vid, pid); });
}

void trace_close() {
    tap().each([&](Trace_Writer& w) { w.close(); });
}

void trace_transfer(uint8_t endpoint, const uint8_t* data, size_t n) {
    tap().each([&](Trace_Writer& w) { w.transfer(endpoint, data, n); });
}

void trace_control(const Control_Setup& setup, const uint8_t* data, size_t n) {
    tap().each([&](Trace_Writer& w) { w.control(setup, data, n); });
}

}  // namespace USB
