/*
 * Finds a module on the bus, keeps it open and records its firmware and device identity. The three
 * searches share one course: new_search drops the old connection and starts a fresh message, a
 * device list is walked, and the handle of the first match moves into this object. The bits of op
 * carry the outcome, and the control transfers and kill go by OP_OPEN. Progress text goes to
 * usb_message for the caller and, in part, to the log file. A reconnect repeats the last search
 * from the stored pid and either serial number or category and aux code.
 */
#include "usb/USB_IDC.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <vector>

#include "log/Debug_Dump.h"
#include "log/MY_LOG.h"
#include "log/Output_Check.h"
#include "usb/USB_Trace.h"

namespace USB {

namespace {

const char* const NO_FIRMWARE = "No Zevra Firmware";
const char* const SEPARATOR =
    "\n//=================================================================\n\n";

// Control-transfer time-outs in milliseconds.
constexpr unsigned RAM_TIMEOUT_MS = 100u * 1000u;
constexpr unsigned ROM_TIMEOUT_MS = 1000u * 1000u;

}  // namespace

USB_IDC::USB_IDC() : USB_IDC("usb_phy.log") {}

USB_IDC::USB_IDC(const char* log_name) {
    log_file = MOL::MY_LOG_fopen(log_name);
}

// The delegated constructor opens the log first, so the search can already write to it.
USB_IDC::USB_IDC(uint32_t product_id, int32_t category, int32_t aux_code) : USB_IDC() {
    ini(product_id, category, aux_code);
}

USB_IDC::~USB_IDC() {
    close_handle();
    cy_device.reset();
    MOL::output_close(log_file);
    log_file = nullptr;
}

// ---------------------------------------------------------------- message

void USB_IDC::start_message(size_t capacity) {
    message_capacity_ = capacity;
    usb_message.clear();
    // Only the first 4096 characters are reserved; longer texts grow on demand up to the capacity.
    usb_message.reserve(std::min<size_t>(capacity, 4096));
    message_live_ = true;
    message_serial_++;
}

void USB_IDC::release_message() {
    usb_message.clear();
    usb_message.shrink_to_fit();
    // From here report drops its text until the next start_message.
    message_live_ = false;
}

void USB_IDC::report(const char* text) {
    if (!message_live_ || !text) return;
    // The buffer holds capacity characters including the terminating zero.
    size_t room = message_capacity_ - 1 - std::min(usb_message.size(), message_capacity_ - 1);
    // Text beyond the capacity is cut without notice: a capacity of 65536 holds 65535 characters.
    usb_message.append(text, std::min(room, std::strlen(text)));
}

void USB_IDC::print(const char* text) {
    if (!log_file || !text) return;
    std::fputs(text, log_file);
    MOL::output_flush(log_file);
}

void USB_IDC::logf(const char* format, ...) {
    if (!log_file) return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(log_file, format, ap);
    va_end(ap);
    MOL::output_flush(log_file);
}

void USB_IDC::assign_log_file(const char* name) {
    MOL::output_close(log_file);
    log_file = MOL::MY_LOG_fopen(name);
}

void USB_IDC::cleanup() {
    // Drops bits 28 to 31, among them the message flag in bit 29. The message itself stays live,
    // so later reports still land in it.
    op &= 0x0FFFFFFFu;
    if (message_live_) usb_message.clear();
}

// ---------------------------------------------------------------- endpoint 1

void USB_IDC::write(uint32_t opcode, const uint32_t* words) {
    write_EP1(opcode, words, 64);
}

void USB_IDC::write(uint32_t opcode, const uint32_t* words, uint32_t n) {
    write_EP1(opcode, words, n);
}

// ---------------------------------------------------------------- identity

void USB_IDC::firmware_info() {
    write(0xFF, word_buffer);
    uint32_t first = 0;
    // The request must go out before this read. The word received in first is not used; the
    // numbers and names come from read_identity_reply.
    read(first, word_buffer);
    uint32_t* const numbers[4] = {&fw_ver, &fw_subver, &fw_cat, &fw_aux};
    read_identity_reply(numbers, fw_name, fw_alias);
}

void USB_IDC::report_firmware_block() {
    report("\n\n---- Firmware Info ----\n\n");
    report("Zevra Module Library V1p2\n");
    report("USB firmware identity\n");
    reportf("Firmware Name    : %s\n", fw_name.c_str());
    reportf("Firmware Version : V%d.%d\n", static_cast<int>(fw_ver), static_cast<int>(fw_subver));
    reportf("Firmware Alias   : %s\n", fw_alias.c_str());
    reportf("Firmware AUX code: %d\n", static_cast<int>(fw_aux));
}

void USB_IDC::log_bus(USB_Device_List& list) {
    logf("Bus: %s\n", list.summary().c_str());
}

void USB_IDC::log_open_error(USB_Device_List& list, int index) {
    // An empty text means there is nothing to tell. A successful open can leave text too, for
    // instance when libusb could not detach the kernel driver but still claimed the interface.
    if (!list.last_error().empty()) logf("Open device %d: %s\n", index, list.last_error().c_str());
}

void USB_IDC::not_found_identity() {
    fw_name = NO_FIRMWARE;
    fw_alias = NO_FIRMWARE;
    fw_ver = fw_subver = fw_cat = fw_aux = 0;
    // Nothing was found: the identity is no module's, not the last one the
    // walk asked (name, category, serial number read 0).
    di.clear();
}

void USB_IDC::new_search(size_t capacity) {
    close_handle();
    cy_device.reset();
    // Clears the flags of the previous search, including OP_BY_SN, so a caller that needs them
    // must read them before this point.
    op = 0;
    fw_name.clear();
    fw_alias.clear();
    start_message(capacity);
}

// Walks the n listed devices; opens each one with the Zevra vendor id and
// the product id searched for and keeps the first that `matches` (which asks
// the open module for its identity). The others are closed again and marked
// as passed over.
template <class Match>
bool USB_IDC::take_first(int n, Match matches) {
    // On a match the walk stops with the handle owned by this object and OP_OPEN set; otherwise
    // the device has to be closed here, because the list gave its handle away and can no longer
    // close it.
    for (int i = 0; i < n; i++) {
        const bool opened = cy_device->open(static_cast<uint8_t>(i));
        const uint16_t vid = cy_device->vendor_id();
        const uint16_t dev_pid = cy_device->product_id();
        reportf("Walk %d device, VID:%04X PID:%04X\n", i, vid, dev_pid);
        if (dev_pid != pid || !is_zevra_vid(vid)) continue;
        log_open_error(*cy_device, i);
        // A device that cannot be opened is passed by: its replies would read
        // as zeros and could pass for a module (serial number 0, any category).
        if (!opened) continue;
        // Set before the identity is asked and taken back if the module does not match, so a
        // failed walk ends with the bit clear.
        op |= OP_OPEN;
        handle = cy_device->take_handle();
        if (matches()) return true;
        op &= ~OP_OPEN;
        op |= OP_PASSED_OVER | OP_MESSAGE;
        close_handle();
    }
    return false;
}

void USB_IDC::ini(uint32_t product_id, int32_t category, int32_t aux_code) {
    pid = product_id;
    cat = category;
    aux = aux_code;
    new_search(USB_MESSAGE_CAPACITY);

    cy_device = std::make_unique<USB_Device_List>(Interface_Class::programmed);
    const int n = cy_device->device_count();
    reportf("Totally %d Devices\n", n);
    logf("Totally %d Devices\n", n);
    log_bus(*cy_device);

    const bool taken = take_first(n, [this] {
        firmware_info();
        // A negative category takes the first module that opens and has the product id, and the
        // aux code is then ignored. With a category given both must be equal; an aux code of -1 is
        // no wildcard there, as it compares as 0xFFFFFFFF.
        return cat < 0 ||
               (fw_cat == static_cast<uint32_t>(cat) && fw_aux == static_cast<uint32_t>(aux));
    });
    if (!taken) {
        op |= OP_MESSAGE;
        not_found_identity();
        reportf("Device PID%04X not found!!\n", pid);
        cy_device.reset();
        if (log_file) MOL::output_flush(log_file);
        return;
    }
    op |= OP_OPEN | OP_MESSAGE;
    reportf("Found Device_VID%04X_PID%04X\n", 0x5168, pid);
    firmware_info();
    report_firmware_block();
    // The match looked at the firmware identity only, so the device information is fetched here.
    device_info();
}

void USB_IDC::ini_sn(uint32_t product_id, uint32_t sn) {
    pid = product_id;
    new_search(USB_MESSAGE_CAPACITY);
    print(SEPARATOR);
    reportf("ini_sn( %04X, %d )\n", pid, static_cast<int>(sn));

    cy_device = std::make_unique<USB_Device_List>(Interface_Class::programmed);
    const int n = cy_device->device_count();
    reportf("Totally %d Devices\n", n);
    log_bus(*cy_device);

    // The serial number is in the device information, so each candidate is asked for that instead
    // of its firmware identity.
    const bool taken = take_first(n, [this, sn] {
        device_info();
        reportf("SN: %d\n", static_cast<int>(di.sn));
        return di.sn == sn;
    });
    if (!taken) {
        op |= OP_MESSAGE;
        not_found_identity();
        reportf("Device PID%04X SN:%d not found!!\n", pid, static_cast<int>(sn));
        print("No active USB devie found\n");
        // The walk was reported to usb_message alone, so the whole text is copied to the log
        // before returning.
        print(usb_message.c_str());
        cy_device.reset();
        return;
    }
    op |= OP_OPEN | OP_BY_SN | OP_MESSAGE;
    // Stored on success only, together with OP_BY_SN; reconnect needs both to search by serial
    // number again.
    my_sn = sn;
    reportf("Found Device_VID%04X_PID%04X\n", 0x5168, pid);
    // The match has already filled di from this module, so only the firmware identity is still to
    // be read.
    firmware_info();
    report_firmware_block();
    print(usb_message.c_str());
    print(SEPARATOR);
}

void USB_IDC::ini_generic() {
    // Runs before the fields below are overwritten and before new_search resets op, since kill
    // goes by OP_OPEN.
    kill();
    pid = static_cast<uint32_t>(-1);
    cat = -1;
    aux = -1;
    new_search(USB_MESSAGE_CAPACITY_GENERIC);

    cy_device = std::make_unique<USB_Device_List>(Interface_Class::generic);
    // With no device of vendor 0x04B4 listed, the wider class is walked instead, which puts the
    // ids of the Zevra modules present into the message.
    if (cy_device->device_count() == 0)
        cy_device = std::make_unique<USB_Device_List>(Interface_Class::programmed);
    const int n = cy_device->device_count();
    reportf("Walk %d devices\n", n);
    log_bus(*cy_device);

    bool taken = false;
    // Both vendor and product id must fit, and the first such device that opens ends the walk; no
    // identity is asked.
    for (int i = 0; i < n && !taken; i++) {
        const bool opened = cy_device->open(static_cast<uint8_t>(i));
        const uint16_t vid = cy_device->vendor_id();
        const uint16_t dev_pid = cy_device->product_id();
        const bool fx2 = dev_pid == FX2_PID && vid == CYPRESS_VID;
        if (fx2) log_open_error(*cy_device, i);
        if (fx2 && opened) {  // one that cannot be opened is walked past
            op |= OP_OPEN;
            handle = cy_device->take_handle();
            taken = true;
        } else {
            reportf("Walk device %04X %04X\n", vid, dev_pid);
        }
    }
    if (!taken) {
        op |= OP_MESSAGE;
        report("Cypress Device Not Found!!\n");
        cy_device.reset();
        return;
    }
    op |= OP_OPEN | OP_MESSAGE;
    report("Found Cypress Device 8613_04B4\n");
}

void USB_IDC::kill() {
    // The steps inside apply to an open module only; the message and the firmware names further
    // down are dropped in either case.
    if (op & OP_OPEN) {
        if (op & OP_VERBOSE) print("USB_IDC::kill() => device exist\n");
        close_handle();
        if (cy_device) cy_device->close();
        if (op & OP_VERBOSE) print("USB_IDC::kill() => device close\n");
        cy_device.reset();
        op &= ~OP_OPEN;
        di.clear_text();
        if (op & OP_VERBOSE) print("USB_IDC::kill() => di, di1 killed\n");
    }
    close_handle();  // a handle left from a search that did not open
    // Logged before the message is released; the serial number, in hexadecimal, tells which
    // search's message ends here.
    logf("in USB_IDC kill, usb_message: %X\n", message_serial_);
    release_message();
    fw_name.clear();
    fw_alias.clear();
}

void USB_IDC::reconnect() {
    kill();
    // OP_BY_SN survives kill, which clears only OP_OPEN, and the search then resets op. The
    // arguments are passed by value, so the searches can overwrite the fields they came from.
    if (op & OP_BY_SN) {
        ini_sn(pid, my_sn);
    } else {
        ini(pid, cat, aux);
    }
}

// ---------------------------------------------------------------- endpoint 0

bool USB_IDC::refuse_control() {
    // True means refused: the caller must send nothing.
    if (op & OP_OPEN) return false;
    op |= OP_MESSAGE;
    report("Device NOT exists!!\n");
    return true;
}

// Each element of words carries one byte. Going out, only the low 8 bits count, so 0x1234 is sent
// as 0x34; coming in, each byte fills one element with the upper bits zero.
bool USB_IDC::control_words(uint8_t type, uint8_t request, uint32_t address, uint32_t length,
                            uint32_t* words, unsigned timeout_ms) {
    // wLength is 16 bits wide; longer requests are cut to it.
    const uint16_t len = static_cast<uint16_t>(std::min<uint32_t>(length, 0xFFFF));
    // Starts as zeros, so an OUT request with null words sends zeros.
    std::vector<uint8_t> data(len);
    const bool in = (type & 0x80) != 0;
    if (!in && words)
        for (uint16_t i = 0; i < len; i++) data[i] = static_cast<uint8_t>(words[i] & 0xFF);
    // Only the low 16 bits of the address fit into wValue: 0x12345 goes out as 0x2345.
    Control_Setup setup{type, request, static_cast<uint16_t>(address & 0xFFFF), 0, len};
    // Checked after the packet is built, so that the trace shows the full request that was not
    // sent.
    if (refuse_control()) {
        trace_control(setup, data.data(), TRANSFER_NO_DEVICE, nullptr);
        return false;
    }
    control_transfer(setup, data.data(), timeout_ms);
    if (in && words)
        for (uint16_t i = 0; i < len; i++) words[i] = data[i];
    // True says the transfer was attempted, not that it succeeded: the result of control_transfer
    // is not looked at.
    return true;
}

void USB_IDC::write_ram(uint8_t request, uint32_t address, uint32_t length, const uint32_t* words) {
    // The cast is allowed because control_words only reads from words for request type 0x40.
    control_words(0x40, request, address, length, const_cast<uint32_t*>(words), RAM_TIMEOUT_MS);
}

void USB_IDC::write_ram(uint32_t address, uint32_t length, const uint32_t* words) {
    write_ram(0xA0, address, length, words);
}

void USB_IDC::write_rom(uint32_t address, uint32_t length, const uint32_t* words) {
    // After a refusal the message holds only the text from refuse_control, with no line about a
    // write.
    if (!control_words(0x40, 0xA9, address, length, const_cast<uint32_t*>(words), ROM_TIMEOUT_MS))
        return;
    reportf("Write %d bytes @%04X\n", static_cast<int>(length), address);
}

void USB_IDC::read_fw(uint32_t address, uint32_t length, uint32_t* words) {
    // The caller's array needs one element per byte requested, up to 65535, and not a quarter of
    // that.
    if (!control_words(0xC0, 0xA9, address, length, words, ROM_TIMEOUT_MS)) return;
    reportf("Read %d bytes @%04X\n", static_cast<int>(length), address);
}

// ---------------------------------------------------------------- dump

void USB_IDC::debugdump(FILE* f) {
    MOL::debugdump_title(f, "USB_IDC");
    MOL::debugdump_content(f, "fw_ver", fw_ver);
    MOL::debugdump_content(f, "fw_subver", fw_subver);
    MOL::debugdump_content(f, "fw_cat", fw_cat);
    MOL::debugdump_content(f, "fw_aux", fw_aux);
    MOL::debugdump_content(f, "fw_name", fw_name.c_str());
    MOL::debugdump_content(f, "fw_alias", fw_alias.c_str());
    MOL::debugdump_content(f, "usb_message", usb_message.c_str());
    MOL::debugdump_content(f, "my_sn", my_sn);
    MOL::debugdump_content(f, "pid", pid);
    MOL::debugdump_content(f, "cat", cat);
    MOL::debugdump_content(f, "aux", aux);
    // The base class adds its fields inside this block, so it is called before the end mark.
    USBX::debugdump(f);
    MOL::debugdump_end(f, "USB_IDC");
}

}  // namespace USB
