// battle.json written: one line of JSON in a fixed member order.
#include "runrecord/run_record.h"

#include "common/json_writer.h"

namespace redtrace {

// Renders a run_record as JSON in one pass of appends, and condenses the same record to a
// run_shape. Commas, braces and brackets sit inside the literals instead of being tracked by a
// writer that knows the nesting, so moving or dropping a statement can unbalance the text. The
// has_ flags decide which optional members appear, either by leaving them out or by writing null.
// Member order is the order of the statements, so equal records give equal bytes.
run_shape run_shape_of(const run_record& record)
{
    run_shape shape;
    shape.warriors = static_cast<std::uint32_t>(record.warriors.size());
    shape.challengers = record.challengers;
    shape.rounds = static_cast<std::uint64_t>(record.parameters.rounds);
    if (record.has_shard) {
        shape.shard = record.shard;
    }
    return shape;
}

std::string format_run_record(const run_record& record)
{
    const battle_parameters& p = record.parameters;
    std::string out;
    // The name comes with its quotes and any punctuation due before it, so one call can also open
    // or close a level: `],"executed"` first ends the pairings array. Nothing in it is escaped, so
    // pass literals only.
    auto member = [&](std::string_view comma_and_name, auto value) {
        out += comma_and_name;
        out += ':';
        json_put_integer(out, value);
    };
    out += '{';
    if (record.has_files) {
        out += "\"run\":";
        json_put_string(out, record.run);
        out += ',';
        if (record.has_rounds_log) {
            out += "\"rounds_log\":";
            json_put_string(out, record.rounds_log);
            out += ',';
        }
    }
    out += "\"parameters\":{";
    member("\"rounds\"", p.rounds);
    member(",\"core_size\"", p.core_size);
    member(",\"cycles\"", p.cycles);
    member(",\"max_processes\"", p.max_processes);
    member(",\"max_length\"", p.max_length);
    member(",\"min_distance\"", p.min_distance);
    member(",\"pspace_size\"", p.pspace_size);
    member(",\"seed\"", p.seed);
    // The position is a number or null, never left out; the reader takes null as no fixed
    // position.
    if (p.fixed_position) {
        member(",\"position\"", p.position);
    } else {
        out += ",\"position\":null";
    }
    // Written only under a rule, so that records of runs with random positions keep their bytes.
    if (p.positions != position_rule::random) {
        out += ",\"positions\":";
        json_put_string(out, position_rule_name(p.positions));
    }
    out += ",\"load_file\":";
    json_put_bool(out, record.load_file);
    member(",\"challengers\"", record.challengers);
    out += ",\"out\":";
    if (record.has_out) {
        json_put_string(out, record.out);
    } else {
        out += "null";
    }
    out += '}';
    // The name passed for the index also opens the shard's object, so the index has to come first
    // and the brace after the count closes it.
    if (record.has_shard) {
        member(",\"shard\":{\"index\"", record.shard.index);
        member(",\"count\"", record.shard.count);
        out += '}';
    }
    out += ",\"warriors\":[";
    for (std::size_t k = 0; k < record.warriors.size(); ++k) {
        const run_warrior& w = record.warriors[k];
        out += k == 0 ? "{" : ",{";
        // The place in the array, written for people and other tools: the reader here skips this
        // member and numbers the warriors by their order.
        member("\"index\"", k);
        out += ",\"file\":";
        json_put_string(out, w.file);
        out += ",\"name\":";
        json_put_string(out, w.name);
        out += ",\"author\":";
        if (w.has_author) {
            json_put_string(out, w.author);
        } else {
            out += "null";
        }
        member(",\"wins\"", w.totals.wins);
        member(",\"losses\"", w.totals.losses);
        member(",\"ties\"", w.totals.ties);
        member(",\"score\"", w.totals.score);
        if (record.has_files) {
            out += ",\"trace\":";
            json_put_string(out, w.trace);
            out += ",\"sha256\":";
            json_put_string(out, w.sha256);
            if (w.has_load_file_text) {
                out += ",\"load_file_text\":";
                json_put_string(out, w.load_file_text);
            }
        }
        if (w.has_listing) {
            member(",\"start\"", w.start);
            out += ",\"listing\":[";
            for (std::size_t i = 0; i < w.listing.size(); ++i) {
                const run_instruction& line = w.listing[i];
                out += i == 0 ? "{\"text\":" : ",{\"text\":";
                json_put_string(out, line.text);
                // `line` and `source` go out together because the reader, on finding `line`,
                // demands `source` too.
                if (line.has_source) {
                    member(",\"line\"", line.line);
                    out += ",\"source\":";
                    json_put_string(out, line.source);
                }
                out += '}';
            }
            out += ']';
        }
        if (w.has_profile) {
            // Own counts 3, 0, 5 with 2 elsewhere and 1 overwritten become
            // "profile":{"own":[3,0,5],"elsewhere":2,"overwritten":1}; the bracket that ends the
            // array is part of the name of `elsewhere`.
            out += ",\"profile\":{\"own\":[";
            for (std::size_t i = 0; i < w.profile.own.size(); ++i) {
                if (i != 0) {
                    out += ',';
                }
                json_put_integer(out, w.profile.own[i]);
            }
            member("],\"elsewhere\"", w.profile.elsewhere);
            member(",\"overwritten\"", w.profile.overwritten);
            out += '}';
        }
        out += '}';
    }
    out += "],\"pairings\":[";
    for (std::size_t k = 0; k < record.pairings.size(); ++k) {
        const run_pairing& r = record.pairings[k];
        out += k == 0 ? "{" : ",{";
        member("\"a\"", r.a);
        member(",\"b\"", r.b);
        member(",\"wins_a\"", r.wins_a);
        member(",\"wins_b\"", r.wins_b);
        member(",\"ties\"", r.ties);
        out += '}';
    }
    member("],\"executed\"", record.executed);
    // The line feed completes the one-line record; the parameters, warriors and pairings were
    // closed above, so this brace ends the top object.
    out += "}\n";
    return out;
}

}  // namespace redtrace
