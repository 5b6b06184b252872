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

void load_warrior(std::FILE* stream, warrior* w, std::int32_t core_size, const char* stream_name)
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
        switch (parse_statement(line.c_str(), slot, core_size)) {
        case STMT_INSTRUCTION:
            if (w->length == MAX_WARRIOR_LENGTH) {
                fatal_error("too many instructions in warrior %d\n", static_cast<int>(w->number));
            }
            if ((slot->word & WORD_START_FLAG) != 0) {
                w->start = w->length;
                slot->word = static_cast<std::uint16_t>(slot->word & ~WORD_START_FLAG);
            }
            ++w->length;
            break;
        case STMT_ORG:
            w->start = slot->a_value;
            break;
        case STMT_PIN:
            w->has_pin = 1;
            w->pin = slot->a_value;
            break;
        case STMT_END:
            ended = true;
            break;
        default:
            break;
        }
    }
    // A stream that failed part-way is not a shorter warrior.
    if (!ended && std::ferror(stream)) {
        fatal_error("can't read file %s\n", stream_name);
    }
    if (w->start >= w->length) {
        fatal_error("starting address must be inside warrior body\n");
    }
}

void load_warrior_file(const char* path, warrior* w, std::int32_t core_size)
{
    if (std::strcmp(path, "-") == 0) {
        load_warrior(stdin, w, core_size, path);
        return;
    }
    // Owned so that a fatal handler that throws does not leak the open file.
    std::unique_ptr<std::FILE, file_closer> file(std::fopen(path, "r"));
    if (!file) {
        fatal_error("can't open file %s\n", path);
    }
    load_warrior(file.get(), w, core_size, path);
}

}  // namespace redtrace
