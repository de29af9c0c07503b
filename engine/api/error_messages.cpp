// The texts of the engine's error codes, as the application shows them.
#include "engine/api/error_messages.h"

#include "engine/util/file_utils.h"

// Each listed code returns a fixed string literal, so callers never free it. Any code the switch
// does not name, whether negative, unused or past the last one, falls to the internal-error text
// at the end.
const char* GetErrorMessage(int code) {
    switch (code) {
    // Success and cancellation share one text; the header says the application never shows the
    // cancelled one.
    case kErrNone:
    case kErrCancelled:
        return "Unknown error";
    case kErrOutOfMemory:
        return "Out of Memory";
    case kErrInvalidArgument:
        return "Sorry, the operation could not be completed because an argument was invalid.";
    case kErrOutOfRange:
        return "Sorry, the operation could not be completed. A specified value was out of range.";
    case kErrNoPath:
        // The two adjacent literals are joined by the compiler into one string, and the test
        // compares the whole of it, so any change to the wording must be made in both places.
        return "Recognition failed. Please compare the text transcription to the audio file to look for error. "
               "or increase the beam width";
    case kErrFileLocked:
        return "A file could not be opened because it is locked";
    case kErrFileNotFound:
        return "A required file could not be found.";
    case kErrFileInUse:
        return "A required file could not be opened because it is already open in another application";
    case kErrBadData:
        return "Sorry, the specified audio file is not a valid WAV file";
    case kErrCompressedWav:
        return "Sorry, this program cannot work with compressed WAV files";
    case kErrMissingCodec:
        return "Sorry, the specified audio file could not be converted because the a system component is missing";
    case kErrNewerVersion:
        return "Sorry, the file was made by a newer version of the program; this version cannot read it.";
    case kErrException:
        return "Sorry, the operation could not be completed because an exception occurred.";
    case kErrIsFolder:
        return "Sorry, the file is a folder, not an ordinary file.";
    case kErrIsDevice:
        return "Sorry, the file is a device, not an ordinary file.";
    case kErrIsPipe:
        return "Sorry, the file is a pipe, not an ordinary file.";
    case kErrNotOrdinaryFile:
        return "Sorry, the file is not an ordinary file.";
    case kErrNotRecording:
        return "Sorry, the file is not a recording this program reads: it reads WAV, NIST sphere, MP3 and Ogg "
               "Vorbis files.";
    case kErrBadNist:
        return "Sorry, the specified audio file is not a valid NIST sphere file";
    case kErrCompressedNist:
        return "Sorry, this program cannot work with compressed NIST sphere files";
    case kErrBadMp3:
        return "Sorry, the specified audio file is not a readable MP3 file";
    case kErrBadOgg:
        return "Sorry, the specified audio file is not a readable Ogg Vorbis file";
    case kErrBadLexicon:
        return "Sorry, the lexicon file is damaged or cut short, or is not a lexicon file.";
    case kErrBadConstraints:
        return "Sorry, the file is not a phone constraints file.";
    case kErrBadTrigram:
        return "Sorry, the file holds no phone trigram counts.";
    // The limit follows from the working rate: 16 kHz times 2 bytes is 32000 bytes a second, and
    // 2^31 / 32000 is about 67109 seconds, or about 18.6 hours.
    case kErrRecordingTooLong:
        return "Sorry, the recording is too long: this program holds less than 2^31 bytes of samples, about 18.6 "
               "hours at its working rate (16 kHz, 16 bits).";
    case kErrLinkLoop:
        return "Sorry, the file cannot be reached: its symbolic links lead round in a loop (too many levels of "
               "symbolic links).";
    default:
        return "Sorry, the operation could not be completed because an internal error occurred";
    }
}

// Only the not-found code gets a more specific text. Every other code passes straight through to
// GetErrorMessage.
std::string FileErrorMessage(int code, const std::string& path) {
    if (code != kErrFileNotFound) return GetErrorMessage(code);
    bool missing = false;
    // The file system is asked why the path cannot be opened. The missing flag, set when nothing
    // exists at the path, decides between the two wordings.
    const std::string why = UnopenableFileText(path, &missing);
    // When nothing exists at the path, or no reason comes back, the plain not-found text stays.
    if (missing || why.empty()) return GetErrorMessage(code);
    // The reason text sits between a fixed prefix and a closing full stop. The path itself is left
    // out.
    return "A required file could not be opened: " + why + ".";
}
