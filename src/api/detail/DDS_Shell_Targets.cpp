/*
 * Instantiates the shell_bind template once per family behind plain functions, so callers need not
 * include the API class headers. The returned pointer must outlive the target, whose parser and
 * Talk lambdas hold the raw object pointer.
 */
#include "api/detail/DDS_Shell_Targets.h"

#include "api/DSMX.h"
#include "api/DSMX2.h"
#include "api/SYN.h"

namespace MOL {


std::shared_ptr<void> shell_bind_dsm(int32_t sn, Shell_Target& target, std::string& banner) {
    return shell_bind<DSM::DSMX>("dsm", sn, target, banner);
}
std::shared_ptr<void> shell_bind_dst(int32_t sn, Shell_Target& target, std::string& banner) {
    return shell_bind<DSM::DSMX>("dst", sn, target, banner);
}
std::shared_ptr<void> shell_bind_dsm2(int32_t sn, Shell_Target& target, std::string& banner) {
    return shell_bind<DSM2::DSMX2>("dsm2", sn, target, banner);
}
std::shared_ptr<void> shell_bind_syn(int32_t sn, Shell_Target& target, std::string& banner) {
    return shell_bind<SYN::SYN>("syn", sn, target, banner);
}

}  // namespace MOL
