#pragma once

#include <stdexcept>

namespace terminal {

// What drives the terminal from outside reports its trouble in two kinds,
// each with a message that says it as it stands.

// The work could not be done.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What was asked for is not there (a window, a program, a card); not a
// fault of the terminal.
class NotFound : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}
