// In-memory PCM audio: loading from engine or application streams, frame access, the range
// window, and the entry points that create them.
#include "engine/audio/memory_pcm_stream.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

#include "engine/api/entry_point.h"
#include "engine/api/error_messages.h"
#include "engine/api/progress.h"
#include "engine/audio/audio_file_reader.h"
#include "engine/audio/pcm_stream.h"
#include "engine/audio/resampled_pcm_stream.h"
#include "engine/util/mem_alloc.h"
#include "platform/fp_guard.h"

namespace {
// Loading reads a first block of 352 frames and then 160 at a time, so progress is reported and
// cancel is checked often.
constexpr unsigned kFirstLoadFrames = 352;
constexpr unsigned kLoadFrames = 160;
// LoadFromStream counts in bytes, not frames: each Read asks for at most this many bytes.
constexpr int kLoadBytes = 4128;
constexpr float kCutoffFactor = 0.8f;
// The code CopyFrom returns when the copy's block cannot be allocated.
constexpr int kCopyOutOfMemory = 7;
}  // namespace

// data starts null, so a source with no block or no bytes gives a copy with null data;
// refusedFrames is not copied and stays 0.
CMemoryPCMStream::CMemoryPCMStream(const CMemoryPCMStream& other)
    : format(other.format),
      byteLength(other.byteLength),
      frameCount(other.frameCount),
      bytesPerFrame(other.bytesPerFrame) {
    if (other.data && other.byteLength > 0) {
        data = static_cast<unsigned char*>(MemAlloc(static_cast<size_t>(other.byteLength), 0));
        // Clone catches this and returns null instead.
        if (!data) throw std::runtime_error("Out of memory");
        std::memcpy(data, other.data, static_cast<size_t>(other.byteLength));
    }
}

CMemoryPCMStream::~CMemoryPCMStream() { MemFree(data); }

int CMemoryPCMStream::GetFormat(PCMFormat* out) {
    if (out) *out = format;
    return 0;
}
uint32_t CMemoryPCMStream::GetRate() { return format.sampleRate; }
int16_t CMemoryPCMStream::GetBits() { return static_cast<int16_t>(format.bitsPerSample); }
int CMemoryPCMStream::GetBytesPerFrame() { return bytesPerFrame; }
int CMemoryPCMStream::GetFrameCount() { return frameCount; }
int CMemoryPCMStream::GetByteLength() { return byteLength; }

double CMemoryPCMStream::FramesToMs(int frames) {
    // The rate is 16.16 fixed point, so dividing by 65536 gives hertz; a zero rate gives 0 ms, not
    // a division by zero.
    const double hz = format.sampleRate / 65536.0;
    // Multiplied first, so a whole number of milliseconds comes out whole (32160 frames at 16 kHz
    // are 2010 ms, where dividing first gives 2009.9999...).
    return hz > 0 ? frames * 1000.0 / hz : 0.0;
}

// Truncates to whole frames: at 2 bytes a frame, 7 bytes give 3 frames.
int CMemoryPCMStream::BytesToFrames(int bytes) { return bytesPerFrame > 0 ? bytes / bytesPerFrame : 0; }
// Conversions saturate at the int range: a huge time or count must not wrap into a negative one.
int CMemoryPCMStream::FramesToBytes(int frames) {
    // The product is formed in 64 bits before the clamp: 2 bytes times 1,500,000,000 frames is
    // 3,000,000,000, which comes out as INT32_MAX.
    return static_cast<int>(std::clamp<int64_t>(int64_t{bytesPerFrame} * frames, INT32_MIN, INT32_MAX));
}
int CMemoryPCMStream::MsToFrames(int ms) {
    // Truncated toward zero: 11.025 kHz and 1 ms give 11.025, so 11 frames.
    return static_cast<int>(std::clamp(format.sampleRate / 65536.0 * ms * 0.001, double{INT32_MIN}, double{INT32_MAX}));
}

int CMemoryPCMStream::ReadFrames(void* buffer, int start, int* count, int channel) {
    // Every rejection also sets *count to 0, so a caller that ignores the result copies nothing.
    if (start < 0 || start >= frameCount || *count < 0 || channel < 0) {
        *count = 0;
        return kErrOutOfRange;
    }
    // Summed in 64 bits so start plus a huge count cannot wrap: with 1000 frames, start 990 and
    // count 50 give count 10.
    if (static_cast<int64_t>(start) + *count >= frameCount) *count = frameCount - start;
    const unsigned char* from = data + static_cast<size_t>(start) * bytesPerFrame;
    if (channel == 0 || format.channels <= 1) {
        std::memcpy(buffer, from, static_cast<size_t>(*count) * bytesPerFrame);
        return 0;
    }
    if (channel > format.channels) {
        *count = 0;
        return kErrOutOfRange;
    }
    const int bytesPerSample = format.bitsPerSample / 8;
    if (bytesPerSample != 1 && bytesPerSample != 2) return 0;
    // Skips to the wanted channel's sample inside the first frame: for 16-bit stereo, channel 2
    // starts 2 bytes in, and each following sample is 4 bytes on.
    from += (channel - 1) * bytesPerSample;
    unsigned char* to = static_cast<unsigned char*>(buffer);
    // The source steps a whole frame and the destination one sample, so the channel's samples land
    // packed together.
    for (int i = 0; i < *count; ++i, from += bytesPerFrame, to += bytesPerSample) {
        std::memcpy(to, from, static_cast<size_t>(bytesPerSample));
    }
    return 0;
}

int CMemoryPCMStream::ReadFrames16(void* buffer, int start, int* count, int channel) {
    const int rc = ReadFrames(buffer, start, count, channel);
    // 8-bit samples are unsigned around 128; (b - 128) * 256 maps 0 to -32768, 128 to 0 and 255 to
    // 32512.
    if (rc == 0 && format.bitsPerSample == 8) {
        const int samples = *count * (channel == 0 ? format.channels : 1);
        const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
        short* wide = static_cast<short*>(buffer);
        // Backwards, because wide[i] covers bytes 2i and 2i+1, which lie at or after byte i; going
        // forwards would overwrite bytes not yet converted.
        for (int i = samples; i-- > 0;) wide[i] = static_cast<short>((bytes[i] - 128) * 256);
    }
    return rc;
}

int CMemoryPCMStream::ReadFramesFloat(float* buffer, int start, int* count, int channel) {
    // After this call the buffer holds shorts, whatever the stored sample width was.
    const int rc = ReadFrames16(buffer, start, count, channel);
    if (rc == 0) {
        const int samples = *count * (channel == 0 ? format.channels : 1);
        const short* narrow = reinterpret_cast<const short*>(buffer);
        // From the last sample back, so each short is read before its bytes are overwritten.
        for (int i = samples; i-- > 0;) {
            const short v = narrow[i];
            // No scaling to plus or minus 1: a short of -16384 becomes -16384.0f.
            buffer[i] = static_cast<float>(v);
        }
    }
    return rc;
}

int CMemoryPCMStream::WriteFramesFromFloat(const float* samples, int start, int count) {
    if (format.bitsPerSample != 16 || format.channels != 1) return 6;
    // Summed in 64 bits so start plus count cannot wrap past the check.
    if (start < 0 || count < 0 || static_cast<int64_t>(start) + count > frameCount) return kErrOutOfRange;
    for (int i = 0; i < count; ++i) {
        float v = samples[i];
        // Only NaN differs from itself, and a NaN becomes silence.
        if (v != v) v = 0.0f;
        if (v > 32767.0f) v = 32767.0f;
        // The clamp is symmetric, so -32768 is never written.
        if (v < -32767.0f) v = -32767.0f;
        // The cast truncates toward zero: 1.9 becomes 1 and -1.9 becomes -1.
        const int16_t s = static_cast<int16_t>(v);
        // Mono 16-bit frames are 2 bytes each; memcpy makes no assumption about the block's
        // alignment.
        std::memcpy(data + 2 * (static_cast<size_t>(start) + i), &s, 2);
    }
    return 0;
}

// The block stays owned by the stream; CopyFrom, a load and destruction all free it, and a pointer
// taken earlier is then left dangling.
void* CMemoryPCMStream::GetData() { return data; }

CMemoryPCMStream* CMemoryPCMStream::Clone() {
    try {
        // catch (...) turns both the constructor's runtime_error and a failing new into a null
        // result.
        return new CMemoryPCMStream(*this);
    } catch (...) {
        return nullptr;
    }
}

int CMemoryPCMStream::CopyFrom(const CMemoryPCMStream& other) {
    if (&other == this) return 0;
    // The new block is made before the old one goes, so a failed copy leaves this stream whole.
    unsigned char* copy = nullptr;
    if (other.data && other.byteLength > 0) {
        copy = static_cast<unsigned char*>(MemAlloc(static_cast<size_t>(other.byteLength), 0));
        if (!copy) return kCopyOutOfMemory;
        std::memcpy(copy, other.data, static_cast<size_t>(other.byteLength));
    }
    MemFree(data);
    data = copy;
    format = other.format;
    byteLength = other.byteLength;
    frameCount = other.frameCount;
    // refusedFrames is left as it was; only the audio and its sizes are copied.
    bytesPerFrame = other.bytesPerFrame;
    return 0;
}

// The object must have come from new; the pointer is unusable afterwards.
void CMemoryPCMStream::Destroy() { delete this; }

bool CMemoryPCMStream::Allocate(const PCMFormat& fmt, int64_t bytes) {
    // Everything is reset before any check, so a failed call leaves an empty stream that already
    // carries the new format; frameCount is left to the caller.
    format = fmt;
    bytesPerFrame = fmt.bitsPerSample / 8 * fmt.channels;
    MemFree(data);
    data = nullptr;
    byteLength = frameCount = 0;
    refusedFrames = 0;
    if (bytes < 0) return false;
    if (bytes > kMaxMemoryPCMBytes) {
        // Kept so the refusal can be reported in frames: 4,294,967,296 bytes of 16-bit mono give
        // 2,147,483,648.
        refusedFrames = bytesPerFrame > 0 ? bytes / bytesPerFrame : 0;
        return false;
    }
    // One byte at least, so a stream of no audio still has a block to point at.
    data = static_cast<unsigned char*>(MemAlloc(bytes > 0 ? static_cast<size_t>(bytes) : 1, 1));
    if (!data) return false;
    // The cast is exact, since bytes is at most INT32_MAX here.
    byteLength = static_cast<int32_t>(bytes);
    return true;
}

int CMemoryPCMStream::LoadFromStreamWithProgress(CPCMStream* source, CProgress* progress) {
    if (!source) return kErrInvalidArgument;
    PCMFormat fmt;
    source->GetFormat(&fmt);
    // Kept in 64 bits so frames times frame size cannot overflow before Allocate checks the limit.
    const int64_t frames = source->GetFrameCount();
    const int frameBytes = fmt.bitsPerSample / 8 * fmt.channels;
    // A nonzero refusedFrames is the only way to tell too long from out of memory; a negative size
    // is reported as out of memory.
    if (!Allocate(fmt, frames * frameBytes)) return refusedFrames > 0 ? kErrRecordingTooLong : kErrOutOfMemory;
    // Fits in 32 bits because the byte size passed the limit; a format with no bytes a frame gives
    // 0 frames and no reads.
    frameCount = bytesPerFrame > 0 ? static_cast<int32_t>(frames) : 0;

    int rc = source->Start();
    bool cancelled = false;
    int done = 0;
    unsigned request = kFirstLoadFrames;
    while (rc == 0 && done < frameCount) {
        unsigned n = request;
        if (static_cast<int64_t>(n) > frameCount - done) n = static_cast<unsigned>(frameCount - done);
        request = kLoadFrames;
        // n goes in as the request and comes back as the frames delivered, which the loop adds to
        // done.
        rc = source->Read(data + static_cast<size_t>(done) * bytesPerFrame, &n);
        // A short source ends the loop with rc 0, and the unread tail keeps the block's initial
        // contents.
        if (rc != 0 || n == 0) break;
        done += static_cast<int>(n);
        // Progress returning true is taken as a cancel.
        if (progress && progress->Progress(done, frameCount)) {
            cancelled = true;
            break;
        }
    }
    // Stop runs on every path after Start, whether the load succeeded, failed or was cancelled.
    source->Stop();
    if (rc != 0 || cancelled) {
        // The block is kept, but the zero lengths make the stream read as empty.
        byteLength = frameCount = 0;
    }
    // A cancel gives a valid, empty stream; a read error is reported.
    return rc;
}

int CMemoryPCMStream::LoadFromStream(IZuvoPCMStream* source, CProgress* progress) {
    if (!source) return kErrInvalidArgument;
    PCMFormat fmt;
    source->GetFormat(&fmt);
    const int length = source->GetLength();
    // A negative length loads as empty; as the size is an int, Allocate never refuses it as too
    // long, so any failure is out of memory.
    if (!Allocate(fmt, length > 0 ? length : 0)) return kErrOutOfMemory;
    // A trailing partial frame stays in byteLength but is not counted as a frame.
    frameCount = bytesPerFrame > 0 ? byteLength / bytesPerFrame : 0;

    int rc = source->Rewind();
    int done = 0;
    bool cancelled = false;
    while (rc == 0 && done < byteLength) {
        const int want = byteLength - done < kLoadBytes ? byteLength - done : kLoadBytes;
        const int got = source->Read(data + done, want);
        // A negative count is an error; zero just ends the load early, with rc 0.
        if (got < 0) rc = kErrBadData;
        if (got <= 0) break;
        // A source that claims more than was asked is capped, so done never passes byteLength.
        done += got > want ? want : got;
        if (progress && progress->Progress(done, byteLength)) {
            cancelled = true;
            break;
        }
    }
    if (rc != 0 || cancelled) byteLength = frameCount = 0;
    return rc;
}

CMemoryPCMRangeStream::CMemoryPCMRangeStream(CMemoryPCMStream* src)
    : source(src), rangeLength(src ? src->GetByteLength() : 0) {}

int CMemoryPCMRangeStream::GetFormat(PCMFormat* out) {
    if (!source) {
        // No source reads as a zeroed format and an empty window.
        if (out) *out = PCMFormat{};
        return 0;
    }
    return source->GetFormat(out);
}

int CMemoryPCMRangeStream::GetLength() { return rangeLength; }

int CMemoryPCMRangeStream::Read(void* buffer, int bytes) {
    if (!source || bytes <= 0) return 0;
    // Never past the window: the recognisers must not see audio beyond the selection.
    const int left = rangeStart + rangeLength - position;
    if (left <= 0) return 0;
    if (bytes > left) bytes = left;
    // Rounded down to whole frames: at 2 bytes a frame, asking for 7 bytes reads 3 frames and
    // returns 6.
    int count = source->BytesToFrames(bytes);
    // Channel 1 of a mono stream is whole frames.
    const int rc = source->ReadFrames(buffer, source->BytesToFrames(position), &count, 1);
    // A failed read looks to the caller like the end of the data.
    if (rc != 0) return 0;
    position += source->FramesToBytes(count);
    return source->FramesToBytes(count);
}

int CMemoryPCMRangeStream::Rewind() {
    position = rangeStart;
    return 0;
}

void CMemoryPCMRangeStream::SetRange(int start, int length) {
    const int total = source ? source->GetByteLength() : 0;
    rangeStart = start >= 0 && start < total ? start : 0;
    if (length < 0) length = 0;
    // In 64 bits so start plus a large length cannot wrap: with 1000 bytes, start 200 and length
    // 900 give length 800, and start 1200 gives start 0.
    rangeLength = static_cast<int64_t>(rangeStart) + length <= total ? length : total - rangeStart;
}

// The window and position stay as they were set for the old source.
void CMemoryPCMRangeStream::SetSource(CMemoryPCMStream* src) { source = src; }

void CMemoryPCMRangeStream::Destroy() { delete this; }

int CreateMemoryPCMStreamFromFile(const char* path, const PCMFormat* target, CProgress* progress,
                                  CMemoryPCMStream** out) {
    CFloatingPointGuard guard;
    if (!out) return kErrInvalidArgument;
    *out = nullptr;
    // A target whose rate has no whole hertz is rejected before any file is opened.
    if (!path || !target || RateHz(*target) == 0) return kErrInvalidArgument;

    CPCMStream* file = nullptr;
    CResampledPCMStream* resampled = nullptr;
    CMemoryPCMStream* memory = nullptr;
    const int rc = RunEntryPoint(
        [&]() -> int {
            int code = CreateZuvoStreamFromFile(path, &file, progress);
            if (code != 0) return code;
            resampled = new CResampledPCMStream;
            code = resampled->Instantiate(file, target, 1, kCutoffFactor);
            if (code != 0) return code;
            memory = new (std::nothrow) CMemoryPCMStream;
            if (!memory) return kErrOutOfMemory;
            return memory->LoadFromStreamWithProgress(resampled, progress);
        },
        kErrOutOfMemory);
    // The memory stream holds its own copy, so the file and resampler are released on every path
    // once the load is over.
    if (resampled) resampled->Release();
    if (file) file->Release();
    *out = memory;
    return rc;
}

namespace {

// "18 h 38 min 28 s", "2 min 5 s", "40 s".
std::string Duration(double seconds) {
    // The fraction is dropped: 4325.9 s gives 1 h 12 min 5 s.
    const auto whole = static_cast<long long>(seconds);
    const long long h = whole / 3600, min = whole / 60 % 60, s = whole % 60;
    std::string text;
    if (h > 0) text += std::to_string(h) + " h ";
    // Minutes appear whenever hours do, so 3605 s reads "1 h 0 min 5 s".
    if (h > 0 || min > 0) text += std::to_string(min) + " min ";
    return text + std::to_string(s) + " s";
}

// "1,073,741,824": grouped by hand, so the text does not take the locale's separators.
std::string Grouped(int64_t n) {
    std::string digits = std::to_string(n);
    // Commas go in from the right, so the earlier positions stay valid: 1234567 becomes 1234,567
    // and then 1,234,567.
    for (int k = static_cast<int>(digits.size()) - 3; k > 0; k -= 3) digits.insert(static_cast<size_t>(k), ",");
    return digits;
}

}  // namespace

std::string RecordingLoadFailureText(int code, CMemoryPCMStream* stream) {
    // Only a too-long refusal with a known frame count gets the detailed text; every other case
    // takes the plain error text.
    if (code != kErrRecordingTooLong || !stream || stream->GetRefusedFrameCount() <= 0) return GetErrorMessage(code);
    // The 16.16 rate shifted down to whole hertz.
    const uint32_t hz = stream->GetRate() >> 16;
    const int frameBytes = stream->GetBytesPerFrame();
    if (hz == 0 || frameBytes <= 0) return GetErrorMessage(code);
    // The limit in seconds: 2^31 bytes at 2 bytes a frame and 16000 Hz is 67,108.864 s.
    const double limit = static_cast<double>(kMaxMemoryPCMBytes + 1) / frameBytes / hz;
    // Tenths by hand: the text must not take the locale's decimal comma.
    const long long tenths = std::llround(limit / 360.0);
    // The resampled length stops at the largest int of frames, so a count there may be short.
    const int64_t frames = stream->GetRefusedFrameCount();
    const bool atLeast = frames >= INT32_MAX;
    std::string lasts = Duration(static_cast<double>(frames) / hz);
    std::string most = Duration(limit) + " (";
    // Just past the limit both lengths read the same to the second; the sample counts show which
    // is the longer.
    if (!atLeast && lasts == Duration(limit)) {
        lasts += " (" + Grouped(frames) + " samples)";
        // At 2 bytes a frame the limit is 1,073,741,823 samples.
        most += Grouped(kMaxMemoryPCMBytes / frameBytes) + " samples; ";
    }
    return std::string("Sorry, the recording is too long: it lasts ") + (atLeast ? "at least " : "") + lasts +
           ", and this program holds less than 2^31 bytes of samples, " + most + "about " +
           std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " hours) at its working rate (" +
           std::to_string(hz) + " Hz, " + std::to_string(stream->GetBits()) + " bits).";
}

int CreateMemoryPCMRangeStream(CMemoryPCMStream* source, CMemoryPCMRangeStream** out) {
    if (!out) return kErrInvalidArgument;
    *out = nullptr;
    if (!source) return kErrInvalidArgument;
    *out = new (std::nothrow) CMemoryPCMRangeStream(source);
    return *out ? 0 : kErrOutOfMemory;
}

int DestroyMemoryPCMRangeStream(CMemoryPCMRangeStream* stream) {
    // Always 0, so the result says nothing about whether anything was destroyed.
    if (stream) stream->Destroy();
    return 0;
}
