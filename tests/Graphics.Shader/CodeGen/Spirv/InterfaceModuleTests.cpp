// Programs whose attribute interface sits at the edges: every access through an index register,
// and tessellation interfaces that use the highest per-vertex location beside per-patch values.
// Each translates, with and without debug mode, to a module that spirv-val accepts.
#include "SpirvTestSupport.h"

#include "Common/Exception.h"
#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/IoPrograms.h"
#include "TestKit/SpirvValidator.h"
#include "tool/Accessor.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using SpirvTests::SpvModule;
using TestKit::IoPrograms;

struct InterfaceCase {
    const char* Key;
    // Builds the program's bytes anew on each call.
    std::function<std::vector<std::uint8_t>()> Program;
    // Pasted into the JSON job as it stands, so it must not contain quotes or backslashes.
    const char* Stage;
};

void PrintTo(const InterfaceCase& c, std::ostream* os) {
    *os << c.Key;
}

// Decodes and translates one program to SPIR-V bytes. A translation error is recorded as a test
// failure and gives an empty vector, as does a program without binary code.
std::vector<std::uint8_t> TranslateFixture(const InterfaceCase& c, bool debug) {
    DromViruv::Json job = DromViruv::Json::parse(std::string(R"({"key": "k", "stage": ")") + c.Stage + "\"}");
    DromViruv::Accessor accessor(c.Program(), job);
    using namespace Shader::Translation;
    TranslationOptions options(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan,
                               debug ? TranslationFlags::DebugMode : TranslationFlags::None);
    try {
        // Decoding starts at address 0; the context it returns then does the translation.
        auto context = Translator::DecodeShader(0, accessor, options);
        Shader::ShaderProgram program = context->Translate();
        return program.BinaryCode().value_or(std::vector<std::uint8_t>{});
    } catch (const Common::Exception& e) {
        // Records the failure without leaving the function. GoogleTest's fatal assertions cannot
        // be used here, because they need a function that returns void.
        ADD_FAILURE() << e.Report();
    }
    return {};
}

// The order matters: the tests further down pick entries by position, 0 for the vertex program, 1
// for the indexed control program, and 2 and 3 for the extreme pair.
const InterfaceCase Cases[] = {
    {"IndexedVertex", IoPrograms::IndexedVertex, "vs"},
    {"IndexedTessellationControl", IoPrograms::IndexedTessellationControl, "tcs"},
    {"ExtremeTessellationControl", IoPrograms::ExtremeTessellationControl, "tcs"},
    {"ExtremeTessellationEvaluation", IoPrograms::ExtremeTessellationEvaluation, "tes"},
    {"IndexedTessellationEvaluation", IoPrograms::IndexedTessellationEvaluation, "tes"},
};

class InterfaceModuleTest : public ::testing::TestWithParam<InterfaceCase> {};

TEST_P(InterfaceModuleTest, TranslatesToAValidModuleWithAndWithoutDebugMode) {
    for (bool debug : {true, false}) {
        SCOPED_TRACE(debug ? "debug" : "no debug");
        std::vector<std::uint8_t> module = TranslateFixture(GetParam(), debug);
        // Stops before the validator when there is nothing to validate.
        ASSERT_FALSE(module.empty());
        // An empty string means the module was accepted. The disassembly is produced only when the
        // comparison fails.
        EXPECT_EQ(TestKit::SpirvValidator::Validate(module), "") << SpirvTests::Disassemble(module);
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, InterfaceModuleTest, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<InterfaceCase>& info) {
                             return std::string(info.param.Key);
                         });

// Every access chain into an indexed attribute array names the element, then the component.
TEST(InterfaceModuleFactsTest, IndexedAttributesAreAddressedByElementAndComponent) {
    SpvModule module(TranslateFixture(Cases[0], false));
    // Serves as a set of variable ids; the stored value is always true.
    std::map<std::uint32_t, bool> arrayVariables;
    for (const SpirvTests::SpvInstruction* variable : module.All(spv::Op::OpVariable)) {
        std::uint32_t id = variable->Word(1);
        // A variable's own type is a pointer, so the type it points to has to be looked up.
        // Requiring a Location as well leaves out arrays of built-in values.
        const SpirvTests::SpvInstruction* type = module.Def(module.PointeeType(id));
        if (type != nullptr && type->Opcode == spv::Op::OpTypeArray &&
            module.Decoration(id, spv::Decoration::Location)) {
            arrayVariables[id] = true;
        }
    }
    ASSERT_EQ(arrayVariables.size(), 2u);
    // Counted so that the size check in the loop cannot pass merely because no chain matched.
    std::size_t chains = 0;
    for (const SpirvTests::SpvInstruction* chain : module.All(spv::Op::OpAccessChain)) {
        // Word 2 of an access chain is its base. Chains into other variables are ignored.
        if (arrayVariables.count(chain->Word(2)) != 0) {
            // Result type, result id, base, element and component make five words. A chain that
            // stopped at the element would have four.
            EXPECT_EQ(chain->Words.size(), 5u) << "base, element and component";
            chains++;
        }
    }
    // Three reads and the writes of two vectors, one component, and sixteen initialised outputs.
    EXPECT_GE(chains, 3u + 4u + 1u + 64u);
}

// The two tessellation stages place per-patch attributes alike, from the top of the per-patch
// locations down, beside the highest per-vertex location.
TEST(InterfaceModuleFactsTest, PerPatchLocationsAreTheSameInBothStages) {
    // Both stages are held to the same expected locations, which is how their agreement is
    // checked.
    for (const InterfaceCase& c : {Cases[2], Cases[3]}) {
        SCOPED_TRACE(c.Key);
        SpvModule module(TranslateFixture(c, false));
        std::vector<std::uint32_t> perVertex;
        std::vector<std::uint32_t> perPatch;
        // Covers inputs and outputs alike. Entries without a Location, such as built-in values,
        // are left out below.
        for (std::uint32_t id : module.EntryPointInterface()) {
            std::optional<std::vector<std::uint32_t>> location = module.Decoration(id, spv::Decoration::Location);
            if (location.has_value()) {
                (module.Decoration(id, spv::Decoration::Patch) ? perPatch : perVertex).push_back(location->at(0));
            }
        }
        // Sorted because the order in which the entry point lists its variables does not matter
        // here, and so that back() is the highest location.
        std::sort(perVertex.begin(), perVertex.end());
        std::sort(perPatch.begin(), perPatch.end());
        // The two ends of the per-patch range. Per-patch value 0 sits at location 29 and value 29
        // at location 0.
        EXPECT_EQ(perPatch, (std::vector<std::uint32_t>{0, 29}));
        // Location 31 lies above the per-patch range, so the two kinds do not meet.
        EXPECT_EQ(perVertex.back(), 31u);
    }
}

// Per-patch values are always addressed directly: beside indexed per-vertex attributes they
// stay one vector per location, however high the per-patch index.
TEST(InterfaceModuleFactsTest, PerPatchAttributesStayVectorsWhenPerVertexOnesAreIndexed) {
    SpvModule module(TranslateFixture(Cases[1], false));
    std::size_t patches = 0;
    for (std::uint32_t id : module.EntryPointInterface()) {
        std::optional<std::vector<std::uint32_t>> location = module.Decoration(id, spv::Decoration::Location);
        if (location.has_value() && module.Decoration(id, spv::Decoration::Patch)) {
            EXPECT_EQ(location->at(0), 29u);
            // The variable must point to a vector, not to an array as an indexed attribute would.
            EXPECT_EQ(module.Def(module.PointeeType(id))->Opcode, spv::Op::OpTypeVector);
            patches++;
        }
    }
    // Exactly one per-patch variable is expected, which also shows that the checks in the loop
    // ran.
    EXPECT_EQ(patches, 1u);
}

// A per-vertex attribute at the location a per-patch value needs leaves no valid interface: the
// translation fails and names both; every other pairing translates to a valid module.
TEST(InterfaceModuleFactsTest, PerPatchValuesMeetingAPerVertexLocationFailTheTranslation) {
    struct Case {
        std::uint32_t PerVertex;
        std::uint32_t PerPatch;
        // Null when the pair is expected to translate.
        const char* Failure;
    };
    // A per-patch value gets location 29 minus its index: 0 goes to 29, 29 goes to 0, and 30 would
    // fall below zero and has none. A pair fails when that location equals the per-vertex one. So
    // 30 with 0 works, since 30 and 29 differ, and 1 with 29 works, since the patch value is at 0.
    const Case cases[] = {
        {29, 0, "Per-patch output 0 needs location 29, which a per-vertex output of the program uses."},
        {0, 29, "Per-patch output 29 needs location 0, which a per-vertex output of the program uses."},
        {0, 30, "Per-patch output 30 has no location: devices hold per-patch values at locations 0 to 29 only."},
        {31, 0, nullptr},
        {30, 0, nullptr},
        {1, 29, nullptr},
        {0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.PerVertex) + " / " + std::to_string(c.PerPatch));
        DromViruv::Json job = DromViruv::Json::parse(R"({"key": "k", "stage": "tcs"})");
        DromViruv::Accessor accessor(IoPrograms::PatchTessellationControl(c.PerVertex, c.PerPatch), job);
        using namespace Shader::Translation;
        TranslationOptions options(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan, TranslationFlags::None);
        // Declared outside the lambda so that the bytes are still there for the validator.
        std::vector<std::uint8_t> module;
        std::string failure = SpirvTests::FailureOf([&] {
            auto context = Translator::DecodeShader(0, accessor, options);
            module = context->Translate().BinaryCode().value_or(std::vector<std::uint8_t>{});
        });
        if (c.Failure != nullptr) {
            // The failure text begins with the kind of exception, which the table leaves out.
            EXPECT_EQ(failure, std::string("InvalidOperationException: ") + c.Failure);
        } else {
            // FailureOf gives an empty string when nothing was thrown.
            EXPECT_EQ(failure, "");
            EXPECT_EQ(TestKit::SpirvValidator::Validate(module), "") << SpirvTests::Disassemble(module);
        }
    }
}

} // namespace
