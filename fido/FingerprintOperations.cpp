// The fingerprint sensor's calls. Every libfido2 object is freed, and the key
// closed, on every way out; the PIN's copy is overwritten last.
#include <memory>

#include <fido.h>
#include <fido/bio.h>

#include "fido/Exception.h"
#include "fido/Fingerprints.h"
#include "fido/LibraryText.h"
#include "fido/PinCopy.h"

namespace Fido {

namespace {

struct BioInfoFree {
    void operator()(fido_bio_info_t* i) const noexcept { fido_bio_info_free(&i); }
};
struct BioArrayFree {
    void operator()(fido_bio_template_array_t* a) const noexcept { fido_bio_template_array_free(&a); }
};
using TemplatePtr = std::unique_ptr<fido_bio_template_t, BioTemplateFree>;

TemplatePtr templateWithId(const std::vector<unsigned char>& id) {
    TemplatePtr t(fido_bio_template_new());
    if (!t) throw Exception("fido_bio_template_new", "unable to allocate memory");
    const int r = fido_bio_template_set_id(t.get(), id.data(), id.size());
    if (r != FIDO_OK) throwError("fido_bio_template_set_id", r);
    return t;
}

std::vector<unsigned char> idOf(const fido_bio_template_t* t) {
    const unsigned char* id = fido_bio_template_id_ptr(t);
    if (id == nullptr) return {};
    return {id, id + fido_bio_template_id_len(t)};
}

}  // namespace

SensorInfo readSensorInfo(const Device& device) {
    std::unique_ptr<fido_bio_info_t, BioInfoFree> info(fido_bio_info_new());
    if (!info) throw Exception("fido_bio_info_new", "unable to allocate memory");
    fido_dev_t* dev = device.handle.get();
    OpenKey key(dev);
    const int r = fido_bio_dev_get_info(dev, info.get());
    key.close();
    if (r != FIDO_OK) throwError("fido_bio_dev_get_info", r);
    return {fido_bio_info_type(info.get()), fido_bio_info_max_samples(info.get())};
}

std::vector<Fingerprint> readFingerprints(const Device& device, std::string_view pin) {
    const PinCopy pinCopy(pin, "fido_bio_dev_get_template_array");
    std::unique_ptr<fido_bio_template_array_t, BioArrayFree> array(fido_bio_template_array_new());
    if (!array) throw Exception("fido_bio_template_array_new", "unable to allocate memory");
    fido_dev_t* dev = device.handle.get();
    OpenKey key(dev);
    const int r = fido_bio_dev_get_template_array(dev, array.get(), pinCopy.c_str());
    key.close();
    // CTAP 2.1: a sensor without a fingerprint answers CTAP2_ERR_INVALID_OPTION.
    if (r == FIDO_ERR_INVALID_OPTION) return {};
    if (r != FIDO_OK) throwError("fido_bio_dev_get_template_array", r);
    std::vector<Fingerprint> found;
    for (std::size_t i = 0; i < fido_bio_template_array_count(array.get()); ++i) {
        const fido_bio_template_t* t = fido_bio_template(array.get(), i);
        found.push_back({idOf(t), orEmpty(fido_bio_template_name(t))});
    }
    return found;
}

void renameFingerprint(const Device& device, const std::vector<unsigned char>& id, const std::string& name,
                       std::string_view pin) {
    const PinCopy pinCopy(pin, "fido_bio_dev_set_template_name");
    const TemplatePtr t = templateWithId(id);
    int r = fido_bio_template_set_name(t.get(), name.c_str());
    if (r != FIDO_OK) throwError("fido_bio_template_set_name", r);
    fido_dev_t* dev = device.handle.get();
    OpenKey key(dev);
    r = fido_bio_dev_set_template_name(dev, t.get(), pinCopy.c_str());
    key.close();
    if (r != FIDO_OK) throwError("fido_bio_dev_set_template_name", r);
}

void removeFingerprint(const Device& device, const std::vector<unsigned char>& id, std::string_view pin) {
    const PinCopy pinCopy(pin, "fido_bio_dev_enroll_remove");
    const TemplatePtr t = templateWithId(id);
    fido_dev_t* dev = device.handle.get();
    OpenKey key(dev);
    const int r = fido_bio_dev_enroll_remove(dev, t.get(), pinCopy.c_str());
    key.close();
    if (r != FIDO_OK) throwError("fido_bio_dev_enroll_remove", r);
}

Enrollment::Enrollment(const Device& device)
    : device(device), tmpl(fido_bio_template_new()), enroll(fido_bio_enroll_new()) {
    if (!tmpl) throw Exception("fido_bio_template_new", "unable to allocate memory");
    if (!enroll) throw Exception("fido_bio_enroll_new", "unable to allocate memory");
    key = std::make_unique<OpenKey>(device.handle.get());
}

void Enrollment::reopen() {
    key.reset();
    key = std::make_unique<OpenKey>(device.handle.get());
}

Sample Enrollment::begin(std::string_view pin, std::uint32_t timeoutMs) {
    const PinCopy pinCopy(pin, "fido_bio_dev_enroll_begin");
    if (!key) throw NotOpenedException("fido_bio_dev_enroll_begin", "the key is closed");
    // A first sample asked for again (its time ran out) starts afresh: the
    // object of the first holds its token, which libfido2 will not replace.
    enroll.reset(fido_bio_enroll_new());
    if (!enroll) throw Exception("fido_bio_enroll_new", "unable to allocate memory");
    const int r = fido_bio_dev_enroll_begin(device.handle.get(), tmpl.get(), enroll.get(), timeoutMs, pinCopy.c_str());
    if (r != FIDO_OK) throwError("fido_bio_dev_enroll_begin", r);
    return {fido_bio_enroll_last_status(enroll.get()), fido_bio_enroll_remaining_samples(enroll.get())};
}

Sample Enrollment::next(std::uint32_t timeoutMs) {
    if (!key) throw NotOpenedException("fido_bio_dev_enroll_continue", "the key is closed");
    const int r = fido_bio_dev_enroll_continue(device.handle.get(), tmpl.get(), enroll.get(), timeoutMs);
    if (r != FIDO_OK) throwError("fido_bio_dev_enroll_continue", r);
    return {fido_bio_enroll_last_status(enroll.get()), fido_bio_enroll_remaining_samples(enroll.get())};
}

void Enrollment::cancel() {
    if (!key) throw NotOpenedException("fido_bio_dev_enroll_cancel", "the key is closed");
    const int r = fido_bio_dev_enroll_cancel(device.handle.get());
    if (r != FIDO_OK) throwError("fido_bio_dev_enroll_cancel", r);
}

std::vector<unsigned char> Enrollment::templateId() const { return idOf(tmpl.get()); }

}  // namespace Fido
