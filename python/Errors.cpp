/*
 * Creates the module's Python exception classes and turns library failures into them. add_errors
 * runs a piece of Python source once and stores the resulting classes in the one object
 * error_classes() returns, so it has to run before anything raises through them. Outcome::raise
 * and raise_closed pick a class there and hand it to raise_error, which throws. Text crosses
 * between Python and the library as Latin-1, through latin1 and latin1_bytes.
 */
#include "Errors.h"

#include <cstdio>

#include <pybind11/eval.h>

namespace zevra_py {

namespace {
// Error stands first because the other classes derive from it. Its __init__ puts keyword arguments
// into __dict__, which is how sn, count, last_error and failure reach the Python caller.
const char* const CLASSES = R"(
class Error(Exception):
    """Base of every exception of the zevra module. Keyword arguments become attributes."""
    def __init__(self, message, **attributes):
        super().__init__(message)
        self.__dict__.update(attributes)

class ModuleNotFoundError(Error):
    """No module with the serial number answered. sn: the serial number asked for."""

class WrongFamilyError(Error):
    """The module with the serial number is of another family than the class drives. sn: the serial number."""

class TransferError(Error):
    """Transfers to the module failed during the call (the cached value stays as it was).
    count: the transfers that failed; last_error: the last of them."""

class DownloadError(Error):
    """The data of a download did not all go in. failure: the library's reason."""

class ClosedError(Error):
    """The object was disposed (Dispose, close or the end of a with block)."""
)";
}  // namespace

// Allocated and never deleted, so no destructor drops references to the Python classes at process
// exit, when the interpreter may already be gone.
Error_Classes& error_classes() {
    static Error_Classes* classes = new Error_Classes();  // lives as long as the interpreter
    return *classes;
}

void add_errors(py::module_& m) {
    py::dict scope;
    scope["__builtins__"] = py::module_::import("builtins");
    // Class statements take __module__ from this name, so tracebacks show zevra.Error.
    scope["__name__"] = "zevra";
    py::exec(CLASSES, scope);
    Error_Classes& c = error_classes();
    c.error = scope["Error"];
    c.not_found = scope["ModuleNotFoundError"];
    c.wrong_family = scope["WrongFamilyError"];
    c.transfer = scope["TransferError"];
    c.download = scope["DownloadError"];
    c.closed = scope["ClosedError"];
    for (const char* name : {"Error", "ModuleNotFoundError", "WrongFamilyError", "TransferError",
                             "DownloadError", "ClosedError"})
        m.attr(name) = scope[name];
    m.def(
        "set_silent",
        [](bool on) {
            // The old setting is handed back so that a caller can restore it afterwards.
            const bool before = error_classes().silent;
            error_classes().silent = on;
            return before;
        },
        py::arg("on") = true,
        "With True, calls raise nothing the library itself would not report (the library's own "
        "semantics: a missing module leaves the object unbound, failed transfers and downloads "
        "show only in transfer_failures and download_failure, a disposed object ignores calls); "
        "False (the default) raises them. Returns the previous setting.");
    m.def(
        "is_silent", [] { return error_classes().silent; },
        "True while set_silent(True) is in force.");
}

// Never returns: the instance is set as the pending Python error, which error_already_set then
// picks up. The attributes go in as keyword arguments of the class.
void raise_error(const py::object& cls, const std::string& message, const py::dict& attributes) {
    py::object e = cls(latin1(message), **attributes);
    PyErr_SetObject(cls.ptr(), e.ptr());
    throw py::error_already_set();
}

// Latin-1 maps each byte to the code point of the same value, so no byte sequence is refused.
py::str latin1(const std::string& text) {
    PyObject* s =
        PyUnicode_DecodeLatin1(text.data(), static_cast<Py_ssize_t>(text.size()), nullptr);
    if (!s) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(s);
}

// The reverse of latin1. A str with a character above U+00FF raises ValueError naming the first
// one, counted from 0: "a€" gives character 1 (U+20AC).
std::string latin1_bytes(const py::handle& text, const char* parameter) {
    if (!PyUnicode_Check(text.ptr()))
        throw py::type_error(std::string(parameter) + " takes str, not " +
                             py::str(text.get_type().attr("__name__")).cast<std::string>());
    PyObject* b = PyUnicode_AsLatin1String(text.ptr());
    if (!b) {
        // Drops the pending encoding error, since a ValueError with a clearer message replaces it.
        PyErr_Clear();
        // the first character outside Latin-1, for the message
        Py_ssize_t n = PyUnicode_GetLength(text.ptr());
        for (Py_ssize_t i = 0; i < n; ++i) {
            const Py_UCS4 c = PyUnicode_ReadChar(text.ptr(), i);
            if (c > 0xFF) {
                char at[96];
                std::snprintf(at, sizeof at, "character %zd (U+%04X)", static_cast<size_t>(i),
                              static_cast<unsigned>(c));
                throw py::value_error(std::string(parameter) + ": " + at +
                                      " is not in Latin-1, the library's character set");
            }
        }
        throw py::value_error(std::string(parameter) + ": not Latin-1 text");
    }
    // Copied with its explicit size, so embedded null characters survive, and before the bytes
    // object is released.
    std::string out(PyBytes_AS_STRING(b), static_cast<size_t>(PyBytes_GET_SIZE(b)));
    Py_DECREF(b);
    return out;
}

// Cases without a break rely on raise_error not returning.
void Outcome::raise(const MOL::API_Error& e, uint32_t failed, const std::string& last,
                    const std::string& what) {
    const Error_Classes& c = error_classes();
    py::dict attributes;
    using K = MOL::API_Error_Kind;
    switch (e.kind) {
        case K::Not_Found:
            attributes["sn"] = e.sn;
            raise_error(c.not_found, e.why, attributes);
        case K::Wrong_Family:
            attributes["sn"] = e.sn;
            raise_error(c.wrong_family, e.why, attributes);
        case K::Download:
            attributes["failure"] = latin1(e.why);
            raise_error(c.download, "download failed: " + e.why, attributes);
        case K::Refused:
            throw py::value_error(e.what + ": " + e.why);
        // Both kinds go on to the TransferError below, built from the failure count and the last
        // error text instead of e.
        case K::Transfer:
        case K::None:
            break;
    }
    attributes["count"] = failed;
    attributes["last_error"] = latin1(last);
    raise_error(c.transfer,
                what + ": " + std::to_string(failed) + (failed == 1 ? " transfer" : " transfers") +
                    " to the module failed, the last: " + last,
                attributes);
}

// Does not look at the silent setting; Handle::check_open tests it before calling.
void raise_closed(const std::string& what) {
    raise_error(error_classes().closed, what + ": the object is closed (Dispose was called)");
}

}  // namespace zevra_py
