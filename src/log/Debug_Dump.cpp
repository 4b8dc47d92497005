/*
 * Prints state dumps as indented text, with one process-wide level that sets the number of leading
 * tabs. debugdump_title() prints a heading and raises the level, the content calls print at that
 * level, and debugdump_end() lowers it again, so titles and ends must be paired.
 */
#include "log/Debug_Dump.h"

namespace MOL {

namespace {
uint32_t g_level = 0;

// Shows the value twice, in hexadecimal and as signed decimal: an int32_t of -1 gives ffffffff and
// -1.
template <typename T>
void integer_line(FILE* f, const char* name, T value) {
    if (!f) return;
    debugdump_print_level(f);
    std::fprintf(f, "\t%32s %8x (%10d)\n", name, static_cast<unsigned>(value),
                 static_cast<int>(value));
}
}  // namespace

void debugdump_print_level(FILE* f) {
    if (!f) return;
    for (uint32_t i = 0; i < g_level; ++i) std::fputc('\t', f);
}

void debugdump_push_level() {
    ++g_level;
}
void debugdump_pop_level() {
    // Stops at zero, since an unmatched end would otherwise wrap the unsigned level and print
    // billions of tabs.
    if (g_level > 0) --g_level;
}
uint32_t debugdump_level() {
    return g_level;
}

void debugdump_title(FILE* f, const char* name) {
    // The level rises with or without a file, as debugdump_end lowers it.
    if (f) {
        debugdump_print_level(f);
        std::fprintf(f, "%s::\n", name);
    }
    // Raised after the heading is printed, which leaves the heading one level outside its
    // contents.
    debugdump_push_level();
}

void debugdump_content(FILE* f, const char* name, int32_t value) {
    integer_line(f, name, value);
}
void debugdump_content(FILE* f, const char* name, uint32_t value) {
    integer_line(f, name, value);
}
void debugdump_content(FILE* f, const char* name, uint16_t value) {
    integer_line(f, name, value);
}
void debugdump_content(FILE* f, const char* name, uint8_t value) {
    integer_line(f, name, value);
}

void debugdump_content(FILE* f, const char* name, bool value) {
    if (!f) return;
    debugdump_print_level(f);
    std::fprintf(f, "\t%32s %8s\n", name, value ? "true" : "false");
}

void debugdump_content(FILE* f, const char* name, const char* value) {
    if (!f) return;
    debugdump_print_level(f);
    std::fprintf(f, "\t%32s %-s\n", name, value ? value : "");
}

void debugdump_content(FILE* f, const char* name, double value) {
    if (!f) return;
    debugdump_print_level(f);
    std::fprintf(f, "\t%32s %15e\n", name, value);
}

void debugdump_end(FILE* f, const char* name) {
    // Lowered before printing, so the closing line aligns with its title.
    debugdump_pop_level();
    if (!f) return;
    debugdump_print_level(f);
    std::fprintf(f, "End of %s\n\n", name);
}

void debugdump_comments(FILE* f, const char* text) {
    if (!f) return;
    debugdump_print_level(f);
    std::fprintf(f, "// %s\n", text);
}

}  // namespace MOL
