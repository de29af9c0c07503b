// String helpers: trimming, cleaning, path splitting and bounded formatting.
#include "engine/util/string_utils.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

// Characters are bytes of code page 1252: pass them to the <cctype> functions as unsigned.
bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Only bytes that islower accepts change, so in the default C locale bytes above 127, such as code
// page 1252 letters, stay as they are.
void ToUpperInPlace(std::string& text) {
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::islower(u)) c = static_cast<char>(std::toupper(u));
    }
}

void ToLowerInPlace(std::string& text) {
    for (char& c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isupper(u)) c = static_cast<char>(std::tolower(u));
    }
}

std::string TrimLeft(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return text.substr(i);
}

std::string TrimRight(const std::string& text) {
    std::size_t n = text.size();
    while (n > 0 && IsBlank(text[n - 1])) --n;
    return text.substr(0, n);
}

// The end quote goes first: a lone "'" loses it and becomes empty, so the start check then finds
// nothing to drop.
std::string TrimAndUnquote(const std::string& text) {
    std::string s = TrimRight(TrimLeft(text));
    if (!s.empty() && (s.back() == '"' || s.back() == '\'')) s.pop_back();
    if (!s.empty() && (s.front() == '"' || s.front() == '\'')) s.erase(0, 1);
    return s;
}

std::string StripChars(std::string text, const std::string& chars) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (chars.find(c) == std::string::npos) out += c;
    return out;
}

void SplitPath(const std::string& path, std::string& folder, std::string& base, std::string& extension) {
    const auto sep = path.find_last_of("\\/");
    if (sep == std::string::npos) {
        folder.clear();
        base = path;
    } else {
        folder = path.substr(0, sep + 1);
        base = path.substr(sep + 1);
    }
    // The dot is looked for only in base, so a dot in a folder name is ignored; "name." loses its
    // dot but leaves extension unchanged, and ".hidden" gives an empty base and extension
    // "hidden".
    const auto dot = base.rfind('.');
    if (dot != std::string::npos) {
        if (dot + 1 < base.size()) extension = base.substr(dot + 1);
        base.erase(dot);
    }
}

std::string FormatString(const char* format, ...) {
    char buffer[kFormatStringMax + 1];
    va_list args;
    va_start(args, format);
    // vsnprintf writes at most kFormatStringMax characters plus the NUL, so a longer result is cut
    // there; a negative n is an output error and gives an empty string.
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) return {};
    // Built up to the first NUL, so a formatted NUL byte also ends the result.
    return std::string(buffer);
}

namespace {

// The length of the UTF-8 sequence at text[i] when it is valid and a character a message may show
// as it is (not a C1 control, a byte-order mark or a line separator); 0 otherwise.
std::size_t ShowableUtf8Length(std::string_view text, std::size_t i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    std::size_t length = 0;
    char32_t cp = 0;
    // Leads 0xC0, 0xC1 and those above 0xF4 are refused here, so two-byte forms are never overlong
    // and only the three- and four-byte cases need the check below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07u;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text, such as a lone 0xC3, is not shown.
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (byte(i + k) & 0x3Fu);
    }
    const bool overlong = (length == 3 && cp < 0x800) || (length == 4 && cp < 0x10000);
    if (overlong || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    // Below 0xA0 only the C1 controls U+0080 to U+009F can reach this test: 0xC2 0x85 decodes to
    // 0x85 and is then escaped byte by byte.
    if (cp < 0xA0 || cp == 0xFEFF || cp == 0x2028 || cp == 0x2029) return 0;
    return length;
}

// The text with a backslash, the quote (when not 0), control bytes, NULs and bytes that are not
// shown UTF-8 escaped, cut with "..." after maxBytes bytes.
std::string Escape(std::string_view text, std::size_t maxBytes, char quote) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    std::size_t i = 0;
    // maxBytes is checked only where a character starts: a showable sequence begun before the
    // limit is copied whole, so with maxBytes 4, "abc" plus a two-byte letter keeps all five
    // bytes.
    while (i < text.size() && i < maxBytes) {
        const auto c = static_cast<unsigned char>(text[i]);
        // A high byte that does not start a showable sequence falls through to the \x escape, as
        // it is never in the printable range below.
        if (c >= 0x80) {
            const std::size_t length = ShowableUtf8Length(text, i);
            if (length > 0) {
                out.append(text.substr(i, length));
                i += length;
                continue;
            }
        }
        if (quote != 0 && c == static_cast<unsigned char>(quote)) {
            out += '\\';
            out += quote;
            ++i;
            continue;
        }
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\0': out += "\\0"; break;
            default:
                if (c >= 0x20 && c < 0x7F) {
                    out += static_cast<char>(c);
                } else {
                    out += "\\x";
                    out += kHex[c >> 4];
                    out += kHex[c & 0x0F];
                }
        }
        ++i;
    }
    // The mark is added only when bytes remain, so a text of exactly maxBytes bytes is not cut.
    if (i < text.size()) out += "...";
    return out;
}

}  // namespace

std::string QuoteForMessage(std::string_view text, std::size_t maxBytes) {
    return "\"" + Escape(text, maxBytes, '"') + "\"";
}

// With quote 0, a double quote reaches the switch and is kept as a printable character.
std::string EscapeForMessage(std::string_view text, std::size_t maxBytes) { return Escape(text, maxBytes, 0); }
