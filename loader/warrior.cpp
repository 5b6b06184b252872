// Warrior loader: reads a load file line by line and collects instructions, start and PIN.
#include "loader/warrior.h"

#include <cstring>
#include <memory>
#include <string>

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

status load_warrior_result(std::FILE* stream, warrior* w, std::int32_t core_size, const char* stream_name)
{
    w->length = 0;
    w->start = 0;
    w->has_pin = 0;
    w->pin = 0;

    // Handed to the parser once all slots are taken, so nothing beyond them is ever written.
    instruction scratch{};
    std::string line;
    bool ended = false;
    while (!ended && read_line(stream, line)) {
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
                slot->word = static_cast<std::uint16_t>(slot->word & ~WORD_START_FLAG);
            }
            ++w->length;
            break;
        case STMT_ORG: w->start = slot->a_value; break;
        case STMT_PIN:
            w->has_pin = 1;
            w->pin = slot->a_value;
            break;
        case STMT_END: ended = true; break;
        default: break;
        }
    }
    // A stream that failed part-way is not a shorter warrior.
    if (!ended && std::ferror(stream)) {
        return status_error(error_code::load_read, std::string("can't read file ") + stream_name);
    }
    if (w->start >= w->length) {
        return status_error(error_code::load_no_start, "starting address must be inside warrior body");
    }
    return status_ok();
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
