// Every engine code maps to the text the application shows.
#include "engine/api/error_messages.h"

#include <gtest/gtest.h>

#include <string>

// The codes here are literal numbers, so the table also pins each named constant to its value.
// Code 5 expects the same text as 0, matching the cancel code that progress.h names. Gaps such as
// 4, 6, 7, 14, 17, 23, 29 and 44 expect the internal-error text, and so do -1 and 1 << 30, which
// checks that the default catches values outside the range on both sides.
TEST(GetErrorMessage, CodeToTextTable) {
    // Held once because many gap codes expect this same text.
    const std::string internal = "Sorry, the operation could not be completed because an internal error occurred";
    const struct {
        int code;
        // Because this is a std::string, comparing it with the returned const char* compares the
        // text itself rather than two pointers.
        std::string text;
    } cases[] = {
        {0, "Unknown error"},
        {1, "Out of Memory"},
        {2, "Sorry, the operation could not be completed because an argument was invalid."},
        {3, "Sorry, the operation could not be completed. A specified value was out of range."},
        {4, internal},
        {5, "Unknown error"},
        {6, internal},
        {7, internal},
        {8, "Recognition failed. Please compare the text transcription to the audio file to look for error. "
            "or increase the beam width"},
        {9, "A file could not be opened because it is locked"},
        {10, "A required file could not be found."},
        {11, "A required file could not be opened because it is already open in another application"},
        {12, "Sorry, the specified audio file is not a valid WAV file"},
        {13, "Sorry, this program cannot work with compressed WAV files"},
        {14, internal},
        {15, "Sorry, the specified audio file could not be converted because the a system component is missing"},
        {17, internal},
        {21, "Sorry, the file was made by a newer version of the program; this version cannot read it."},
        {22, "Sorry, the operation could not be completed because an exception occurred."},
        {23, internal},
        {29, internal},
        {30, "Sorry, the file is a folder, not an ordinary file."},
        {31, "Sorry, the file is a device, not an ordinary file."},
        {32, "Sorry, the file is a pipe, not an ordinary file."},
        {33, "Sorry, the file is not an ordinary file."},
        {34, "Sorry, the file is not a recording this program reads: it reads WAV, NIST sphere, MP3 and Ogg "
             "Vorbis files."},
        {35, "Sorry, the specified audio file is not a valid NIST sphere file"},
        {36, "Sorry, this program cannot work with compressed NIST sphere files"},
        {37, "Sorry, the specified audio file is not a readable MP3 file"},
        {38, "Sorry, the specified audio file is not a readable Ogg Vorbis file"},
        {39, "Sorry, the lexicon file is damaged or cut short, or is not a lexicon file."},
        {40, "Sorry, the file is not a phone constraints file."},
        {41, "Sorry, the file holds no phone trigram counts."},
        {42, "Sorry, the file cannot be reached: its symbolic links lead round in a loop (too many levels of "
             "symbolic links)."},
        {43, "Sorry, the recording is too long: this program holds less than 2^31 bytes of samples, about 18.6 "
             "hours at its working rate (16 kHz, 16 bits)."},
        {44, internal},
        {-1, internal},
        {1 << 30, internal},
    };
    // EXPECT_EQ keeps going after a mismatch, so every wrong row is reported in one run. The
    // streamed code tells which row failed.
    for (const auto& c : cases) EXPECT_EQ(GetErrorMessage(c.code), c.text) << "code " << c.code;
}
