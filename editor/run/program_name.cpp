/*
 * Reads the program's name from the environment at each call, but builds the message prefix from
 * it only once.
 */
#include "run/program_name.h"

#include <cstdlib>

namespace zm {

std::string ProgramName() {
    const char* name = std::getenv("ZELMAR_PROGRAM");
    return name && *name ? name : "zelmar";
}

const char* MessagePrefix() {
    // Static, so that the pointer returned below outlives the call.
    static const std::string prefix = [] {
        std::string name = ProgramName();
        const size_t slash = name.find_last_of("/\\");
        if (slash != std::string::npos) name.erase(0, slash + 1);
        // A name that ends in a slash is empty by now: "bin/" gives "zelmar: ".
        return (name.empty() ? std::string("zelmar") : name) + ": ";
    }();
    return prefix.c_str();
}

} // namespace zm
