// Sockets of the server: the listening address, the networks a peer may
// come from, listening sockets (TCP and, for fronts on the same host, a
// Unix socket) and the names peers are logged and reported by.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct sockaddr;
struct sockaddr_storage;

namespace Zevra_Serve {

// One allowed network: an IPv4 or IPv6 prefix.
struct Net_Prefix {
    bool v6 = false;
    uint8_t addr[16] = {};
    unsigned bits = 0;
};

// Reads "NET/PREFIX" ("192.168.1.0/24", "fd00::/8"; a bare address is a
// single host). False, with the reason, when it is not one.
bool parse_prefix(const std::string& text, Net_Prefix& out, std::string& why);
// Reads "NET/PREFIX[,NET/PREFIX...]".
bool parse_allow_list(const std::string& text, std::vector<Net_Prefix>& out, std::string& why);

// The peers a listener takes: the loopback always, and the allowed
// networks (an IPv4 peer reached over an IPv6 socket counts by its IPv4
// address).
class Allow_List {
  public:
    explicit Allow_List(std::vector<Net_Prefix> nets = {}) : nets_(std::move(nets)) {}
    bool allows(const sockaddr* peer) const;

  private:
    std::vector<Net_Prefix> nets_;
};

// True when addr is a loopback address ("127.0.0.1", "::1", "localhost").
bool is_loopback_address(const std::string& addr);

// A listening TCP socket on addr:port (addr numeric, or "localhost"),
// close-on-exec, SO_REUSEADDR. -1, with the reason, when it cannot be made.
int listen_tcp(const std::string& addr, uint16_t port, std::string& why);
// A listening Unix socket at path (made afresh, mode 0600). -1 with the reason.
int listen_unix(const std::string& path, std::string& why);
// The port a listening socket is bound to (0 when unknown).
uint16_t bound_port(int fd);

// "ADDR:PORT" of a peer ("[ADDR]:PORT" for IPv6, "local" for a Unix socket).
std::string peer_name(const sockaddr_storage& peer);

// The host part of a VISA resource string for a listening address: the
// address itself, or this host's name when it listens on every address.
std::string resource_host(const std::string& listen_addr);
// "TCPIP::HOST::PORT::SOCKET".
std::string visa_resource(const std::string& host, uint16_t port);

}  // namespace Zevra_Serve
