/*
 * Decodes tiny programs, one instruction under test followed by Exit, and checks what the decoder
 * recorded about them. Ald, Ast and Ipa pack attribute accesses into instruction words, and each
 * table row pairs such a word and a shader stage with the usage it must leave behind. The first
 * test reads the results back from the program, from its GetIoUsage summary and from the fixture's
 * definitions. The second decodes memory, shuffle and texture instructions and looks at the
 * feature flags alone. Comparisons are exact, so a row fails on an extra record as well as on a
 * missing one.
 */
#include "DecoderTestSupport.h"

#include "Graphics.Shader/Translation/FeatureFlags.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace DecoderTest;
using Shader::ShaderStage;
using Shader::Translation::FeatureFlags;

// Register number that means no index register in bits 8 to 15 of an attribute access. The table
// below relies on it: offset 0 with RZ records nothing, while offset 0 with register 1 counts as
// indexed.
constexpr std::uint64_t RZ = 0xFF;

// ALD/AST: attribute byte offset, component count, per-patch; Ra = RZ unless given.
std::uint64_t Ald(std::uint64_t offset, int count = 1, bool perPatch = false, bool output = false,
                  std::uint64_t ra = RZ) {
    // Nothing is masked here, so arguments must fit their fields: an offset above 0x7FF would
    // spill into bit 31, the per-patch flag. The count is stored less one, so a vec4 puts 3 at bit
    // 47, and a count of 0 would wrap and set every bit from 47 up.
    return Key("1110111111011x") | PT | (ra << 8) | (offset << 20) | (perPatch ? 1ull << 31 : 0) |
           (output ? 1ull << 32 : 0) | (static_cast<std::uint64_t>(count - 1) << 47);
}

std::uint64_t Ast(std::uint64_t offset, int count = 1, bool perPatch = false, std::uint64_t ra = RZ) {
    // Same layout as Ald without the choice at bit 32, since the rows expect a store to be
    // recorded under the outputs in any case.
    return Key("1110111111110x") | PT | (ra << 8) | (offset << 20) | (perPatch ? 1ull << 31 : 0) |
           (static_cast<std::uint64_t>(count - 1) << 47);
}

std::uint64_t Ipa(std::uint64_t offset, bool indexed = false) {
    // The offset starts at bit 28 here, not 20, and has ten bits before it would run into the
    // indexed flag at bit 38. There is no count: one word covers one component.
    return Key("11100000xxxxxx") | PT | (RZ << 8) | (offset << 28) | (indexed ? 1ull << 38 : 0);
}

// One row: a word, the stage it is decoded for and the complete usage expected. Fields left out of
// a row default to zero, empty or false and are still compared, so a short row also states that
// nothing else was recorded.
struct UsageCase {
    const char* name;
    ShaderStage stage;
    std::uint64_t word;
    FeatureFlags features = FeatureFlags::None;
    std::uint32_t inputs = 0;
    std::uint32_t outputs = 0;
    // Four bits per attribute, lowest component first, so attribute 1 component 1 is bit 5, or
    // 0x20. Attribute 31 lies past these 64 bits, which is why its row expects an input bit but no
    // component bit.
    std::uint64_t inputComponents = 0; // components of user attributes 0 to 15
    std::vector<std::int32_t> perPatchInputs = {};
    std::vector<std::int32_t> perPatchOutputs = {};
    std::uint8_t clipDistances = 0;
    bool inputsIndexed = false;
    bool outputsIndexed = false;
};

// Keeps the set's own iteration order, so the comparisons with the expected lists check order as
// well as content.
std::vector<std::int32_t> Items(const Common::InsertionOrderedSet<std::int32_t>& set) {
    return std::vector<std::int32_t>(set.begin(), set.end());
}

// User attributes start at byte 0x80 with 16 bytes each and 4 per component. Offset 0x88 with
// three components therefore touches components 2 and 3 of attribute 0 and component 0 of
// attribute 1, giving attribute mask 0x3 and component mask 0x1C. An access through a register
// could reach any of them, so those rows expect the whole 0xFFFF mask and the indexed flag.
TEST(DecoderUsageTest, AttributeAccessesRecordUsage) {
    // Per-patch rows count from byte 0x18, so 0x28 is item 1, and bytes below 0x18 record no item.
    // Clip distances start at 0x2C0 with 4 bytes each: 0x2D8 with two components is distances 6
    // and 7, mask 0xC0. Several rows repeat an offset under another stage or direction to show
    // that the feature depends on those too.
    const UsageCase cases[] = {
        {"ALD vec4 of attribute 0", ShaderStage::Vertex, Ald(0x80, 4), FeatureFlags::None, 0x1, 0, 0xF},
        {"ALD of attribute 1 component 1", ShaderStage::Vertex, Ald(0x94), FeatureFlags::None, 0x2, 0, 0x20},
        {"ALD across attributes 0 and 1", ShaderStage::Vertex, Ald(0x88, 3), FeatureFlags::None, 0x3, 0, 0x1C},
        {"AST of attribute 1", ShaderStage::Vertex, Ast(0x90, 2), FeatureFlags::None, 0, 0x2},
        {"ALD reading an output", ShaderStage::TessellationControl, Ald(0xA0, 1, false, true), FeatureFlags::None, 0,
         0x4},
        {"IPA of attribute 31", ShaderStage::Fragment, Ipa(0x27C), FeatureFlags::None, 0x80000000u},
        {"ALD through a register",
         ShaderStage::Vertex,
         Ald(0, 1, false, false, 1),
         FeatureFlags::None,
         0xFFFF,
         0,
         ~0ull,
         {},
         {},
         0,
         true,
         false},
        {"AST through a register",
         ShaderStage::Vertex,
         Ast(0, 1, false, 1),
         FeatureFlags::None,
         0,
         0xFFFF,
         0,
         {},
         {},
         0,
         false,
         true},
        {"IPA indexed",
         ShaderStage::Fragment,
         Ipa(0x80, true),
         FeatureFlags::None,
         0xFFFF,
         0,
         ~0ull,
         {},
         {},
         0,
         true,
         false},
        {"ALD at offset 0 through RZ is not indexed", ShaderStage::Vertex, Ald(0), FeatureFlags::None},
        {"per-patch AST", ShaderStage::TessellationControl, Ast(0x28, 1, true), FeatureFlags::None, 0, 0, 0, {}, {1}},
        {"per-patch ALD", ShaderStage::TessellationEvaluation, Ald(0x18, 4, true), FeatureFlags::None, 0, 0, 0, {0}},
        {"per-patch ALD at offset 0 is never indexed", ShaderStage::TessellationEvaluation, Ald(0, 1, true, false, 1),
         FeatureFlags::None},
        {"fragment position X", ShaderStage::Fragment, Ipa(0x70), FeatureFlags::FragCoordXY},
        {"fragment position Y", ShaderStage::Fragment, Ipa(0x74), FeatureFlags::FragCoordXY},
        {"vertex position is no fragment coordinate", ShaderStage::Vertex, Ald(0x70, 2), FeatureFlags::None},
        {"front colour", ShaderStage::Fragment, Ipa(0x280), FeatureFlags::FixedFuncAttr},
        {"fog coordinate", ShaderStage::Fragment, Ipa(0x2E8), FeatureFlags::FixedFuncAttr},
        {"texture coordinate", ShaderStage::Fragment, Ipa(0x39C), FeatureFlags::FixedFuncAttr},
        {"instance id", ShaderStage::Vertex, Ald(0x2F8), FeatureFlags::InstanceId},
        {"instance id outside a vertex shader", ShaderStage::Geometry, Ald(0x2F8), FeatureFlags::None},
        {"layer", ShaderStage::Geometry, Ast(0x64), FeatureFlags::RtLayer},
        {"layer from a fragment shader", ShaderStage::Fragment, Ast(0x64), FeatureFlags::None},
        {"layer read as an input", ShaderStage::Geometry, Ald(0x64), FeatureFlags::None},
        {"viewport index", ShaderStage::Vertex, Ast(0x68), FeatureFlags::ViewportIndex},
        {"viewport index and layer at once", ShaderStage::Vertex, Ast(0x64, 2),
         FeatureFlags::RtLayer | FeatureFlags::ViewportIndex},
        {"viewport mask", ShaderStage::TessellationEvaluation, Ast(0x3A0), FeatureFlags::ViewportMask},
        {"clip distances 0 to 3", ShaderStage::Vertex, Ast(0x2C0, 4), FeatureFlags::None, 0, 0, 0, {}, {}, 0x0F},
        {"clip distances 6 and 7", ShaderStage::Geometry, Ast(0x2D8, 2), FeatureFlags::None, 0, 0, 0, {}, {}, 0xC0},
        {"clip distance from a fragment shader", ShaderStage::Fragment, Ast(0x2C0), FeatureFlags::None},
    };

    for (const UsageCase& c : cases) {
        // A new fixture for each row, because the indexed flags are read from its definitions and
        // must not carry over from the row before.
        DecodeFixture f(c.stage);
        MaxwellCode code;
        code.Add({c.word, Exit});
        auto program = f.Decode(code);

        const auto& usage = program->AttributeUsage();
        EXPECT_EQ(program->UsedFeatures(), c.features) << c.name;
        EXPECT_EQ(usage.UsedInputAttributes(), c.inputs) << c.name;
        EXPECT_EQ(usage.UsedOutputAttributes(), c.outputs) << c.name;
        // The component set is rebuilt as one integer so that a mismatch shows up as a single
        // mask. Bits from 64 up are not looked at.
        std::uint64_t components = 0;
        for (int bit = 0; bit < 64; bit++) {
            components |= usage.UsedInputAttributesComponents().test(static_cast<std::size_t>(bit)) ? 1ull << bit : 0;
        }
        EXPECT_EQ(components, c.inputComponents) << c.name;
        EXPECT_EQ(Items(usage.UsedInputAttributesPerPatch()), c.perPatchInputs) << c.name;
        EXPECT_EQ(Items(usage.UsedOutputAttributesPerPatch()), c.perPatchOutputs) << c.name;
        EXPECT_EQ(program->ClipDistancesWritten(), c.clipDistances) << c.name;
        EXPECT_EQ(f.definitions->InputsIndexed(), c.inputsIndexed) << c.name;
        EXPECT_EQ(f.definitions->OutputsIndexed(), c.outputsIndexed) << c.name;

        // The summary must agree with the values checked above on the program itself. Its
        // UserDefinedMap follows the outputs, not the inputs.
        const auto io = program->GetIoUsage();
        EXPECT_EQ(io.UsedFeatures, c.features) << c.name;
        EXPECT_EQ(io.ClipDistancesWritten, c.clipDistances) << c.name;
        EXPECT_EQ(io.UserDefinedMap, c.outputs) << c.name;
    }
}

TEST(DecoderUsageTest, InstructionsRecordFeatures) {
    struct FeatureCase {
        const char* name;
        std::uint64_t word;
        FeatureFlags feature;
    };
    // These words hold little beyond the opcode pattern, so the feature has to come from the
    // instruction itself. Global and shared atomics differ here: ATOM.CAS expects Store and
    // ATOMS.CAS expects SharedMemory. MOV is the control row, which must record nothing.
    const FeatureCase cases[] = {
        {"STG", Key("1110111011011x") | PT, FeatureFlags::Store},
        {"ST", Key("101xxxxxxxxxxx") | PT, FeatureFlags::Store},
        {"ATOM.CAS", Key("111011101111xx") | PT, FeatureFlags::Store},
        {"ATOMS.CAS", Key("111011100xxxxx") | PT, FeatureFlags::SharedMemory},
        {"RED", Key("1110101111111x") | PT, FeatureFlags::Store},
        {"ATOM", Key("11101101xxxxxx") | PT, FeatureFlags::Store},
        {"LDS", Key("1110111101001x") | PT, FeatureFlags::SharedMemory},
        {"STS", Key("1110111101011x") | PT, FeatureFlags::SharedMemory},
        {"ATOMS", Key("11101100xxxxxx") | PT, FeatureFlags::SharedMemory},
        {"LDL", Key("1110111101000x") | PT, FeatureFlags::LocalMemory},
        {"STL", Key("1110111101010x") | PT, FeatureFlags::LocalMemory},
        {"SHFL", Key("1110111100010x") | PT, FeatureFlags::Shuffle},
        {"TEX.B", Key("1101111010xxxx") | PT, FeatureFlags::Bindless},
        {"MOV", Mov(0, 1), FeatureFlags::None},
    };
    for (const FeatureCase& c : cases) {
        DecodeFixture f;
        MaxwellCode code;
        code.Add({c.word, Exit});
        auto program = f.Decode(code);
        // Equality rather than a test for one flag, so an instruction that also raised a second
        // feature would fail.
        EXPECT_EQ(program->UsedFeatures(), c.feature) << c.name;
    }
}

} // namespace
