// The bench panel of `zevra serve --http PORT`: a page (plain HTML, CSS and
// JavaScript from share/zevra/panel) and the JSON API under /api/ that the
// page uses and scripts may use too. It runs in the parent, on threads of
// its own, and reaches each module through its worker's Unix socket with the
// same SCPI as the TCP ports, one short session per request, so it holds a
// module only while it changes it.
//
// Safety: the same listen and allow rules as the SCPI ports; the Host header
// must name the listening address (no DNS rebinding); every request that
// changes something carries the token the page was served with in the
// X-Zevra-Token header (a cross-site request can neither read the page nor
// set the header); the upload size is the SCPI block limit; a
// Content-Security-Policy allows nothing from another origin.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "serve/Net.h"

namespace Zevra_Serve {

struct Panel_Module {
    uint32_t sn = 0;
    std::string family, model, resource, unix_path;
};

struct Panel_Options {
    std::string listen = "127.0.0.1";
    uint16_t port = 0;  // 0: the system picks one
    Allow_List allow;
    size_t block_max = 32u << 20;  // largest upload, in bytes
    unsigned clients = 8;          // requests served at a time
    std::string panel_dir;         // index.html, panel.js, panel.css
    std::string examples_dir;      // example definition files
    std::string scratch_dir;       // preview files (made and removed by the panel)
    std::vector<Panel_Module> modules;
};

class Http_Panel {
  public:
    explicit Http_Panel(Panel_Options o);
    ~Http_Panel();
    // Binds the port and starts serving; false with the reason.
    bool start(std::string& why);
    void stop();
    uint16_t port() const;
    // "http://HOST:PORT/"
    std::string address() const;

    struct Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// The modules' reply of one SCPI session over a worker's Unix socket: sends
// each line (a line may end in a definite-length block) and reads one answer
// for each query. False with the reason when the worker does not answer.
bool scpi_exchange(const std::string& unix_path, const std::vector<std::string>& lines,
                   std::vector<std::string>& answers, std::string& why, int timeout_ms = 30000);

// The payload of a definite-length block answer ("#<n><len><bytes>"), or the
// answer itself when it is none.
std::string scpi_block_payload(const std::string& answer);

}  // namespace Zevra_Serve
