// The last transfers of this process, kept for front-ends that show what
// went over the wire (the bench panel of `zevra serve`): each as its text
// trace line, with the name the endpoint-1 command table gives the command
// of an endpoint-1 OUT packet. Keeping them costs one line per transfer in a
// ring; nothing is kept until a front-end asks for it.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace MOL {

// Keeps the last count transfers from now on (0 stops keeping them and
// forgets those kept). At most 10000.
void keep_recent_transfers(size_t count);

// The kept transfers, oldest first: "EP1OUT 3: 34 01 00  [CPU status word]"
// (the trace line, then the command's name in brackets where the table
// names it).
std::vector<std::string> recent_transfers();

// The name the endpoint-1 command table gives a packet beginning with cmd
// and byte1 (byte1 selects the sub-command of the extended command bytes);
// "" when the table does not list it.
std::string ep1_command_name(unsigned cmd, unsigned byte1);

}  // namespace MOL
