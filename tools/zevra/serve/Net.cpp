/*
 * Turns address text into listening sockets, decides which peers may connect, and formats the
 * names used for peers and VISA resources. An allow list given as text is split and parsed into
 * Net_Prefix values, which Allow_List then compares bit by bit with the address of a peer.
 * Addresses are kept in network byte order throughout, so a prefix comparison is a plain
 * comparison of leading bytes. Functions that can fail on user input or a system call fill in a
 * reason for the caller to report.
 */
#include "serve/Net.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace Zevra_Serve {

// The text is tried as IPv4 first, then as IPv6, and the family found sets the largest prefix
// length, 32 or 128. Without a slash that maximum stays, which makes the entry a single host. out
// is written only on success.
bool parse_prefix(const std::string& text, Net_Prefix& out, std::string& why) {
    const size_t slash = text.find('/');
    const std::string addr = text.substr(0, slash);
    Net_Prefix p;
    if (inet_pton(AF_INET, addr.c_str(), p.addr) == 1) {
        p.v6 = false;
        p.bits = 32;
    } else if (inet_pton(AF_INET6, addr.c_str(), p.addr) == 1) {
        p.v6 = true;
        p.bits = 128;
    } else {
        why = "'" + text +
              "' is not NET/PREFIX (an IPv4 or IPv6 address, a slash and the prefix length)";
        return false;
    }
    if (slash != std::string::npos) {
        const std::string bits = text.substr(slash + 1);
        char* end = nullptr;
        const unsigned long b = std::strtoul(bits.c_str(), &end, 10);
        // strtoul accepts an empty string as 0, so emptiness is tested separately; otherwise a
        // bare trailing slash would mean /0 and match every address of the family.
        if (bits.empty() || *end != '\0' || b > p.bits) {
            why = "'" + text + "': the prefix length must be 0.." + std::to_string(p.bits);
            return false;
        }
        p.bits = static_cast<unsigned>(b);
    }
    out = p;
    return true;
}

bool parse_allow_list(const std::string& text, std::vector<Net_Prefix>& out, std::string& why) {
    out.clear();
    size_t start = 0;
    // The bound is <= so that a trailing comma yields one more, empty item, which parse_prefix
    // rejects. Empty text fails the same way. After a failure out still holds the entries before
    // the bad one.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        Net_Prefix p;
        if (!parse_prefix(item, p, why)) return false;
        out.push_back(p);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return true;
}

namespace {
// Compares whole bytes first, then the leading bits of the next one. For /20 that is 2 bytes and 4
// bits with mask 0xF0. A prefix of 0 matches everything, and 128 returns before a[16] would be
// read. Host bits set in the network's address are ignored.
bool prefix_match(const uint8_t* a, const uint8_t* net, unsigned bits) {
    const unsigned whole = bits / 8, rest = bits % 8;
    if (std::memcmp(a, net, whole) != 0) return false;
    if (rest == 0) return true;
    const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - rest));
    return (a[whole] & mask) == (net[whole] & mask);
}
}  // namespace

bool Allow_List::allows(const sockaddr* peer) const {
    uint8_t v4[4];
    uint8_t v6[16];
    bool is_v4 = false;
    // A Unix socket peer has no network address to compare; access there rests on the mode of the
    // socket file, which listen_unix sets.
    if (peer->sa_family == AF_UNIX) return true;
    if (peer->sa_family == AF_INET) {
        std::memcpy(v4, &reinterpret_cast<const sockaddr_in*>(peer)->sin_addr, 4);
        is_v4 = true;
    } else if (peer->sa_family == AF_INET6) {
        std::memcpy(v6, &reinterpret_cast<const sockaddr_in6*>(peer)->sin6_addr, 16);
        // An IPv4 client on a dual-stack IPv6 socket shows up with this 12-byte prefix before its
        // 4 address bytes. Unwrapping it lets IPv4 entries and the 127 test below apply to it.
        static const uint8_t mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
        if (std::memcmp(v6, mapped, 12) == 0) {
            std::memcpy(v4, v6 + 12, 4);
            is_v4 = true;
        }
    } else {
        return false;
    }
    if (is_v4 && v4[0] == 127) return true;
    static const uint8_t loop6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    if (!is_v4 && std::memcmp(v6, loop6, 16) == 0) return true;
    for (const Net_Prefix& n : nets_) {
        // Entries of the other family are skipped. An unwrapped IPv4 peer is therefore not matched
        // by an IPv6 entry, not even one of length 0.
        if (n.v6 != !is_v4) continue;
        if (prefix_match(is_v4 ? v4 : v6, n.addr, n.bits)) return true;
    }
    return false;
}

bool is_loopback_address(const std::string& addr) {
    if (addr == "localhost" || addr == "::1") return true;
    in_addr a{};
    return inet_pton(AF_INET, addr.c_str(), &a) == 1 && (ntohl(a.s_addr) >> 24) == 127;
}

// Port 0 lets the system choose, and bound_port then tells which port it was. The caller owns the
// returned descriptor.
int listen_tcp(const std::string& addr_text, uint16_t port, std::string& why) {
    const std::string addr = addr_text == "localhost" ? "127.0.0.1" : addr_text;
    sockaddr_storage ss{};
    socklen_t len = 0;
    auto* s4 = reinterpret_cast<sockaddr_in*>(&ss);
    auto* s6 = reinterpret_cast<sockaddr_in6*>(&ss);
    if (inet_pton(AF_INET, addr.c_str(), &s4->sin_addr) == 1) {
        s4->sin_family = AF_INET;
        s4->sin_port = htons(port);
        len = sizeof *s4;
    } else if (inet_pton(AF_INET6, addr.c_str(), &s6->sin6_addr) == 1) {
        s6->sin6_family = AF_INET6;
        s6->sin6_port = htons(port);
        len = sizeof *s6;
    } else {
        why = "'" + addr_text + "' is not a numeric IPv4 or IPv6 address";
        return -1;
    }
    const int fd = socket(ss.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    const int one = 1;
    // Lets a restarted server bind its port while old connections still linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (ss.ss_family == AF_INET6) {
        const int zero = 0;  // "::" takes IPv4 peers too
        setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&ss), len) != 0 || listen(fd, 16) != 0) {
        // The reason is built before close, which may change errno.
        why = addr_text + ":" + std::to_string(port) + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

int listen_unix(const std::string& path, std::string& why) {
    sockaddr_un sa{};
    // Equality is refused too, because the terminating zero has to fit in sun_path.
    if (path.size() >= sizeof sa.sun_path) {
        why = path + ": path too long for a Unix socket";
        return -1;
    }
    sa.sun_family = AF_UNIX;
    std::memcpy(sa.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        why = std::string("socket: ") + std::strerror(errno);
        return -1;
    }
    // bind fails when the path already exists, even if no process listens there any more.
    unlink(path.c_str());
    // The mode is fixed while bind creates the file, so there is no moment with wider access: 0777
    // without 0177 leaves 0600. The umask belongs to the whole process and is put back at once.
    const mode_t old = umask(0177);
    const int rc = bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    umask(old);
    if (rc != 0 || listen(fd, 8) != 0) {
        why = path + ": " + std::strerror(errno);
        close(fd);
        return -1;
    }
    return fd;
}

uint16_t bound_port(int fd) {
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return 0;
    if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
    if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
    return 0;
}

std::string peer_name(const sockaddr_storage& peer) {
    char text[INET6_ADDRSTRLEN] = "?";
    if (peer.ss_family == AF_INET) {
        const auto* s = reinterpret_cast<const sockaddr_in*>(&peer);
        inet_ntop(AF_INET, &s->sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(s->sin_port));
    }
    if (peer.ss_family == AF_INET6) {
        const auto* s = reinterpret_cast<const sockaddr_in6*>(&peer);
        inet_ntop(AF_INET6, &s->sin6_addr, text, sizeof text);
        const std::string t = text;
        // A mapped IPv4 peer is shown in plain IPv4 form, without the 7-character prefix. The test
        // for a dot keeps real IPv6 addresses that merely begin the same way.
        if (t.compare(0, 7, "::ffff:") == 0 && t.find('.') != std::string::npos)
            return t.substr(7) + ":" + std::to_string(ntohs(s->sin6_port));
        return "[" + t + "]:" + std::to_string(ntohs(s->sin6_port));
    }
    return "local";
}

std::string resource_host(const std::string& listen_addr) {
    if (listen_addr != "0.0.0.0" && listen_addr != "::") return listen_addr;
    // The zeroed array and the length one short of its size keep the name terminated even if
    // gethostname cuts it.
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
}

std::string visa_resource(const std::string& host, uint16_t port) {
    return "TCPIP::" + host + "::" + std::to_string(port) + "::SOCKET";
}

}  // namespace Zevra_Serve
