#include "log/Log_Set_Lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <map>
#include <mutex>

#include "files/Utilities.h"
#include "log/MY_LOG.h"

namespace MOL {

namespace {

struct Held {
    int fd = -1;
    int users = 0;
};

// The locks this process holds, by path (a second open of the file in this
// process would conflict with the first: flock locks belong to the open file).
struct Locks {
    std::mutex m;
    std::map<std::string, Held> held;
};

Locks& locks() {
    static Locks* l = new Locks;
    return *l;
}

}  // namespace

bool Log_Set_Lock::take(const char* name) {
    release();
    if (!name) return true;
    const std::string path = path_join(log_folder(), name);
    Locks& l = locks();
    std::lock_guard<std::mutex> g(l.m);
    auto it = l.held.find(path);
    if (it != l.held.end()) {
        ++it->second.users;
        path_ = path;
        return true;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return true;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    l.held[path] = Held{fd, 1};
    path_ = path;
    return true;
}

void Log_Set_Lock::release() {
    if (path_.empty()) return;
    Locks& l = locks();
    std::lock_guard<std::mutex> g(l.m);
    auto it = l.held.find(path_);
    if (it != l.held.end() && --it->second.users == 0) {
        ::close(it->second.fd);  // the lock goes with the descriptor
        l.held.erase(it);
    }
    path_.clear();
}

std::string log_prefix_of_this_process(const std::string& prefix) {
    return prefix + "_pid" + std::to_string(static_cast<long>(::getpid()));
}

}  // namespace MOL
