// The one format in which every component dumps its state. The nesting level
// is process-wide.
#pragma once

#include <cstdint>
#include <cstdio>

namespace MOL {

void debugdump_print_level(FILE* f);
void debugdump_push_level();
void debugdump_pop_level();
uint32_t debugdump_level();
void debugdump_title(FILE* f, const char* name);
void debugdump_content(FILE* f, const char* name, int32_t value);
void debugdump_content(FILE* f, const char* name, uint32_t value);
void debugdump_content(FILE* f, const char* name, uint16_t value);
void debugdump_content(FILE* f, const char* name, uint8_t value);
void debugdump_content(FILE* f, const char* name, bool value);
void debugdump_content(FILE* f, const char* name, const char* value);
void debugdump_content(FILE* f, const char* name, double value);
void debugdump_end(FILE* f, const char* name);
void debugdump_comments(FILE* f, const char* text);

}  // namespace MOL
