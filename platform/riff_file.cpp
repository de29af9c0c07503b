// RIFF chunk reader over buffered C files, with the multimedia file calls' error numbers.
#include "platform/riff_file.h"
#include "platform/ordinary_file.h"

#include <cerrno>

namespace {

uint32_t LoadU32(const unsigned char* b) {
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
           static_cast<uint32_t>(b[3]) << 24;
}

int ErrorFromErrno(int e) {
    switch (e) {
    case ENOENT: return kRiffErrFileNotFound;
    case ENOTDIR: return kRiffErrPathNotFound;
    case EACCES:
    case EPERM: return kRiffErrAccessDenied;
    case EMFILE:
    case ENFILE: return kRiffErrTooManyOpenFiles;
    case ENOMEM: return kRiffErrOutOfMemory;
    default: return kRiffErrCannotOpen;
    }
}

constexpr uint32_t kRiffId = RiffFourCC('R', 'I', 'F', 'F');
constexpr uint32_t kListId = RiffFourCC('L', 'I', 'S', 'T');

// Chunks stepped over between two calls of the progress hook.
constexpr long kChunksPerProgress = 4096;

bool IsFourCC(uint32_t id) {
    for (int i = 0; i < 4; ++i, id >>= 8) {
        const uint32_t c = id & 0xFF;
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<CRiffFile> CRiffFile::Open(const char* path, int* error) {
    int dummy;
    if (!error) error = &dummy;
    *error = kRiffErrCannotOpen;
    if (!path) return nullptr;
    errno = 0;
    std::FILE* f = OpenOrdinaryFileStdio(path);
    if (!f) {
        *error = ErrorFromErrno(errno);
        return nullptr;
    }
    // Whole-chunk reads of audio are large and sequential; a bigger buffer halves the calls.
    std::setvbuf(f, nullptr, _IOFBF, 1 << 16);
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        *error = kRiffErrCannotOpen;  // a pipe or a folder
        return nullptr;
    }
    *error = kRiffOk;
    return std::unique_ptr<CRiffFile>(new CRiffFile(f, size));
}

CRiffFile::~CRiffFile() { std::fclose(file_); }

const unsigned char* CRiffFile::HeaderBytes(long at, long n) {
    const long have = static_cast<long>(headers_.size());
    if (at >= headersAt_ && at + n <= headersAt_ + have) return headers_.data() + (at - headersAt_);
    // A search that walked off the end of the bytes it had read is stepping through small chunks:
    // one large read serves thousands of them. After a jump over a large chunk, a page will do, so
    // that skipping big chunks does not read most of the file.
    const bool walking = !headers_.empty() && at >= headersAt_ && at <= headersAt_ + have;
    headers_.resize(walking ? 64 * 1024 : 4096);
    headersAt_ = at;
    if (std::fseek(file_, at, SEEK_SET) != 0) {
        headers_.clear();
        return nullptr;
    }
    const size_t got = std::fread(headers_.data(), 1, headers_.size(), file_);
    if (std::ferror(file_)) std::clearerr(file_);
    headers_.resize(got);
    // The stdio position moved; the tracked one is set again when the search ends.
    pos_ = -1;
    return static_cast<long>(got) >= n ? headers_.data() : nullptr;
}

int CRiffFile::Descend(RiffChunk* chunk, const RiffChunk* parent, unsigned flags) {
    if (!chunk) return kRiffErrChunkNotFound;
    long long end = size_;
    if (parent) {
        const long long parentEnd = parent->dataOffset + (parent->id == kRiffId || parent->id == kListId
                                                              ? static_cast<long long>(parent->size) - 4
                                                              : static_cast<long long>(parent->size));
        if (parentEnd < end) end = parentEnd;
    }
    const long start = pos_;
    // Leaves the stdio position where the search says: at the chunk's data, or where it started.
    auto finish = [this](long at, int rc) {
        headers_.clear();
        pos_ = -1;
        if (Seek(at, SEEK_SET) < 0) return rc == kRiffOk ? static_cast<int>(kRiffErrCannotSeek) : rc;
        return rc;
    };
    if (start < 0) return kRiffErrCannotSeek;
    headers_.clear();
    long long pos = start;
    long long strayFrom = -1;  // where the run of bytes that are no header began
    for (long walked = 1;; ++walked) {
        if (pos + 8 > end) return finish(start, kRiffErrChunkNotFound);
        if (walked % kChunksPerProgress == 0 && progress_ &&
            progress_(static_cast<long>(pos), static_cast<long>(end))) {
            return finish(start, kRiffErrCancelled);
        }
        const bool listHeader = pos + 12 <= end;
        const unsigned char* h = HeaderBytes(static_cast<long>(pos), 8);
        if (!h) return finish(start, kRiffErrChunkNotFound);
        RiffChunk found;
        found.id = LoadU32(h);
        found.size = LoadU32(h + 4);
        found.dataOffset = pos + 8;
        if (found.id == kRiffId || found.id == kListId) {
            const unsigned char* form = listHeader ? HeaderBytes(static_cast<long>(pos), 12) : nullptr;
            if (!form) return finish(start, kRiffErrChunkNotFound);
            found.formType = LoadU32(form + 8);
            found.dataOffset += 4;
        }
        bool match = true;
        if (flags & kRiffFindRiff) match = found.id == kRiffId && found.formType == chunk->formType;
        else if (flags & kRiffFindChunk) match = found.id == chunk->id;
        if (match) {
            *chunk = found;
            return finish(static_cast<long>(found.dataOffset), kRiffOk);
        }
        // Sizes are counted in 64 bits, so a huge size simply runs past the end instead of wrapping.
        const long long next = pos + 8 + found.size + (found.size & 1);
        // Bytes that are no chunk header are stepped over as if they were one: a writer's padding
        // is a few of them. Megabytes of them (zeros, another format's data) are no chunk list, and
        // walking them 8 bytes at a time would only read through the file.
        if (IsFourCC(found.id)) {
            strayFrom = -1;
        } else {
            if (strayFrom < 0) strayFrom = pos;
            if (next - strayFrom > kRiffMaxStrayBytes) return finish(start, kRiffErrChunkNotFound);
        }
        if (next > end) return finish(start, kRiffErrChunkNotFound);
        pos = next;
    }
}

int CRiffFile::Ascend(const RiffChunk* chunk) {
    if (!chunk) return kRiffErrCannotSeek;
    uint32_t dataSize = chunk->size;
    long long start = chunk->dataOffset;
    if (chunk->id == kRiffId || chunk->id == kListId) {
        start -= 4;  // the form type is part of the chunk's data
    }
    long long next = start + dataSize + (dataSize & 1);
    if (next > size_) next = size_;
    return Seek(static_cast<long>(next), SEEK_SET) >= 0 ? kRiffOk : kRiffErrCannotSeek;
}

long CRiffFile::Read(void* buffer, long n) {
    if (n <= 0) return 0;
    const size_t got = std::fread(buffer, 1, static_cast<size_t>(n), file_);
    pos_ += static_cast<long>(got);
    if (got < static_cast<size_t>(n) && std::ferror(file_)) {
        std::clearerr(file_);
        return -1;
    }
    return static_cast<long>(got);
}

long CRiffFile::Seek(long offset, int origin) {
    long target;
    switch (origin) {
    case SEEK_SET: target = offset; break;
    case SEEK_CUR: target = pos_ + offset; break;
    case SEEK_END: target = size_ + offset; break;
    default: return -1;
    }
    if (target < 0) return -1;
    // Asking where we are needs no call into the C library.
    if (target == pos_ && origin == SEEK_CUR) return pos_;
    if (std::fseek(file_, target, SEEK_SET) != 0) return -1;
    pos_ = target;
    return pos_;
}
