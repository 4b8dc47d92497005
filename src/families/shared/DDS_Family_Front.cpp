/*
 * Copies a command line into the caller's buffer and cuts it there: "!A\r\n" becomes "!A".
 */
#include "families/shared/DDS_Family_Front.h"

namespace MOL::DSM {

char* clean_line_copy(char (&copy)[LINE_SIZE], const char* line) {
    copy_line(copy, sizeof copy, line);
    for (char* p = copy; *p != '\0'; ++p) {
        if (*p == '\r' || *p == '\n') {
            *p = '\0';
            break;
        }
    }
    return copy;
}

}  // namespace MOL::DSM
