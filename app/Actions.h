/*
 * Chooses between rows by an event's list, and records or announces what a transition brings.
 * Boost.MSM tests the guard first, then runs the action after the source state's exit and before
 * the target's entry, so the target already finds the stored list or index. A selected index
 * counts into the stored list, so the list has to be stored before the index that refers to it.
 */
#pragma once
// Guards and actions of the transition table. Guards look at the event alone;
// actions are the only writers of the machine's data.
#include <iostream>
#include <utility>

#include "app/Events.h"
#include "ui/DeviceListScreens.h"
#include "ui/KeyHelpNotice.h"
#include "ui/OutcomeScreens.h"

struct ListNotEmpty {
    template <class Ev, class Machine, class Source, class Target>
    bool operator()(const Ev& event, Machine&, Source&, Target&) const {
        return !event.list.empty();
    }
};

// The complement of ListNotEmpty: for one list exactly one of the two holds, so a pair of rows
// guarded by them never competes and never leaves the event without a row.
struct ListEmpty {
    template <class Ev, class Machine, class Source, class Target>
    bool operator()(const Ev& event, Machine&, Source&, Target&) const {
        return event.list.empty();
    }
};

// The event is the machine's own copy, so its list is moved, not copied.
struct StoreDevices {
    template <class Ev, class Machine, class Source, class Target>
    void operator()(const Ev& event, Machine& machine, Source&, Target&) const {
        // Destroys the previous list first. selectedDevice keeps its old value until SelectDevice
        // overwrites it, and the table passes through SelectDevice before ActiveDevice reads the
        // new list.
        machine.devices.reset();
        machine.devices = std::move(const_cast<Ev&>(event).list);
    }
};

struct StoreCredentials {
    template <class Ev, class Machine, class Source, class Target>
    void operator()(const Ev& event, Machine& machine, Source&, Target&) const {
        // The target's entry gets the same event with its list already moved out, so it has to
        // read machine.credentials.
        machine.credentials.reset();
        machine.credentials = std::move(const_cast<Ev&>(event).list);
    }
};

struct SelectDevice {
    template <class Machine, class Source, class Target>
    void operator()(const Event::ItemSelected& event, Machine& machine, Source&, Target&) const {
        // The bounds check waits for activeDevice(): with two devices, index 2 is stored here and
        // throws std::out_of_range there.
        machine.selectedDevice = event.index;
    }
};

struct SelectCredential {
    template <class Machine, class Source, class Target>
    void operator()(const Event::ItemSelected& event, Machine& machine, Source&, Target&) const {
        machine.selectedCredential = event.index;
    }
};

template <class Interactor>
struct WriteClosingNotice {
    template <class Machine, class Source, class Target>
    void operator()(const Event::UnknownError& event, Machine&, Source&, Target&) const {
        writeClosingNotice<Interactor>(event.message);
    }
};

template <class Interactor>
struct WriteSelectedDevice {
    template <class Machine, class Source, class Target>
    void operator()(const Event::DeviceChecked&, Machine& machine, Source&, Target&) const {
        writeSelectedDeviceHeader<Interactor>(machine.activeDevice());
    }
    template <class Machine, class Source, class Target>
    void operator()(const Event::DeviceCheckFailed& event, Machine& machine, Source&, Target&) const {
        // devices is still the list the index was chosen from, because a new enumeration starts
        // only with the target's entry.
        writeSelectedDeviceHeader<Interactor>(machine.activeDevice(), event.status);
        // Where another command helps, standard error says which.
        writeKeyHelp(std::cerr, machine.activeDevice().serialNumber, event.status);
    }
};
