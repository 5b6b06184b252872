// Warrior loader: reads a load file line by line and collects instructions, start and PIN.
#include "loader/warrior.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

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

// The loader over any source of lines: `next_line` fills its argument and is false at the end,
// `read_failed` tells a read error from the end after a loop that did not stop at END.
// `line_number` is left at the line a failure concerns: the line read, or for a start outside
// the warrior the line that set it (ORG or START), else the last line.
template <typename next_line_fn, typename read_failed_fn>
status load_lines(next_line_fn next_line, read_failed_fn read_failed, warrior* w, std::int32_t core_size,
                  const char* stream_name, std::uint32_t& line_number)
{
    w->length = 0;
    w->start = 0;
    w->has_pin = 0;
    w->pin = 0;
    line_number = 0;
    std::uint32_t start_line = 0;

    // Handed to the parser once all slots are taken, so nothing beyond them is ever written.
    instruction scratch{};
    std::string line;
    bool ended = false;
    while (!ended && next_line(line)) {
        ++line_number;
        instruction* slot = w->length < MAX_WARRIOR_LENGTH ? &w->code[w->length] : &scratch;
        int result = STMT_NONE;
        status parse = parse_statement_result(line.c_str(), slot, core_size, &result);
        if (!parse.ok()) {
            return parse;
        }
        switch (result) {
        case STMT_INSTRUCTION:
            if (w->length == MAX_WARRIOR_LENGTH) {
                return status_error(error_code::load_too_many,
                                    "too many instructions in warrior " + std::to_string(static_cast<int>(w->number)));
            }
            if ((slot->word & WORD_START_FLAG) != 0) {
                w->start = w->length;
                start_line = line_number;
                slot->word = static_cast<std::uint16_t>(slot->word & ~WORD_START_FLAG);
            }
            ++w->length;
            break;
        case STMT_ORG:
            w->start = slot->a_value;
            start_line = line_number;
            break;
        case STMT_PIN:
            w->has_pin = 1;
            w->pin = slot->a_value;
            break;
        case STMT_END: ended = true; break;
        default: break;
        }
    }
    // A stream that failed part-way is not a shorter warrior.
    if (!ended && read_failed()) {
        return status_error(error_code::load_read, std::string("can't read file ") + stream_name);
    }
    if (w->start >= w->length) {
        if (start_line != 0) {
            line_number = start_line;
        }
        return status_error(error_code::load_no_start, "starting address must be inside warrior body");
    }
    return status_ok();
}

}  // namespace

status load_warrior_result(std::FILE* stream, warrior* w, std::int32_t core_size, const char* stream_name)
{
    std::uint32_t line_number = 0;
    return load_lines([&](std::string& line) { return read_line(stream, line); },
                      [&] { return std::ferror(stream) != 0; }, w, core_size, stream_name, line_number);
}

status load_warrior_text_result(std::string_view text, warrior* w, std::int32_t core_size, std::uint32_t* failed_line)
{
    std::size_t at = 0;
    // The lines as read_line splits a stream: each with its newline, the last one without.
    auto next_line = [&](std::string& line) {
        if (at >= text.size()) {
            return false;
        }
        const std::size_t newline = text.find('\n', at);
        const std::size_t end = newline == std::string_view::npos ? text.size() : newline + 1;
        line.assign(text.substr(at, end - at));
        at = end;
        return true;
    };
    std::uint32_t line_number = 0;
    status loaded = load_lines(
        next_line, [] { return false; }, w, core_size, "-", line_number);
    if (failed_line != nullptr) {
        *failed_line = loaded.ok() ? 0 : line_number;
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
