// Pieces every class of the zevra Python module shares: the one-thread guard
// of an object, the wrapper that owns one API object, the properties made
// from the class's property table, and the long operations that run without
// the interpreter lock and can be stopped between transfers.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <zevra/Property_Table.h>
#include <zevra/Zevra_API.h>

#include "Errors.h"

namespace zevra_py {

namespace py = pybind11;

// A log or the traffic trace could not be written as asked: raises OSError
// with the library's first output failure, once (again only after
// Zevra_API.output_errors_clear and a new failure).
inline void raise_output_error() {
    static bool raised = false;
    const uint32_t failures = MOL::Zevra_API::output_error_count();
    if (failures == 0) raised = false;
    if (failures == 0 || raised) return;
    raised = true;
    PyErr_SetString(PyExc_OSError, MOL::Zevra_API::output_error().c_str());
    throw py::error_already_set();
}

// Held while a scope lasts: leave() of its owner when it ends (once, also
// after a move).
template <class Owner>
class Held {
  public:
    explicit Held(Owner* o) : o_(o) {}
    Held(Held&& other) noexcept : o_(other.o_) { other.o_ = nullptr; }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held& operator=(Held&&) = delete;
    ~Held() {
        if (o_) o_->leave();
    }

  private:
    Owner* o_;
};

// The library is used from one thread at a time: it keeps process-wide
// state (the log folder, the virtual bus, the time source) without locks.
// Every call into it holds this lock; the thread holding it may enter
// again, another thread waits (without the interpreter lock, so that a
// long operation's progress callback can still run).
class Library_Lock {
  public:
    using Scope = Held<Library_Lock>;

    static Library_Lock& instance() {
        static Library_Lock lock;
        return lock;
    }

    // Called with the interpreter lock held.
    Scope enter() {
        const std::thread::id me = std::this_thread::get_id();
        if (owner_.load() != me) {
            std::unique_lock<std::mutex> l(m_, std::try_to_lock);
            if (!l.owns_lock() || owner_.load() != std::thread::id()) {
                if (l.owns_lock()) l.unlock();
                py::gil_scoped_release nogil;
                l.lock();
                free_.wait(l, [this] { return owner_.load() == std::thread::id(); });
            }
            owner_.store(me);
        }
        ++depth_;
        return Scope(this);
    }

    void leave() {
        if (--depth_ > 0) return;
        {
            std::lock_guard<std::mutex> l(m_);
            owner_.store(std::thread::id());
        }
        free_.notify_one();
    }

  private:
    std::mutex m_;
    std::condition_variable free_;
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;  // changed only by the owning thread
};

inline Library_Lock::Scope library() {
    return Library_Lock::instance().enter();
}

// Use of one object from one thread at a time: another thread gets a
// RuntimeError instead of racing the object model. While a long operation
// runs, the object refuses its own thread too (its progress callback would
// otherwise send commands into the middle of the operation). The holding
// thread may enter again otherwise (a method built on other members).
// Entering the object also takes the library lock.
class Use_Guard {
  public:
    using Scope = Held<Use_Guard>;
    void leave() {
        if (--depth_ == 0) owner_.store(std::thread::id());
    }
    // The object's scope, then the library's; released in reverse order.
    struct Both {
        Scope object;
        Library_Lock::Scope lib;
    };

    Both enter(const char* what) {
        Scope object = enter_object(what);
        return Both{std::move(object), library()};
    }
    // Marks the object busy with a long operation while the result lives.
    struct Busy {
        Use_Guard* g;
        ~Busy() { g->busy_ = false; }
    };
    Busy long_operation() {
        busy_ = true;
        return Busy{this};
    }

  private:
    Scope enter_object(const char* what) {
        const std::thread::id me = std::this_thread::get_id();
        if (owner_.load() == me && busy_)
            throw std::runtime_error(
                std::string("zevra.") + what +
                ": the object is busy with a long operation (its progress callback gets "
                "the percentage; use the object when the operation has returned)");
        if (owner_.load() != me) {
            std::thread::id none;
            if (!owner_.compare_exchange_strong(none, me))
                throw std::runtime_error(
                    std::string("zevra.") + what +
                    ": the object is in use by another thread (use one object from one "
                    "thread at a time)");
        }
        ++depth_;
        return Scope(this);
    }

    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;      // changed only by the owning thread
    bool busy_ = false;  // likewise
};

// A Python object of an API class: owns the API object, guards it. Tag
// tells apart two Python classes over one API class (DST over DSMX).
template <class A, int Tag = 0>
struct Handle {
    using api_type = A;
    const char* cls;
    std::unique_ptr<A> api;
    Use_Guard guard;
    bool closed = false;  // Dispose was called
    explicit Handle(const char* c, std::unique_ptr<A> a) : cls(c), api(std::move(a)) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // The object model goes away under the library lock as well.
    ~Handle() {
        auto scope = library();
        api.reset();
    }
    Use_Guard::Both enter() { return guard.enter(cls); }
    A& operator*() { return *api; }
    // "zevra.AWG_API.name", for messages.
    std::string what(const char* name) const { return std::string("zevra.") + cls + "." + name; }
    // ClosedError once disposed (nothing while silent: the library ignores the call).
    void check_open(const char* name) const {
        if (closed && !error_classes().silent) raise_closed(what(name));
    }
};

// ---------------------------------------------------------------- properties

// Texts the module hands out as docstrings live as long as the module.
inline const char* keep(std::string text) {
    static std::deque<std::string> texts;
    texts.push_back(std::move(text));
    return texts.back().c_str();
}

inline py::object to_python(const MOL::Property_Value& v) {
    using T = MOL::Property_Type;
    switch (v.type) {
        case T::Bool:
            return py::bool_(v.b);
        case T::I16:
        case T::I32:
            return py::int_(v.i);
        case T::F64:
            return py::float_(v.d);
        case T::Text:
            return latin1(v.text);
        default:
            return py::int_(v.u);
    }
}

inline const char* python_type(MOL::Property_Type t) {
    using T = MOL::Property_Type;
    switch (t) {
        case T::Bool:
            return "bool";
        case T::F64:
            return "float";
        case T::Text:
            return "str";
        default:
            return "int";
    }
}

// The value as the shell would read it: a Python value of the row's kind
// becomes the text the shell parses, so both refuse alike and say the same.
// A str is taken as typed (as at the shell prompt).
inline std::string value_text(const char* name, MOL::Property_Type type, const py::handle& value) {
    using T = MOL::Property_Type;
    if (py::isinstance<py::str>(value)) return latin1_bytes(value, name);
    const bool is_bool = py::isinstance<py::bool_>(value);
    const bool is_int = py::isinstance<py::int_>(value);
    const bool is_float = py::isinstance<py::float_>(value);
    if (type == T::Bool && (is_bool || is_int)) {
        if (is_bool) return value.cast<bool>() ? "true" : "false";
        return py::str(value).cast<std::string>();
    }
    if (type == T::F64 && (is_int || is_float))
        return py::repr(py::float_(value.cast<double>())).cast<std::string>();
    if (type != T::Text && type != T::Bool && type != T::F64 && (is_int || is_float)) {
        if (is_bool) return value.cast<bool>() ? "1" : "0";
        return py::str(value).cast<std::string>();
    }
    throw py::type_error(std::string(name) + " takes " + python_type(type) + ", not " +
                         py::str(value.get_type().attr("__name__")).cast<std::string>());
}

template <class H, class A>
py::object property_get(H& h, const MOL::Property<A>& row) {
    if (!row.get) throw py::attribute_error(std::string(row.name) + " can only be set");
    h.check_open(row.name);
    auto scope = h.enter();
    Outcome before(*h.api);
    py::object value = to_python(row.get(*h.api));
    before.check(*h.api, h.what(row.name));
    return value;
}

template <class H, class A>
void property_set(H& h, const MOL::Property<A>& row, const py::handle& value) {
    if (!row.set) throw py::attribute_error(std::string(row.name) + " can only be read");
    const std::string text = value_text(row.name, row.type, value);
    MOL::Property_Handle check{row.name, row.type,  row.tier,        {},
                               {},       row.check, row.description, row.unit};
    MOL::Property_Value v;
    std::string why;
    if (!MOL::property_parse(check, text, v, why))
        throw py::value_error(MOL::property_refusal(row.name, row.type, text, why));
    h.check_open(row.name);
    auto scope = h.enter();
    A& api = *h.api;
    Outcome before(api);
    // The value before, read with the connection held (a getter that asks
    // the module reads nothing then, and its value needs no undoing).
    std::optional<MOL::Property_Value> old;
    const bool undo = row.get && api.get_is_bound() && !error_classes().silent;
    if (undo) {
        api.hold_transfers();
        old = row.get(api);
        api.resume_transfers();
    }
    row.set(api, v);
    // Transfers failed: the module did not get the value, so the object
    // keeps the one it had (set back with the connection held, nothing sent).
    if (old && before.transfers_failed(api)) {
        api.hold_transfers();
        row.set(api, *old);
        api.resume_transfers();
    }
    raise_output_error();
    before.check(api, h.what(row.name));
}

template <class A>
const MOL::Property<A>& property_row(const std::string& name) {
    const MOL::Property<A>* row = A::property_table().find(name);
    if (!row) throw py::key_error("unknown property '" + name + "' (:help lists them)");
    return *row;
}

// The docstring of a row: its description and unit, then type, access, tier.
template <class A>
std::string property_doc(const MOL::Property<A>& row) {
    std::string access = row.get && row.set ? "read/write" : row.get ? "read-only" : "write-only";
    return MOL::property_help(row.description, row.unit) + "\n\n" +
           MOL::property_type_name(row.type) + ", " + access + ", " +
           MOL::property_tier_name(row.tier);
}

// Every row of the table as an attribute (unless a method of the class
// takes the name: such a row stays reachable in the item form), and the
// item form obj["name"] for every row.
template <class H>
void add_properties(py::class_<H>& cls, const std::set<std::string>& methods) {
    using A = typename H::api_type;
    std::vector<py::tuple> listing;
    for (const MOL::Property<A>& row : A::property_table().rows()) {
        const MOL::Property<A>* r = &row;
        const bool attribute = methods.count(row.name) == 0;
        if (attribute) {
            py::cpp_function fget([r](H& h) { return property_get(h, *r); });
            py::cpp_function fset([r](H& h, py::object v) { property_set(h, *r, v); });
            cls.def_property(row.name, fget, fset, keep(property_doc(row)));
        }
        listing.push_back(py::make_tuple(row.name, MOL::property_type_name(row.type),
                                         python_type(row.type), MOL::property_tier_name(row.tier),
                                         bool(row.get), bool(row.set), row.description, row.unit,
                                         attribute));
    }
    cls.def(
        "__getitem__",
        [](H& h, const std::string& name) { return property_get(h, property_row<A>(name)); },
        "The property of that name (every row of the property table).");
    cls.def(
        "__setitem__",
        [](H& h, const std::string& name, py::object v) {
            property_set(h, property_row<A>(name), v);
        },
        "Sets the property of that name; a refused value raises ValueError.");
    cls.def("__contains__",
            [](H&, const std::string& name) { return A::property_table().find(name) != nullptr; });
    cls.def_static(
        "property_names",
        [] {
            std::vector<std::string> names;
            for (const MOL::Property<A>& row : A::property_table().rows())
                names.emplace_back(row.name);
            return names;
        },
        "The names of every row of the class's property table.");
    // (name, table type, Python type, tier, readable, writable, description,
    // unit, is an attribute): what the type stubs are written from.
    cls.attr("_property_rows") = py::cast(listing);
}

// ---------------------------------------------------------------- long operations

// Runs op without the interpreter lock. After every transfer to the module
// the watch takes the lock back for a moment: it hands a changed percentage
// to progress(percent) and looks for a pending signal (Ctrl-C). A signal, or
// an exception raised by the callback, stops the operation after the
// current transfer; it is raised once op has returned and the object has
// been made ready for the next operation.
template <class H, class Op, class Percent>
void run_long(H& h, const py::object& progress, Op op, Percent percent) {
    using A = typename H::api_type;
    auto scope = h.enter();
    A& api = *h.api;
    std::optional<py::error_already_set> failure;
    auto busy = h.guard.long_operation();
    int last = -1;
    const bool report = !progress.is_none();
    auto tell = [&]() -> bool {
        if (PyErr_CheckSignals() != 0) {
            failure.emplace();
            return false;
        }
        const int p = static_cast<int>(percent(api));
        if (report && p != last) {
            last = p;
            try {
                progress(p);
            } catch (py::error_already_set& e) {
                failure.emplace(std::move(e));
                return false;
            }
        }
        return true;
    };
    api.resume_transfers();
    api.set_transfer_watch([&]() -> bool {
        py::gil_scoped_acquire gil;
        return tell();
    });
    {
        py::gil_scoped_release nogil;
        op(api);
    }
    api.set_transfer_watch({});
    api.resume_transfers();
    if (failure) throw *failure;
    if (report && static_cast<int>(percent(api)) != last) progress(static_cast<int>(percent(api)));
    raise_output_error();
}

}  // namespace zevra_py
