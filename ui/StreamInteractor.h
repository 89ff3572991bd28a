#pragma once
// Names the input and output streams through which the screens talk to the
// user. The program binds it to std::cin and std::cout.
#include <istream>
#include <ostream>

template <std::istream& In, std::ostream& Out>
struct StreamInteractor {
    static std::istream& in() { return In; }
    static std::ostream& out() { return Out; }
};
