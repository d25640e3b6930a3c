#include "TestKit/CapabilityAudit.h"

#include <spirv/unified1/spirv.hpp11>

#include <algorithm>
#include <cstring>
#include <set>

namespace TestKit {

namespace {

struct ModuleFacts {
    std::vector<spv::Capability> Capabilities;
    std::vector<std::string> Extensions;
    std::set<spv::Op> Opcodes;
    std::set<spv::Decoration> Decorations;
    std::set<spv::BuiltIn> BuiltIns;
    std::set<spv::ExecutionMode> Modes;
    std::set<spv::ExecutionModel> Models;
    std::set<std::uint32_t> FloatWidths;
};

std::string LiteralString(const std::uint32_t* words, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; i++) {
        for (int b = 0; b < 4; b++) {
            char c = static_cast<char>((words[i] >> (8 * b)) & 0xFF);
            if (c == '\0') {
                return text;
            }
            text += c;
        }
    }
    return text;
}

void NoteDecoration(ModuleFacts& facts, const std::uint32_t* operands, std::size_t count) {
    if (count < 1) {
        return;
    }
    auto decoration = static_cast<spv::Decoration>(operands[0]);
    facts.Decorations.insert(decoration);
    if (decoration == spv::Decoration::BuiltIn && count >= 2) {
        facts.BuiltIns.insert(static_cast<spv::BuiltIn>(operands[1]));
    }
}

ModuleFacts Read(const std::vector<std::uint8_t>& bytes) {
    ModuleFacts facts;
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    std::size_t at = 5;
    while (at < words.size()) {
        std::uint32_t count = words[at] >> 16;
        auto opcode = static_cast<spv::Op>(words[at] & 0xFFFF);
        if (count == 0 || at + count > words.size()) {
            break;
        }
        const std::uint32_t* operands = &words[at + 1];
        std::size_t operandCount = count - 1;
        facts.Opcodes.insert(opcode);
        switch (opcode) {
        case spv::Op::OpCapability:
            facts.Capabilities.push_back(static_cast<spv::Capability>(operands[0]));
            break;
        case spv::Op::OpExtension:
            facts.Extensions.push_back(LiteralString(operands, operandCount));
            break;
        case spv::Op::OpEntryPoint:
            facts.Models.insert(static_cast<spv::ExecutionModel>(operands[0]));
            break;
        case spv::Op::OpExecutionMode:
            if (operandCount >= 2) {
                facts.Modes.insert(static_cast<spv::ExecutionMode>(operands[1]));
            }
            break;
        case spv::Op::OpTypeFloat:
            if (operandCount >= 2) {
                facts.FloatWidths.insert(operands[1]);
            }
            break;
        case spv::Op::OpDecorate:
            NoteDecoration(facts, operands + 1, operandCount - 1);
            break;
        case spv::Op::OpMemberDecorate:
            if (operandCount >= 2) {
                NoteDecoration(facts, operands + 2, operandCount - 2);
            }
            break;
        default:
            break;
        }
        at += count;
    }
    return facts;
}

struct Rule {
    spv::Capability Capability;
    const char* Name;
    const char* Extension; // the extension that comes with it, or none
    bool (*Used)(const ModuleFacts& facts);
};

bool HasBuiltIn(const ModuleFacts& facts, spv::BuiltIn builtIn) {
    return facts.BuiltIns.count(builtIn) != 0;
}

const Rule Rules[] = {
    {spv::Capability::FragmentShaderPixelInterlockEXT, "FragmentShaderPixelInterlockEXT",
     "SPV_EXT_fragment_shader_interlock",
     [](const ModuleFacts& f) {
         return f.Opcodes.count(spv::Op::OpBeginInvocationInterlockEXT) != 0 ||
                f.Opcodes.count(spv::Op::OpEndInvocationInterlockEXT) != 0;
     }},
    {spv::Capability::Float64, "Float64", nullptr, [](const ModuleFacts& f) { return f.FloatWidths.count(64) != 0; }},
    {spv::Capability::DerivativeControl, "DerivativeControl", nullptr,
     [](const ModuleFacts& f) {
         for (spv::Op op : {spv::Op::OpDPdxFine, spv::Op::OpDPdyFine, spv::Op::OpFwidthFine, spv::Op::OpDPdxCoarse,
                            spv::Op::OpDPdyCoarse, spv::Op::OpFwidthCoarse}) {
             if (f.Opcodes.count(op) != 0) {
                 return true;
             }
         }
         return false;
     }},
    {spv::Capability::GeometryShaderPassthroughNV, "GeometryShaderPassthroughNV", "SPV_NV_geometry_shader_passthrough",
     [](const ModuleFacts& f) { return f.Decorations.count(spv::Decoration::PassthroughNV) != 0; }},
    {spv::Capability::ShaderViewportIndexLayerEXT, "ShaderViewportIndexLayerEXT", "SPV_EXT_shader_viewport_index_layer",
     [](const ModuleFacts& f) {
         return HasBuiltIn(f, spv::BuiltIn::Layer) || HasBuiltIn(f, spv::BuiltIn::ViewportIndex);
     }},
    {spv::Capability::ShaderViewportMaskNV, "ShaderViewportMaskNV", "SPV_NV_viewport_array2",
     [](const ModuleFacts& f) { return HasBuiltIn(f, spv::BuiltIn::ViewportMaskNV); }},
    {spv::Capability::MultiViewport, "MultiViewport", nullptr,
     [](const ModuleFacts& f) { return HasBuiltIn(f, spv::BuiltIn::ViewportIndex); }},
    {spv::Capability::TransformFeedback, "TransformFeedback", nullptr,
     [](const ModuleFacts& f) { return f.Modes.count(spv::ExecutionMode::Xfb) != 0; }},
    {spv::Capability::Tessellation, "Tessellation", nullptr,
     [](const ModuleFacts& f) {
         return f.Models.count(spv::ExecutionModel::TessellationControl) != 0 ||
                f.Models.count(spv::ExecutionModel::TessellationEvaluation) != 0;
     }},
    {spv::Capability::Geometry, "Geometry", nullptr,
     [](const ModuleFacts& f) {
         return f.Models.count(spv::ExecutionModel::Geometry) != 0 || HasBuiltIn(f, spv::BuiltIn::Layer) ||
                HasBuiltIn(f, spv::BuiltIn::PrimitiveId) || HasBuiltIn(f, spv::BuiltIn::ViewportIndex);
     }},
    {spv::Capability::ShaderNonUniform, "ShaderNonUniform", "SPV_EXT_descriptor_indexing",
     [](const ModuleFacts& f) { return f.Decorations.count(spv::Decoration::NonUniform) != 0; }},
};

} // namespace

std::string CapabilityAudit::Unused(const std::vector<std::uint8_t>& module) {
    if (module.size() < 20) {
        return "";
    }
    ModuleFacts facts = Read(module);
    std::string report;
    auto declares = [&](spv::Capability capability) {
        return std::find(facts.Capabilities.begin(), facts.Capabilities.end(), capability) != facts.Capabilities.end();
    };
    for (const Rule& rule : Rules) {
        if (declares(rule.Capability) && !rule.Used(facts)) {
            report += std::string("capability ") + rule.Name + " is declared but not used\n";
        }
    }
    for (const std::string& extension : facts.Extensions) {
        for (const Rule& rule : Rules) {
            if (rule.Extension != nullptr && extension == rule.Extension &&
                (!declares(rule.Capability) || !rule.Used(facts))) {
                report += "extension " + extension + " is declared but not used\n";
            }
        }
    }
    return report;
}

} // namespace TestKit
