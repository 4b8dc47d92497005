/*
 * Runs the shell on a terminal: libedit reads and edits a line, the session executes it, and the
 * loop repeats until the session finishes, is stopped or the input ends. The libedit callbacks are
 * plain functions, so they reach their State through the client data pointer. Ctrl-C takes two
 * paths: a key binding while a line is typed, and a SIGINT handler that sets a flag while a line
 * runs.
 */
#include "frontend/Shell_Terminal.h"

#include <histedit.h>

#include <csignal>
#include <cstring>
#include <sstream>
#include <vector>

namespace MOL {

namespace {

// Written by the signal handler and polled by normal code, hence volatile sig_atomic_t.
volatile std::sig_atomic_t interrupted = 0;

void on_interrupt(int) {
    if (interrupted) {
        // The second Ctrl-C while a line runs ends the program as usual.
        std::signal(SIGINT, SIG_DFL);
        // SIGINT is blocked while its handler runs, so the raised signal stays pending and takes
        // its default action once the handler returns.
        std::raise(SIGINT);
    }
    interrupted = 1;
}

// Longest prefix shared by the names, found by shortening the first name against each one:
// "status" and "start" leave "sta". An empty list gives "".
std::string common_start(const std::vector<std::string>& names) {
    std::string c = names.empty() ? "" : names[0];
    for (const std::string& n : names) {
        size_t k = 0;
        while (k < c.size() && k < n.size() && c[k] == n[k]) ++k;
        c.resize(k);
    }
    return c;
}

}  // namespace

bool shell_interrupted() {
    return interrupted != 0;
}

struct Shell_Terminal::State {
    Shell_Session& session;
    std::string history_file;
    FILE* out;
    EditLine* el = nullptr;
    History* history = nullptr;
    std::string prompt;
    bool cleared = false;  // Ctrl-C while typing

    State(Shell_Session& s, std::string file, FILE* o)
        : session(s), history_file(std::move(file)), out(o) {}

    static State& of(EditLine* el) {
        void* self = nullptr;
        el_get(el, EL_CLIENTDATA, &self);
        return *static_cast<State*>(self);
    }

    // libedit gets a pointer into State::prompt, so that string must not change while a line is
    // being read.
    static char* prompt_of(EditLine* el) { return const_cast<char*>(of(el).prompt.c_str()); }

    // Ctrl-C while typing: the line is dropped and a new prompt follows.
    static unsigned char clear_line(EditLine* el, int) {
        of(el).cleared = true;
        return CC_NEWLINE;
    }

    static unsigned char complete(EditLine* el, int) {
        State& s = of(el);
        const LineInfo* li = el_line(el);
        const std::string before(li->buffer, static_cast<size_t>(li->cursor - li->buffer));
        size_t start = 0;
        const std::vector<std::string> names = s.session.complete(before, start);
        const std::string word = before.substr(start);
        if (names.empty()) return CC_REFRESH_BEEP;
        const std::string common = common_start(names);
        // Insert what the names agree on beyond the typed word. A single match also gets a space
        // to end the word, unless it ends in '/', so that completion can go on inside the folder.
        if (common.size() > word.size() || names.size() == 1) {
            std::string add = common.substr(word.size());
            if (names.size() == 1 && (add.empty() || add.back() != '/')) add += ' ';
            if (!add.empty() && el_insertstr(el, add.c_str()) != 0) return CC_REFRESH_BEEP;
            return CC_REFRESH;
        }
        // Nothing more in common: list them under the line, then redraw it.
        std::fputc('\n', s.out);
        size_t width = 0;
        for (const std::string& n : names) width = std::max(width, n.size() + 2);
        // At least one name per row, even when one is wider than 80. A longest name of 20
        // characters gives width 22 and 3 columns.
        const size_t columns = std::max<size_t>(1, 80 / width);
        for (size_t i = 0; i < names.size(); ++i) {
            std::fprintf(s.out, "%-*s", static_cast<int>(width), names[i].c_str());
            if ((i + 1) % columns == 0 || i + 1 == names.size()) std::fputc('\n', s.out);
        }
        return CC_REDISPLAY;
    }
};

Shell_Terminal::Shell_Terminal(Shell_Session& session, const std::string& history_file, FILE* in,
                               FILE* out, FILE* err)
    : state_(std::make_unique<State>(session, history_file, out)) {
    State& s = *state_;
    s.el = el_init("zevra", in, out, err);
    s.history = history_init();
    HistEvent ev;
    history(s.history, &ev, H_SETSIZE, 1000);
    history(s.history, &ev, H_SETUNIQUE, 1);
    if (!s.history_file.empty()) history(s.history, &ev, H_LOAD, s.history_file.c_str());
    // Must precede the prompt and key functions, which dereference this pointer. State lives on
    // the heap, so its address stays fixed.
    el_set(s.el, EL_CLIENTDATA, &s);
    el_set(s.el, EL_EDITOR, "emacs");
    el_set(s.el, EL_HIST, history, s.history);
    el_set(s.el, EL_PROMPT, &State::prompt_of);
    // The functions are added with wide names: the narrow el_set copies the
    // two names of each into memory libedit never frees.
    el_wset(s.el, EL_ADDFN, L"zevra-complete", L"complete a keyword, property or file",
            &State::complete);
    el_set(s.el, EL_BIND, "^I", "zevra-complete", nullptr);
    // While typing, Ctrl-C is a key (the terminal sends no signal for it).
    el_set(s.el, EL_SETTY, "-d", "-isig", nullptr);
    el_wset(s.el, EL_ADDFN, L"zevra-clear", L"drop the line", &State::clear_line);
    el_set(s.el, EL_BIND, "^C", "zevra-clear", nullptr);
}

Shell_Terminal::~Shell_Terminal() {
    State& s = *state_;
    // The editor goes first because it still refers to the history.
    if (s.el) el_end(s.el);
    if (s.history) history_end(s.history);
}

int Shell_Terminal::run() {
    State& s = *state_;
    struct sigaction action {};
    struct sigaction before {};
    action.sa_handler = on_interrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &before);
    int refused = 0;
    while (!s.session.finished() && !s.session.stopped()) {
        s.prompt = s.session.prompt();
        s.cleared = false;
        int count = 0;
        // End of input or a read error gives a null pointer or a count that is not positive; the
        // line feed then leaves the cursor on a fresh line.
        const char* got = el_gets(s.el, &count);
        if (got == nullptr || count <= 0) {
            std::fputc('\n', s.out);
            break;
        }
        std::string text(got);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // CC_NEWLINE makes el_gets return the partly typed text, so it is dropped here, before it
        // reaches the history or the session.
        if (s.cleared) continue;
        if (text.find_first_not_of(" \t") != std::string::npos) {
            HistEvent ev;
            history(s.history, &ev, H_ENTER, text.c_str());
            // Saved before the line runs, so a line that ends the program is still in the file.
            if (!s.history_file.empty()) history(s.history, &ev, H_SAVE, s.history_file.c_str());
        }
        // Forgets an earlier Ctrl-C; otherwise the transfer watch would stop this line at once,
        // and a first Ctrl-C would count as the second.
        interrupted = 0;
        if (!s.session.line(text)) ++refused;
        std::fflush(s.out);
        if (interrupted) std::fprintf(s.out, "(interrupted)\n");
        interrupted = 0;
    }
    sigaction(SIGINT, &before, nullptr);
    return refused;
}

}  // namespace MOL
