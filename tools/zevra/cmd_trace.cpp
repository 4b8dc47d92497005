// zevra trace convert IN OUT: a text traffic trace (ZEVRA_TRACE=file.txt) as
// a pcapng capture for Wireshark and tshark.
#include <memory>
#include <string>

#include "Cli_Command.h"
#include "frontend/Cli_Steps.h"

namespace zevra_cli {
namespace {

struct Convert_Options {
    std::string in, out;
};

// Hangs the conversion on a "convert" subcommand: the arguments and the action belong to that
// subcommand, not to "trace" itself.
void setup_trace(CLI::App& app) {
    describe(app, {"zevra trace convert trace.txt trace.pcapng"});
    CLI::App* convert =
        app.add_subcommand("convert", "convert a text traffic trace into a pcapng capture");
    // Shared with the action below, which runs only after this function has returned and the
    // parser has filled in both paths.
    auto o = std::make_shared<Convert_Options>();
    convert->add_option("IN", o->in, "text trace (ZEVRA_TRACE=IN.txt)")
        ->required()
        ->type_name("FILE");
    convert->add_option("OUT", o->out, "pcapng capture to write")->required()->type_name("FILE");
    describe(*convert, {"ZEVRA_TRACE=t.txt zevra list && zevra trace convert t.txt t.pcapng"});
    set_action(*convert, [o] {
        const char* cmd = "zevra trace convert";
        // The input is checked before the conversion is called, so a bad input path ends the
        // command without the output being touched.
        if (!input_file_ok(cmd, o->in, "text trace")) return EXIT_FAILED;
        std::string why;
        if (!MOL::convert_trace(o->in, o->out, why)) {
            error(cmd, why);
            return EXIT_FAILED;
        }
        return EXIT_OK;
    });
}

ZEVRA_CLI_COMMAND("trace", "convert a text traffic trace into a pcapng capture", setup_trace);

}  // namespace
}  // namespace zevra_cli
