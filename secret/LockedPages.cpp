// Page locks for the PIN's storage. mlock does not count: one munlock undoes
// any number of mlocks of a page. Blocks of the heap share pages, so each
// page's users are counted here and the page is unlocked with its last user.
#include "secret/LockedPages.h"

#include <cstdint>
#include <mutex>

#include "platform/Platform.h"

namespace {

struct LockedPage {
    const char* address = nullptr;  // nullptr: a free entry
    std::uint32_t users = 0;
};

// A PIN needs a page or two at a time; beyond this many pages, blocks are
// simply not locked.
constexpr std::size_t kMaxLockedPages = 64;
LockedPage lockedPages[kMaxLockedPages];
std::mutex lockedPagesMutex;

// Calls visit with the start of each page that holds a byte of the block.
template <class Visit>
void forEachPage(const void* block, std::size_t size, Visit visit) {
    if (block == nullptr || size == 0) return;
    const std::size_t pageSize = platform::pageSize();
    const char* start = static_cast<const char*>(block);
    const char* page = start - reinterpret_cast<std::uintptr_t>(start) % pageSize;
    for (; page < start + size; page += pageSize) visit(page);
}

LockedPage* find(const char* address) {
    for (LockedPage& entry : lockedPages) {
        if (entry.address == address) return &entry;
    }
    return nullptr;
}

}  // namespace

void lockPages(void* block, std::size_t size) noexcept {
    const std::lock_guard<std::mutex> guard(lockedPagesMutex);
    forEachPage(block, size, [](const char* page) {
        if (LockedPage* entry = find(page)) {
            ++entry->users;
        } else if (LockedPage* free = find(nullptr)) {
            if (platform::lockPage(page)) *free = {page, 1};
        }
    });
}

void unlockPages(void* block, std::size_t size) noexcept {
    const std::lock_guard<std::mutex> guard(lockedPagesMutex);
    forEachPage(block, size, [](const char* page) {
        LockedPage* entry = find(page);
        if (entry == nullptr || --entry->users != 0) return;
        platform::unlockPage(page);
        *entry = {};
    });
}
