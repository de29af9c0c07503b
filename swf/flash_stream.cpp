// Byte-level input and output streams of the SWF library and the little-endian helpers.
#include "swf/flash_stream.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>
#include <string_view>

#include "engine/util/file_utils.h"
#include "platform/safe_save.h"

// Moving the vector into owned_ keeps its heap block, so data_ stays valid until owned_ is next
// replaced by ReplaceData.
flash_istream::flash_istream(std::vector<uint8_t> bytes) : owned_(std::move(bytes)) {
    data_ = owned_.data();
    size_ = owned_.size();
}

// Copies min(n, bytes left) and counts the rest as overrun; with 5 bytes left, a read of 8 copies
// 5, returns 5, adds 3 to overrun() and fails the stream.
size_t flash_istream::read(void* dst, size_t n) {
    size_t have = size_ - pos_;
    size_t take = n < have ? n : have;
    if (take) std::memcpy(dst, data_ + pos_, take);
    pos_ += take;
    if (take < n) miss(n - take);
    return take;
}

void flash_istream::ignore(uint64_t n) {
    // The comparison is made in 64 bits before any cast to size_t, so a huge skip length taken
    // from a file moves only to the end and cannot wrap pos_.
    uint64_t have = size_ - pos_;
    if (n > have) {
        pos_ = size_;
        miss(n - have);
    } else {
        pos_ += static_cast<size_t>(n);
    }
}

void flash_istream::ReplaceData(std::vector<uint8_t> bytes, size_t pos) {
    owned_ = std::move(bytes);
    data_ = owned_.data();
    size_ = owned_.size();
    // A position past the new data is clamped to its end, as seekg does.
    pos_ = pos < size_ ? pos : size_;
}

// The open mode is not used; the whole file is read at once, bounded by kSwfMaxFileBytes.
flash_ifstream::flash_ifstream(const std::string& path, std::ios_base::openmode) {
    std::string text;
    if (!ReadRegularFile(path, kSwfMaxFileBytes, &text, &error_)) {
        setfail();
        return;
    }
    try {
        // Copying the text into a byte vector briefly holds the file twice, hence the catch of
        // bad_alloc.
        ReplaceData(std::vector<uint8_t>(text.begin(), text.end()), 0);
    } catch (const std::bad_alloc&) {
        error_ = path + ": there is not enough memory to read it";
        setfail();
    }
}

void flash_ostream::RequireCharacter(uint16_t id) {
    if (owner) owner->WriteCharacterOnce(id);
}

// Appending at the end is the common case; a moved-back position goes through write so the byte
// overwrites instead of being inserted.
void flash_ostream::PutByte(uint8_t b) {
    if (pos_ == buf_.size()) {
        buf_.push_back(b);
        ++pos_;
    } else {
        write(&b, 1);
    }
}

void flash_ostream::write(const void* src, size_t n) {
    if (n == 0) return;
    const uint8_t* p = static_cast<const uint8_t*>(src);
    // Overwrite what lies after a moved-back position, append the rest.
    size_t over = pos_ < buf_.size() ? std::min(n, buf_.size() - pos_) : 0;
    if (over) std::memcpy(buf_.data() + pos_, p, over);
    if (over < n) buf_.insert(buf_.end(), p + over, p + n);
    pos_ += n;
}

// Leaves the buffer empty and the position at 0; the fail state is kept.
std::vector<uint8_t> flash_ostream::TakeBytes() {
    std::vector<uint8_t> out;
    out.swap(buf_);
    pos_ = 0;
    return out;
}

flash_ofstream::~flash_ofstream() {
    // A failure here cannot be reported; call close() first to see error().
    if (!closed_) close();
}

bool flash_ofstream::close() {
    // A second close saves nothing again and only reports the state.
    if (closed_) return good();
    closed_ = true;
    // A movie whose writing failed is not half-saved over the user's file.
    if (fail()) {
        error_ = "the SWF data could not be written completely";
        return false;
    }
    std::string_view bytes(reinterpret_cast<const char*>(buf_.data()), buf_.size());
    if (!SaveBytesSafely(path_, bytes, &error_)) setfail();
    return good();
}

uint8_t ReadU8(flash_istream& in) {
    int c = in.get();
    // The -1 of the end of the data reads as 0; the stream is already failed by get().
    return c < 0 ? 0 : static_cast<uint8_t>(c);
}

uint16_t ReadU16(flash_istream& in) {
    // Zero-initialised so that bytes missing at the end read as 0; bytes 0x34 0x12 give 0x1234.
    uint8_t b[2] = {0, 0};
    in.read(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t ReadU32(flash_istream& in) {
    uint8_t b[4] = {0, 0, 0, 0};
    in.read(b, 4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
           (static_cast<uint32_t>(b[3]) << 24);
}

void WriteU8(flash_ostream& out, uint8_t v) { out.PutByte(v); }

void WriteU16(flash_ostream& out, uint16_t v) {
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    out.write(b, 2);
}

void WriteU32(flash_ostream& out, uint32_t v) {
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 24)};
    out.write(b, 4);
}

void ReadCString(flash_istream& in, std::string& s) {
    s.clear();
    // Stops at the 0 byte and also at the -1 of the end of the data, since both fail c > 0.
    for (int c = in.get(); c > 0; c = in.get()) s.push_back(static_cast<char>(c));
}

uint64_t ReadCString(flash_istream& in, std::string& s, uint64_t keep) {
    s.clear();
    const uint64_t left = in.remaining();
    const uint8_t* at = in.data() + in.tellg();
    // For "abcdef" and a 0 byte with keep 3: s becomes "abc", 6 is returned and the stream stands
    // after the 0.
    const void* nul = left > 0 ? std::memchr(at, 0, static_cast<size_t>(left)) : nullptr;
    const uint64_t length = nul ? static_cast<uint64_t>(static_cast<const uint8_t*>(nul) - at) : left;
    s.assign(reinterpret_cast<const char*>(at), static_cast<size_t>(std::min(length, keep)));
    in.ignore(length);
    in.get();  // the 0 byte; missing at the end of the data, it fails the stream as above
    return length;
}

void ReadPString(flash_istream& in, std::string& s) {
    // Appends to s without clearing it, and stops early at the end of the data.
    int n = ReadU8(in);
    for (int i = 0; i < n; ++i) {
        int c = in.get();
        if (c < 0) break;
        s.push_back(static_cast<char>(c));
    }
}

static size_t CStringLength(const std::string& s) {
    size_t n = s.find('\0');
    return n == std::string::npos ? s.size() : n;
}

void WriteCString(flash_ostream& out, const std::string& s) {
    out.write(s.data(), CStringLength(s));
    out.PutByte(0);
}

void WriteStringBytes(flash_ostream& out, const std::string& s) { out.write(s.data(), CStringLength(s)); }

void WritePString(flash_ostream& out, const std::string& s) {
    // A 300-character string writes the byte 44 and only its first 44 characters.
    size_t n = s.size() % 256;
    out.PutByte(static_cast<uint8_t>(n));
    out.write(s.data(), n);
}

void WriteBytes(flash_ostream& out, const std::vector<uint8_t>& bytes) { out.write(bytes.data(), bytes.size()); }

void ReadBytes(flash_istream& in, uint64_t n, std::vector<uint8_t>& dst) {
    // dst grows only by what the stream holds, whatever n says.
    uint64_t take = n < in.remaining() ? n : in.remaining();
    size_t old = dst.size();
    dst.resize(old + static_cast<size_t>(take));
    if (take) in.read(dst.data() + old, static_cast<size_t>(take));
    if (take < n) in.ignore(n - take);  // records the missing bytes and fails the stream
}

void FlashDebugTrace(const char* text) {
    // The environment is read once, on the first call.
    static const bool enabled = std::getenv("MURMUREX_SWF_TRACE") != nullptr;
    if (enabled) std::fputs(text, stderr);
}
