/*
 * Wires the states into one dialogue: list the keys, choose one, check it, ask for its PIN, read
 * its credentials and, if wanted, delete one. An event raised in a state's entry is queued and
 * handled after the running transition ends, so no state is entered while another is still being
 * entered. Lists and indexes pass between states through ApplicationDataStorage, while the PIN
 * passes inside PinEntered. After a deletion the path returns to ActiveDevice, which checks the
 * same key again and leads through a new PIN entry to a freshly read credential list. Finish has
 * no outgoing row.
 */
#pragma once
// The application state machine: 16 states, 15 events, 40 rows. Every state's
// entry shows one screen or performs one key operation and raises exactly one
// event; this table alone decides what comes next.
#include <exception>
#include <string>

#include <boost/mpl/vector.hpp>
#include <boost/msm/back/state_machine.hpp>
#include <boost/msm/front/functor_row.hpp>
#include <boost/msm/front/state_machine_def.hpp>

#include "app/Actions.h"
#include "app/ApplicationDataStorage.h"
#include "app/DeviceStates.h"
#include "app/Events.h"
#include "app/PinStates.h"
#include "app/ScreenStates.h"
#include "app/Trace.h"

// The second argument makes ApplicationDataStorage a base of the machine, which is how actions and
// entries reach devices or activeDevice() through their Machine parameter. Interactor is handed to
// the states that show screens, Provider to those that work on a key. MSM finds a row by the
// event's type: EnumDevices_ raises FinishedDeviceEnumeration_ for Provider::Device, and
// DevicesFound below names that same type through D. If the two differed, the event would end in
// no_transition and the machine would stay in EnumDevices with nothing further raised by its
// entry.
template <class Interactor, class Provider>
struct Application_
    : boost::msm::front::state_machine_def<Application_<Interactor, Provider>, ApplicationDataStorage<Provider>> {
    // Overrides the virtual name() that comes in through ApplicationDataStorage and its
    // VisitableState_ base, so the machine as a whole has a name just as EnumDevices_ and
    // ActiveDevice_ have theirs.
    std::string name() const override { return "Application"; }

    // MSM calls this from start(), ahead of the entry of initial_state. On a first start both
    // lists and both indexes are still empty optionals, so activeDevice() or activeCredential()
    // called from here would throw std::bad_optional_access.
    template <class Ev, class Machine>
    void on_entry(const Ev&, Machine&) {
        Trace("Enter state machine");
    }
    // MSM calls this from stop(), after the active state's own exit. A move to Finish is a
    // transition inside the machine and does not by itself run this, so work that has to follow an
    // Exit event cannot rely on being placed here.
    template <class Ev, class Machine>
    void on_exit(const Ev&, Machine&) {
        Trace("Exit state machine");
    }

    // An event without a row in the current state is dropped silently.
    template <class Machine, class Ev>
    void no_transition(const Ev&, Machine&, int) {}
    // A standard exception that leaves a transition ends that event silently.
    template <class Machine, class Ev>
    void exception_caught(const Ev&, Machine&, std::exception&) {}

    using D = typename Provider::Device;
    using C = typename Provider::Credential;

    using EnumDevices = EnumDevices_<Provider>;
    using EmptyDeviceList = EmptyDeviceList_<Interactor>;
    using DeviceSelection = DeviceSelection_<Interactor>;
    using ActiveDevice = ActiveDevice_<Provider>;
    using PinEnterForCredEnum = PinEnterForCredEnum_<Interactor>;
    using GetCredentials = GetCredentials_<Provider>;
    using WrongPinCredEnum = WrongPinCredEnum_<Interactor>;
    using AuthFail = AuthFail_<Interactor>;
    using EmptyCredentialList = EmptyCredentialList_<Interactor>;
    using CredentialSelection = CredentialSelection_<Interactor>;
    using CredentialFullInformation = CredentialFullInformation_<Interactor>;
    using PinEnterForCredDelete = PinEnterForCredDelete_<Interactor>;
    using DeleteCredential = DeleteCredential_<Provider>;
    using WrongPinCredDelete = WrongPinCredDelete_<Interactor>;
    using DeleteCredentialReport = DeleteCredentialReport_<Interactor>;

    using initial_state = EnumDevices;

    // Action and Guard default to none, so a row with three arguments fires unconditionally and
    // changes no stored data. A list of two keys passes ListNotEmpty, is stored and opens
    // DeviceSelection; an empty one goes to EmptyDeviceList without replacing the stored list. The
    // rows into GetCredentials and DeleteCredential all take PinEntered, the event that carries
    // the PIN; a row on another event would arrive without one. An MPL vector holds 20 elements by
    // default, so 40 rows need BOOST_MPL_LIMIT_VECTOR_SIZE raised before the first Boost header,
    // and a row beyond the limit does not compile.
    template <class Source, class Ev, class Target, class Action = boost::msm::front::none,
              class Guard = boost::msm::front::none>
    using Row = boost::msm::front::Row<Source, Ev, Target, Action, Guard>;
    using none = boost::msm::front::none;
    using DevicesFound = Event::FinishedDeviceEnumeration_<D>;
    using CredentialsRead = Event::SuccessfulCredEnumeration_<C>;

    // Rows are grouped by source state in the order of the state numbers.
    // The table is aligned by hand, one row a line, so clang-format leaves it alone.
    // clang-format off
    struct transition_table : boost::mpl::vector<
        //   Start                       Event                            Next                        Action                           Guard
        Row< EnumDevices,                DevicesFound,                    DeviceSelection,            StoreDevices,                    ListNotEmpty >,
        Row< EnumDevices,                DevicesFound,                    EmptyDeviceList,            none,                            ListEmpty    >,
        Row< EnumDevices,                Event::UnknownError,             Finish,                     WriteClosingNotice<Interactor>,  none         >,
        Row< EmptyDeviceList,            Event::Back,                     EnumDevices                                                               >,
        Row< EmptyDeviceList,            Event::Exit,                     Finish                                                                    >,
        Row< DeviceSelection,            Event::ItemSelected,             ActiveDevice,               SelectDevice,                    none         >,
        Row< DeviceSelection,            Event::Back,                     EnumDevices                                                               >,
        Row< DeviceSelection,            Event::Exit,                     Finish                                                                    >,
        Row< ActiveDevice,               Event::DeviceChecked,            PinEnterForCredEnum,        WriteSelectedDevice<Interactor>, none         >,
        Row< ActiveDevice,               Event::DeviceCheckFailed,        EnumDevices,                WriteSelectedDevice<Interactor>, none         >,
        Row< ActiveDevice,               Event::Back,                     EnumDevices                                                               >,
        Row< PinEnterForCredEnum,        Event::PinEntered,               GetCredentials                                                            >,
        Row< GetCredentials,             CredentialsRead,                 CredentialSelection,        StoreCredentials,                ListNotEmpty >,
        Row< GetCredentials,             CredentialsRead,                 EmptyCredentialList,        none,                            ListEmpty    >,
        Row< GetCredentials,             Event::WrongPinEntered,          WrongPinCredEnum                                                          >,
        Row< GetCredentials,             Event::AuthentificationFailed,   AuthFail                                                                  >,
        Row< WrongPinCredEnum,           Event::TriedAgain,               PinEnterForCredEnum                                                       >,
        Row< WrongPinCredEnum,           Event::Back,                     EnumDevices                                                               >,
        Row< WrongPinCredEnum,           Event::Exit,                     Finish                                                                    >,
        Row< AuthFail,                   Event::Back,                     EnumDevices                                                               >,
        Row< AuthFail,                   Event::Exit,                     Finish                                                                    >,
        Row< EmptyCredentialList,        Event::Back,                     EnumDevices                                                               >,
        Row< EmptyCredentialList,        Event::Exit,                     Finish                                                                    >,
        Row< CredentialSelection,        Event::ItemSelected,             PinEnterForCredDelete,      SelectCredential,                none         >,
        Row< CredentialSelection,        Event::ShowFullId,               CredentialFullInformation                                                 >,
        Row< CredentialSelection,        Event::Back,                     EnumDevices                                                               >,
        Row< CredentialSelection,        Event::Exit,                     Finish                                                                    >,
        Row< CredentialFullInformation,  Event::ItemSelected,             PinEnterForCredDelete,      SelectCredential,                none         >,
        Row< CredentialFullInformation,  Event::Back,                     EnumDevices                                                               >,
        Row< CredentialFullInformation,  Event::Exit,                     Finish                                                                    >,
        Row< PinEnterForCredDelete,      Event::PinEntered,               DeleteCredential                                                          >,
        Row< DeleteCredential,           Event::SuccessfulCredDeletion,   DeleteCredentialReport                                                    >,
        Row< DeleteCredential,           Event::WrongPinEntered,          WrongPinCredDelete                                                        >,
        Row< DeleteCredential,           Event::AuthentificationFailed,   AuthFail                                                                  >,
        Row< WrongPinCredDelete,         Event::TriedAgain,               PinEnterForCredDelete                                                     >,
        Row< WrongPinCredDelete,         Event::Back,                     EnumDevices                                                               >,
        Row< WrongPinCredDelete,         Event::Exit,                     Finish                                                                    >,
        Row< DeleteCredentialReport,     Event::CredentialDeleted,        ActiveDevice                                                              >,
        Row< DeleteCredentialReport,     Event::Back,                     EnumDevices                                                               >,
        Row< DeleteCredentialReport,     Event::Exit,                     Finish                                                                    >
    > {};
    // clang-format on
};

// The back end over a front end: event queue on, standard exceptions caught.
template <class Interactor, class Provider>
using ApplicationMachine = boost::msm::back::state_machine<Application_<Interactor, Provider>>;
