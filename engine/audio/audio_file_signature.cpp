// Audio file identification by signature bytes.
#include "engine/audio/audio_file_signature.h"
#include "platform/ordinary_file.h"

#include <cstdio>
#include <cstring>

namespace {

// Recordings in formats that have readers elsewhere but none here.
bool IsFormatNotRead(const unsigned char* data, size_t size) {
    const auto at = [&](size_t offset, const char* text) {
        const size_t n = std::strlen(text);
        return size >= offset + n && std::memcmp(data + offset, text, n) == 0;
    };
    // FLAC, Core Audio, MP4 and M4A, and the header object of WMA's container.
    if (at(0, "fLaC") || at(0, "caff") || at(4, "ftyp") || at(0, "\x30\x26\xB2\x75\x8E\x66\xCF\x11")) return true;
    if (at(0, "FORM")) return at(8, "AIFF") || at(8, "AIFC");
    if (at(0, "RF64") || at(0, "BW64")) return at(8, "WAVE");  // WAVE files past 4 GiB
    return false;
}

}  // namespace

AudioFileKind IdentifyAudioBytes(const unsigned char* data, size_t size) {
    if (size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0) {
        return AudioFileKind::kWave;
    }
    if (size >= 7 && std::memcmp(data, "NIST_1A", 7) == 0) return AudioFileKind::kNist;
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) return AudioFileKind::kOgg;
    if (size >= 3 && std::memcmp(data, "ID3", 3) == 0) return AudioFileKind::kMpeg;
    if (IsFormatNotRead(data, size)) return AudioFileKind::kNotRead;
    if (size >= 4 && data[0] == 0xFF && (data[1] & 0xE0) == 0xE0) {
        // A frame header: a known version and layer, a bit rate index and a sample rate index
        // that are not the reserved ones.
        const bool version = ((data[1] >> 3) & 3) != 1;
        const bool layer = ((data[1] >> 1) & 3) != 0;
        const bool bitRate = (data[2] >> 4) != 15;
        const bool rate = ((data[2] >> 2) & 3) != 3;
        if (version && layer && bitRate && rate) return AudioFileKind::kMpeg;
    }
    return AudioFileKind::kUnknown;
}

AudioFileKind IdentifyAudioFile(const char* path) {
    std::FILE* f = path ? OpenOrdinaryFileStdio(path) : nullptr;
    if (!f) return AudioFileKind::kUnknown;
    unsigned char head[kAudioSignatureBytes];
    const size_t n = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    return IdentifyAudioBytes(head, n);
}
