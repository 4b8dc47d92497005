// The exceptions of the zevra module and the one check every call goes
// through: a call that left a new error on its API object (a binding that
// found no module or one of another family, failed transfers, a download
// whose data did not all go in, a refused value) raises it; a call on a
// disposed object raises ClosedError. zevra.set_silent(True) gives back the
// library's own semantics (nothing raised; the values tell).
#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <string>

#include <zevra/API_Error.h>

namespace zevra_py {

namespace py = pybind11;

struct Error_Classes {
    py::object error, not_found, wrong_family, transfer, download, closed;
    bool silent = false;
};
Error_Classes& error_classes();

// Defines zevra.Error and its subclasses, set_silent and is_silent.
void add_errors(py::module_& m);

// Raises cls(message) with the attributes given as keyword arguments.
[[noreturn]] void raise_error(const py::object& cls, const std::string& message,
                              const py::dict& attributes = py::dict());

// Text from the library (8-bit) as str, and str to the library: every
// character must be in Latin-1.
py::str latin1(const std::string& text);
std::string latin1_bytes(const py::handle& text, const char* parameter);

// What an object's error state was before a call; check() raises what the
// call added.
struct Outcome {
    uint64_t serial = 0;
    uint32_t failures = 0;

    template <class A>
    explicit Outcome(A& a)
        : serial(a.get_last_error().serial), failures(a.get_transfer_failures()) {}

    template <class A>
    bool transfers_failed(A& a) const {
        return a.get_transfer_failures() != failures;
    }

    // cls.what: the call's name in messages ("AWG_API.arm").
    template <class A>
    void check(A& a, const std::string& what) const {
        if (error_classes().silent) return;
        const MOL::API_Error& e = a.get_last_error();
        if (e.serial == serial || !e) return;
        raise(e, a.get_transfer_failures() - failures, a.get_last_transfer_error(), what);
    }

  private:
    [[noreturn]] static void raise(const MOL::API_Error& e, uint32_t failed,
                                   const std::string& last, const std::string& what);
};

// "zevra.AWG_API.arm: the object is closed (Dispose was called)".
[[noreturn]] void raise_closed(const std::string& what);

}  // namespace zevra_py
