// Model loading, texture set-up, offsets, vertex access and drawing.
#include "views/heads/model_files/d3d_model.h"

#include <cfloat>
#include <filesystem>

#include "engine/util/string_utils.h"
#include "views/heads/model_files/d3d_device.h"
#include "views/heads/model_files/d3d_texture_mgr.h"
#include "views/heads/model_files/file_name_match.h"
#include "views/heads/model_files/obj_model_reader.h"
#include "views/heads/model_files/x_file.h"

// Reads the file according to kind, then Setup turns the mesh file into materials, textures and
// the position copy; source_bytes_ is replaced only after Setup succeeds.
bool d3d_model::LoadFromFile(d3d_texture_mgr& textures, const std::string& path, int kind, std::string* error) {
    mesh_file file;
    std::vector<uint8_t> bytes;
    if (kind == kModelKindX) {
        if (!ReadHeadFile(path, bytes, error)) return false;
        std::string why;
        if (!ReadXFile(bytes.data(), bytes.size(), file, &why)) {
            if (error) *error = path + ": " + why;
            return false;
        }
    } else if (kind == kModelKindObj) {
        ObjModelReader reader;
        if (reader.BuildMesh(path, file) < 0) {
            if (error) *error = path + ": " + reader.error;
            return false;
        }
        // The OBJ text, then a newline and the material library's text, so that LoadFromMemory can
        // read the model and its materials back from this one buffer.
        bytes = reader.SelfContainedBytes();
        // The library lookup is recorded only when it found a path, and before Setup appends the
        // texture lookups, so it comes first in SourceFiles.
        if (!reader.Library().second.empty()) source_files_.push_back(reader.Library());
    } else {
        if (error) *error = "unknown model kind";
        return false;
    }
    // A non-null path puts Setup in file mode: textures are resolved beside the model and may be
    // loaded from disk.
    if (!Setup(textures, &path, "", file)) return false;
    source_bytes_ = std::move(bytes);
    return true;
}

// Touches no files: Setup gets no path, so textures come only from the manager, and the input
// bytes are copied as the source bytes.
bool d3d_model::LoadFromMemory(d3d_texture_mgr& textures, const unsigned char* data, std::size_t size, int kind,
                               std::string* error, const std::string& texture_folder) {
    mesh_file file;
    if (kind == kModelKindX) {
        if (!ReadXFile(data, size, file, error)) return false;
    } else if (kind == kModelKindObj) {
        ObjModelReader reader;
        if (reader.BuildMeshFromMemory(data, size, file) < 0) {
            if (error) *error = reader.error;
            return false;
        }
    } else {
        if (error) *error = "unknown model kind";
        return false;
    }
    if (!Setup(textures, nullptr, texture_folder, file)) return false;
    source_bytes_.assign(data, data + size);
    return true;
}

bool d3d_model::Setup(d3d_texture_mgr& textures, const std::string* path, const std::string& texture_folder,
                      mesh_file& file) {
    std::string folder = texture_folder;
    if (path) {
        std::string base, extension;
        SplitPath(*path, folder, base, extension);
    }
    // One record per mesh material, in the same order, so that Draw can pair record i with subset
    // i.
    for (const mesh_material& m : file.materials) {
        ObjMaterial record;
        record.material = m.material;
        record.name = m.name;
        record.texture_file = m.texture_file;
        if (!m.texture_file.empty()) {
            // Models made on Windows name their textures with backslashes and in any case.
            const std::string named = folder + WithForwardSlashes(m.texture_file);
            std::string full = named;
            // File mode records each lookup (as named, as found), failed loads included, and
            // resolves the texture under the spelling found on disk.
            if (path) {
                source_files_.push_back(LookUpFileIgnoringCase(named));
                full = source_files_.back().second;
            }
            record.texture = textures.Find(full);
            // A disk load is tried at most once per path: a failure is noted in the manager, and
            // HasFailed then skips that path for this and any later model using it.
            if (!record.texture && path && !textures.HasFailed(full)) {
                std::string why;
                record.texture = LoadTextureFile(full, &why);
                if (record.texture) textures.Add(record.texture, full);
                else textures.NoteFailure(full, why);
            }
            // A model read from a pack finds its texture by the name the pack stored it under
            // (relative to the character's folder, so that two images of one file name in
            // different folders stay apart), else by bare name, as older packs and models stored it.
            if (!record.texture && !path && !folder.empty())
                record.texture = textures.FindFullIgnoringCase(
                    std::filesystem::path(named).lexically_normal().generic_string());
            // Last resort for memory loads: the texture under its bare file name, case ignored.
            if (!record.texture && !path) record.texture = textures.FindBareIgnoringCase(BareFileName(full));
        }
        materials_.push_back(std::move(record));
    }
    mesh_ = std::move(file.mesh);
    vertex_count_ = static_cast<int>(mesh_.buffer.vertices.size());
    // Three floats per vertex in vertex order; vertex 2, say, fills positions_[6], [7] and [8].
    positions_.resize(3 * static_cast<std::size_t>(vertex_count_));
    for (int i = 0; i < vertex_count_; ++i) {
        const ModelVertex& v = mesh_.buffer.vertices[i];
        positions_[3 * i] = v.x, positions_[3 * i + 1] = v.y, positions_[3 * i + 2] = v.z;
    }
    return true;
}

// Goes through Lock and Unlock with copy_back, so the mesh generation moves on and positions_
// follows the vertices.
void d3d_model::Offset(float dx, float dy, float dz) {
    int count;
    ModelVertex* v = LockVertices(count);
    if (!v) return;
    for (int i = 0; i < count; ++i) v[i].x += dx, v[i].y += dy, v[i].z += dz;
    UnlockVertices(v, true);
}

// Hands out the mesh's own vertex storage, not a copy; with no vertices count is 0 and the result
// null, which callers must check.
ModelVertex* d3d_model::LockVertices(int& count) {
    count = vertex_count_;
    if (vertex_count_ == 0) return nullptr;
    return mesh_.buffer.vertices.data();
}

bool d3d_model::UnlockVertices(ModelVertex* vertices, bool copy_back) {
    // Only the pointer LockVertices handed out is accepted; any other returns false and changes
    // nothing.
    if (vertices != mesh_.buffer.vertices.data()) return false;
    // Bumped on every accepted unlock; without copy_back positions_ keeps the old values, so
    // GetPositions and GetBounds lag until a later copy_back.
    ++mesh_.buffer.generation;
    if (copy_back)
        for (int i = 0; i < vertex_count_; ++i)
            positions_[3 * i] = vertices[i].x, positions_[3 * i + 1] = vertices[i].y, positions_[3 * i + 2] = vertices[i].z;
    return true;
}

void d3d_model::GetBounds(float minimum[3], float maximum[3]) const {
    // From the largest float down and the most negative up, so that a model lying wholly below
    // zero on an axis reports its own maximum there.
    for (int a = 0; a < 3; ++a) minimum[a] = FLT_MAX, maximum[a] = -FLT_MAX;
    // Reads positions_, not the vertices; with no vertices every minimum stays FLT_MAX and every
    // maximum -FLT_MAX, so minimum exceeds maximum.
    for (int i = 0; i < vertex_count_; ++i)
        for (int a = 0; a < 3; ++a) {
            const float p = positions_[3 * i + a];
            if (p < minimum[a]) minimum[a] = p;
            if (p > maximum[a]) maximum[a] = p;
        }
}

void d3d_model::Draw(d3d_device& device) const {
    for (std::size_t i = 0; i < materials_.size(); ++i) {
        device.SetMaterial(materials_[i].material);
        device.SetTexture(0, materials_[i].texture.get());
        mesh_.DrawSubset(device, static_cast<uint32_t>(i));
    }
    // The wireframe overlay redraws every subset with a default material and sets no texture, so
    // texture stage 0 still holds the last material's texture.
    if (wireframe_) {
        device.SetRenderState(d3d_render_state::fill_mode, kFillWireframe);
        for (std::size_t i = 0; i < materials_.size(); ++i) {
            device.SetMaterial(d3d_material{});
            mesh_.DrawSubset(device, static_cast<uint32_t>(i));
        }
    }
    // Reset unconditionally, so whatever the device draws next is filled even after a wireframe
    // pass.
    device.SetRenderState(d3d_render_state::fill_mode, kFillSolid);
}
