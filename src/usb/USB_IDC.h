// Connection with module search, identity, control transfers and the
// caller-visible message text usb_message.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "usb/USBX.h"
#include "usb/USB_Device_List.h"

namespace USB {

constexpr size_t USB_MESSAGE_CAPACITY = 65536;
constexpr size_t USB_MESSAGE_CAPACITY_GENERIC = 16384;

class USB_IDC : public USBX {
  public:
    // Clears the identity and opens the traffic log "usb_phy.log" in the log
    // folder (truncating it).
    USB_IDC();
    // Same, with a traffic log of another name (a second connection of the
    // process keeps its traffic apart and leaves "usb_phy.log" untouched).
    explicit USB_IDC(const char* log_name);
    // As the first form, then ini(pid, cat, aux).
    USB_IDC(uint32_t pid, int32_t cat, int32_t aux);
    ~USB_IDC() override;

    // ---- searches
    void ini(uint32_t pid, int32_t cat, int32_t aux);
    void ini_sn(uint32_t pid, uint32_t sn);
    void ini_generic();
    void kill();
    void reconnect();
    bool is_device_exist() const { return (op & OP_OPEN) != 0; }

    // ---- message and log
    void report(const char* text) override;  // appends to usb_message
    void print(const char* text);            // to log_file, flushed
    void assign_log_file(const char* name);  // reopen the log in the log folder
    void cleanup();                          // keep op bits 0..27, empty message
    // usb_message ("" between kill and the next search).
    const char* get_usb_message() const { return usb_message.c_str(); }
    bool has_usb_message() const { return message_live_; }

    // ---- endpoint 1 with an opcode
    void write(uint32_t opcode, const uint32_t* words);              // 64 bytes
    void write(uint32_t opcode, const uint32_t* words, uint32_t n);  // write_EP1(opcode, words, n)

    // ---- endpoint 0 vendor requests; send nothing when no module is open
    // (then op bit 29 is set and "Device NOT exists!!\n" is appended).
    void write_ram(uint8_t request, uint32_t address, uint32_t length, const uint32_t* words);
    void write_ram(uint32_t address, uint32_t length, const uint32_t* words);  // 0xA0
    void write_rom(uint32_t address, uint32_t length, const uint32_t* words);  // 0xA9 out
    void read_fw(uint32_t address, uint32_t length, uint32_t* words);          // 0xA9 in

    void debugdump(FILE* f) override;

    // ---- identity fields
    std::unique_ptr<USB_Device_List> cy_device;
    uint32_t fw_ver = 0, fw_subver = 0, fw_cat = 0, fw_aux = 0;
    std::string fw_name, fw_alias;
    uint32_t my_sn = 0;
    uint32_t pid = 0;
    int32_t cat = 0, aux = 0;
    std::string usb_message;

  protected:
    void start_message(size_t capacity);
    // Closes what is open, op := 0, forgets the firmware names, fresh message.
    void new_search(size_t capacity);
    void not_found_identity();
    void log_bus(USB_Device_List& list);
    void log_open_error(USB_Device_List& list, int index);
    template <class Match>
    bool take_first(int n, Match matches);
    void release_message();
    // Sends the firmware-information request and fills the fw_* fields.
    void firmware_info();
    void report_firmware_block();
    void logf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Common refusal of the control transfers when no module is open.
    bool refuse_control();
    // False when refused (no module open; traced as not sent).
    bool control_words(uint8_t type, uint8_t request, uint32_t address, uint32_t length,
                       uint32_t* words, unsigned timeout_ms);

  private:
    size_t message_capacity_ = USB_MESSAGE_CAPACITY;
    bool message_live_ = false;
    uint32_t message_serial_ = 0;  // identifies the message of each search
};

}  // namespace USB
