// The warrior-list command: a load file placed at address 0 of a core and listed.
#pragma once

namespace redtrace {

// Runs `warrior-list [--core-size N] [--number N] [--from A] [--to B] FILE` and returns its exit
// status: 0 after a listing or --help, 1 when standard output could not be written whole,
// 2 after a usage error. A loader error ends the process with status 1 (through fatal_error)
// before anything is printed on standard output.
int run_warrior_list(int argc, char** argv);

}  // namespace redtrace
