// The viewer page's assembly: the embedded files are the source tree's bytes, and the page holds
// the round's data with nothing that can close its element, then the style and scripts whole.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "common/names.h"
#include "replay/page_data.h"
#include "replay/replay_page.h"
#include "replay/viewer_files.h"

namespace redtrace {
namespace {

// Checks the viewer page from its parts to the whole: the embedded style and scripts are compared
// with the files they come from, then a page built from a small hand-made round is cut at its data
// element and each piece compared. The files are read in binary, so line endings count too.
// Warrior labels full of markup characters show that a label cannot end the data early or become
// part of the page.
std::string read_source(const std::string& name)
{
    std::ifstream in(std::string(VIEWER_SOURCE_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ViewerFiles, AreTheBytesOfTheSourceFiles)
{
    const struct {
        std::string_view embedded;
        const char* file;
    } files[] = {
        {viewer_style(), "viewer.css"},
        {viewer_round_data_script(), "round_data.js"},
        {viewer_script(), "viewer.js"},
    };
    for (const auto& f : files) {
        const std::string source = read_source(f.file);
        // Without this, an unreadable source and an empty embedded text would compare equal.
        EXPECT_FALSE(source.empty()) << f.file;
        EXPECT_EQ(f.embedded, source) << f.file;
    }
}

// Returns `text` with \u003c, \u003e and \u0026 back as the characters.
std::string unescape_markup(std::string text)
{
    const std::pair<std::string_view, char> escapes[] = {{"\\u003c", '<'}, {"\\u003e", '>'}, {"\\u0026", '&'}};
    for (const auto& [escaped, c] : escapes) {
        // Each replacement shrinks six characters to one at the same place, so the search goes on
        // at the next character.
        for (std::size_t at = text.find(escaped); at != std::string::npos; at = text.find(escaped, at + 1)) {
            text.replace(at, escaped.size(), 1, c);
        }
    }
    return text;
}

TEST(ReplayPage, HoldsTheDataThatCannotCloseItsElementThenTheStyleAndScripts)
{
    round_recording r;
    r.core_size = 16;
    r.initial_core.assign(16, instruction{0, 0, 0});
    r.length[0] = 1;
    r.length[1] = 1;
    r.position_b = 8;
    r.initial_core[8] = instruction{make_word(OP_MOV, MOD_I, 0, 0), 0, 1};
    r.start_pc[1] = 8;
    r.steps.push_back(round_step{0, 0, {}, 0, 0, 0, 0, 0, REPLAY_PSPACE_NONE, 0, 0});
    r.cycles = 1;
    r.winner = 1;
    r.executed[0] = 1;
    replay_labels labels;
    // Raw in the page, these labels would close the script element, open a comment or be read as
    // an entity.
    labels.warriors[0] = {0, "</script><b>&amp;", "<!-- a", "a>.red", {}};
    labels.warriors[1] = {1, "B", "", "b.red", {}};
    const std::string page = format_replay_page(r, labels, 0);

    const std::string open = "<script type=\"application/json\" id=\"round-data\">";
    const std::size_t data_at = page.find(open);
    ASSERT_NE(data_at, std::string::npos);
    // Takes the first closing tag after the data begins. If the one in the warrior's name came
    // through unescaped, the data would be cut there and the comparison below would fail.
    const std::size_t data_end = page.find("</script>", data_at);
    const std::string data = page.substr(data_at + open.size(), data_end - data_at - open.size());
    EXPECT_EQ(data.find_first_of("<>&"), std::string::npos) << data;
    // Undoing the three escapes must give the plain data exactly, so escaping is the only change
    // the page makes to it.
    EXPECT_EQ(unescape_markup(data), format_page_data(r, labels, 0));

    const std::string style = "<style>\n" + std::string(viewer_style()) + "</style>";
    EXPECT_NE(page.find(style), std::string::npos);
    const std::string tail = "</script>\n<script>\n" + std::string(viewer_round_data_script()) +
                             "</script>\n<script>\n" + std::string(viewer_script()) + "</script>\n</body></html>\n";
    // Compares everything to the end of the page, so the order of the scripts is fixed and nothing
    // may follow them.
    EXPECT_EQ(page.substr(data_end), tail);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
}

}  // namespace
}  // namespace redtrace
