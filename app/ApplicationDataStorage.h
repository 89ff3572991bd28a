#pragma once
// Everything one state hands on to a later one. Written only by transition
// actions; every read of one element is bounds-checked, so an index outside
// its list throws std::out_of_range and a missing field
// std::bad_optional_access.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include <boost/msm/front/states.hpp>

#include "app/VisitableState.h"

template <class Provider>
class ApplicationDataStorage : public boost::msm::front::state<VisitableState_> {
public:
    using Device = typename Provider::Device;
    using Credential = typename Provider::Credential;

    std::optional<std::vector<Device>> devices;
    std::optional<std::uint64_t> selectedDevice;
    std::optional<std::vector<Credential>> credentials;
    std::optional<std::uint64_t> selectedCredential;

    const Device& activeDevice() const { return element(devices.value(), selectedDevice.value()); }
    const Credential& activeCredential() const { return element(credentials.value(), selectedCredential.value()); }

private:
    // An index has 64 bits on every system, a list's size only 32 on a 32-bit
    // one: the index is compared with the size before it is narrowed, so a
    // large index can never wrap onto an element.
    template <class T>
    static const T& element(const std::vector<T>& list, std::uint64_t index) {
        if (index >= list.size()) throw std::out_of_range("index outside its list");
        return list[static_cast<typename std::vector<T>::size_type>(index)];
    }
};
