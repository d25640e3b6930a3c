/*
 * Checks the capability declarations of a SPIR-V module against what its code does. Read makes one
 * pass over the instructions and collects ModuleFacts, after which FindUsedBuiltIns works out
 * which built-ins are really touched; both audits need the two steps in that order. Missing then
 * compares the used built-ins with the SPIR-V grammar, and Unused tests declared capabilities and
 * extensions against the Rules table. Either one reports a line of text per finding, and an empty
 * string stands for none.
 */
#include "TestKit/CapabilityAudit.h"

#include <nlohmann/json.hpp>
#include <spirv/unified1/spirv.hpp11>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>

namespace TestKit {

namespace {

// Filled by Read and completed by FindUsedBuiltIns. Ids are plain numbers that link the maps: a
// variable leads through TypeOf to its pointer type, through Pointee to the type behind it, and
// from there through ElementOf and MembersOf down to the members.
struct ModuleFacts {
    std::vector<spv::Capability> Capabilities;
    std::vector<std::string> Extensions;
    std::set<spv::Op> Opcodes;
    std::set<spv::Decoration> Decorations;
    // Built-ins that decorate something, whether or not the code touches it; UsedBuiltIns holds
    // the narrower set.
    std::set<spv::BuiltIn> BuiltIns;
    std::set<spv::ExecutionMode> Modes;
    std::set<spv::ExecutionModel> Models;
    std::set<std::uint32_t> FloatWidths;

    // What it takes to tell which built-ins the code reads or writes.
    std::map<std::uint32_t, spv::BuiltIn> VariableBuiltIns;                         // by variable
    std::map<std::pair<std::uint32_t, std::uint32_t>, spv::BuiltIn> MemberBuiltIns; // by (structure, member)
    std::set<std::pair<std::uint32_t, std::uint32_t>> PassthroughMembers;
    std::map<std::uint32_t, std::uint32_t> TypeOf;  // pointer values: result id -> pointer type
    std::map<std::uint32_t, std::uint32_t> Pointee; // pointer type -> pointed-to type
    // Array type -> element type, for sized and runtime arrays.
    std::map<std::uint32_t, std::uint32_t> ElementOf;
    // Structure type -> types of its members, in member order.
    std::map<std::uint32_t, std::vector<std::uint32_t>> MembersOf;
    // Constant id -> value, for constants of a single word; resolves member indices in access
    // chains.
    std::map<std::uint32_t, std::uint32_t> Constants;
    std::vector<std::vector<std::uint32_t>> AccessChains; // base, then the indices
    std::vector<std::uint32_t> PointerUses;               // pointers read or written whole
    std::set<spv::BuiltIn> UsedBuiltIns;                  // filled from the above
};

std::string LiteralString(const std::uint32_t* words, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; i++) {
        for (int b = 0; b < 4; b++) {
            // SPIR-V packs the characters with the lowest byte first: the word 0x5F565053 reads as
            // "SPV_". The string ends at its first zero byte, so padding after it is left out.
            char c = static_cast<char>((words[i] >> (8 * b)) & 0xFF);
            if (c == '\0') {
                return text;
            }
            text += c;
        }
    }
    return text;
}

// operands begins at the decoration itself, past the target id or past structure and member, so
// that both decorate instructions can share this.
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
    // Bytes that do not fill a last word are dropped. Copying avoids reading words through a byte
    // pointer that may not be aligned, and takes them in the byte order of the host.
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    // Skips the module header of five words; the audits check for these 20 bytes before they call.
    std::size_t at = 5;
    while (at < words.size()) {
        // The first word holds the length in its high half, itself included, and the opcode in the
        // low half: 0x00020011 is OpCapability (17) with one operand.
        std::uint32_t count = words[at] >> 16;
        auto opcode = static_cast<spv::Op>(words[at] & 0xFFFF);
        // A length of 0 would keep the loop on the same word forever, and one past the end would
        // read outside the module. The facts gathered up to here are still returned.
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
            if (operandCount >= 3 && operands[1] == static_cast<std::uint32_t>(spv::Decoration::BuiltIn)) {
                facts.VariableBuiltIns[operands[0]] = static_cast<spv::BuiltIn>(operands[2]);
            }
            break;
        case spv::Op::OpMemberDecorate:
            if (operandCount >= 2) {
                NoteDecoration(facts, operands + 2, operandCount - 2);
            }
            if (operandCount >= 4 && operands[2] == static_cast<std::uint32_t>(spv::Decoration::BuiltIn)) {
                facts.MemberBuiltIns[{operands[0], operands[1]}] = static_cast<spv::BuiltIn>(operands[3]);
            }
            // Remembered apart because these members reach the output without a load or store that
            // would show their use.
            if (operandCount >= 3 && operands[2] == static_cast<std::uint32_t>(spv::Decoration::PassthroughNV)) {
                facts.PassthroughMembers.insert({operands[0], operands[1]});
            }
            break;
        case spv::Op::OpTypePointer:
            if (operandCount >= 3) {
                facts.Pointee[operands[0]] = operands[2];
            }
            break;
        case spv::Op::OpTypeArray:
        case spv::Op::OpTypeRuntimeArray:
            if (operandCount >= 2) {
                facts.ElementOf[operands[0]] = operands[1];
            }
            break;
        case spv::Op::OpTypeStruct:
            if (operandCount >= 1) {
                facts.MembersOf[operands[0]].assign(operands + 1, operands + operandCount);
            }
            break;
        case spv::Op::OpConstant:
            // Three operands are type, id and a single value word. A 64-bit constant has four and
            // is left out.
            if (operandCount == 3) {
                facts.Constants[operands[1]] = operands[2];
            }
            break;
        case spv::Op::OpVariable:
            if (operandCount >= 2) {
                facts.TypeOf[operands[1]] = operands[0];
            }
            break;
        case spv::Op::OpAccessChain:
        case spv::Op::OpInBoundsAccessChain:
            if (operandCount >= 3) {
                // The result is a pointer as well, so a later load or another chain through it can
                // be resolved by TypeOf.
                facts.TypeOf[operands[1]] = operands[0];
                facts.AccessChains.emplace_back(operands + 2, operands + operandCount);
            }
            break;
        case spv::Op::OpLoad:
            if (operandCount >= 3) {
                facts.PointerUses.push_back(operands[2]);
            }
            break;
        case spv::Op::OpStore:
            if (operandCount >= 1) {
                facts.PointerUses.push_back(operands[0]);
            }
            break;
        case spv::Op::OpCopyMemory:
            if (operandCount >= 2) {
                facts.PointerUses.push_back(operands[0]);
                facts.PointerUses.push_back(operands[1]);
            }
            break;
        case spv::Op::OpExtInst:
            // The interpolation functions take the input they read by its pointer.
            for (std::size_t i = 4; i < operandCount; i++) {
                // Operands 0 to 3 are type, result, instruction set and instruction number. Ids
                // that are not pointers are noted too, but they have no entry in TypeOf and lead
                // to no members.
                facts.PointerUses.push_back(operands[i]);
            }
            break;
        default:
            break;
        }
        at += count;
    }
    return facts;
}

// Every built-in member of the structures within a type, as when a value of that type is read or
// written whole.
void UseAllMembers(ModuleFacts& facts, std::uint32_t type) {
    // A turn of the loop removes one array level, and the limit keeps an array type that names
    // itself as its element from looping forever. An array of blocks takes one turn to reach the
    // structure and a second to list its members.
    for (int depth = 0; depth < 8; depth++) {
        if (auto element = facts.ElementOf.find(type); element != facts.ElementOf.end()) {
            type = element->second;
            continue;
        }
        auto members = facts.MembersOf.find(type);
        if (members == facts.MembersOf.end()) {
            return;
        }
        for (std::uint32_t m = 0; m < members->second.size(); m++) {
            if (auto builtIn = facts.MemberBuiltIns.find({type, m}); builtIn != facts.MemberBuiltIns.end()) {
                facts.UsedBuiltIns.insert(builtIn->second);
            } else {
                // A member without a built-in of its own may be a structure or array that contains
                // some.
                UseAllMembers(facts, members->second[m]);
            }
        }
        return;
    }
}

std::uint32_t PointeeOf(const ModuleFacts& facts, std::uint32_t pointer) {
    auto type = facts.TypeOf.find(pointer);
    if (type == facts.TypeOf.end()) {
        // SPIR-V ids start at 1, so 0 finds nothing in the type maps and stands for an unknown
        // pointee.
        return 0;
    }
    auto pointee = facts.Pointee.find(type->second);
    return pointee == facts.Pointee.end() ? 0 : pointee->second;
}

// The built-ins the code statically reads or writes: a built-in variable that an instruction
// takes as its pointer, a built-in member that an access chain reaches, the members of a block
// read or written whole, and the members a geometry program passes through.
void FindUsedBuiltIns(ModuleFacts& facts) {
    auto useVariable = [&facts](std::uint32_t id) {
        if (auto builtIn = facts.VariableBuiltIns.find(id); builtIn != facts.VariableBuiltIns.end()) {
            facts.UsedBuiltIns.insert(builtIn->second);
        }
    };
    for (std::uint32_t pointer : facts.PointerUses) {
        useVariable(pointer);
        UseAllMembers(facts, PointeeOf(facts, pointer));
    }
    for (const std::vector<std::uint32_t>& chain : facts.AccessChains) {
        // Indexing into a built-in variable uses it, also when the chain's result is never loaded.
        useVariable(chain[0]);
        std::uint32_t type = PointeeOf(facts, chain[0]);
        for (std::size_t i = 1; i < chain.size(); i++) {
            // An array consumes an index whatever its value, which may be unknown until run time.
            // A structure needs a constant to name the member: for a chain of base, i and a
            // constant 2 over an array of blocks, i steps into the block and 2 picks its third
            // member.
            if (auto element = facts.ElementOf.find(type); element != facts.ElementOf.end()) {
                type = element->second;
                continue;
            }
            auto members = facts.MembersOf.find(type);
            auto index = facts.Constants.find(chain[i]);
            if (members == facts.MembersOf.end() || index == facts.Constants.end() ||
                index->second >= members->second.size()) {
                // A vector or scalar ends the walk as well, since no members lie below it.
                break;
            }
            if (auto builtIn = facts.MemberBuiltIns.find({type, index->second});
                builtIn != facts.MemberBuiltIns.end()) {
                facts.UsedBuiltIns.insert(builtIn->second);
            }
            type = members->second[index->second];
        }
    }
    for (const auto& member : facts.PassthroughMembers) {
        if (auto builtIn = facts.MemberBuiltIns.find(member); builtIn != facts.MemberBuiltIns.end()) {
            facts.UsedBuiltIns.insert(builtIn->second);
        }
    }
}

// The capabilities the SPIR-V grammar gives each built-in (any one of them enables it) and the
// ones each capability declares along with itself, by value, with the names for the report.
struct Grammar {
    std::map<std::uint32_t, std::vector<std::uint32_t>> BuiltInCapabilities;
    std::map<std::uint32_t, std::vector<std::uint32_t>> Implied;
    std::map<std::uint32_t, std::string> BuiltInNames;
    std::map<std::uint32_t, std::string> CapabilityNames;

    // The grammar is read once, on the first call, and shared by later ones. If loading throws,
    // the next call tries again.
    static const Grammar& Get() {
        static const Grammar grammar = Load();
        return grammar;
    }

private:
    static Grammar Load() {
        std::ifstream in(MORVANE_SPIRV_GRAMMAR);
        if (!in) {
            throw std::runtime_error("cannot read the SPIR-V grammar " + std::string(MORVANE_SPIRV_GRAMMAR));
        }
        const nlohmann::json json = nlohmann::json::parse(in);
        Grammar grammar;
        // Entries refer to capabilities by name, so all names need their values before the second
        // pass resolves them, whatever the order of the kinds in the file.
        std::map<std::string, std::uint32_t> capabilityValues;
        for (const nlohmann::json& kind : json.at("operand_kinds")) {
            if (kind.at("kind") == "Capability") {
                for (const nlohmann::json& enumerant : kind.at("enumerants")) {
                    const auto value = enumerant.at("value").get<std::uint32_t>();
                    capabilityValues[enumerant.at("enumerant").get<std::string>()] = value;
                    // emplace keeps the first name of a value, so an alias listed later does not
                    // replace it in reports.
                    grammar.CapabilityNames.emplace(value, enumerant.at("enumerant").get<std::string>());
                }
            }
        }
        auto values = [&capabilityValues](const nlohmann::json& enumerant) {
            std::vector<std::uint32_t> list;
            // An entry without the key requires nothing and gives an empty list, while an unknown
            // name makes at throw.
            for (const nlohmann::json& name : enumerant.value("capabilities", nlohmann::json::array())) {
                list.push_back(capabilityValues.at(name.get<std::string>()));
            }
            return list;
        };
        for (const nlohmann::json& kind : json.at("operand_kinds")) {
            const bool builtIn = kind.at("kind") == "BuiltIn";
            if (!builtIn && kind.at("kind") != "Capability") {
                continue;
            }
            for (const nlohmann::json& enumerant : kind.at("enumerants")) {
                const auto value = enumerant.at("value").get<std::uint32_t>();
                // Aliases share a value; their capabilities are the same.
                (builtIn ? grammar.BuiltInCapabilities : grammar.Implied)[value] = values(enumerant);
                if (builtIn) {
                    grammar.BuiltInNames.emplace(value, enumerant.at("enumerant").get<std::string>());
                }
            }
        }
        return grammar;
    }
};

// Used is a plain function pointer, so the lambdas in Rules cannot capture; what they need has to
// be in ModuleFacts, with UsedBuiltIns already filled.
struct Rule {
    spv::Capability Capability;
    const char* Name;
    const char* Extension; // the extension that comes with it, or none
    bool (*Used)(const ModuleFacts& facts);
};

bool HasBuiltIn(const ModuleFacts& facts, spv::BuiltIn builtIn) {
    return facts.BuiltIns.count(builtIn) != 0;
}

// Capabilities that Unused can judge; one without an entry is not reported. The clip and cull
// distance rules ask UsedBuiltIns, because a block can declare such members without the code
// touching them, while the layer and viewport rules are content with the decoration.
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
         // The built-ins count in any stage, so a fragment shader that reads PrimitiveId justifies
         // Geometry without being a geometry shader.
         return f.Models.count(spv::ExecutionModel::Geometry) != 0 || HasBuiltIn(f, spv::BuiltIn::Layer) ||
                HasBuiltIn(f, spv::BuiltIn::PrimitiveId) || HasBuiltIn(f, spv::BuiltIn::ViewportIndex);
     }},
    {spv::Capability::ClipDistance, "ClipDistance", nullptr,
     [](const ModuleFacts& f) { return f.UsedBuiltIns.count(spv::BuiltIn::ClipDistance) != 0; }},
    {spv::Capability::CullDistance, "CullDistance", nullptr,
     [](const ModuleFacts& f) { return f.UsedBuiltIns.count(spv::BuiltIn::CullDistance) != 0; }},
    {spv::Capability::ShaderNonUniform, "ShaderNonUniform", "SPV_EXT_descriptor_indexing",
     [](const ModuleFacts& f) { return f.Decorations.count(spv::Decoration::NonUniform) != 0; }},
};

} // namespace

std::string CapabilityAudit::Missing(const std::vector<std::uint8_t>& module) {
    if (module.size() < 20) {
        return "";
    }
    ModuleFacts facts = Read(module);
    FindUsedBuiltIns(facts);
    const Grammar& grammar = Grammar::Get();
    std::set<std::uint32_t> enabled;
    std::vector<std::uint32_t> pending;
    for (spv::Capability capability : facts.Capabilities) {
        pending.push_back(static_cast<std::uint32_t>(capability));
    }
    // Follows implied capabilities to the end: declaring Geometry enables Shader, and that enables
    // Matrix. insert tells whether a capability is new, so one reached twice is expanded once and
    // a cycle would end.
    while (!pending.empty()) {
        const std::uint32_t capability = pending.back();
        pending.pop_back();
        if (enabled.insert(capability).second) {
            if (auto implied = grammar.Implied.find(capability); implied != grammar.Implied.end()) {
                pending.insert(pending.end(), implied->second.begin(), implied->second.end());
            }
        }
    }
    std::string report;
    for (spv::BuiltIn builtIn : facts.UsedBuiltIns) {
        const auto value = static_cast<std::uint32_t>(builtIn);
        auto needed = grammar.BuiltInCapabilities.find(value);
        // One enabled capability from the list is enough. A built-in that the grammar does not
        // know, or for which it lists none, needs nothing.
        if (needed == grammar.BuiltInCapabilities.end() || needed->second.empty() ||
            std::any_of(needed->second.begin(), needed->second.end(),
                        [&enabled](std::uint32_t capability) { return enabled.count(capability) != 0; })) {
            continue;
        }
        // A module that touches ClipDistance without enabling it gives "built-in ClipDistance is
        // used without capability ClipDistance".
        report += "built-in " + grammar.BuiltInNames.at(value) + " is used without capability ";
        for (std::size_t i = 0; i < needed->second.size(); i++) {
            report += (i == 0 ? "" : " or ") + grammar.CapabilityNames.at(needed->second[i]);
        }
        report += "\n";
    }
    return report;
}

std::string CapabilityAudit::Unused(const std::vector<std::uint8_t>& module) {
    if (module.size() < 20) {
        return "";
    }
    ModuleFacts facts = Read(module);
    FindUsedBuiltIns(facts);
    std::string report;
    // Looks at explicit declarations; capabilities merely implied by others do not count here.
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
            // An extension is justified when its capability is both declared and used. Names that
            // no rule mentions are passed over, and since no two rules share an extension, a
            // declaration is reported at most once.
            if (rule.Extension != nullptr && extension == rule.Extension &&
                (!declares(rule.Capability) || !rule.Used(facts))) {
                report += "extension " + extension + " is declared but not used\n";
            }
        }
    }
    return report;
}

} // namespace TestKit
