#include "firmware/Intel_HEX.h"

#include <cstdio>
#include <utility>

#include "files/TP.h"

namespace MOL {

namespace {

// Record types a file may hold. Address records must leave the 16-bit space
// unchanged (value 0); start-address records mean nothing to the controller
// and are skipped.
struct Record_Type {
    uint8_t type;
    int count;        // required byte count, -1: any
    bool zero_value;  // the record's value must be 0
    const char* name;
};

constexpr Record_Type RECORD_TYPES[] = {
    {0x00, -1, false, "data"},
    {0x01, 0, false, "end of file"},
    {0x02, 2, true, "extended segment address"},
    {0x03, 4, false, "start segment address"},
    {0x04, 2, true, "extended linear address"},
    {0x05, 4, false, "start linear address"},
};

// Returns null for a type missing from the table, which check_record turns into a refusal.
const Record_Type* find_type(uint8_t t) {
    for (const Record_Type& r : RECORD_TYPES)
        if (r.type == t) return &r;
    return nullptr;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The longest record line: 255 data bytes, count, address, type, checksum.
constexpr size_t LONGEST_RECORD = 2 * (255 + 5);

}  // namespace

// Returns false so that a caller can record the fault and leave in one statement.
bool Intel_HEX::refuse(int line, const std::string& why) {
    error_line = line;
    error = why;
    return false;
}

bool Intel_HEX::check_record(HEX_Record& rec, const std::string& text) {
    size_t n = text.size();
    while (n > 0 && is_blank(text[n - 1])) --n;
    rec.text.assign(text, 0, n);
    const std::string& t = rec.text;
    // The shortest record has five bytes, or ten digits: count, two address bytes, type and
    // checksum. An odd number of digits would leave half a byte.
    if (t.size() < 10 || t.size() % 2 != 0) return refuse(rec.line, "malformed record");
    uint8_t bytes_buf[LONGEST_RECORD / 2 + 8];
    const size_t n_bytes = t.size() / 2;
    if (n_bytes > sizeof bytes_buf) return refuse(rec.line, "record too long");
    for (size_t i = 0; i < n_bytes; ++i) {
        int hi = hex_digit(t[2 * i]), lo = hex_digit(t[2 * i + 1]);
        if (hi < 0 || lo < 0) return refuse(rec.line, "not a hexadecimal digit");
        bytes_buf[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    const uint8_t* const bytes = bytes_buf;
    rec.count = bytes[0];
    rec.address = static_cast<uint16_t>(bytes[1] << 8 | bytes[2]);
    rec.type = bytes[3];
    // The five extra bytes are the count itself, two for the address, the type and the checksum.
    // Without this test a wrong count would give a data block that disagrees with rec.count.
    if (n_bytes != static_cast<size_t>(rec.count) + 5u)
        return refuse(rec.line, "byte count does not match the record");
    // The checksum byte brings the sum of the whole record to a multiple of 256. For 02 0010 00 01
    // 02 EB the bytes before the checksum add up to 0x15, and 0x15 + 0xEB = 0x100, whose low byte
    // is 0.
    unsigned sum = 0;
    for (size_t i = 0; i < n_bytes; ++i) sum += bytes[i];
    if ((sum & 0xFF) != 0) return refuse(rec.line, "checksum mismatch");
    const Record_Type* type = find_type(rec.type);
    if (!type) return refuse(rec.line, "unknown record type");
    if (type->count >= 0 && rec.count != type->count)
        return refuse(rec.line, std::string("bad length for a ") + type->name + " record");
    // The range starts behind the four header bytes and leaves out the checksum. The length test
    // above ensures that it holds exactly rec.count bytes.
    rec.data.assign(bytes + 4, bytes + n_bytes - 1);
    // A nonzero base would move the data records that follow it, yet their 16-bit addresses are
    // used as they stand, so such a file is refused.
    if (type->zero_value) {
        for (uint8_t b : rec.data)
            if (b) return refuse(rec.line, "data outside the controller's memory");
    }
    if (rec.type == DATA && rec.count > 0) {
        // The end is computed in 32 bits so that a block reaching the top does not wrap: 0xFFF0
        // plus 16 gives 0x10000, which is still inside.
        uint32_t first = rec.address, end = first + rec.count;
        bool inside = false;
        // The block must fit in one region because each region has its own write request. Sixteen
        // bytes at 0x1FF8 end at 0x2008, cross the border at 0x2000 and are refused.
        for (const FX2_Region& r : FX2_MEMORY)
            if (first >= r.first && end <= r.end) inside = true;
        if (!inside) return refuse(rec.line, "data outside the controller's memory");
    }
    return true;
}

bool Intel_HEX::read(const char* path) {
    // Results of an earlier read are dropped first, so one object can read several files.
    records_.clear();
    error_line = 0;
    error.clear();
    // Opening the file once beforehand turns a null path or an unreadable file into an ordinary
    // refusal before the reader is built.
    FILE* probe = path ? std::fopen(path, "rb") : nullptr;
    if (!probe) return refuse(0, "file cannot be opened");
    std::fclose(probe);

    TP in(path, TP_R, TP_NOCMT, BUFFER_SIZE);
    int line = 1;
    bool ended = false;
    char text[LONGEST_RECORD + 16];
    while (!in.END_F) {
        in.getcc();
        char c = in.current;
        // LF, CR LF and a lone CR each end one line.
        if (c == '\n' || (c == '\r' && (in.END_F || in.next != '\n'))) {
            ++line;
            continue;
        }
        // The CR of a CR LF pair is skipped here, and its LF then counts the line once.
        if (is_blank(c)) continue;
        if (c != ':') {
            in.kill();
            return refuse(line, "text outside a record");
        }
        if (ended) {
            in.kill();
            return refuse(line, "record after the end-of-file record");
        }
        HEX_Record rec;
        rec.line = line;
        in.getstrz(text, sizeof text, "\r\n");
        const std::string record_text(text);
        // Text that fills the buffer may have been cut short, so it is refused here and not judged
        // by its remaining digits.
        if (record_text.size() >= sizeof text - 1) {
            in.kill();
            return refuse(line, "record too long");
        }
        if (!check_record(rec, record_text)) {
            in.kill();
            return false;
        }
        if (rec.type == END_OF_FILE) ended = true;
        records_.push_back(std::move(rec));
    }
    in.kill();
    // A file that was cut off between two records passes every check on single records; only the
    // absent end record reveals it.
    if (!ended) return refuse(line, "no end-of-file record");
    return true;
}

}  // namespace MOL
