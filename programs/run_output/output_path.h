// Where a named output goes: standard output, a file written in place, or a file replaced whole.
#pragma once

#include <string>

namespace redtrace {

// How a name is read: a single output file named on the command line, or one of the files of a
// run's folder (which are regular files in their folder, never links or devices).
enum class output_rules { single_file, run_file };

enum class output_kind {
    standard_output,  // "-" named as a single file
    direct,           // an existing FIFO, device or socket: opened and written, never renamed over
    replaced,         // a regular file or a new name: written beside and renamed over at the end
};

struct output_place {
    output_kind kind = output_kind::replaced;
    // direct: the name to open; replaced: the name to rename over, which for a single file named
    // through symbolic links is the links' final target, so the links stay.
    std::string path;
};

// Finds where `name` goes without changing anything. Returns an empty string, or why the name
// cannot be written ("not a regular file" for a run's file that is something else, or the
// system's text of the error, such as for a folder).
std::string find_output_place(const std::string& name, output_rules rules, output_place& place);

// Whether two names are one file, either perhaps not made yet (their folders resolved, links
// followed): a log given as --rounds-log DIR/rounds.csv beside a run written to DIR, as scripts
// wrote it before the folder kept its log, is one entry, not two.
bool same_output_file(const std::string& x, const std::string& y);

}  // namespace redtrace
