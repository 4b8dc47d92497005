// zevra list: one line per module with a Zevra vendor id, in bus order, and
// one per unprogrammed FX2; with --json one object per device.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "Cli_Command.h"
#include "frontend/Bus_List.h"

namespace zevra_cli {
namespace {

void print_text(const std::vector<MOL::Bus_Row>& rows) {
    if (rows.empty()) {
        std::printf("No Zevra module found\n");
        return;
    }
    for (const MOL::Bus_Row& r : rows) std::printf("%s\n", MOL::bus_line(r).c_str());
}

// One object per device; an unprogrammed FX2 has no identity (null fields).
void print_json(const std::vector<MOL::Bus_Row>& rows) {
    std::printf("[");
    for (size_t i = 0; i < rows.size(); ++i) {
        const MOL::Bus_Row& r = rows[i];
        std::printf("%s\n  {\"pid\": %u, \"vid\": %u, ", i ? "," : "", r.pid, r.vid);
        if (r.programmed && !r.busy)
            std::printf(
                "\"sn\": %u, \"name\": %s, \"cat\": %u, \"subcat\": %u, \"aux\": %u, \"family\": "
                "%s, ",
                r.sn, json_text(r.name).c_str(), r.cat, r.subcat, r.aux,
                json_text(r.family).c_str());
        else
            std::printf(
                "\"sn\": null, \"name\": null, \"cat\": null, \"subcat\": null, \"aux\": null, "
                "\"family\": null, ");
        std::printf("\"opened\": %s, \"busy\": %s}", r.opened ? "true" : "false",
                    r.busy ? "true" : "false");
    }
    std::printf("%s]\n", rows.empty() ? "" : "\n");
}

void setup_list(CLI::App& app) {
    auto json = std::make_shared<bool>(false);
    app.add_flag(
        "--json", *json,
        "one JSON object per device: pid, vid, sn, name, cat, subcat, aux, family, opened, "
        "busy (null identity for an unprogrammed FX2 and for a module another process "
        "holds)");
    describe(app, {"zevra list", "ZEVRA_SIM=AWG_KE:7,DSM_KB:3 zevra list --json"});
    set_action(app, [json] {
        std::vector<MOL::Bus_Row> rows;
        std::string why;
        if (!MOL::bus_rows(rows, why))
            return EXIT_USAGE;  // ZEVRA_SIM refused: the message is out already
        *json ? print_json(rows) : print_text(rows);
        return EXIT_OK;
    });
}

ZEVRA_CLI_COMMAND("list", "list the attached modules (ZEVRA_SIM selects virtual ones)", setup_list);

}  // namespace
}  // namespace zevra_cli
