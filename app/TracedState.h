#pragma once
// Base of the machine's states: traces every entry and exit by name.
#include <string>

#include <boost/msm/front/states.hpp>

#include "app/Trace.h"
#include "app/VisitableState.h"

struct TracedState : boost::msm::front::state<VisitableState_> {
    void traceEntry() const { Trace((" --> " + name()).c_str()); }
    void traceExit() const { Trace((" <-- " + name()).c_str()); }

    template <class Ev, class Machine>
    void on_entry(const Ev&, Machine&) {
        traceEntry();
    }
    template <class Ev, class Machine>
    void on_exit(const Ev&, Machine&) {
        traceExit();
    }
};
