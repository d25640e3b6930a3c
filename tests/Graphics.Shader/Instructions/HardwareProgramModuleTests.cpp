// Programs from an independent Maxwell compiler whose code runs on the hardware: their register
// layouts are the ground truth for the texture and per-sample forms. Each one is translated
// through the whole library and the operands of its module are checked against what the
// program means.
#include "Graphics.Shader/ShaderProgram.h"
#include "Graphics.Shader/Translation/TranslationOptions.h"
#include "Graphics.Shader/Translation/Translator.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/SpirvValidator.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Shader::Translation;

std::vector<std::uint8_t> ReadProgram(const std::string& name) {
    std::ifstream file(std::string(MORVANE_TEST_DATA) + "/maxwell/real/" + name + ".bin", std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), {});
}

struct Translated {
    Shader::ShaderProgram Program;
    std::vector<std::string> Log;
};

Translated Translate(const std::string& name, TargetLanguage language, Shader::SamplerType samplerType) {
    TestKit::FakeGpuAccessor accessor;
    accessor.Code = ReadProgram(name);
    accessor.DefaultSamplerType = samplerType;
    EXPECT_GT(accessor.Code.size(), 80u) << name;
    std::unique_ptr<TranslatorContext> context = Translator::DecodeShader(
        0, accessor, TranslationOptions(language, TargetGraphicsApi::Vulkan, TranslationFlags::None));
    Shader::ShaderProgram program = context->Translate();
    return {std::move(program), accessor.LogLines};
}

// A minimal reader of the module: every instruction by result id, so that an operand can be
// followed back to the constant bits it is made of.
class Module {
public:
    explicit Module(const std::vector<std::uint8_t>& bytes) {
        std::vector<std::uint32_t> words(bytes.size() / 4);
        for (std::size_t i = 0; i < words.size(); i++) {
            words[i] = static_cast<std::uint32_t>(bytes[i * 4]) | static_cast<std::uint32_t>(bytes[i * 4 + 1]) << 8 |
                       static_cast<std::uint32_t>(bytes[i * 4 + 2]) << 16 |
                       static_cast<std::uint32_t>(bytes[i * 4 + 3]) << 24;
        }
        for (std::size_t at = 5; at < words.size();) {
            const std::uint32_t count = words[at] >> 16;
            if (count == 0 || at + count > words.size()) {
                break;
            }
            Inst inst{words[at] & 0xFFFF,
                      std::vector<std::uint32_t>(words.begin() + static_cast<std::ptrdiff_t>(at) + 1,
                                                 words.begin() + static_cast<std::ptrdiff_t>(at + count))};
            all_.push_back(inst);
            at += count;
        }
        for (const Inst& inst : all_) {
            if (HasTypeAndResult(inst.Op) && inst.Words.size() >= 2) {
                byId_[inst.Words[1]] = inst;
            }
        }
    }

    struct Inst {
        std::uint32_t Op = 0;
        std::vector<std::uint32_t> Words;
    };

    std::vector<Inst> All(std::uint32_t op) const {
        std::vector<Inst> found;
        for (const Inst& inst : all_) {
            if (inst.Op == op) {
                found.push_back(inst);
            }
        }
        return found;
    }

    // Declared once: a capability is asked for by every operation that needs it.
    bool HasCapability(std::uint32_t capability) const {
        std::size_t count = 0;
        for (const Inst& inst : All(17)) {
            count += inst.Words[0] == capability ? 1 : 0;
        }
        EXPECT_LE(count, 1u) << "capability " << capability;
        return count != 0;
    }

    // The constant bits an id is built from, through composites and bit casts; empty when some
    // part of it is not a constant.
    std::vector<std::uint32_t> Bits(std::uint32_t id) const {
        auto found = byId_.find(id);
        if (found == byId_.end()) {
            return {};
        }
        const Inst& inst = found->second;
        switch (inst.Op) {
        case 43: // OpConstant
            return {inst.Words[2]};
        case 44: // OpConstantComposite
        case 80: // OpCompositeConstruct
        {
            std::vector<std::uint32_t> parts;
            for (std::size_t i = 2; i < inst.Words.size(); i++) {
                std::vector<std::uint32_t> part = Bits(inst.Words[i]);
                if (part.empty()) {
                    return {};
                }
                parts.insert(parts.end(), part.begin(), part.end());
            }
            return parts;
        }
        case 124: // OpBitcast
            return Bits(inst.Words[2]);
        case 169: // OpSelect: the value kept unless the guard (a NaN test of coordinates) fires
            return Bits(inst.Words[4]);
        case 111: // OpConvertSToF of a scalar
        {
            const std::vector<std::uint32_t> value = Bits(inst.Words[2]);
            if (value.size() != 1) {
                return {};
            }
            return {std::bit_cast<std::uint32_t>(static_cast<float>(static_cast<std::int32_t>(value[0])))};
        }
        case 133: // OpFMul of scalars
        {
            const std::vector<std::uint32_t> a = Bits(inst.Words[2]);
            const std::vector<std::uint32_t> b = Bits(inst.Words[3]);
            if (a.size() != 1 || b.size() != 1) {
                return {};
            }
            return {std::bit_cast<std::uint32_t>(std::bit_cast<float>(a[0]) * std::bit_cast<float>(b[0]))};
        }
        default:
            return {};
        }
    }

    // The variable decorated with the built-in, or 0.
    std::uint32_t BuiltInVariable(std::uint32_t builtIn, std::uint32_t storageClass) const {
        for (const Inst& decoration : All(71)) {
            if (decoration.Words.size() == 3 && decoration.Words[1] == 11 && decoration.Words[2] == builtIn) {
                auto variable = byId_.find(decoration.Words[0]);
                if (variable != byId_.end() && variable->second.Op == 59 && variable->second.Words[2] == storageClass) {
                    return decoration.Words[0];
                }
            }
        }
        return 0;
    }

    // Stores whose pointer is the variable or an access chain into it.
    std::size_t StoresTo(std::uint32_t variable) const {
        std::size_t count = 0;
        for (const Inst& store : All(62)) {
            std::uint32_t pointer = store.Words[0];
            auto chain = byId_.find(pointer);
            if (chain != byId_.end() && chain->second.Op == 65) {
                pointer = chain->second.Words[2];
            }
            count += pointer == variable ? 1 : 0;
        }
        return count;
    }

    std::vector<float> Floats(std::uint32_t id) const {
        std::vector<float> values;
        for (std::uint32_t bits : Bits(id)) {
            values.push_back(std::bit_cast<float>(bits));
        }
        return values;
    }

private:
    // Constants and the value instructions the checks follow; types carry their result first.
    static bool HasTypeAndResult(std::uint32_t op) {
        return op == 12 || (op >= 41 && op <= 46) || op == 59 || op == 61 || op == 65 || (op >= 79 && op <= 81) ||
               (op >= 87 && op <= 100) || (op >= 109 && op <= 124) || (op >= 126 && op <= 141) || op == 169;
    }

    std::vector<Inst> all_;
    std::map<std::uint32_t, Inst> byId_;
};

Module ValidModule(const std::string& name, Shader::SamplerType samplerType) {
    Translated translated = Translate(name, TargetLanguage::Spirv, samplerType);
    EXPECT_EQ(translated.Log, std::vector<std::string>()) << name;
    EXPECT_TRUE(translated.Program.BinaryCode().has_value()) << name;
    const std::vector<std::uint8_t> bytes = translated.Program.BinaryCode().value_or(std::vector<std::uint8_t>());
    EXPECT_EQ(TestKit::SpirvValidator::Validate(bytes), "") << name;
    return Module(bytes);
}

// The reference compiler's complaint about a fragment shader, or "" when it compiles (or when
// the machine has no compiler).
std::string CompileFragmentGlsl(const std::string& text) {
    const std::string compiler = MORVANE_GLSLANG;
    if (compiler.empty()) {
        return "";
    }
    char pattern[] = "/tmp/morvane_hwXXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0) {
        return "cannot create a temporary file";
    }
    close(fd);
    const std::string path = std::string(pattern) + ".frag";
    std::rename(pattern, path.c_str());
    {
        std::ofstream file(path, std::ios::binary);
        file << text;
    }
    std::string output;
    FILE* pipe = popen((compiler + " " + path + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        std::remove(path.c_str());
        return "cannot run the compiler";
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        output += buffer;
    }
    const int status = pclose(pipe);
    std::remove(path.c_str());
    return status == 0 ? "" : output;
}

std::string Glsl(const std::string& name, Shader::SamplerType samplerType, bool compile = true) {
    Translated translated = Translate(name, TargetLanguage::Glsl, samplerType);
    const std::string text = translated.Program.Code().value_or("");
    if (compile) {
        EXPECT_EQ(CompileFragmentGlsl(text), "") << name << "\n" << text;
    }
    return text;
}

constexpr std::uint32_t OpExtInst = 12;
constexpr std::uint32_t GlslInterpolateAtCentroid = 76;
constexpr std::uint32_t GlslInterpolateAtOffset = 78;
constexpr std::uint32_t CapabilitySampleRateShading = 35;
constexpr std::uint32_t CapabilityInterpolationFunction = 52;
constexpr std::uint32_t CapabilityDerivativeControl = 51;
constexpr std::uint32_t OpDPdxFine = 210;
constexpr std::uint32_t OpDPdyFine = 211;
constexpr std::uint32_t StorageInput = 1;
constexpr std::uint32_t StorageOutput = 3;
constexpr std::uint32_t BuiltInSampleId = 18;
constexpr std::uint32_t BuiltInSamplePosition = 19;
constexpr std::uint32_t BuiltInSampleMask = 20;
constexpr std::uint32_t BuiltInFragDepth = 22;
constexpr std::uint32_t OpImageSampleExplicitLod = 88;
constexpr std::uint32_t OpImageSampleDrefExplicitLod = 90;
constexpr std::uint32_t OpImageFetch = 95;
constexpr std::uint32_t ImageOperandsLod = 0x2;
constexpr std::uint32_t ImageOperandsGrad = 0x4;
constexpr std::uint32_t ImageOperandsConstOffset = 0x8;
constexpr std::uint32_t ImageOperandsSample = 0x40;

TEST(HardwareProgramModuleTest, TxdSamplesWithTheInterleavedDerivatives) {
    const Module module = ValidModule("fs_txd_const", Shader::SamplerType::Texture2D);
    const std::vector<Module::Inst> samples = module.All(OpImageSampleExplicitLod);
    ASSERT_EQ(samples.size(), 1u);
    // result type, result, sampled image, coordinate, operands mask, dx, dy
    const Module::Inst& sample = samples[0];
    ASSERT_EQ(sample.Words.size(), 7u);
    EXPECT_EQ(sample.Words[4], ImageOperandsGrad);
    EXPECT_EQ(module.Floats(sample.Words[5]), (std::vector<float>{1.0f, 2.0f}));
    EXPECT_EQ(module.Floats(sample.Words[6]), (std::vector<float>{3.0f, 4.0f}));

    const std::string glsl = Glsl("fs_txd_const", Shader::SamplerType::Texture2D);
    EXPECT_NE(glsl.find("textureGrad("), std::string::npos) << glsl;
    EXPECT_NE(glsl.find("vec2(1.0, 2.0), vec2(3.0, 4.0))"), std::string::npos) << glsl;
}

TEST(HardwareProgramModuleTest, DepthCompareAtALevelTakesTheLevelBeforeTheReference) {
    // The scalar form and the TEX it replaces in the same program mean reference 0.625 at level 3.
    for (const char* name : {"fs_texs_ll_dc", "fs_texs_ll_dc_src"}) {
        SCOPED_TRACE(name);
        const Module module = ValidModule(name, Shader::SamplerType::Texture2D);
        const std::vector<Module::Inst> samples = module.All(OpImageSampleDrefExplicitLod);
        ASSERT_EQ(samples.size(), 1u);
        // result type, result, sampled image, coordinate, reference, operands mask, level
        const Module::Inst& sample = samples[0];
        ASSERT_EQ(sample.Words.size(), 7u);
        EXPECT_EQ(module.Floats(sample.Words[3]), (std::vector<float>{0.1875f, 0.3125f}));
        EXPECT_EQ(module.Floats(sample.Words[4]), (std::vector<float>{0.625f}));
        EXPECT_EQ(sample.Words[5], ImageOperandsLod);
        EXPECT_EQ(module.Floats(sample.Words[6]), (std::vector<float>{3.0f}));

        const std::string glsl = Glsl(name, Shader::SamplerType::Texture2D);
        EXPECT_NE(glsl.find("textureLod("), std::string::npos) << glsl;
        EXPECT_NE(glsl.find(", 0.625), 3.0)"), std::string::npos) << glsl;
    }
}

TEST(HardwareProgramModuleTest, MultisampleFetchTakesTheSampleBeforeTheOffsets) {
    const Shader::SamplerType type = Shader::SamplerType::Texture2D | Shader::SamplerType::Multisample;
    const Module module = ValidModule("fs_tld_ms_offset", type);
    const std::vector<Module::Inst> fetches = module.All(OpImageFetch);
    ASSERT_EQ(fetches.size(), 1u);
    // result type, result, image, coordinate, operands mask, offset, sample
    const Module::Inst& fetch = fetches[0];
    ASSERT_EQ(fetch.Words.size(), 7u);
    // The coordinates pass through the resolution scale, so they are no constants here.
    EXPECT_EQ(fetch.Words[4], ImageOperandsConstOffset | ImageOperandsSample);
    EXPECT_EQ(module.Bits(fetch.Words[5]), (std::vector<std::uint32_t>{1, static_cast<std::uint32_t>(-2)}));
    EXPECT_EQ(module.Bits(fetch.Words[6]), (std::vector<std::uint32_t>{3}));

    // GLSL has no offset form of a multisample fetch: the offset moves the coordinates, and the
    // sample comes last.
    const std::string glsl = Glsl("fs_tld_ms_offset", type);
    EXPECT_NE(glsl.find(") + ivec2(1, -2), 3)"), std::string::npos) << glsl;
}

TEST(HardwareProgramModuleTest, InputsAreReadAtTheCentroidAndAtTheOffsetsTheProgramGives) {
    const Module module = ValidModule("fs_interp_modes", Shader::SamplerType::Texture2D);
    EXPECT_TRUE(module.HasCapability(CapabilityInterpolationFunction));
    // The sample's offset comes from its position.
    EXPECT_TRUE(module.HasCapability(CapabilitySampleRateShading));
    EXPECT_NE(module.BuiltInVariable(BuiltInSamplePosition, StorageInput), 0u);

    std::size_t centroids = 0;
    std::map<std::vector<float>, std::size_t> constantOffsets;
    std::size_t computedOffsets = 0;
    for (const Module::Inst& inst : module.All(OpExtInst)) {
        // result type, result, set, instruction, interpolant[, offset]
        if (inst.Words[3] == GlslInterpolateAtCentroid) {
            centroids++;
        } else if (inst.Words[3] == GlslInterpolateAtOffset) {
            const std::vector<float> offset = module.Floats(inst.Words[5]);
            if (offset.empty()) {
                computedOffsets++;
            } else {
                constantOffsets[offset]++;
            }
        }
    }
    // Four components of input 0, two of input 3 and two of input 4.
    EXPECT_EQ(centroids, 8u);
    // Input 1, linear, at the offset the hardware keeps of (0.4, -0.6) and at the current sample.
    EXPECT_EQ(constantOffsets, (std::map<std::vector<float>, std::size_t>{{{1638.0f / 4096.0f, -0.5f}, 2}}));
    EXPECT_EQ(computedOffsets, 4u);
    // Input 0, perspective, at (0.25, -0.375), and the w the program divides it by there: each
    // plane is moved from the centre along its slopes.
    EXPECT_TRUE(module.HasCapability(CapabilityDerivativeControl));
    EXPECT_EQ(module.All(OpDPdxFine).size(), 5u);
    EXPECT_EQ(module.All(OpDPdyFine).size(), 5u);

    const std::string glsl = Glsl("fs_interp_modes", Shader::SamplerType::Texture2D);
    EXPECT_NE(glsl.find("interpolateAtCentroid(in_attr0.x)"), std::string::npos) << glsl;
    EXPECT_EQ(glsl.find("interpolateAtOffset(in_attr0"), std::string::npos) << glsl;
    EXPECT_NE(glsl.find("dFdxFine("), std::string::npos) << glsl;
    EXPECT_NE(glsl.find("gl_SamplePosition"), std::string::npos) << glsl;
}

TEST(HardwareProgramModuleTest, SampleIdCoverageAndTheSampleMaskOutputReachTheModule) {
    const Module module = ValidModule("fs_sample_sv", Shader::SamplerType::Texture2D);
    EXPECT_TRUE(module.HasCapability(CapabilitySampleRateShading));
    EXPECT_FALSE(module.HasCapability(CapabilityInterpolationFunction));
    EXPECT_NE(module.BuiltInVariable(BuiltInSampleId, StorageInput), 0u);
    EXPECT_NE(module.BuiltInVariable(BuiltInSampleMask, StorageInput), 0u);
    const std::uint32_t maskOutput = module.BuiltInVariable(BuiltInSampleMask, StorageOutput);
    const std::uint32_t depthOutput = module.BuiltInVariable(BuiltInFragDepth, StorageOutput);
    ASSERT_NE(maskOutput, 0u);
    ASSERT_NE(depthOutput, 0u);
    EXPECT_EQ(module.StoresTo(maskOutput), 1u);
    EXPECT_EQ(module.StoresTo(depthOutput), 1u);

    const std::string glsl = Glsl("fs_sample_sv", Shader::SamplerType::Texture2D);
    for (const char* name : {"gl_SampleID", "gl_SampleMaskIn[0]", "gl_SampleMask[0] = "}) {
        EXPECT_NE(glsl.find(name), std::string::npos) << name << "\n" << glsl;
    }
}

} // namespace
