#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Shader {
class ShaderProgramInfo;
} // namespace Shader

namespace DromViruv {

// The resource description of one translated job (the ".res.json" file), as plain values taken
// from the program information and the accessor.
class ResultFile {
public:
    struct Buffer {
        std::int32_t Binding = 0;
        std::uint8_t Slot = 0;
        std::uint8_t CbSlot = 0;
        // Offset of the storage buffer's address in its constant buffer, in 32-bit words.
        std::uint16_t CbOffsetWords = 0;
        std::uint8_t Flags = 0;
    };

    struct Texture {
        std::int32_t Binding = 0;
        std::int32_t Type = 0;
        std::string Format;
        std::int32_t CbufSlot = 0;
        std::int32_t Handle = 0;
        std::int32_t ArrayLength = 1;
        bool Separate = false;
        std::int32_t Flags = 0;
    };

    std::optional<std::string> Key;
    std::optional<std::string> Stage;
    std::vector<std::string> Notes;
    std::vector<Buffer> ConstantBuffers;
    std::vector<Buffer> StorageBuffers;
    std::vector<Texture> Textures;
    std::vector<Texture> Images;
    bool UsesFragCoord = false;
    std::int32_t FragOutMap = 0;
    std::vector<std::int32_t> TexQueried;
    std::vector<std::int32_t> ImgQueried;
    // The output attribute and the redirected bank mask, present only when the job asked for
    // the motion-previous output.
    std::optional<std::pair<std::int32_t, std::int32_t>> MotionPrevious;

    // Takes the descriptor lists, the fragment-coordinate flag and the fragment output map from
    // the program information; key, stage, notes, queried slots and motion-previous results
    // come from the job and the accessor.
    void SetProgramInfo(const Shader::ShaderProgramInfo& info);

    // The file's bytes: members in their fixed order, "cb_offset" in bytes.
    std::string ToJson() const;
};

} // namespace DromViruv
