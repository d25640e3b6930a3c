#include "SpirvTestSupport.h"

#include "Graphics.Shader/CodeGen/Spirv/SpirvGenerator.h"
#include "Graphics.Shader/StructuredIr/HelperFunctionUsage.h"

#include <algorithm>

using namespace Shader;
using namespace Shader::StructuredIr;
using Shader::IR::Instruction;
using Shader::IR::IoVariable;
using Shader::IR::StorageKind;
using Shader::Translation::AggregateType;
using SpirvTests::SpvModule;

namespace {

using Cap = spv::Capability;
using Mode = spv::ExecutionMode;

class SpirvGeneratorEntryTest : public SpirvTests::SpirvGeneratorTest {
protected:
    static bool Has(const std::vector<Cap>& capabilities, Cap capability) {
        return std::find(capabilities.begin(), capabilities.end(), capability) != capabilities.end();
    }
    static bool Has(const std::vector<std::string>& extensions, const std::string& extension) {
        return std::find(extensions.begin(), extensions.end(), extension) != extensions.end();
    }
    static bool Has(const std::vector<Mode>& modes, Mode mode) {
        return std::find(modes.begin(), modes.end(), mode) != modes.end();
    }
};

TEST_F(SpirvGeneratorEntryTest, ComputeModuleHasTheHeaderFixedCapabilitiesAndLocalSize) {
    UseCompute(8, 4, 2);
    SpvModule module = GenerateValid();

    ASSERT_EQ(module.Header.size(), 5u);
    EXPECT_EQ(module.Header[0], 0x07230203u);
    EXPECT_EQ(module.Header[1], 0x00010300u);

    std::vector<Cap> expected = {Cap::Shader,
                                 Cap::GroupNonUniformBallot,
                                 Cap::GroupNonUniformShuffle,
                                 Cap::GroupNonUniformVote,
                                 Cap::ImageBuffer,
                                 Cap::ImageGatherExtended,
                                 Cap::ImageQuery,
                                 Cap::SampledBuffer,
                                 Cap::Float64};
    EXPECT_EQ(module.Capabilities(), expected);

    ASSERT_EQ(module.Count(spv::Op::OpMemoryModel), 1u);
    EXPECT_EQ(module.All(spv::Op::OpMemoryModel)[0]->Words, (std::vector<std::uint32_t>{0, 1}));

    auto entries = module.All(spv::Op::OpEntryPoint);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(static_cast<spv::ExecutionModel>(entries[0]->Word(0)), spv::ExecutionModel::GLCompute);
    EXPECT_EQ(entries[0]->String(2), "main");
    EXPECT_EQ(module.ExecutionModeOperands(Mode::LocalSize), (std::vector<std::uint32_t>{8, 4, 2}));

    // An empty function still returns.
    EXPECT_EQ(module.CodeOpcodes(), (std::vector<std::string>{"Function", "Label", "Return", "FunctionEnd"}));
}

} // namespace
