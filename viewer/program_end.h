// How the viewer ends: "Quit" and the fatal command error carry the exit status (and the
// message to show again once the terminal is restored) up to main.
#pragma once

#include <string>

namespace viewer {

struct program_end {
    int status;
    std::string message;  // empty for Quit
};

}  // namespace viewer
