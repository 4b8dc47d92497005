// JSYS: the program folder (working directory when the record is built) and
// the local date and time of the last update_time.
#pragma once

#include <cstdint>

namespace MOL {

class JSYS {
  public:
    JSYS();
    void update_time();

    char program_folder[1024] = {0};
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};

}  // namespace MOL
