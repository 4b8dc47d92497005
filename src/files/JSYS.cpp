/*
 * Construction captures the working directory once and stamps the local time; later update_time
 * calls refresh only the clock fields.
 */
#include "files/JSYS.h"

#include <ctime>
#include <filesystem>
#include <system_error>

#include "files/Utilities.h"

namespace MOL {

JSYS::JSYS() {
    std::error_code ec;
    const std::filesystem::path cwd = std::filesystem::current_path(ec);
    bounded_copy(program_folder, ec ? "" : cwd.string().c_str());
    update_time();
}

void JSYS::update_time() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    // On failure the fields keep their earlier values, zeros in a new record.
    if (!localtime_r(&now, &t)) return;
    year = t.tm_year + 1900;
    month = t.tm_mon + 1;
    day = t.tm_mday;
    hour = t.tm_hour;
    minute = t.tm_min;
    second = t.tm_sec;
}

}  // namespace MOL
