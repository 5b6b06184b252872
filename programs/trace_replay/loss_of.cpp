// The round --loss-of asks for: the warrior named, its losses counted in the rounds log.
#include "programs/trace_replay/loss_of.h"

#include <charconv>
#include <optional>

#include "runrecord/run_rounds.h"

namespace redtrace {

namespace {

// The warrior W names, or the usage error that says why it names none.
std::string find_warrior(const run_record& record, const std::string& w, std::uint32_t& index)
{
    const std::size_t n = record.warriors.size();
    std::uint64_t number = 0;
    // from_chars accepts neither a sign nor leading spaces for an unsigned number and stops at the
    // first other character. "-1" and "3x" are therefore looked up as names.
    const auto [stop, error] = std::from_chars(w.data(), w.data() + w.size(), number);
    // A word made only of digits is taken as an index and never tried as a name, so a warrior
    // called "88" has to be given by its index.
    if (error != std::errc::invalid_argument && stop == w.data() + w.size()) {
        // On overflow from_chars leaves `number` at 0, which would pass as warrior 0; hence the
        // separate test of the error.
        if (error != std::errc() || number >= n) {
            return "--loss-of: warrior " + w + " is not in 0 .. " + std::to_string(n - 1) + ", the run's warriors";
        }
        index = static_cast<std::uint32_t>(number);
        return {};
    }
    std::string named;
    std::size_t count = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (record.warriors[k].name == w) {
            // Every match is collected, so that an ambiguous name can be answered with the indexes
            // to choose from, such as "1, 4".
            named += (count++ == 0 ? "" : ", ") + std::to_string(k);
            index = static_cast<std::uint32_t>(k);
        }
    }
    if (count == 0) {
        return "--loss-of: no warrior of the run is named '" + w + "' (give a name or an index in 0 .. " +
               std::to_string(n - 1) + ")";
    }
    if (count > 1) {
        return "--loss-of: warriors " + named + " are all named '" + w + "': give the index";
    }
    return {};
}

}  // namespace

// Failures come back in two ways: a request that cannot be met fills `usage` and returns an ok
// status, while a failed read returns its own status. The caller has to look at both.
status find_loss_of(replay_command& command, const run_folder& folder, std::string& usage)
{
    usage.clear();
    std::uint32_t w = 0;
    usage = find_warrior(folder.record, command.loss_of, w);
    if (!usage.empty()) {
        return status_ok();
    }
    std::uint64_t losses = 0;
    std::optional<logged_round> found;
    if (status read = find_lost_round(folder, w, command.nth, losses, found); !read.ok()) {
        return read;
    }
    const std::string who = "warrior " + std::to_string(w) + " (" + folder.record.warriors[w].name + ")";
    // Tested first because losses - 1 below would wrap around at 0. With 3 losses, --nth 3 finds
    // nothing and the message says "numbered 0 .. 2".
    if (losses == 0) {
        usage = "--loss-of: " + who + " lost no round of the run";
    } else if (!found) {
        usage = "--nth " + std::to_string(command.nth) + ": " + who + " lost " + std::to_string(losses) +
                (losses == 1 ? " round" : " rounds") + ", numbered 0 .. " + std::to_string(losses - 1);
    } else {
        // The command is changed only here, once the round is known.
        command.has_pairing = true;
        command.pairing_a = found->a;
        command.pairing_b = found->b;
        command.round = static_cast<std::uint32_t>(found->round);
    }
    return status_ok();
}

}  // namespace redtrace
