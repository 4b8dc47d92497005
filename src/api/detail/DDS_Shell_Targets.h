// Shell targets of the DSM, DST, DSM2 and SYN API classes: each builds the
// API object, binds it to sn and fills a Shell_Target (property table,
// parser, Talk texts) and a one-line banner. They have the form of the
// `zevra shell` family rows, so the shell takes them as they stand.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "api/detail/Shell_Session.h"

namespace MOL {

std::shared_ptr<void> shell_bind_dsm(int32_t sn, Shell_Target& target, std::string& banner);
// DST modules are driven through the DSM class; the banner says "dst".
std::shared_ptr<void> shell_bind_dst(int32_t sn, Shell_Target& target, std::string& banner);
std::shared_ptr<void> shell_bind_dsm2(int32_t sn, Shell_Target& target, std::string& banner);
std::shared_ptr<void> shell_bind_syn(int32_t sn, Shell_Target& target, std::string& banner);

}  // namespace MOL
