// Exceptions for those who prefer them: wrappers that run a library call and
// throw API_Exception when the call left a new error on the object
// (Common_API::get_last_error). The library itself never throws; only these
// inline wrappers, compiled into the client, do.
//
//   auto awg = MOL::bind_or_throw<MOL::AWG::AWG_API>(7);
//   MOL::checked(*awg, [&](auto& a) { return a.upload(codes.data(), codes.size()); });
//   MOL::download_or_throw(*awg);
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "API_Error.h"
#include "Common_API.h"

namespace MOL {

class API_Exception : public std::runtime_error {
  public:
    explicit API_Exception(API_Error error)
        : std::runtime_error(error.text()), error_(std::move(error)) {}
    const API_Error& error() const noexcept { return error_; }
    API_Error_Kind kind() const noexcept { return error_.kind; }

  private:
    API_Error error_;
};

// Throws the object's last error when it is newer than serial before.
inline void throw_if_failed(const Common_API& api, uint64_t before) {
    const API_Error& e = api.get_last_error();
    if (e.serial != before && e) throw API_Exception(e);
}

// fn(api), then API_Exception when the call failed; fn's result otherwise.
template <class Api, class Fn>
auto checked(Api& api, Fn&& fn) -> decltype(fn(api)) {
    const uint64_t before = api.get_last_error().serial;
    if constexpr (std::is_void_v<decltype(fn(api))>) {
        std::forward<Fn>(fn)(api);
        throw_if_failed(api, before);
    } else {
        auto result = std::forward<Fn>(fn)(api);
        throw_if_failed(api, before);
        return result;
    }
}

// A new object of class Api bound to the module with serial number sn;
// API_Exception (kind Not_Found, Wrong_Family or Transfer) when it is not.
template <class Api>
std::unique_ptr<Api> bind_or_throw(uint32_t sn) {
    auto api = std::make_unique<Api>();
    checked(*api, [sn](Api& a) { a.ini(sn); });
    return api;
}

// download(), then API_Exception (kind Download) when the data did not all go in.
inline void download_or_throw(Common_API& api) {
    checked(api, [](Common_API& a) { a.download(); });
}

}  // namespace MOL
