// One libFuzzer target per reader: ZEVRA_FEEDER names the feeder (see
// tests/support/Input_Feeders.h). A broken property aborts so that the
// fuzzer keeps the input; crashes and overruns are caught by the sanitizers.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "files/Time_Source.h"
#include "support/Input_Feeders.h"

namespace {

zevra_test::Feeder feeder = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every file the readers and the logs create lands in a private folder;
    // virtual time keeps the library's waits from really sleeping.
    char dir[] = "/tmp/zevra_fuzz_XXXXXX";
    if (mkdtemp(dir) == nullptr || chdir(dir) != 0) std::abort();
    MOL::Time_Source::instance().set_virtual(true);
    feeder = zevra_test::find_feeder(ZEVRA_FEEDER);
    if (feeder == nullptr) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string fault = feeder(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "property broken: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
