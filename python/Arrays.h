// The waveform arrays of the zevra module: samples and memory words of a
// definition file (zevra.samples, zevra.words), of a bound AWG module's
// current waveform, and the virtual module (zevra.sim).
#pragma once

#include "Families.h"

#include <zevra/AWG_API.h>

namespace zevra_py {

void add_arrays(py::module_& m);
void add_sim(py::module_& m);
void add_awg_arrays(Class_Builder<Handle<MOL::AWG::AWG_API>>& b);

}  // namespace zevra_py
