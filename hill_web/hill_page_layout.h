// The frame every page of a hill server shares: head, style, navigation, escaped text and links.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace redtrace {

// "<!DOCTYPE html>..." up to the opening of <main>: the title (escaped), the page's inline style
// and `extra_head` (already markup, e.g. a refresh), a link back to the hills.
void page_open(std::string& out, std::string_view title, std::string_view extra_head = {});

// Closes <main>, <body> and <html>.
void page_close(std::string& out);

// Appends `text` as element content or an attribute value: valid UTF-8, & < > " ' as references.
void page_text(std::string& out, std::string_view text);

// `text` percent-encoded as one path segment of a URL (everything but A-Z a-z 0-9 - . _ ~).
std::string url_segment(std::string_view text);

// "/hills/NAME", "/hills/NAME/warriors/ID", "/challenges/ID" with NAME percent-encoded.
std::string hill_url(std::string_view hill);
std::string warrior_url(std::string_view hill, std::int64_t id);
std::string challenge_url(std::int64_t id);

// <a href="URL">TEXT</a> with both escaped.
void page_link(std::string& out, std::string_view url, std::string_view text);

// A score with two decimals; a share `part` of `whole` as a percentage with one ("-" for none).
std::string score_text(double score);
std::string percent_text(std::int64_t part, std::int64_t whole);
// A percentage already worked out, with one decimal and "%".
std::string share_text(double percent);

// A whole page for an error: its title and message (escaped).
std::string format_error_page(int status, std::string_view message);

}  // namespace redtrace
