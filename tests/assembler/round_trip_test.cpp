// Round trips: warriors assembled, printed as load files and read back by the loader; load files
// read by both; example sources against their load-file twins.
#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "assembler/assemble.h"
#include "assembler/load_file_form.h"
#include "common/names.h"
#include "tests/assembler/loader_oracle.h"

namespace redtrace {
namespace {

namespace fs = std::filesystem;

// Compares the assembler and the loader as two readers of the same text, and the load-file printer
// against both. Most of the work goes through expect_round_trip, which takes a source through
// assembling, printing and reading back; it is fed example files found under this directory and
// sources generated from seeds. Other tests compare the two readers directly on example and inline
// load files. The last tests cover conversion between the assembler's warrior and the loader's
// fixed-size record, in both directions.
const fs::path SOURCE_DIR = REDTRACE_SOURCE_DIR;

// Assembles `source`, prints it, and checks that the loader and the assembler both read the
// printed text back into the very same record.
void expect_round_trip(const std::string& source, const std::string& what, const redcode_parameters& parameters)
{
    const assembly_result first = assemble_source(source, what, parameters);
    // A fatal failure here leaves just this helper; the calling test goes on unless it checks
    // HasFatalFailure.
    ASSERT_TRUE(first.ok()) << what << ": " << testing::PrintToString(first.errors) << "\n" << source;
    const std::string printed = format_load_file(first.warrior, parameters.core_size);
    // The loader's record cannot hold a longer warrior, so such a one is checked through the
    // assembler alone.
    if (first.warrior.code.size() <= MAX_WARRIOR_LENGTH) {
        const warrior loaded = test::load_with_loader(printed, static_cast<std::int32_t>(parameters.core_size));
        EXPECT_TRUE(test::same_record(first.warrior, loaded)) << what << "\n" << printed;
    }
    const assembly_result again = assemble_source(printed, what, parameters);
    ASSERT_TRUE(again.ok()) << testing::PrintToString(again.errors);
    // Name and author are compared here because same_record does not look at them.
    EXPECT_EQ(again.warrior.name, first.warrior.name);
    EXPECT_EQ(again.warrior.author, first.warrior.author);
    // Printing the reread warrior must reproduce the text exactly, which also covers the code of
    // warriors too long for the loader.
    EXPECT_EQ(format_load_file(again.warrior, parameters.core_size), printed) << what;
}

std::vector<fs::path> red_files_under(const fs::path& directory)
{
    std::vector<fs::path> files;
    // Constructing the iterator on a missing directory would throw; an empty list lets the caller
    // fail with its own message.
    if (!fs::is_directory(directory)) {
        return files;
    }
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
        if (entry.is_regular_file() && entry.path().extension() == ".red") {
            files.push_back(entry.path());
        }
    }
    // Directory iteration order is unspecified, so sorting keeps runs and their failures in a
    // stable order.
    std::sort(files.begin(), files.end());
    return files;
}

// The example warriors: every load file read alike by the assembler and the loader, and every
// load file and source printed and read back. An empty folder is a failure, not a pass.
TEST(RoundTrip, ExampleLoadFilesAndSources)
{
    const std::vector<fs::path> load_files = red_files_under(SOURCE_DIR / "examples" / "warriors");
    const std::vector<fs::path> sources = red_files_under(SOURCE_DIR / "examples" / "source");
    ASSERT_FALSE(load_files.empty()) << "no load files under " << SOURCE_DIR / "examples" / "warriors";
    ASSERT_FALSE(sources.empty()) << "no sources under " << SOURCE_DIR / "examples" / "source";
    std::size_t checked = 0;
    for (const fs::path& path : load_files) {
        const std::string text = test::read_file(path.string());
        // read_file returns an empty string on failure, and going on would test an empty source.
        ASSERT_FALSE(text.empty()) << path;
        const assembly_result result = assemble_source(text, path.string(), {});
        ASSERT_TRUE(result.ok()) << path << ": " << testing::PrintToString(result.errors);
        EXPECT_FALSE(result.warrior.code.empty()) << path;
        EXPECT_TRUE(test::same_record(result.warrior, test::load_with_loader(text, 8000))) << path;
        expect_round_trip(text, path.string(), {});
        ++checked;
    }
    for (const fs::path& path : sources) {
        const std::string text = test::read_file(path.string());
        ASSERT_FALSE(text.empty()) << path;
        expect_round_trip(text, path.string(), {});
        ++checked;
    }
    EXPECT_EQ(checked, load_files.size() + sources.size());
}

// Every example source assembles to the record of its load-file twin.
TEST(RoundTrip, ExampleSourcesMatchTheirLoadFiles)
{
    const std::vector<fs::path> sources = red_files_under(SOURCE_DIR / "examples" / "source");
    ASSERT_FALSE(sources.empty());
    for (const fs::path& source : sources) {
        // Matched by file name alone, so a source in a subfolder still needs its twin directly
        // under warriors.
        const fs::path twin = SOURCE_DIR / "examples" / "warriors" / source.filename();
        ASSERT_TRUE(fs::exists(twin)) << source << " has no load-file twin";
        const assembly_result result = assemble_source(test::read_file(source.string()), source.string(), {});
        ASSERT_TRUE(result.ok()) << testing::PrintToString(result.errors);
        EXPECT_TRUE(result.warnings.empty()) << source << ": " << testing::PrintToString(result.warnings);
        EXPECT_TRUE(test::same_record(result.warrior, test::load_with_loader(test::read_file(twin.string()), 8000)))
            << source;
        // The record comparison above ignores the name, so its presence is checked separately.
        EXPECT_FALSE(result.warrior.name.empty()) << source;
        expect_round_trip(test::read_file(source.string()), source.string(), {});
    }
}

// Well-formed load files from the loader's own cases: the same record from both readers.
TEST(RoundTrip, WellFormedLoadFilesReadAlike)
{
    const std::string mov = "MOV.I $0, $1\n";
    const std::string dat = "DAT.F $0, $0\n";
    // One hundred instructions is the most the loader's record holds, so the first two texts test
    // that limit from the accepted side.
    std::string hundred;
    for (int i = 0; i < 100; ++i) {
        hundred += mov;
    }
    // Covers forms both readers must accept alike: ORG START with no START label, PIN given twice,
    // text after END that is no statement, a missing final newline, a carriage return, lower case,
    // hexadecimal numbers and blanks between mode and number.
    const std::vector<std::string> texts = {
        hundred,
        hundred + "ORG 42\nPIN 5\n; comment\n\n",
        mov + mov + mov + "ORG 2\n",
        mov + mov + "ORG START\n",
        mov + "START " + dat + mov,
        mov + "START " + dat + "ORG 0\n",
        "ORG 2\n" + mov + "START " + dat + mov,
        "PIN -1\n" + mov,
        "PIN 3\n" + mov + "PIN 4\n",
        mov + "END\nthis is no statement\nMOV.I $0, $1\n",
        mov + "DAT.F $0, $0",
        "MOV.I $0, $1\r\n",
        "Program imp\n" + mov,
        ";" + std::string(299, 'x') + "\n" + mov,
        "MOV.I" + std::string(1000, ' ') + "$0, $1\n",
        "DAT.F #0, #0\nSTART ADD.AB #4, $-1\nMOV.I $-2, @-2\nJMP.B $-2, $0\n",
        "start  mov.i  $     0, $     1\ndat.f #0,#0 ; comment\nCMP.I $ 0, $ 1\nmov.i $0x10, $-0X1f\n",
        "DAT.F $-1, $100\nSPL.A #7, <3\nDJN.BA {1, }2\nJMZ.X *0, >0\nSUB.AB @4, #4\nSLT.I $1, $1\n"
        "NOP.F $0, $0\nMUL.B $2, $3\nMOD.A #1, #2\nDIV.F $1, $1\nLDP.AB #0, $1\nSTP.BA #1, $2\nSNE.I $1, $2\n"
        "JMN.F $1, $1\nJMP.A $1, $1\nADD.X $1, $1\n",
    };
    // The small cores push fields out of range: $100 lies just past a core of 100, and with a core
    // of 1 even $1 does, so both readers have to treat such values alike.
    for (std::int32_t core_size : {8000, 100, 1}) {
        for (const std::string& text : texts) {
            redcode_parameters p;
            p.core_size = core_size;
            const assembly_result result = assemble_source(text, "well-formed", p);
            ASSERT_TRUE(result.ok()) << text << testing::PrintToString(result.errors);
            EXPECT_TRUE(test::same_record(result.warrior, test::load_with_loader(text, core_size))) << text;
        }
    }
}

// A source with labels, EQU names, expressions and FOR blocks, from `seed`.
std::string random_source(std::uint32_t seed, std::int64_t core_size)
{
    // The standard fixes the output sequence of mt19937 for a given seed, so a failing seed can be
    // replayed.
    std::mt19937 random(seed);
    // Yields 0 to n-1. `n` must be above zero, since the remainder by zero is undefined.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };

    // The layout first, so that every label an expression uses is defined somewhere.
    struct item {
        int for_count;      // 0: one instruction
        std::string label;  // may be empty
    };
    std::vector<item> items;
    std::vector<std::string> labels;
    for (int n = 1 + pick(30); n > 0; --n) {
        // About one item in eight is a FOR block of one to three copies, and two in three get a
        // label. Numbering labels by item position keeps them unique, with or without the suffix
        // added below.
        item it{pick(8) == 0 ? 1 + pick(3) : 0, pick(3) == 0 ? "" : "L" + std::to_string(items.size())};
        if (pick(2) != 0 && !it.label.empty()) {
            it.label += "_x";
        }
        if (!it.label.empty()) {
            labels.push_back(it.label);
        }
        items.push_back(it);
    }
    // Expressions and the closing ORG pick from this list, and pick(0) would divide by zero, so at
    // least one label has to exist.
    if (labels.empty()) {
        items[0].label = "first";
        labels.push_back("first");
    }
    const auto term = [&](int index) -> std::string {
        switch (pick(6)) {
        // Ranges from -core_size to 2*core_size-1, for example -127 to 253 in a core of 127, so
        // negative and too-large values both occur.
        case 0: return std::to_string(pick(3 * static_cast<int>(core_size)) - static_cast<int>(core_size));
        case 1: return labels[static_cast<std::size_t>(pick(static_cast<int>(labels.size())))];
        case 2: return "step";
        case 3: return "(CORESIZE-" + std::to_string(pick(9)) + ")";
        // Divisors here and in the remainder below are literals of at least 1, so no generated
        // expression divides by zero.
        case 4: return "CURLINE/" + std::to_string(1 + pick(5));
        default: return std::to_string(index) + "%" + std::to_string(1 + pick(7));
        }
    };
    const auto expression = [&](int index) {
        std::string text = term(index);
        static const char* const OPERATORS[] = {"+", "-", "*", "==", "<", "&&", "||", "!="};
        // Adds up to two more terms. With the largest core, 55440, a literal is at most 110879,
        // and three of them multiplied come to about 1.4e15, well inside 64 bits.
        for (int k = pick(3); k > 0; --k) {
            text += std::string(" ") + OPERATORS[pick(8)] + " " + term(index);
        }
        return pick(4) == 0 ? "-(" + text + ")" : text;
    };
    // One operand in three has no mode character, which leaves the choice to the assembler's
    // default.
    const auto mode = [&]() -> std::string {
        return pick(3) != 0 ? std::string(1, mode_chars[static_cast<std::size_t>(pick(8))]) : "";
    };

    std::string source = ";redcode-94\n;name random " + std::to_string(seed) + "\n;author seed\n";
    // Makes assembling fail if the source is ever run with a core size other than the one it was
    // generated for.
    source += ";assert CORESIZE == " + std::to_string(core_size) + "\n";
    source += "step EQU " + std::to_string(1 + pick(50)) + "\n";
    if (pick(2) != 0) {
        // Ranges from -1000 to 68999, so negative pins are exercised as well.
        source += "PIN " + std::to_string(pick(70000) - 1000) + "\n";
    }
    // Counts instructions rather than items: a FOR block of three advances it by three.
    int index = 0;
    for (const item& it : items) {
        if (it.for_count > 0) {
            // The name in front of FOR is the loop counter `c`, so the item's label goes on a line
            // of its own above. An empty label just leaves a blank line.
            source += it.label + "\nc FOR " + std::to_string(it.for_count) + "\n  dat c, c*step\n  ROF\n";
            index += it.for_count;
            continue;
        }
        std::string line = it.label + (pick(2) != 0 && !it.label.empty() ? ":" : "");
        std::string opcode(opcode_names[static_cast<std::size_t>(pick(static_cast<int>(OPCODE_COUNT)))]);
        if (pick(2) != 0) {
            for (char& c : opcode) {
                // Shifts by the distance between the two alphabets, which works as long as opcode
                // names hold capital letters alone.
                c = static_cast<char>(c - 'A' + 'a');
            }
        }
        line += " " + opcode;
        if (pick(2) != 0) {
            line += "." + std::string(modifier_names[static_cast<std::size_t>(pick(static_cast<int>(MODIFIER_COUNT)))]);
        }
        line += " " + mode() + expression(index);
        // One instruction in four is written with a single operand, so the assembler has to supply
        // the other.
        if (pick(4) != 0) {
            line += ", " + mode() + expression(index);
        }
        source += line + (pick(3) == 0 ? " ; comment\n" : "\n");
        ++index;
    }
    source += "ORG " + labels[static_cast<std::size_t>(pick(static_cast<int>(labels.size())))] + "\nEND\n";
    return source;
}

TEST(RoundTrip, SeededRandomSources)
{
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        redcode_parameters p;
        // Seeds 3, 1 and 2 give cores of 8000, 55440 and 127, and the pattern repeats.
        p.core_size = seed % 3 == 0 ? 8000 : seed % 3 == 1 ? 55440 : 127;
        expect_round_trip(random_source(seed, p.core_size), "seed " + std::to_string(seed), p);
        // Stops at the first seed whose source fails to assemble or reread; mismatches reported by
        // EXPECT let the loop go on.
        if (HasFatalFailure()) {
            return;
        }
    }
}

}  // namespace
}  // namespace redtrace

namespace redtrace {
namespace {

TEST(LoaderRecord, FilledWhenItFitsUntouchedWhenNot)
{
    redcode_parameters p;
    // One above the record's capacity, so the assembler accepts the 101 instructions that the
    // conversion must then refuse.
    p.max_length = 101;
    // The FOR block yields instructions 0 to 98, so `go` is instruction 99 and the length is
    // exactly 100.
    const assembly_result fits = assemble_source("pin 9\nfor 99\ndat 1\nrof\ngo jmp -1\nend go\n", "t", p);
    ASSERT_TRUE(fits.ok());
    warrior w{};
    // A marker value: the conversion does not write this field, so 7 has to survive.
    w.number = 7;
    ASSERT_TRUE(test::to_loader_warrior(fits.warrior, &w).ok());
    EXPECT_EQ(w.length, 100u);
    EXPECT_EQ(w.start, 99u);
    EXPECT_EQ(w.has_pin, 1u);
    EXPECT_EQ(w.pin, 9u);
    EXPECT_EQ(w.number, 7);
    EXPECT_TRUE(test::same_record(fits.warrior, w));

    const assembly_result too_long = assemble_source("for 101\ndat 1\nrof\n", "t", p);
    ASSERT_TRUE(too_long.ok());
    warrior untouched{};
    // A marker that shows whether a refused conversion wrote to the record.
    untouched.length = 3;
    const status s = test::to_loader_warrior(too_long.warrior, &untouched);
    EXPECT_EQ(s.code, error_code::load_too_many);
    EXPECT_EQ(s.message, "the warrior holds 101 instructions, more than 100");
    EXPECT_EQ(untouched.length, 3u);
}

// The loader's record converts to the model the assembler makes, but for the source lines.
TEST(LoaderRecord, ConvertsToTheAssembledWarrior)
{
    const assembly_result assembled =
        assemble_source(";name n\npin 9\nfor 3\ndat 1, <2\nrof\ngo spl.a @-1, }2\nend go\n", "t", {});
    ASSERT_TRUE(assembled.ok());
    warrior record{};
    ASSERT_TRUE(test::to_loader_warrior(assembled.warrior, &record).ok());
    // Puts a recognisable instruction in slot 4, just past the four in use, so a conversion that
    // ignored `length` would be caught by the size check.
    record.code[record.length] = {1, 2, 3};  // past the warrior: never part of it
    const redcode_warrior converted = to_redcode_warrior(record);
    ASSERT_EQ(converted.code.size(), assembled.warrior.code.size());
    for (std::size_t i = 0; i < converted.code.size(); ++i) {
        EXPECT_EQ(converted.code[i].word, assembled.warrior.code[i].word) << i;
        EXPECT_EQ(converted.code[i].a_value, assembled.warrior.code[i].a_value) << i;
        EXPECT_EQ(converted.code[i].b_value, assembled.warrior.code[i].b_value) << i;
    }
    // Three DAT copies come first, so `go` is instruction 3.
    EXPECT_EQ(converted.start, 3u);
    EXPECT_TRUE(converted.has_pin);
    EXPECT_EQ(converted.pin, 9u);
    // The assembled warrior is named n, but to_loader_warrior copies no name into the record, so
    // none can come back.
    EXPECT_EQ(converted.name, "");
    EXPECT_TRUE(converted.lines.empty());
    EXPECT_EQ(assembled.warrior.name, "n");
}

}  // namespace
}  // namespace redtrace
