#pragma once
// Everything one state hands on to a later one. Written only by transition
// actions; every read of one element is bounds-checked, so an index outside
// its list throws std::out_of_range and a missing field
// std::bad_optional_access.
#include <cstddef>
#include <optional>
#include <vector>

#include <boost/msm/front/states.hpp>

#include "app/VisitableState.h"

template <class Provider>
class ApplicationDataStorage : public boost::msm::front::state<VisitableState_> {
public:
    using Device = typename Provider::Device;
    using Credential = typename Provider::Credential;

    std::optional<std::vector<Device>> devices;
    std::optional<std::size_t> selectedDevice;
    std::optional<std::vector<Credential>> credentials;
    std::optional<std::size_t> selectedCredential;

    const Device& activeDevice() const { return devices.value().at(selectedDevice.value()); }
    const Credential& activeCredential() const { return credentials.value().at(selectedCredential.value()); }
};
