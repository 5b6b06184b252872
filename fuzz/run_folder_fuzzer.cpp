// Fuzz target: a run's folder as trace-stats and trace-replay read it, the record and its files
// made from the input in a temporary folder.
//
// The input is the record (battle.json) and then files, each after the separator "\xffFILE ",
// its name up to the next line feed and its bytes after it. A name that is not a plain name of
// a few letters, digits, dots, dashes and underscores is skipped; a name ending in "@" makes a
// symbolic link (without the "@") to the file named by the bytes, so that links in the folder
// are tried too. Every reader must end with a result or a message, never read outside the folder,
// and what it accepts must be consistent: accepted counts never wrap, and a replayed round's
// warriors are the record's load-file texts.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "fuzz/captured_output.h"
#include "programs/battle_setup/load.h"
#include "replay/round_steps.h"
#include "report/trace_run.h"
#include "runrecord/run_folder.h"
#include "stats/html_page.h"
#include "stats/listings.h"
#include "stats/results_text.h"
#include "stats/run_folder.h"
#include "stats/stats_json.h"
#include "stats/text_out.h"
#include "stats/text_summary.h"
#include "stats/warrior_rows.h"

namespace {

namespace fs = std::filesystem;
using redtrace::fuzz::fuzz_finding;

constexpr std::string_view SEPARATOR =
    "\xff"
    "FILE ";

// One folder for the whole process, emptied before each input.
const fs::path& scratch_folder()
{
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "run-folder-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return fs::path(pattern);
    }();
    return folder;
}

bool plain_name(std::string_view name)
{
    if (name.empty() || name.size() > 40 || name == "." || name == "..") {
        return false;
    }
    for (char c : name) {
        const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                             c == '-' || c == '_';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

void write_bytes(const fs::path& path, std::string_view bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        std::abort();
    }
    // An empty view may hold no pointer, which fwrite must not be given.
    if (!bytes.empty()) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    }
    std::fclose(file);
}

void make_folder(const fs::path& folder, std::string_view input)
{
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        fs::remove_all(entry.path(), ignored);
    }
    std::size_t end = input.find(SEPARATOR);
    write_bytes(folder / redtrace::RUN_RECORD_NAME, input.substr(0, end));
    while (end != std::string_view::npos) {
        input.remove_prefix(end + SEPARATOR.size());
        end = input.find(SEPARATOR);
        const std::string_view part = input.substr(0, end);
        const std::size_t newline = part.find('\n');
        std::string_view name = part.substr(0, newline);
        const std::string_view bytes =
            newline == std::string_view::npos ? std::string_view() : part.substr(newline + 1);
        const bool link = !name.empty() && name.back() == '@';
        if (link) {
            name.remove_suffix(1);
        }
        if (!plain_name(name) || fs::exists(fs::symlink_status(folder / name))) {
            continue;
        }
        if (link) {
            // Only to a name inside the folder (or none there): the fuzzer never points outside it.
            if (plain_name(bytes)) {
                fs::create_symlink(std::string(bytes), folder / name, ignored);
            }
        } else {
            write_bytes(folder / name, bytes);
        }
    }
}

// The counts of an accepted record are those of a played run: nothing a report divides or sums
// can be absurd.
void check_counts(const redtrace::run_record& record)
{
    const auto rounds = static_cast<std::uint64_t>(record.parameters.rounds);
    std::uint64_t profiled = 0;
    for (const redtrace::run_warrior& w : record.warriors) {
        const redtrace::warrior_totals& t = w.totals;
        // Each of them at most the rounds of every pairing, which a record of 64 MiB keeps far below 2^62.
        const std::uint64_t most = rounds * record.pairings.size();
        if (t.wins > most || t.losses > most || t.ties > most || t.wins + t.losses + t.ties > most ||
            t.score != 3 * t.wins + t.ties) {
            fuzz_finding("a warrior's results that its pairings cannot give", {});
        }
        std::uint64_t executed = 0;
        if (w.has_profile && (!redtrace::profile_executed(w.profile, executed) ||
                              __builtin_add_overflow(profiled, executed, &profiled))) {
            fuzz_finding("profiles that add up past 2^64 - 1", {});
        }
    }
    if (profiled > record.executed) {
        fuzz_finding("profiles that count more than the record executed", {});
    }
}

// What trace-stats does with a folder.
void as_trace_stats(const std::string& dir)
{
    redtrace::run_folder folder;
    if (!redtrace::read_run_folder(dir, folder).ok()) {
        return;
    }
    check_counts(folder.record);
    std::vector<const char*> paths;
    for (const std::string& path : folder.trace_paths) {
        paths.push_back(path.c_str());
    }
    redtrace::trace_run run;
    if (!redtrace::run_trace_files(paths, run).ok() || run.failure ||
        !redtrace::check_run_folder_traces(folder, run).ok()) {
        return;
    }
    std::vector<redtrace::warrior_row> rows = redtrace::make_warrior_rows(run, paths);
    redtrace::label_rows_by_name(folder.record, rows);
    redtrace::text_out out;
    redtrace::write_text_summary(out, run, rows);
    redtrace::write_results_text(out, folder.record);
    redtrace::write_listings_text(out, folder.record);
    redtrace::write_stats_json(out, run, paths, rows, &folder.record);
    redtrace::write_html_page(out, run, rows, &folder.record);
}

// What trace-replay does with a folder: the record alone, its warriors from their load-file texts.
void as_trace_replay(const std::string& dir)
{
    redtrace::run_folder folder;
    if (!redtrace::read_run_folder(dir, folder, redtrace::folder_traces::unread).ok()) {
        return;
    }
    const redtrace::run_record& record = folder.record;
    if (record.pairings.empty()) {
        return;
    }
    const redtrace::run_pairing& pairing = record.pairings[0];
    redtrace::redcode_warrior warriors[2];
    const std::uint32_t indexes[2] = {pairing.a, pairing.b};
    for (int k = 0; k < 2; ++k) {
        const redtrace::run_warrior& w = record.warriors[indexes[k]];
        if (!w.has_load_file_text ||
            !redtrace::load_battle_warrior_text(w.load_file_text, "w", record.parameters, warriors[k]).ok()) {
            return;
        }
    }
    // Only rounds short enough to play for every input.
    const redtrace::battle_parameters& p = record.parameters;
    if (p.cycles > 20000 || p.core_size > 8192) {
        return;
    }
    redtrace::round_recording recording;
    (void)redtrace::replay_round(p, warriors[0], warriors[1], 0, 0, recording);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path& folder = scratch_folder();
    make_folder(folder, std::string_view(reinterpret_cast<const char*>(data), size));
    as_trace_stats(folder.string());
    as_trace_replay(folder.string());
    return 0;
}
