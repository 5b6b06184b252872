// Warrior loader: reads a load file line by line and collects instructions, start and PIN.
#include "loader/warrior.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/fatal.h"
#include "loader/statement.h"

namespace redtrace {

namespace {

// Reads one whole line, newline included, into `line`, however long it is; a NUL byte in it
// simply ends what the parser sees. Returns false when nothing was left to read.
bool read_line(std::FILE* stream, std::string& line)
{
    line.clear();
    for (int c = std::getc(stream); c != EOF; c = std::getc(stream)) {
        line.push_back(static_cast<char>(c));
        if (c == '\n') {
            return true;
        }
    }
    return !line.empty();
}

struct file_closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

}  // namespace

namespace {

// What the loader reads besides the instructions.
struct loaded_header {
    std::uint32_t length = 0;
    std::uint32_t start = 0;
    std::uint32_t has_pin = 0;
    std::uint64_t pin = 0;
};

// The loader over any source of lines: `next_line` fills its argument and is false at the end,
// `read_failed` tells a read error from the end after a loop that did not stop at END, `slot_at`
// gives the slot of instruction i or nullptr when the warrior holds no more (then `too_many` is
// the failure). `line_number` is left at the line a failure concerns: the line read, or for a
// start outside the warrior the line that set it (ORG or START), else the last line.
template <typename next_line_fn, typename read_failed_fn, typename slot_fn>
status load_lines(next_line_fn next_line, read_failed_fn read_failed, slot_fn slot_at, const std::string& too_many,
                  std::int32_t core_size, const char* stream_name, loaded_header& h, std::uint32_t& line_number)
{
    h = loaded_header{};
    line_number = 0;
    std::uint32_t start_line = 0;

    // Handed to the parser once all slots are taken, so nothing beyond them is ever written.
    instruction scratch{};
    std::string line;
    bool ended = false;
    while (!ended && next_line(line)) {
        ++line_number;
        instruction* given = slot_at(h.length);
        instruction* slot = given != nullptr ? given : &scratch;
        int result = STMT_NONE;
        status parse = parse_statement_result(line.c_str(), slot, core_size, &result);
        if (!parse.ok()) {
            return parse;
        }
        switch (result) {
        case STMT_INSTRUCTION:
            if (given == nullptr) {
                return status_error(error_code::load_too_many, too_many);
            }
            if ((slot->word & WORD_START_FLAG) != 0) {
                h.start = h.length;
                start_line = line_number;
                slot->word = static_cast<std::uint16_t>(slot->word & ~WORD_START_FLAG);
            }
            ++h.length;
            break;
        case STMT_ORG:
            h.start = slot->a_value;
            start_line = line_number;
            break;
        case STMT_PIN:
            h.has_pin = 1;
            h.pin = slot->a_value;
            break;
        case STMT_END: ended = true; break;
        default: break;
        }
    }
    // A stream that failed part-way is not a shorter warrior.
    if (!ended && read_failed()) {
        return status_error(error_code::load_read, std::string("can't read file ") + stream_name);
    }
    if (h.start >= h.length) {
        if (start_line != 0) {
            line_number = start_line;
        }
        return status_error(error_code::load_no_start, "starting address must be inside warrior body");
    }
    return status_ok();
}

// The lines of `text` as read_line splits a stream: each with its newline, the last one without.
struct text_lines {
    std::string_view text;
    std::size_t at = 0;

    bool operator()(std::string& line)
    {
        if (at >= text.size()) {
            return false;
        }
        const std::size_t newline = text.find('\n', at);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
        line.assign(text.substr(at, end - at));
        at = end;
        return true;
    }
};

// Loads into the fixed record, whose fields are set also after a failure.
template <typename next_line_fn, typename read_failed_fn>
status load_record(next_line_fn next_line, read_failed_fn read_failed, warrior* w, std::int32_t core_size,
                   const char* stream_name, std::uint32_t& line_number)
{
    auto slot_at = [w](std::uint32_t i) { return i < MAX_WARRIOR_LENGTH ? &w->code[i] : nullptr; };
    loaded_header h;
    status loaded = load_lines(next_line, read_failed, slot_at,
                               "too many instructions in warrior " + std::to_string(static_cast<int>(w->number)),
                               core_size, stream_name, h, line_number);
    w->length = h.length;
    w->start = h.start;
    w->has_pin = h.has_pin;
    w->pin = h.pin;
    return loaded;
}

}  // namespace

status load_warrior_result(std::FILE* stream, warrior* w, std::int32_t core_size, const char* stream_name)
{
    std::uint32_t line_number = 0;
    return load_record([&](std::string& line) { return read_line(stream, line); },
                       [&] { return std::ferror(stream) != 0; }, w, core_size, stream_name, line_number);
}

status load_warrior_text_result(std::string_view text, warrior* w, std::int32_t core_size, std::uint32_t* failed_line)
{
    std::uint32_t line_number = 0;
    status loaded = load_record(
        text_lines{text}, [] { return false; }, w, core_size, "-", line_number);
    if (failed_line != nullptr) {
        *failed_line = loaded.ok() ? 0 : line_number;
    }
    return loaded;
}

status load_model_text_result(std::string_view text, std::int32_t core_size, std::uint32_t max_length,
                              redcode_warrior& w, std::uint32_t* failed_line)
{
    std::vector<instruction> code;
    auto slot_at = [&](std::uint32_t i) -> instruction* {
        if (i >= max_length) {
            return nullptr;
        }
        code.resize(i + 1);
        return &code[i];
    };
    loaded_header h;
    std::uint32_t line_number = 0;
    status loaded = load_lines(
        text_lines{text}, [] { return false; }, slot_at,
        "more instructions than the max length " + std::to_string(max_length), core_size, "-", h, line_number);
    if (failed_line != nullptr) {
        *failed_line = loaded.ok() ? 0 : line_number;
    }
    if (loaded.ok()) {
        code.resize(h.length);
        w = redcode_warrior{};
        w.code = std::move(code);
        w.start = h.start;
        w.has_pin = h.has_pin != 0;
        w.pin = h.pin;
    }
    return loaded;
}

status load_warrior_file_result(const char* path, warrior* w, std::int32_t core_size)
{
    if (std::strcmp(path, "-") == 0) {
        return load_warrior_result(stdin, w, core_size, path);
    }
    std::unique_ptr<std::FILE, file_closer> file(std::fopen(path, "r"));
    if (!file) {
        return status_error(error_code::load_cannot_open, std::string("can't open file ") + path);
    }
    return load_warrior_result(file.get(), w, core_size, path);
}

redcode_warrior to_redcode_warrior(const warrior& w)
{
    redcode_warrior model;
    const std::uint32_t length = w.length < MAX_WARRIOR_LENGTH ? w.length : MAX_WARRIOR_LENGTH;
    model.code.assign(w.code.begin(), w.code.begin() + length);
    model.start = w.start;
    model.has_pin = w.has_pin != 0;
    model.pin = w.pin;
    return model;
}

namespace {

void end_on_failure(const status& load)
{
    if (!load.ok()) {
        fatal_error("%s\n", load.message.c_str());
    }
}

}  // namespace

void load_warrior(std::FILE* stream, warrior* w, std::int32_t core_size, const char* stream_name)
{
    end_on_failure(load_warrior_result(stream, w, core_size, stream_name));
}

void load_warrior_file(const char* path, warrior* w, std::int32_t core_size)
{
    // The file is closed before the process ends.
    end_on_failure(load_warrior_file_result(path, w, core_size));
}

}  // namespace redtrace
