#pragma once
// The two PIN prompts. The PIN is read as one word with echo off and handed to
// the machine in a PinEntered event; it is held only in SecureStrings, each of
// which overwrites it when it goes away.
#include <istream>
#include <limits>
#include <locale>
#include <string>

#include "app/Events.h"
#include "platform/Platform.h"
#include "secret/SecureString.h"
#include "ui/Interaction.h"

// Formatted extraction of one word, appended straight into the secret rather
// than through the stream's own string extraction, which stages the characters
// in a buffer that nobody overwrites. Leading white space is skipped; the word
// ends in front of white space or at the end of input. Sets failbit when no
// character was extracted. A failing stream buffer sets badbit, and its
// exception is passed on if the stream asks for exceptions on badbit.
inline void extractWord(std::istream& in, SecureString& word) {
    const std::istream::sentry sentry(in);
    if (!sentry) return;
    using Traits = std::istream::traits_type;
    std::ios_base::iostate state = std::ios_base::goodbit;
    try {
        const auto& ctype = std::use_facet<std::ctype<char>>(in.getloc());
        std::streambuf& buffer = *in.rdbuf();
        std::istream::int_type c = buffer.sgetc();
        while (!Traits::eq_int_type(c, Traits::eof()) && !ctype.is(std::ctype_base::space, Traits::to_char_type(c))) {
            word.push_back(Traits::to_char_type(c));
            c = buffer.snextc();
        }
        if (Traits::eq_int_type(c, Traits::eof())) state |= std::ios_base::eofbit;
    } catch (...) {
        const bool passOn = (in.exceptions() & std::ios_base::badbit) != 0;
        try {
            in.setstate(std::ios_base::badbit);
        } catch (const std::ios_base::failure&) {
        }
        if (passOn) throw;
    }
    if (word.empty()) state |= std::ios_base::failbit;
    in.setstate(state);
}

// Reads one word with echo switched off and discards the rest of its line.
// Echo is switched on again afterwards, also when the read throws.
template <class Interactor>
SecureString readSecret() {
    // Room for the longest PIN a key takes (63 bytes) from the start, so the
    // characters go to a locked heap block, never through the inner buffer.
    SecureString secret;
    secret.reserve(64);
    platform::setInputEcho(false);
    try {
        std::istream& in = Interactor::in();
        extractWord(in, secret);
        in.clear();
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    } catch (...) {
        platform::setInputEcho(true);
        throw;
    }
    platform::setInputEcho(true);
    return secret;
}

template <class Machine, class Interactor>
class PinEnterInteraction : public Interaction<Machine, Interactor> {
public:
    using Interaction<Machine, Interactor>::Interaction;

    void run() override {
        this->show();
        readInput();
    }

    // The Enter key was not echoed, so the screen moves to the next line
    // itself. At the end of input the PIN is empty and raised all the same.
    void readInput() override {
        Event::PinEntered event{readSecret<Interactor>()};
        this->write("\n");
        this->machine.process_event(event);
    }
};

template <class Machine, class Interactor>
class EnumPinEnterInteraction : public PinEnterInteraction<Machine, Interactor> {
public:
    using PinEnterInteraction<Machine, Interactor>::PinEnterInteraction;
    void show() override { this->write("Enter device pin: "); }
};

template <class Machine, class Interactor>
class DeletePinEnterInteraction : public PinEnterInteraction<Machine, Interactor> {
public:
    using PinEnterInteraction<Machine, Interactor>::PinEnterInteraction;
    void show() override { this->write("Enter device PIN to confirm credential deletion: "); }
};
