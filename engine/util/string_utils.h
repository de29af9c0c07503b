// String helpers shared by the engine and the application: trimming, cleaning, path splitting
// and bounded printf-style formatting. Strings are byte strings (code page 1252 in the engine);
// white space is what isspace accepts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// White space: what isspace accepts (in the C locale the blank, tab, line feed, vertical tab, form
// feed and carriage return).
bool IsBlank(char c);

// Every lower-case character becomes its upper-case form.
void ToUpperInPlace(std::string& text);
// Every upper-case character becomes its lower-case form.
void ToLowerInPlace(std::string& text);
// The text from its first non-blank character; empty when all is white space.
std::string TrimLeft(const std::string& text);
// The text up to and including its last non-blank character; empty when all is white space.
std::string TrimRight(const std::string& text);
// Trims both ends, then drops one quote (single or double) at the end and one at the start; the
// two need not match.
std::string TrimAndUnquote(const std::string& text);
// The text without every character that occurs in chars.
std::string StripChars(std::string text, const std::string& chars);

// Splits path at its last '\' or '/': folder keeps the separator, base the rest. When base has a
// '.', extension gets the text after its last '.' (only when that is not empty) and base is cut
// before it; without a '.', extension is left unchanged.
void SplitPath(const std::string& path, std::string& folder, std::string& base, std::string& extension);

// printf-style formatting; results longer than kFormatStringMax characters are cut there.
constexpr int kFormatStringMax = 2047;
std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text in double quotes for a message about a file's contents: a backslash, a quote, control
// bytes, NULs and bytes that are not UTF-8 are escaped (\\, \", \t, \n, \r, \0, \xff), so that the
// bytes at fault can be seen and nothing in them moves the message's line. After maxBytes bytes of
// text it is cut with "...".
std::string QuoteForMessage(std::string_view text, std::size_t maxBytes = 40);
// The same escapes without the double quotes (and a double quote left as it is), for a message
// that quotes the text in its own way.
std::string EscapeForMessage(std::string_view text, std::size_t maxBytes = 40);
