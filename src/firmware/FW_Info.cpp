#include "firmware/FW_Info.h"

#include <cstdio>
#include <string>

#include "files/TP.h"
#include "files/Utilities.h"

namespace MOL {

namespace {

// What one slot of the block is and how a copy treats it.
enum class Slot_Kind {
    TEXT,          // NUL-terminated text; the copy keeps the source slot's width
    SOURCE_BYTES,  // bytes read as signed values; the copy keeps the source's bytes
    RECORD_BYTES,  // bytes read as 8-bit values; the copy takes the record's bytes
};

enum class Slot_Field { TEXT1, TEXT2, NUMBERS, NAME, ALIAS, DEV_BYTES, MAKER, TAIL };

struct Block_Slot {
    Slot_Kind kind;
    Slot_Field field;
    int count;  // bytes of a byte slot
};

// The block as it follows the marker, in order.
constexpr Block_Slot BLOCK_LAYOUT[] = {
    {Slot_Kind::TEXT, Slot_Field::TEXT1, 0},
    {Slot_Kind::TEXT, Slot_Field::TEXT2, 0},
    {Slot_Kind::SOURCE_BYTES, Slot_Field::NUMBERS, 4},
    {Slot_Kind::TEXT, Slot_Field::NAME, 0},
    {Slot_Kind::TEXT, Slot_Field::ALIAS, 0},
    {Slot_Kind::RECORD_BYTES, Slot_Field::DEV_BYTES, 4},
    {Slot_Kind::TEXT, Slot_Field::MAKER, 0},
    {Slot_Kind::RECORD_BYTES, Slot_Field::TAIL, 5},
};

bool readable(const char* path) {
    if (!path || !path[0]) return false;
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Reads one NUL-terminated text at the reader's position, consuming its NUL.
std::string read_text(TP& in) {
    std::string text;
    size_t longest = static_cast<size_t>(FW_Info::TEXT_LIMIT);
    while (!in.END_F && in.next != 0) {
        in.getcc();
        if (text.size() < longest) text.push_back(in.current);
    }
    in.getcc();
    return text;
}

// Writes the record's text into a slot exactly as wide as the source's: a
// longer text is cut, a shorter one padded with 0 bytes before the NUL.
void write_text_slot(TP& in, TP& out, const char* text) {
    std::string t = text ? text : "";
    size_t i = 0;
    while (!in.END_F) {
        in.getcc();
        if (in.current == 0) {
            out.pushout(0);
            return;
        }
        out.pushout(i < t.size() ? static_cast<uint8_t>(t[i]) : 0);
        ++i;
    }
}

}  // namespace

FW_Info::FW_Info() = default;

FW_Info::~FW_Info() {
    for (char** t : {&image_path, &info_text1, &info_text2, &dev_name, &dev_alias, &maker_text})
        string_delete(t);
}

void FW_Info::set_text(char** field, const char* text) {
    string_delete(field);
    strasgn(field, text ? text : "");
}

void FW_Info::report_missing(const char* path) {
    set_text(&info_text1, NOT_FOUND);
    set_text(&info_text2, path ? path : "");
}

namespace {

char** text_field(FW_Info& r, Slot_Field f) {
    switch (f) {
        case Slot_Field::TEXT1:
            return &r.info_text1;
        case Slot_Field::TEXT2:
            return &r.info_text2;
        case Slot_Field::NAME:
            return &r.dev_name;
        case Slot_Field::ALIAS:
            return &r.dev_alias;
        case Slot_Field::MAKER:
            return &r.maker_text;
        default:
            return nullptr;
    }
}

// Byte k of an array, or nullptr past its end.
template <class T, size_t N>
T* at(T (&a)[N], int k) {
    return k >= 0 && static_cast<size_t>(k) < N ? &a[k] : nullptr;
}

// Stores byte k of a byte slot into the record.
void store_byte(FW_Info& r, Slot_Field f, int k, char c) {
    int32_t* n = f == Slot_Field::NUMBERS ? at(r.info_numbers, k) : nullptr;
    uint8_t* b = f == Slot_Field::DEV_BYTES ? at(r.dev_bytes, k)
                 : f == Slot_Field::TAIL    ? at(r.tail_bytes, k)
                                            : nullptr;
    if (n) *n = static_cast<int8_t>(c);
    if (b) *b = static_cast<uint8_t>(c);
}

uint8_t record_byte(const FW_Info& r, Slot_Field f, int k) {
    const uint8_t* b = f == Slot_Field::DEV_BYTES ? at(r.dev_bytes, k) : at(r.tail_bytes, k);
    return b ? *b : 0;
}

}  // namespace

void FW_Info::get_info(const char* path) {
    if (!readable(path)) {
        report_missing(path);
        return;
    }
    set_text(&image_path, path);
    TP in(path, TP_R, TP_NOCMT, BUFFER_SIZE);
    in.seek_text(MARKER);
    for (const Block_Slot& slot : BLOCK_LAYOUT) {
        if (slot.kind == Slot_Kind::TEXT) {
            set_text(text_field(*this, slot.field), read_text(in).c_str());
            continue;
        }
        for (int k = 0; k < slot.count; ++k) store_byte(*this, slot.field, k, in.getcc());
    }
    in.kill();
}

void FW_Info::save_as(const char* dest) {
    if (!readable(image_path)) {
        report_missing(image_path);
        return;
    }
    // An image without the marker has no block to fill in: its copy is the
    // image unchanged (nothing is appended behind it).
    bool has_block = false;
    {
        TP probe(image_path, TP_R, TP_NOCMT, BUFFER_SIZE);
        has_block = probe.seek_text(MARKER) == 1;
        probe.kill();
    }
    TP in(image_path, TP_R, TP_NOCMT, BUFFER_SIZE);
    TP out(dest ? dest : "", TP_W, BUFFER_SIZE);
    if (has_block) {
        in.copy_until(MARKER, out);
        out.pushstr(MARKER);
        for (const Block_Slot& slot : BLOCK_LAYOUT) {
            if (slot.kind == Slot_Kind::TEXT) {
                write_text_slot(in, out, *text_field(*this, slot.field));
                continue;
            }
            // A byte is written only where the source has one, so an image
            // that ends inside its block keeps its length.
            for (int k = 0; k < slot.count && !in.END_F; ++k) {
                in.getcc();
                out.pushout(slot.kind == Slot_Kind::SOURCE_BYTES
                                ? static_cast<uint8_t>(in.current)
                                : record_byte(*this, slot.field, k));
            }
        }
    }
    while (!in.END_F) {
        in.getcc();
        out.pushout(static_cast<uint8_t>(in.current));
    }
    in.kill();
    out.close();
}

}  // namespace MOL
