#include "firmware/FW_Installer.h"

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "files/TP.h"
#include "files/Time_Source.h"
#include "files/Utilities.h"
#include "firmware/FW_Info.h"
#include "firmware/Intel_HEX.h"
#include "log/MY_LOG.h"
#include "log/Output_Check.h"

namespace MOL {

namespace {
// While the module is away no transfer is made for the connection's watch to
// see, so a wait for it asks the watch itself: a stop asked for meanwhile
// ends the wait (and holds the connection, as after a transfer).
bool stop_asked(USB::USBX& usb) {
    if (!usb.held() && usb.watch && !usb.watch()) usb.hold();
    return usb.held();
}
}  // namespace

FW_Installer::FW_Installer() {
    log_ = MY_LOG_fopen(LOG_NAME);
}

FW_Installer::~FW_Installer() {
    own_.kill();
    if (log_) output_close(log_);
}

void FW_Installer::log(const char* format, ...) {
    if (!log_) return;
    va_list ap;
    va_start(ap, format);
    std::vfprintf(log_, format, ap);
    va_end(ap);
}

void FW_Installer::flush() {
    if (log_) output_flush(log_);
}

void FW_Installer::ini(uint32_t pid, uint32_t sn) {
    usb_ = &own_;
    pid_ = pid;
    sn_ = sn;
    own_.ini_sn(pid, sn);
}

void FW_Installer::hold_cpu(bool hold) {
    uint32_t value[1] = {hold ? 1u : 0u};
    usb_->write_ram(REQ_INTERNAL, CPUCS, 1, value);
    std::printf("Reset CPU %s\n", hold ? "true" : "false");
    cpu_in_reset = hold ? 1 : 0;
    log("CPU Rset = %s\n", hold ? "true" : "false");
}

void FW_Installer::log_record_write(uint32_t count, uint32_t address, const uint8_t* data) {
    log("Writing %d bytes at %04X -> ", static_cast<int>(count), address);
    for (uint32_t k = 0; k < count; ++k) log("%02X ", data[k]);
    log("\n");
    flush();
}

bool FW_Installer::refuse_hex(const char* name, const char* why) {
    log("HEX file %s refused: %s\n", name, why);
    std::printf("HEX file %s refused: %s\n", name, why);
    flush();
    return false;
}

bool FW_Installer::read_hex(const char* name, Intel_HEX& hex) {
    if (hex.read(name)) return true;
    if (hex.error_line <= 0) return refuse_hex(name, hex.error.c_str());
    log("HEX file %s refused at line %d: %s\n", name, hex.error_line, hex.error.c_str());
    std::printf("HEX file %s refused at line %d: %s\n", name, hex.error_line, hex.error.c_str());
    flush();
    return false;
}

bool FW_Installer::write_fw_ram(const char* hex_file) {
    const char* name = hex_file ? hex_file : "";
    Intel_HEX hex;
    return read_hex(name, hex) && send_hex(name, hex);
}

bool FW_Installer::send_hex(const char* name, const Intel_HEX& hex) {
    progress = 0;
    if (!usb_->is_device_exist()) {
        // Nothing would receive the records: nothing is loaded.
        log("No USB controller connected, %s not loaded\n", name);
        std::printf("No USB controller connected, %s not loaded\n", name);
        flush();
        return false;
    }
    std::printf("Start to download HEX %s\n", name);

    // The two passes: external memory first (the loader must still be
    // running to answer 0xA3), then internal RAM with the CPU held in reset.
    struct Pass {
        bool external;
        uint8_t request;
    };
    constexpr Pass PASSES[] = {{true, REQ_EXTERNAL}, {false, REQ_INTERNAL}};
    uint32_t sum = 0;
    for (const Pass& pass : PASSES) {
        sum = 0;
        for (const HEX_Record& rec : hex.records()) {
            log("Line:: %s\n", rec.text.c_str());
            if (rec.type != Intel_HEX::DATA || rec.count == 0) continue;
            if ((rec.address >= FX2_EXTERNAL_START) != pass.external) continue;
            log_record_write(rec.count, rec.address, rec.data.data());
            if (pass.external && cpu_in_reset) hold_cpu(false);
            if (!pass.external && !cpu_in_reset) hold_cpu(true);
            std::vector<uint32_t> words(rec.data.begin(), rec.data.end());
            usb_->write_ram(pass.request, rec.address, rec.count, words.data());
            sum += rec.count;
        }
        if (pass.external)
            log("\n\n%d (%X) Bytes written. VR(A3) Done\n\n", static_cast<int>(sum), sum);
    }

    std::printf("HEX download done!!\n");
    hold_cpu(false);
    std::printf("Total Bytes: %d ( %X )\n", static_cast<int>(sum), sum);
    log("Total Bytes: %d ( %X )\n", static_cast<int>(sum), sum);
    std::printf("FW_Installer::write_fw_ram => Before usb.kill()\n");
    usb_->kill();
    std::printf("FW_Installer::write_fw_ram => After usb.kill()\n");
    flush();
    return true;
}

bool FW_Installer::detect_usb_device() {
    usb_ = &own_;
    own_.ini_generic();
    if (own_.is_device_exist()) {
        set_bit(&flags, 0, 1);
        return true;
    }
    own_.kill();
    set_bit(&flags, 0, 0);
    own_.ini(GENERIC_PID, -1, 0);
    return false;
}

void FW_Installer::write_fw_rom(const char* image_file) {
    if (!image_file || !image_file[0]) {
        log("No such file: fname\n");
        flush();
        return;
    }
    if (bit(flags, 0)) {
        log("Generic Installation\n");
        // The loaded firmware re-enumerates before it can write the boot
        // memory: wait for it under the identity it was installed for.
        bool back = write_fw_ram(GENERIC_HEX);
        for (int i = 0; back && i < DEVICE_TRIES && !own_.is_device_exist() && !stop_asked(own_);
             ++i) {
            own_.ini_sn(pid_, sn_);
            if (!own_.is_device_exist()) my_sleep(POLL_MS);
        }
        if (!back || !own_.is_device_exist()) {
            // Finished, as for a missing image: nothing was written.
            log("Generic controller not ready, nothing written\n");
            progress = 100;
            flush();
            return;
        }
        usb_ = &own_;
    } else {
        log("Non-Generic Installation\n");
    }
    flush();
    log("\n\nEEPROM Log data\n");
    log("file_name: %s\n", image_file);

    FILE* probe = std::fopen(image_file, "rb");
    if (!probe) {
        log("No firmware exists!!\n\n");
        progress = 100;
        flush();
        // Only the installer's own connection is released; a module's
        // connection lent through use_connection stays open.
        if (usb_ == &own_) own_.kill();
        usb_ = &own_;
        return;
    }
    std::fclose(probe);

    TP in(image_file, TP_R, TP_NOCMT, READ_BUFFER);
    progress = 0;
    uint32_t n = 0;
    while (!in.END_F) {
        in.getcc();
        ++n;
    }
    log("Total Bytes: %d\n", static_cast<int>(n));
    flush();
    if (n > ROM_LIMIT) {
        // Offsets are 16-bit: a larger image would wrap and overwrite its start.
        log("Image too large for the boot memory: %d bytes, nothing written\n",
            static_cast<int>(n));
        progress = 100;
        flush();
        in.kill();
        return;
    }
    in.rewind();
    uint32_t offset = 0;
    std::vector<uint32_t> block;
    while (!in.END_F) {
        block.clear();
        while (!in.END_F && block.size() < ROM_BLOCK) {
            in.getcc();
            block.push_back(static_cast<uint8_t>(in.current));
        }
        for (size_t k = 0; k < block.size(); ++k)
            log("%04X %02x\n", static_cast<unsigned>(offset + k), block[k]);
        flush();
        usb_->write_rom(offset, static_cast<uint32_t>(block.size()), block.data());
        offset += static_cast<uint32_t>(block.size());
        progress = static_cast<uint32_t>(offset * 100.0 / n);
        log("Progress: %d\n", static_cast<int>(progress));
        flush();
    }
    in.kill();
    flush();
}

bool FW_Installer::wait_for_module(USB::USB_IDC& device_usb, MY_LOG& device_log, uint32_t pid,
                                   uint32_t sn, int tries, bool announce) {
    for (int i = 0; i < tries && !stop_asked(device_usb); ++i) {
        device_log.log_report(static_cast<int32_t>(i), "Renumberating %d ...\n");
        device_usb.ini_sn(pid, sn);
        if (device_usb.is_device_exist()) {
            if (announce) {
                device_log.log_report(pid, "Found Buffer Downloader DEVICE PID(%04X)");
                device_log.log_report(sn, " SN(%d)\n");
            }
            return true;
        }
        my_sleep(POLL_MS);
    }
    return false;
}

namespace {
// The two stages of a RAM load: the loader, then the firmware itself. Lines
// go to the installer's connection trace and the device log; a format's %s
// takes the stage's file name. Empty entries are skipped.
struct Load_Stage {
    const char* hex;        // file name, nullptr: the caller's firmware
    bool external_allowed;  // records at 0x2000 and above may be loaded
    bool ini_before_trace;  // the connection is bound before the first trace line
    const char* trace_before[2];
    const char* log_before[2];
    const char* log_after[2];
    const char* trace_after[2];
    int tries;
    bool announce;     // log the module found
    const char* lost;  // logged when the module does not come back
    const char* trace_done;
    const char* log_done;
};

constexpr Load_Stage LOAD_STAGES[] = {
    {FW_Installer::DOWNLOADER_HEX,
     false,
     true,
     {"Start to download buffer downloader...\n", ""},
     {"Loading buffer downloader ...\n", "Device loading buffer downloader ...\n"},
     {"In Renumberating ...\n", "Loading buffer downloader done!!\n"},
     {"Downloading buffer downloader done\n", "In Re-Numeration ...\n"},
     FW_Installer::LOADER_TRIES,
     true,
     "\n\nBuffer Downloader NOT exist!!\n\n",
     "First Re-Numeration done\n",
     ""},
    {nullptr,
     true,
     false,
     {"Start to download real hex ...\n", ""},
     {"Device loading %s FW ...\n", ""},
     {"In Renumberating ...\n", ""},
     {"Downloading real hex done\n", ""},
     FW_Installer::DEVICE_TRIES,
     false,
     "\n\nDevice (HEX/RAM) NOT exist!!\n\n",
     "Second Re-Numeration done\n",
     "Renumberating done!!\n"},
};

bool has_records(const Intel_HEX& hex, bool external) {
    for (const HEX_Record& rec : hex.records())
        if (rec.type == Intel_HEX::DATA && rec.count > 0 &&
            (rec.address >= FX2_EXTERNAL_START) == external)
            return true;
    return false;
}

}  // namespace

void FW_Installer::bind_for_load(uint32_t pid, uint32_t sn) {
    ini(pid, sn);
    // A bare controller does not answer by serial number yet; the chip
    // itself takes the loader.
    if (!own_.is_device_exist()) own_.ini_generic();
    own_.op |= USB::OP_VERBOSE;
}

bool FW_Installer::load_hex(USB::USB_IDC& device_usb, MY_LOG& device_log, uint32_t pid, uint32_t sn,
                            const char* hex_file) {
    if (!hex_file || !hex_file[0]) return false;
    // Both files are checked before the first transfer: a load that stopped
    // after the loader would leave the module running the loader.
    constexpr size_t STAGES = sizeof LOAD_STAGES / sizeof LOAD_STAGES[0];
    Intel_HEX hex[STAGES];
    for (size_t k = 0; k < STAGES; ++k) {
        const Load_Stage& stage = LOAD_STAGES[k];
        const char* file = stage.hex ? stage.hex : hex_file;
        bool sound = read_hex(file, hex[k]);
        if (sound && !has_records(hex[k], false))
            sound = refuse_hex(
                file, "no record for the internal RAM, the controller would keep its present code");
        if (sound && !stage.external_allowed && has_records(hex[k], true))
            sound = refuse_hex(
                file,
                "records at 0x2000 or above, which the controller takes only from the loader");
        if (!sound) {
            device_log.log_report(file, "Firmware load stopped: %s was refused\n");
            return false;
        }
    }
    for (size_t k = 0; k < STAGES; ++k) {
        const Load_Stage& stage = LOAD_STAGES[k];
        const char* file = stage.hex ? stage.hex : hex_file;
        if (stage.ini_before_trace) bind_for_load(pid, sn);
        for (const char* line : stage.trace_before)
            if (line[0]) own_.print(line);
        for (const char* line : stage.log_before)
            if (line[0]) device_log.log_report(file, line);
        if (!stage.ini_before_trace) bind_for_load(pid, sn);
        if (!send_hex(file, hex[k])) {
            device_log.log_report(sn, "Firmware load stopped: no USB controller for SN(%d)\n");
            own_.kill();
            return false;
        }
        for (const char* line : stage.log_after)
            if (line[0]) device_log.log_report(line);
        for (const char* line : stage.trace_after)
            if (line[0]) own_.print(line);
        device_usb.kill();
        if (!wait_for_module(device_usb, device_log, pid, sn, stage.tries, stage.announce)) {
            device_log.log_report(stage.lost);
            return false;
        }
        own_.print(stage.trace_done);
        if (stage.log_done[0]) device_log.log_report(stage.log_done);
    }
    return true;
}

void FW_Installer::update_image(FW_Info& info, USB::USB_IDC& device_usb, const char* image) {
    // Only a copy of the image named now may reach the boot memory: a copy
    // left by an earlier update, or one made from the record's earlier image
    // when this one cannot be read, is never written. Without a readable
    // image no copy exists, and write_fw_rom reports the missing firmware.
    std::remove(TEMP_IMAGE);
    FILE* probe = image ? std::fopen(image, "rb") : nullptr;
    const bool readable = probe != nullptr;
    if (probe) std::fclose(probe);
    info.get_info(image);
    info.dev_bytes[3] = static_cast<uint8_t>(device_usb.di.sn & 0xFF);
    FW_Info::set_text(&info.dev_name, device_usb.di.name.c_str());
    FW_Info::set_text(&info.dev_alias, device_usb.di.alias.c_str());
    FW_Info::set_text(&info.maker_text, MAKER_WORD);
    if (readable) info.save_as(TEMP_IMAGE);
    pid_ = device_usb.pid;
    sn_ = device_usb.di.sn;
    if (!bit(flags, 0)) use_connection(device_usb);
    write_fw_rom(TEMP_IMAGE);
    usb_ = &own_;
}

}  // namespace MOL
