#pragma once
// A simulated key opened through libfido2 as the program opens one: its
// manifest entry, fido_dev_new_with_info, fido_dev_open_with_info.
#include <fido.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>

#include "sim/Sim.h"

namespace simtest {

struct DevFree {
    void operator()(fido_dev_t* dev) const {
        fido_dev_close(dev);
        fido_dev_free(&dev);
    }
};
using Dev = std::unique_ptr<fido_dev_t, DevFree>;

// Key `index` opened, or none; `result`, where given, gets the open's result.
inline Dev openSimKey(std::size_t index = 0, int* result = nullptr) {
    fido_dev_info_t* list = fido_dev_info_new(15);
    size_t found = 0;
    EXPECT_EQ(fido_dev_info_manifest(list, 15, &found), FIDO_OK);
    Dev dev;
    for (size_t i = 0; i < found; ++i) {
        const fido_dev_info_t* di = fido_dev_info_ptr(list, i);
        if (fido_dev_info_path(di) != sim::keyPath(index)) continue;
        dev.reset(fido_dev_new_with_info(di));
        const int r = fido_dev_open_with_info(dev.get());
        if (result) *result = r;
        if (r != FIDO_OK) dev.reset();
    }
    fido_dev_info_free(&list, found);
    return dev;
}

}  // namespace simtest
