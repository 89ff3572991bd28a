#pragma once
// Base of every state and of the machine's data: each reports its name.
#include <string>

class VisitableState_ {
public:
    virtual ~VisitableState_() = default;
    virtual std::string name() const = 0;
    void accept(std::string& out) const { out = name(); }
};
