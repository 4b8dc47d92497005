// FW_Installer: installs the USB controller's firmware. It loads Intel HEX
// files into the controller's RAM in two passes (external memory through the
// loader firmware first, then internal RAM with the CPU held in reset),
// writes boot-memory (EEPROM) images, detects an unprogrammed controller, and
// drives the two-stage RAM load with its waits for re-enumeration. Every
// step is logged to "FW_Installer.log".
//
// A HEX file is checked as a whole before anything is sent (Intel_HEX); a
// refused file sends nothing. load_hex checks both of its files (the loader
// and the firmware) before the first transfer of either stage, and sends
// nothing when no controller answers. Nothing here ends the process: a module that
// does not come back leaves the caller's connection closed and load_hex
// returns false. The log stays open for the life of the installer, so a
// second update through the same object logs on.
#pragma once

#include <cstdint>
#include <cstdio>

#include "usb/USB_IDC.h"

namespace MOL {

class FW_Info;
class Intel_HEX;
class MY_LOG;

class FW_Installer {
  public:
    static constexpr const char* LOG_NAME = "FW_Installer.log";
    static constexpr const char* USB_LOG_NAME = "FW_Installer_usb_phy.log";
    static constexpr const char* DOWNLOADER_HEX = "downloader.hex";
    static constexpr const char* GENERIC_HEX = "Zevra_VQ.hex";
    static constexpr const char* TEMP_IMAGE = "device_tmp.iic";
    static constexpr const char* MAKER_WORD = "Zevra";
    static constexpr uint16_t CPUCS = 0xE600;  // CPU control register: 1 holds, 0 releases
    static constexpr uint8_t REQ_INTERNAL = 0xA0;
    static constexpr uint8_t REQ_EXTERNAL = 0xA3;
    static constexpr uint32_t ROM_BLOCK = 256;
    static constexpr uint32_t ROM_LIMIT = 0x10000;  // boot-memory offsets are 16-bit
    static constexpr int32_t READ_BUFFER = 16384;
    static constexpr int LOADER_TRIES = 15;
    static constexpr int DEVICE_TRIES = 20;
    static constexpr uint32_t POLL_MS = 1000;
    static constexpr uint32_t GENERIC_PID = 0x101;

    FW_Installer();
    ~FW_Installer();
    FW_Installer(const FW_Installer&) = delete;
    FW_Installer& operator=(const FW_Installer&) = delete;

    // Binds the installer's own connection to the module (pid, sn).
    void ini(uint32_t pid, uint32_t sn);
    // Loads an Intel HEX file into RAM and releases the connection. Returns
    // false, sending nothing, when the file is refused or no controller is
    // connected.
    bool write_fw_ram(const char* hex_file);
    // Writes an image file into the boot memory in blocks of ROM_BLOCK bytes.
    void write_fw_rom(const char* image_file);
    // True (flags bit 0) when an unprogrammed controller is attached.
    bool detect_usb_device();

    // The two-stage RAM load: the loader, a wait for it, the firmware
    // `hex_file`, a wait for the module. `device_usb` is the caller's own
    // connection to the module (pid, sn); it is released around each
    // re-enumeration and re-opened by serial number. Returns true when the
    // module came back; false (connection left closed) otherwise. Returns
    // false with nothing sent and `device_usb` untouched when either file is
    // missing or refused: besides the checks of Intel_HEX, the loader must
    // hold internal-RAM records only, and the firmware at least one
    // internal-RAM record (without one the controller would go on running
    // the loader). Returns false when no controller answers for (pid, sn).
    // An empty name does nothing.
    bool load_hex(USB::USB_IDC& device_usb, MY_LOG& device_log, uint32_t pid, uint32_t sn,
                  const char* hex_file);

    // The boot-memory update: reads the block of `image`, fills in the
    // module's serial number, name and alias and the maker word, saves the
    // copy as TEMP_IMAGE and writes that into the boot memory through
    // `device_usb` (the installer's own connection when a generic controller
    // was detected).
    void update_image(FW_Info& info, USB::USB_IDC& device_usb, const char* image);

    // Makes write_fw_rom use `link` (the module's connection) instead of the
    // installer's own; ini and detect_usb_device switch back.
    void use_connection(USB::USB_IDC& link) { usb_ = &link; }
    USB::USB_IDC& connection() { return *usb_; }
    // The installer's own connection (whichever one write_fw_rom uses).
    const USB::USB_IDC& own_connection() const { return own_; }

    uint32_t get_progress() const { return progress; }
    FILE* log_file() const { return log_; }

    uint8_t cpu_in_reset = 0;
    uint32_t flags = 0;
    uint32_t progress = 0;

  private:
    void log(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void flush();
    void hold_cpu(bool hold);
    void log_record_write(uint32_t count, uint32_t address, const uint8_t* data);
    bool read_hex(const char* name, Intel_HEX& hex);
    bool refuse_hex(const char* name, const char* why);
    bool send_hex(const char* name, const Intel_HEX& hex);
    void bind_for_load(uint32_t pid, uint32_t sn);
    bool wait_for_module(USB::USB_IDC& device_usb, MY_LOG& device_log, uint32_t pid, uint32_t sn,
                         int tries, bool announce);

    uint32_t pid_ = GENERIC_PID;  // identity the installed firmware comes back with
    uint32_t sn_ = 0;
    // The installer's own connection keeps its traffic log apart from the
    // module's "usb_phy.log" (opening that name again would truncate it).
    USB::USB_IDC own_{USB_LOG_NAME};
    USB::USB_IDC* usb_ = &own_;
    FILE* log_ = nullptr;
};

}  // namespace MOL
