// Character setup checks and the character text file of the rows.
#include "app/core/character_setup.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/util/file_utils.h"
#include "engine/util/string_utils.h"
#include "model/phoneme_codes.h"

namespace {

// A row that passed its checks, kept so that codes given to two visemes can be found once every
// row is read; the set also folds a code repeated within one row into a single entry.
struct used_row {
    int index;  // 0-based row of the dialog
    std::set<std::string> codes;
};

// Builds the text from the code's C string, so the text ends at the first null character the code
// holds.
std::string CodeText(const phoneme_code& code) { return std::string(code.data()); }

}  // namespace

// Checks the rows in order and returns at the first hard fault: a phoneme list that fails to
// parse, a row with codes but no usable media file, or a code of kPhonemeCodes that no row names.
// Shared codes only add messages, and ok is set true only after all three checks pass. When
// fileExists is given it replaces FileExists, and the ordinary-file test is skipped.
CharacterSetupCheck ValidateCharacterSetup(const std::vector<CharacterSetupRow>& rows,
                                           const std::function<bool(const std::string&)>& fileExists) {
    CharacterSetupCheck check;
    const auto exists = [&](const std::string& path) {
        return fileExists ? fileExists(path) : FileExists(path.c_str());
    };
    const int count = std::min<int>(static_cast<int>(rows.size()), kCharacterSetupRows);

    std::vector<used_row> used;
    std::set<std::string> all;
    for (int r = 0; r < count; ++r) {
        // Rows with empty text are not counted, so with rows 0 and 2 filled, row 2 is reported as
        // Viseme 2.
        if (rows[r].phonemes.empty()) continue;
        const int p = static_cast<int>(used.size());  // the row's number among the used ones
        std::vector<phoneme_code> codes;
        int errorPos = 0;
        // On a parse failure, focusRow and invalidFrom tell the dialog where to point, and no
        // later row is parsed.
        if (!parse_phoneme_codes(rows[r].phonemes.c_str(), codes, &errorPos)) {
            check.focusRow = r;
            check.invalidFrom = errorPos;
            check.messages.push_back(FormatString(
                "Sorry, the phoneme list '%s' has invalid labels.Please specify the phonemes from the list of zuvo 40 "
                "phonemes.",
                rows[r].phonemes.c_str()));
            return check;
        }
        used_row row{r, {}};
        for (const phoneme_code& c : codes) row.codes.insert(CodeText(c));
        all.insert(row.codes.begin(), row.codes.end());
        // A list that yields no codes needs no media file, yet the row is still pushed to used
        // below and so still takes a viseme number.
        if (!row.codes.empty()) {
            const std::string& media = rows[r].mediaFile;
            // A pipe, device or folder is there but is no model: saying "cannot be found" would
            // mislead, and a reader opening it would wait for good.
            const std::string odd = media.empty() || fileExists ? "" : NotOrdinaryFileText(media);
            if (media.empty() || !odd.empty() || !exists(media)) {
                const std::string text =
                    media.empty() ? FormatString("Please specify the a media file for Viseme %d.", p + 1)
                    : odd.empty()
                        ? FormatString("the specified media file for Viseme %d cannot be found:\n\nfile: %s",
                                       p + 1, media.c_str())
                        : FormatString("the specified media file for Viseme %d %s:\n\nfile: %s", p + 1,
                                       odd.c_str(), media.c_str());
                check.focusRow = r;
                check.focusMedia = true;
                check.messages.push_back(text);
                check.statusText = text;
                return check;
            }
        }
        used.push_back(std::move(row));
    }

    // Missing codes in byte order (a std::set of strings is), so upper-case codes come first.
    std::set<std::string> missing;
    for (const char* code : kPhonemeCodes)
        if (!all.count(code)) missing.insert(code);
    if (!missing.empty()) {
        std::string list;
        // Each code is followed by a space, so the codes AA and b give "AA b ".
        for (const std::string& code : missing) list += code + " ";
        check.messages.push_back(FormatString(
            "Missing Phonemes. In order to complete the phoneme to viseme mapping please add the following "
            "phonemes\n\n%s\n\nFor convenience, these will also be shown in the dialog ui.",
            list.c_str()));
        check.statusText = "Missing Phonemes:\n" + list;
        return check;
    }

    // Codes given to two visemes are reported (from each side) but do not stop OK.
    for (std::size_t p = 0; p < used.size(); ++p)
        for (std::size_t q = 0; q < used.size(); ++q) {
            // Each pair is visited from both sides: a code in Viseme 1 and Viseme 3 gives one
            // message for 1 and 3 and another for 3 and 1, and statusText keeps the last.
            if (p == q) continue;
            for (const std::string& code : used[p].codes)
                if (used[q].codes.count(code)) {
                    const std::string text = FormatString(
                        "The Phoneme %s is specified in both Viseme %d and Viseme %d. Please remove from one of them",
                        code.c_str(), static_cast<int>(p + 1), static_cast<int>(q + 1));
                    check.messages.push_back(text);
                    check.statusText = text;
                }
        }
    check.ok = true;
    return check;
}

// Writes a header, then one line per phoneme code, "code 1 model 1", for each row with codes;
// media files are not checked for existence here. On failure it returns nullopt and, when error is
// not null, stores the reason there.
std::optional<std::string> BuildCharacterText(const std::vector<CharacterSetupRow>& rows, const std::string& folder,
                                              std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = why;
        return std::nullopt;
    };
    std::string text = "# Phoneme to viseme mapping\nsingle_model\n";
    const int count = std::min<int>(static_cast<int>(rows.size()), kCharacterSetupRows);
    for (int r = 0; r < count; ++r) {
        if (rows[r].phonemes.empty()) continue;
        std::vector<phoneme_code> codes;
        int errorPos = 0;
        if (!parse_phoneme_codes(rows[r].phonemes.c_str(), codes, &errorPos))
            return fail("the phoneme list '" + rows[r].phonemes + "' has invalid labels");
        if (codes.empty()) continue;
        std::error_code ec;
        // The error_code overloads keep a bad path from throwing. A model under the folder is
        // written relative to it: folder /chars/bob with media /chars/bob/models/a.obj gives
        // models/a.obj, while /other/a.obj gives ../../other/a.obj.
        std::filesystem::path media = std::filesystem::absolute(rows[r].mediaFile, ec);
        std::string name = media.lexically_relative(std::filesystem::absolute(folder, ec)).generic_string();
        // lexically_relative gives an empty path when no relative path exists, for example across
        // different root names, and then the absolute path is written instead.
        if (name.empty()) name = media.generic_string();
        // The fields of a line are separated by spaces, so a name holding white space could not be
        // told apart from the fields after it.
        if (name.find_first_of(" \t\r\n") != std::string::npos)
            return fail("the model file path '" + name + "' holds white space");
        // Codes are written in the order the parser returned them; codes AA and b with
        // models/a.obj give "AA 1 models/a.obj 1" and "b 1 models/a.obj 1".
        for (const phoneme_code& c : codes) text += CodeText(c) + " 1 " + name + " 1\n";
    }
    return text;
}
