// Warrior loader: a whole Redcode load file into a warrior record.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "common/instruction.h"
#include "common/redcode_warrior.h"
#include "common/status.h"

namespace redtrace {

constexpr std::uint32_t MAX_WARRIOR_LENGTH = 100;  // instructions one warrior may hold

struct warrior {
    std::array<instruction, MAX_WARRIOR_LENGTH> code;  // slots from `length` on are not the warrior's
    std::uint32_t length;                              // instructions loaded, 0 .. MAX_WARRIOR_LENGTH
    std::uint32_t start;                               // index of the first instruction to execute, below length
    std::uint32_t has_pin;                             // 1 when a PIN statement was read, else 0
    std::uint64_t pin;                                 // the PIN; only the low 16 bits can be non-zero
    std::int32_t number;                               // set by the caller; shown in the too-many-instructions message
};

// Loads the warrior from `stream` up to its end or an END statement, each whole line through
// parse_statement_result with `core_size` (1 .. 65536). Sets length, start, has_pin and pin;
// leaves number alone. Fails on a syntax error (error_code::load_syntax), a 101st instruction
// (load_too_many), a start index not below length (load_no_start), and a read error on the
// stream (load_read: "can't read file <stream_name>"; "-" names standard input).
// After a failure the record is partly filled and is not a warrior.
status load_warrior_result(std::FILE* stream, warrior* w, std::int32_t core_size, const char* stream_name = "-");

// Loads the warrior from `text`, the whole file already read, split into lines as
// load_warrior_result splits a stream, with the same results and messages (no read error). On
// failure *failed_line, when given, is the 1-based line the failure concerns: the line read, the
// line of ORG or START for a start outside the warrior (else the last line), 0 for an empty text;
// the message names no file, so that the caller puts "FILE:LINE: " in front of it.
status load_warrior_text_result(std::string_view text, warrior* w, std::int32_t core_size,
                                std::uint32_t* failed_line = nullptr);

// Loads `text` as load_warrior_text_result does, but into the model, of up to `max_length`
// instructions however many that is (load_too_many: "more instructions than the max length N"):
// for load-file texts written from warriors longer than the fixed record holds, such as the
// texts a run's record keeps of source warriors. `w` is left alone on failure.
status load_model_text_result(std::string_view text, std::int32_t core_size, std::uint32_t max_length,
                              redcode_warrior& w, std::uint32_t* failed_line = nullptr);

// Loads the warrior from the file at `path`; exactly "-" reads standard input, which is left
// open. Any other path is opened in text mode and closed again, also after a failure. Fails like
// load_warrior_result, and with load_cannot_open ("can't open file <path>").
status load_warrior_file_result(const char* path, warrior* w, std::int32_t core_size);

// The same two as fatal calls: a failure prints the status message and a newline on standard
// error and ends the process with exit status 1 through fatal_error.
void load_warrior(std::FILE* stream, warrior* w, std::int32_t core_size, const char* stream_name = "-");
void load_warrior_file(const char* path, warrior* w, std::int32_t core_size);

// The loaded warrior `w` as the Redcode model: its first `length` instructions, start and PIN;
// no name, author or source lines.
redcode_warrior to_redcode_warrior(const warrior& w);

}  // namespace redtrace
