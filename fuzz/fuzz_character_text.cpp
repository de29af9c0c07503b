// Fuzz target: character text files, read as the viewer bar reads an imported one, over a folder
// of small models (single ones, a triple, an OBJ, a folder named like a model). The reader stops
// at the first entry it cannot read: a character it accepts holds only finite positions and
// compiles to a pack that reads back, a refusal always has a reason, and no message it gives
// carries a control byte.
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "views/heads/model_files/d3d_character.h"
#include "views/heads/model_files/x_file.h"

namespace {

mesh_file Triangle(float dy) {
    mesh_file m;
    const float positions[3][3] = {{-1, -1 + dy, 0}, {1, -1 + dy, 0}, {0, 1, 0}};
    for (const auto& p : positions) {
        ModelVertex v{};
        v.x = p[0], v.y = p[1], v.z = p[2];
        v.nz = -1;
        m.mesh.buffer.vertices.push_back(v);
    }
    m.mesh.indices = {0, 1, 2};
    m.mesh.attributes = {0};
    m.materials.emplace_back();
    return m;
}

// The folder of models every input names: made once per process, removed at exit.
class model_folder {
public:
    model_folder() {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/murmurex_fuzz_chars_XXXXXX";
        path_ = mkdtemp(pattern.data()) ? pattern + "/" : std::string("/nonexistent/");
        for (const char* name : {"rest.x", "HeadN.x", "GumsN.x", "TeethN.x"})
            Write(name, WriteXFile(Triangle(0), x_format::text));
        Write("open.x", WriteXFile(Triangle(-0.5f), x_format::binary));
        const std::string obj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
        Write("m.obj", std::vector<uint8_t>(obj.begin(), obj.end()));
        mkdir((path_ + "dir.x").c_str(), 0700);
    }
    ~model_folder() {
        for (const std::string& name : written_) unlink((path_ + name).c_str());
        rmdir((path_ + "dir.x").c_str());
        rmdir(path_.c_str());
    }
    const std::string& Path() const { return path_; }

private:
    void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::ofstream(path_ + name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        written_.push_back(name);
    }
    std::string path_;
    std::vector<std::string> written_;
};

bool Printable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

bool AllFinite(const d3d_character& c) {
    for (const auto& [name, model] : c.model_cache) {
        int n;
        const float* p = model->GetPositions(n);
        for (int i = 0; i < 3 * n; ++i)
            if (!std::isfinite(p[i])) return false;
    }
    for (const auto& [label, morph] : c.morphs)
        for (const auto& array : morph.arrays)
            for (const d3d_vector3& p : array)
                if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > fuzz::kMaxInput) return 0;
    d3d_character character;
    bool message_printable = true;
    character.SetMessageSink([&](const std::string& m) { message_printable = message_printable && Printable(m); });
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    std::string error;
    static const model_folder models;
    const bool loaded = character.LoadCharacterFile(in, models.Path(), [](int, int) { return false; }, &error);
    if (!message_printable) std::abort();
    for (const character_note& note : character.Notes())
        if (note.line < 1 || note.why.empty() || !Printable(CharacterNoteWarning("character.txt", note))) std::abort();
    if (!loaded) {
        if (error.empty() || !Printable(error)) std::abort();
        return 0;
    }
    if (!AllFinite(character)) std::abort();
    const skipped_text& skipped = character.Skipped();
    if (skipped.line > 0 && (skipped.why.empty() || skipped.why_line < skipped.line ||
                             !Printable(SkippedTextWarning("character.txt", skipped))))
        std::abort();
    std::string why;
    const std::vector<uint8_t> pack = character.WriteCharacterPack(&why);
    if (pack.empty()) {
        if (why.empty()) std::abort();
        return 0;
    }
    d3d_character back;
    if (!back.ReadCharacterPack(pack.data(), pack.size(), &why) || back.morphs.size() != character.morphs.size())
        std::abort();
    return 0;
}
