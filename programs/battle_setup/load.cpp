// Warriors from Redcode source through the assembler, or from load files through the loader,
// each file read once.
#include "programs/battle_setup/load.h"

#include <cstdint>
#include <filesystem>

#include "assembler/assemble.h"
#include "battle/battle_warrior.h"
#include "common/file_bytes.h"
#include "common/sha256.h"
#include "loader/warrior.h"
#include "programs/support/command_line.h"

namespace redtrace {

namespace {

// Every round is one warrior against one, however many warriors the tournament holds.
redcode_parameters round_parameters(const battle_parameters& p)
{
    // Works on a copy, so the caller's own warrior count stays as it was.
    redcode_parameters source_parameters = p;
    source_parameters.warriors = 2;
    return source_parameters;
}

// Fills `w` only when the loader succeeds; a failure keeps the loader's code and changes just the
// message.
status load_with_loader(std::string_view bytes, const std::string& path, const battle_parameters& p, redcode_warrior& w)
{
    warrior loaded{};
    std::uint32_t line = 0;
    status st = load_warrior_text_result(bytes, &loaded, static_cast<std::int32_t>(p.core_size), &line);
    if (st.ok()) {
        w = to_redcode_warrior(loaded);
    } else {
        st.message = load_file_message(path, line, st.message);
    }
    return st;
}

status assemble_for_battle(std::string_view bytes, const std::string& path, const battle_parameters& p,
                           redcode_warrior& w)
{
    assembly_result result = assemble_source(bytes, path, round_parameters(p));
    // Printed before the result is tested, so warnings appear even when the source also has
    // errors.
    for (const std::string& line : result.warnings) {
        print_message_lines(line);
    }
    if (result.ok()) {
        w = std::move(result.warrior);
    }
    return assembly_status(result);
}

// `w` is already filled when this check runs, so after a failure it still holds the rejected
// warrior and the caller must go by the status.
status checked_for_battle(const std::string& where, const battle_parameters& p, redcode_warrior& w)
{
    status checked = check_battle_warrior(w, p.core_size, p.max_length);
    if (!checked.ok()) {
        checked.message = where + ": " + checked.message;
    }
    return checked;
}

}  // namespace

std::string load_file_message(const std::string& file, std::uint32_t line, const std::string& message)
{
    return file + (line == 0 ? "" : ":" + std::to_string(line)) + ": " + message;
}

bool reads_as_source(std::string_view bytes, const std::string& file, const redcode_parameters& p)
{
    redcode_parameters source_parameters = p;
    // Set here as well as in round_parameters, since this function is public and takes whatever
    // warrior count its caller has.
    source_parameters.warriors = 2;
    return assemble_source(bytes, file, source_parameters).ok();
}

status load_battle_warrior(const std::string& path, const battle_parameters& p, bool load_file, redcode_warrior& w,
                           std::string* sha256, std::string* note)
{
    // Cleared before anything can fail, so a note from an earlier call does not outlive a read
    // error or a success.
    if (note != nullptr) {
        note->clear();
    }
    std::string bytes;
    if (status read = read_file_bytes(path, file_read_rules{}, bytes); !read.ok()) {
        const char* what = read.code == error_code::load_read ? ": can't read file: " : ": can't open file: ";
        read.message = path + what + read.message;
        return read;
    }
    // Hashed before parsing, so the digest is stored even for a file that then fails to load; a
    // file that cannot be read leaves the string untouched.
    if (sha256 != nullptr) {
        *sha256 = sha256_hex(bytes);
    }
    if (load_file) {
        if (status loaded = load_with_loader(bytes, path, p, w); !loaded.ok()) {
            // The second parse happens only after the loader has failed and only when a note is
            // wanted. Its warrior and messages are dropped, and the loader's failure is still what
            // gets returned.
            if (note != nullptr && reads_as_source(bytes, path, round_parameters(p))) {
                *note = path + ": note: the file reads as Redcode source: drop --load-file to assemble it";
            }
            return loaded;
        }
    } else if (status assembled = assemble_for_battle(bytes, path, p, w); !assembled.ok()) {
        return assembled;
    }
    // Both formats meet here, so source and load files face the same check against the core size
    // and max length.
    return checked_for_battle(path, p, w);
}

status load_battle_warrior_text(std::string_view text, const std::string& where, const battle_parameters& p,
                                redcode_warrior& w)
{
    // The text may hold a source warrior longer than a load file's record: up to the max length.
    std::uint32_t line = 0;
    status loaded = load_model_text_result(text, static_cast<std::int32_t>(p.core_size),
                                           static_cast<std::uint32_t>(p.max_length), w, &line);
    if (!loaded.ok()) {
        loaded.message = load_file_message(where, line, loaded.message);
        return loaded;
    }
    return checked_for_battle(where, p, w);
}

std::string warrior_name(const redcode_warrior& w, const std::string& file)
{
    // Works on the path text alone and drops only the last extension: "dir/imp.v2.red" gives
    // "imp.v2".
    return w.name.empty() ? std::filesystem::path(file).stem().string() : w.name;
}

}  // namespace redtrace
