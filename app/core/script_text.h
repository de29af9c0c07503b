// Character steps and comparisons on the script editor's buffer: UTF-8 text whose line breaks
// (CR LF) count as one character, so no edit ever splits a character or a line break.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The start of the character that ends at position (0 at the start).
int32_t PrevCharStart(std::string_view text, int32_t position);
// The end of the character that starts at position (the length at the end).
int32_t NextCharEnd(std::string_view text, int32_t position);
// Position moved back to the start of the character (or CR LF) it falls in, within [0, length].
int32_t SnapToCharStart(std::string_view text, int32_t position);

// Every line break of text (CR LF, lone CR or lone LF) written as line_break.
std::string NormalizeLineBreaks(std::string_view text, std::string_view line_break);
// "\n" when the text's first line break is a lone LF, else "\r\n".
std::string DetectLineBreak(std::string_view text);

// Whether needle occurs at position of text; without match case, ASCII and Latin-1 letters
// compare without regard to case.
bool MatchesAt(std::string_view text, int32_t position, std::string_view needle, bool match_case);
bool TextEquals(std::string_view a, std::string_view b, bool match_case);

// Why a script file's text (as read and decoded) is no text for the script editor: a known binary
// file's signature (a recording), a NUL byte, or as many control bytes as binary data has.
// Empty when it reads as text.
std::string NotScriptTextReason(std::string_view text);

// How reading a script file ended.
enum class script_file_read { read, unreadable, not_text };
// A script file as the editor takes it, the one reader of Open Text Transcription and of opening a
// recording or results file: decoded as ReadScriptFile decodes it, refused when NotScriptTextReason
// finds it is no text, and taken as code page 1252 when it is not UTF-8. Otherwise why is set:
// the read's error, or why it is no text.
script_file_read ReadScriptText(const std::string& path, std::string* utf8, std::string* why);

// The UTF-8 bytes of a code point (invalid ones as U+FFFD).
std::string EncodeUtf8(uint32_t code_point);
bool IsValidUtf8(std::string_view text);
