/*
 * Checks the collection of resource definitions that a shader declares, and the choice of format
 * for its images. Definitions live in separate maps for textures, images, storage buffers and
 * constant buffers, which keep the order of insertion even when an entry is replaced. Local and
 * shared memories get running numbers instead of keys. The format tests ask a fake accessor that
 * records questions and log lines, so they check the returned format, how often the host was asked
 * and what was noted.
 */
#include "Graphics.Shader/StructuredIr/ShaderProperties.h"

#include "Common/Exception.h"
#include "TestKit/FakeGpuAccessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Shader;
using namespace Shader::StructuredIr;
using Shader::Translation::AggregateType;

// Varies only the name, the key (set and binding) and the flags; the other properties are the same
// for each definition, so they cannot affect the results.
TextureDefinition Texture(const char* name, std::int32_t set, std::int32_t binding, TextureUsageFlags flags) {
    return TextureDefinition(name, set, binding, 1, false, SamplerType::Texture2D, TextureFormat::Unknown, flags);
}

// Walks the map in its own order, so comparing the result checks the order of the entries as well
// as their presence.
template <typename Map> std::vector<std::string> Names(const Map& map) {
    std::vector<std::string> names;
    for (const auto& entry : map) {
        names.push_back(entry.second.Name);
    }
    return names;
}

// Textures are keyed by set and binding together: (0, 4) and (1, 4) are different entries, while
// the second (0, 4) replaces the first. The replacement a2 keeps the first place instead of moving
// to the end.
TEST(ShaderPropertiesTest, ReplacingADefinitionKeepsItsPlace) {
    ShaderProperties properties;
    properties.AddOrUpdateTexture(Texture("a", 0, 4, TextureUsageFlags::None));
    properties.AddOrUpdateTexture(Texture("b", 0, 2, TextureUsageFlags::None));
    properties.AddOrUpdateTexture(Texture("c", 1, 4, TextureUsageFlags::None));
    properties.AddOrUpdateTexture(Texture("a2", 0, 4, TextureUsageFlags::ImageStore));

    EXPECT_EQ(Names(properties.Textures()), (std::vector<std::string>{"a2", "b", "c"}));
    EXPECT_EQ(properties.Textures().find(SetBindingPair(0, 4))->Flags, TextureUsageFlags::ImageStore);
    EXPECT_TRUE(properties.Images().empty());

    // The same key (0, 4) as a texture above must not touch that texture, as images have their own
    // map.
    properties.AddOrUpdateImage(Texture("i", 0, 4, TextureUsageFlags::None));
    EXPECT_EQ(Names(properties.Images()), std::vector<std::string>{"i"});
    EXPECT_EQ(properties.Textures().size(), 3u);

    StructureType data{StructureField(AggregateType::U32 | AggregateType::Array, "data", 0)};
    // Buffers are keyed by binding alone, unlike textures. s1b has binding 9 in set 1 and so
    // replaces s1 from set 0, taking its place before s0; sorting by binding would have put s0
    // first.
    properties.AddOrUpdateStorageBuffer(BufferDefinition("s1", 0, 9, BufferPacking::Std430, data));
    properties.AddOrUpdateStorageBuffer(BufferDefinition("s0", 0, 3, BufferPacking::Std430, data));
    properties.AddOrUpdateStorageBuffer(BufferDefinition("s1b", 1, 9, BufferPacking::Std430, data));
    EXPECT_EQ(Names(properties.StorageBuffers()), (std::vector<std::string>{"s1b", "s0"}));
    EXPECT_EQ(properties.StorageBuffers().find(9)->Set, 1);
    EXPECT_TRUE(properties.ConstantBuffers().empty());

    properties.AddOrUpdateConstantBuffer(BufferDefinition("c", 0, 9, BufferPacking::Std140, data));
    EXPECT_EQ(Names(properties.ConstantBuffers()), std::vector<std::string>{"c"});
}

// Each map counts from 0 by itself, so the numbers run 0, 0, 1, 1 over the four alternating
// additions. A number is therefore meaningful only together with its kind of memory.
TEST(ShaderPropertiesTest, MemoryIdsCountPerMapInOrderOfAddition) {
    ShaderProperties properties;
    MemoryDefinition words("local_memory", AggregateType::U32 | AggregateType::Array, 32);
    EXPECT_EQ(properties.AddLocalMemory(words), 0);
    EXPECT_EQ(properties.AddSharedMemory(MemoryDefinition("shared_memory", words.Type, 1024)), 0);
    EXPECT_EQ(properties.AddLocalMemory(MemoryDefinition("second", AggregateType::FP32, 1)), 1);
    // The same definition as the first local memory is accepted here too, and simply gets the next
    // shared number.
    EXPECT_EQ(properties.AddSharedMemory(words), 1);

    EXPECT_EQ(Names(properties.LocalMemories()), (std::vector<std::string>{"local_memory", "second"}));
    EXPECT_EQ(*properties.SharedMemories().find(0), MemoryDefinition("shared_memory", words.Type, 1024));
}

// R32Uint and R32Sint pass through unchanged, while another format is replaced by R32Sint and
// noted in the log.
TEST(ShaderPropertiesTest, AtomicImageFormatIsAThirtyTwoBitInteger) {
    TestKit::FakeGpuAccessor accessor;
    accessor.TextureFormats[5] = TextureFormat::R8G8B8A8Unorm;
    accessor.TextureFormats[6] = TextureFormat::R32Uint;
    accessor.TextureFormats[7] = TextureFormat::R32Sint;

    EXPECT_EQ(ShaderProperties::GetTextureFormatAtomic(accessor, 6, -1), TextureFormat::R32Uint);
    EXPECT_EQ(ShaderProperties::GetTextureFormatAtomic(accessor, 7, 2), TextureFormat::R32Sint);
    // Checked before the unsupported format is asked for, because the log keeps growing over the
    // calls and this proves that the two accepted formats add nothing.
    EXPECT_TRUE(accessor.LogLines.empty());

    EXPECT_EQ(ShaderProperties::GetTextureFormatAtomic(accessor, 5, -1), TextureFormat::R32Sint);
    EXPECT_EQ(accessor.LogLines, std::vector<std::string>{"Unsupported format for texture 5: R8G8B8A8Unorm."});
    // One question per call, in call order, with both numbers passed on as given.
    EXPECT_EQ(accessor.Questions, (std::vector<std::string>{"QueryTextureFormat(6, -1)", "QueryTextureFormat(7, 2)",
                                                            "QueryTextureFormat(5, -1)"}));
}

// The function returns the format and may also add to the flags it is given. With typed loads, an
// integer format such as R32Uint is kept and marked UndeclaredFormat, while a float format turns
// into Unknown without a mark. Without typed loads, the float format itself comes back, since it
// then has to be declared.
TEST(ShaderPropertiesTest, ImagesKeepTheTypeOfTheFormatTheHostGives) {
    using Shader::IR::TextureFlags;
    struct Case {
        const char* Name;
        bool TypedLoads;
        TextureFormat Given;
        TextureFormat Expected;
        // Only the flags that the call is expected to add; the one set beforehand is joined in the
        // comparison.
        TextureFlags Flags;
        std::vector<std::string> Log;
    };
    const Case cases[] = {
        {"an integer format sets the type of a formatless image",
         true,
         TextureFormat::R32Uint,
         TextureFormat::R32Uint,
         TextureFlags::UndeclaredFormat,
         {}},
        {"signed too", true, TextureFormat::R32G32Sint, TextureFormat::R32G32Sint, TextureFlags::UndeclaredFormat, {}},
        {"a float format leaves the image formatless",
         true,
         TextureFormat::R16G16Float,
         TextureFormat::Unknown,
         TextureFlags::None,
         {}},
        {"a host without typed loads gets the format declared",
         false,
         TextureFormat::R16G16Float,
         TextureFormat::R16G16Float,
         TextureFlags::None,
         {}},
        {"no format from the host is noted",
         true,
         TextureFormat::Unknown,
         TextureFormat::Unknown,
         TextureFlags::None,
         {"No format for image 9 from the host: its texels are read and written as floats."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TestKit::FakeGpuAccessor accessor;
        accessor.SupportsTypedImageLoad = c.TypedLoads;
        accessor.TextureFormats[9] = c.Given;
        // Starts with a flag already set, to show that the function adds to the flags and does not
        // overwrite them.
        TextureFlags flags = TextureFlags::Coherent;
        EXPECT_EQ(ShaderProperties::GetTextureFormat(accessor, 9, 3, flags), c.Expected);
        EXPECT_EQ(flags, TextureFlags::Coherent | c.Flags);
        // The host is asked exactly once per image, even when it answers Unknown.
        EXPECT_EQ(accessor.CountQuestions("QueryTextureFormat"), 1u);
        EXPECT_EQ(accessor.LogLines, c.Log);
    }
}

} // namespace
