// Developer tool: plays a recording (WAV, NIST, MP3, Ogg Vorbis) or a test tone through the wave
// player, the way the timeline plays it, and prints the reported position against the clock, its
// drift and the CPU the process spent, so a real device can be checked by ear and measured.
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "engine/api/error_messages.h"
#include "engine/audio/default_audio_readers.h"
#include "engine/audio/memory_pcm_stream.h"
#include "engine/audio/pcm_stream.h"
#include "engine/audio/audio_file_reader.h"
#include "platform/wave_out.h"
#include "views/playback/wave_player.h"

namespace {

const char* const kUsage =
    "usage: murmurex_play [options] AUDIO\n"
    "       murmurex_play [options] --tone SECONDS\n"
    "\n"
    "Plays AUDIO (its first channel, at its own rate) or a 440 Hz tone through the wave player and\n"
    "prints the position it reports every so often against the time since the play began.\n"
    "\n"
    "  --tone SECONDS   play a tone of this length at 16 kHz instead of a file\n"
    "  --silent         use the silent device even when a sound device opens\n"
    "  --start-ms N     play from N milliseconds on\n"
    "  --length-ms N    play this many milliseconds (default: to the end)\n"
    "  --every N        report every N milliseconds (default 250)\n"
    "  --settle N       measure drift from the first report after N ms (default 1000), when a\n"
    "                   sound server has finished starting the stream\n"
    "  --pause-at N     pause N ms after the play began (position must hold, and the sound\n"
    "                   go on where it stopped) ...\n"
    "  --pause-for N    ... for N ms (default 1000)\n"
    "  --quiet          print only the device and the summary\n"
    "\n"
    "drift is the change of (position - elapsed time) since the first report after the settling\n"
    "time; the device's constant output latency and start-up do not count. cpu is the process's\n"
    "user and system time over the play as a share of one core, and the same without this\n"
    "reporting thread: the pump and the sound system's threads.\n";

// A 440 Hz sine at a third of full scale, mono 16-bit.
class ToneSource : public CPCMStream {
public:
    // The format rate is in 16.16 form, like the recorder's. Each frame is one 16-bit sample, so
    // byteLength is twice the frame count.
    ToneSource(unsigned rate, unsigned frames) {
        format = {rate << 16, 16, 1};
        bytesPerFrame = 2;
        frameCount = frames;
        byteLength = frames * 2;
    }
    int Start() override {
        pos_ = 0;
        return 0;
    }
    // The read is clamped to the frames left, so at the end it reports zero frames. The phase
    // comes from the absolute frame index pos_ + i, so successive reads continue the sine without
    // a jump. At 16 kHz, w = 2π·440/16000 ≈ 0.173 rad a frame; an amplitude of 10000 is about a
    // third of 32767.
    int Read(void* buffer, unsigned* frames) override {
        const unsigned n = std::min(*frames, frameCount - pos_);
        const double w = 2 * M_PI * 440.0 / (format.sampleRate >> 16);
        for (unsigned i = 0; i < n; ++i)
            static_cast<int16_t*>(buffer)[i] = static_cast<int16_t>(10000 * std::sin(w * (pos_ + i)));
        pos_ += n;
        *frames = n;
        return 0;
    }

private:
    unsigned pos_ = 0;
};

// User and system time of the process, or of the calling thread.
double CpuSeconds(int who = RUSAGE_SELF) {
    // Adds the user and system seconds, then their microseconds divided by a million.
    rusage u{};
    getrusage(who, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The recording at its own rate, first channel, 16 bits; null with a message on failure.
CMemoryPCMStream* Load(const char* path) {
    // The file is opened once only to learn its format. That stream is released, and the file is
    // then decoded into memory at its own rate but as 16-bit mono.
    InstallDefaultAudioFileReaders();
    CPCMStream* file = nullptr;
    int rc = CreateZuvoStreamFromFile(path, &file);
    if (rc != 0) {
        std::fprintf(stderr, "murmurex_play: %s: cannot open (error %d)\n", path, rc);
        return nullptr;
    }
    PCMFormat target{};
    file->GetFormat(&target);
    file->Release();
    target.bitsPerSample = 16;
    target.channels = 1;
    CMemoryPCMStream* memory = nullptr;
    rc = CreateMemoryPCMStreamFromFile(path, &target, nullptr, &memory);
    if (rc != 0) {
        // A failed load may still return a stream; it is passed to the failure text and then
        // destroyed.
        std::fprintf(stderr, "murmurex_play: %s: cannot read (error %d): %s\n", path, rc,
                     RecordingLoadFailureText(rc, memory).c_str());
        if (memory) memory->Destroy();
        return nullptr;
    }
    return memory;
}

}  // namespace

int main(int argc, char** argv) {
    const char* path = nullptr;
    double tone = 0;
    bool silent = false, quiet = false;
    // A pauseAt of -1 means no pause. A lengthMs of 0 means play to the end.
    int startMs = 0, lengthMs = 0, every = 250, settleMs = 1000, pauseAt = -1, pauseFor = 1000;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool more = i + 1 < argc;
        if (a == "--tone" && more) tone = std::atof(argv[++i]);
        else if (a == "--silent") silent = true;
        else if (a == "--quiet") quiet = true;
        else if (a == "--start-ms" && more) startMs = std::atoi(argv[++i]);
        else if (a == "--length-ms" && more) lengthMs = std::atoi(argv[++i]);
        else if (a == "--every" && more) every = std::max(1, std::atoi(argv[++i]));
        else if (a == "--settle" && more) settleMs = std::max(0, std::atoi(argv[++i]));
        else if (a == "--pause-at" && more) pauseAt = std::max(0, std::atoi(argv[++i]));
        else if (a == "--pause-for" && more) pauseFor = std::max(0, std::atoi(argv[++i]));
        else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a[0] != '-' && !path) path = argv[i];
        else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    // When a path is given, --tone is ignored.
    if (!path && tone <= 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    CMemoryPCMStream* stream = nullptr;
    std::unique_ptr<CMemoryPCMStream> toneStream;
    if (path) {
        stream = Load(path);
        if (!stream) return 1;
    } else {
        // The tone is rendered into a memory stream, so both cases play the same kind of stream.
        // The tone's stream is owned by toneStream, while a loaded file's stream is destroyed by
        // hand. For example, --tone 2.5 gives 40000 frames.
        toneStream = std::make_unique<CMemoryPCMStream>();
        ToneSource source(16000, static_cast<unsigned>(tone * 16000));
        toneStream->LoadFromStreamWithProgress(&source, nullptr);
        stream = toneStream.get();
    }

    std::string fallback;
    pcmsrc_wave_player player([silent](const wave_format& f, std::unique_ptr<wave_out_device>* out) {
        return open_wave_out(f, out, silent);
    });
    // Keeps the reason the player fell back to the silent device, for the device line printed
    // below.
    player.SetSilentFallbackNotice([&](const std::string& reason) { fallback = reason; });

    const int start = stream->MsToFrames(startMs);
    // A count of 0 tells the player to play from start to the end.
    const int count = lengthMs > 0 ? stream->MsToFrames(lengthMs) : 0;
    const int rc = player.Play(stream, static_cast<double>(0.03f), 4.0, start, count);
    // The CPU baselines and t0 are taken after Play returns, so opening the device is not
    // measured.
    const double cpu0 = CpuSeconds(), mainCpu0 = CpuSeconds(RUSAGE_THREAD);
    const auto t0 = std::chrono::steady_clock::now();
    if (rc != 0) {
        std::fprintf(stderr, "murmurex_play: cannot play (error %d)\n", rc);
        if (path) stream->Destroy();
        return 1;
    }
    if (player.IsSilent()) std::printf("device: silent (%s)\n", fallback.c_str());
    else std::printf("device: sound system\n");
    std::printf("rate %u Hz, %d frames from %d, buffers %d bytes x %d, latency %.9f ms\n",
                stream->GetRate() >> 16, count ? count : stream->GetFrameCount() - start, start,
                player.GetBufferBytes(), player.GetHeaderCount(), player.GetLatencyMs());

    bool moving = false;
    double offset0 = 0, maxDrift = 0, lastDrift = 0;
    int lastPos = startMs;
    double pausedMs = 0, pausedAt = -1;  // time spent paused does not count as playing time
    // The k-th report is due at t0 + k·every, so a late wake-up does not push back the later ones.
    // With every=250, reports fall at 250, 500, 750 ms even if one sleep overran.
    for (int k = 1; player.IsPlaying(); ++k) {
        std::this_thread::sleep_until(t0 + std::chrono::milliseconds(static_cast<int64_t>(k) * every));
        const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // pausedAt is set only by the first pause, so the play pauses at most once and resumes
        // once pauseFor ms have passed.
        if (pauseAt >= 0 && pausedAt < 0 && elapsed >= pauseAt) {
            player.TogglePause();
            pausedAt = elapsed;
            std::printf("paused at %d ms\n", player.GetPositionMs());
        } else if (pausedAt >= 0 && player.IsPaused() && elapsed >= pausedAt + pauseFor) {
            player.TogglePause();
            // The paused time is subtracted from elapsed below, so a pause does not show up as
            // drift.
            pausedMs += elapsed - pausedAt;
            std::printf("restarted at %d ms\n", player.GetPositionMs());
        }
        const int pos = player.GetPositionMs();
        // The offset is the position advanced minus the playing time. For example, startMs 0,
        // elapsed 1200, no pause and position 1150 give −50 ms.
        const double offset = pos - startMs - (elapsed - pausedMs);
        // Reports while the device still fills, while paused, or after the play drained say
        // nothing of drift.
        const bool counts = player.IsPlaying() && !player.IsPaused() && pos > startMs && pos != lastPos;
        // The first counting report after the settling time fixes offset0, and drift is measured
        // from it. If offset0 is −50 and a later offset is −47, the drift is +3 ms.
        if (counts && !moving && elapsed >= settleMs) {
            moving = true;
            offset0 = offset;
        }
        if (counts && moving) {
            lastDrift = offset - offset0;
            maxDrift = std::max(maxDrift, std::fabs(lastDrift));
        }
        lastPos = pos;
        if (!quiet) std::printf("t %9.1f ms  position %7d ms  drift %+7.2f ms\n", elapsed, pos, counts && moving ? lastDrift : 0.0);
        std::fflush(stdout);
    }
    // Wall time includes any pause.
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = CpuSeconds() - cpu0;
    // What this reporting thread spent is not the player's.
    const double playerCpu = cpu - (CpuSeconds(RUSAGE_THREAD) - mainCpu0);
    player.Stop();
    // This is the requested span, not a measured one.
    const double playedMs = stream->FramesToMs(count ? count : stream->GetFrameCount() - start);
    std::printf("played %.0f ms in %.1f s; offset after settling %.2f ms, drift max %.2f ms, at end %+.2f ms; "
                "cpu %.2f%% (player and device threads %.2f%%)\n",
                playedMs, wall, offset0, maxDrift, lastDrift, 100.0 * cpu / wall, 100.0 * playerCpu / wall);
    // Only a loaded file's stream is destroyed here; the tone's stream is freed by its unique_ptr.
    if (path) stream->Destroy();
    return 0;
}
