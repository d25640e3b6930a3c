/*
 * Walks a SPIR-V module once and files its declarations in maps keyed by result id. Read only
 * records, and the lookups Decoration, Pointee and Element join the maps afterwards, so the walk
 * never depends on an id being declared before its use. Opcodes that are not listed are skipped by
 * their length.
 */
#include "ModuleDeclarations.h"

#include <stdexcept>

namespace E2e {

namespace {

constexpr std::uint32_t Magic = 0x07230203;
constexpr std::uint32_t OpName = 5;
constexpr std::uint32_t OpEntryPoint = 15;
constexpr std::uint32_t OpTypeInt = 21;
constexpr std::uint32_t OpTypeFloat = 22;
constexpr std::uint32_t OpTypeVector = 23;
constexpr std::uint32_t OpTypeArray = 28;
constexpr std::uint32_t OpTypeRuntimeArray = 29;
constexpr std::uint32_t OpTypePointer = 32;
constexpr std::uint32_t OpConstant = 43;
constexpr std::uint32_t OpVariable = 59;
constexpr std::uint32_t OpDecorate = 71;

// The string of a literal that starts at word `first`, and the index of the word after it.
std::pair<std::string, std::size_t> LiteralString(const std::uint32_t* op, std::size_t first, std::size_t end) {
    std::string text;
    // Characters are packed lowest byte first. "main" fills one word, 0x6E69616D, and its
    // terminator takes the next, so the index returned is first + 2.
    for (std::size_t i = first; i < end; i++) {
        for (int b = 0; b < 4; b++) {
            const char c = static_cast<char>((op[i] >> (8 * b)) & 0xFF);
            if (c == '\0') {
                return {text, i + 1};
            }
            text.push_back(c);
        }
    }
    // No terminator was found: the text ends with the instruction.
    return {text, end};
}

} // namespace

ModuleDeclarations ModuleDeclarations::Read(const std::vector<std::uint32_t>& words) {
    if (words.size() < 5 || words[0] != Magic) {
        throw std::runtime_error("not a SPIR-V module");
    }
    ModuleDeclarations module;
    for (std::size_t at = 5; at < words.size();) {
        const std::uint32_t count = words[at] >> 16;
        // Together with the length checks in the cases below, this keeps every operand read inside
        // the vector.
        if (count == 0 || at + count > words.size()) {
            throw std::runtime_error("malformed SPIR-V instruction at word " + std::to_string(at));
        }
        const std::uint32_t* op = &words[at];
        switch (words[at] & 0xFFFF) {
        case OpName:
            if (count >= 3) {
                module.Names[op[1]] = LiteralString(op, 2, count).first;
            }
            break;
        case OpEntryPoint:
            if (count >= 4) {
                // The name has a variable length, so the interface ids start wherever it ends.
                // Several entry points append to the same list.
                const std::size_t first = LiteralString(op, 3, count).second;
                module.Interface.insert(module.Interface.end(), op + first, op + count);
            }
            break;
        case OpDecorate:
            if (count >= 3) {
                // A decoration without operand, such as Block, is stored as 0 so that it can still
                // be found. A repeated one replaces the earlier.
                module.decorations_[{op[1], op[2]}] = count >= 4 ? op[3] : 0;
            }
            break;
        case OpTypeInt:
            if (count >= 4) {
                module.Scalars[op[1]] = {false, op[3] != 0, op[2]};
            }
            break;
        case OpTypeFloat:
            if (count >= 3) {
                module.Scalars[op[1]] = {true, true, op[2]};
            }
            break;
        case OpTypeVector:
            if (count >= 4) {
                module.Vectors[op[1]] = op[2];
            }
            break;
        case OpTypeArray:
            if (count >= 4) {
                // The second value is the id of the length constant, not the length; Element
                // resolves it.
                module.arrays_[op[1]] = {op[2], op[3]};
            }
            break;
        case OpTypeRuntimeArray:
            if (count >= 3) {
                // 0 is no valid SPIR-V id, so Element finds no constant for it and reports length
                // 0.
                module.arrays_[op[1]] = {op[2], 0};
            }
            break;
        case OpTypePointer:
            if (count >= 4) {
                module.pointees_[op[1]] = op[3];
            }
            break;
        case OpConstant:
            if (count >= 4) {
                module.constants_[op[2]] = op[3];
            }
            break;
        case OpVariable:
            if (count >= 4) {
                // The operands are result type, result id and storage class, so the first two swap
                // places to fit Variable.
                module.Variables.push_back({op[2], op[1], op[3]});
            }
            break;
        default:
            break;
        }
        at += count;
    }
    return module;
}

// The pointer leads into this object's map, so it must not outlive the object.
const std::uint32_t* ModuleDeclarations::Decoration(std::uint32_t id, std::uint32_t decoration) const {
    auto found = decorations_.find({id, decoration});
    return found == decorations_.end() ? nullptr : &found->second;
}

// The 0 for an unknown type can be handed on to Element, which returns it with length 1.
std::uint32_t ModuleDeclarations::Pointee(std::uint32_t pointerType) const {
    auto found = pointees_.find(pointerType);
    return found == pointees_.end() ? 0 : found->second;
}

// Peels one level only: for an array of 4 arrays of 2 it gives the inner array type and 4.
std::pair<std::uint32_t, std::uint32_t> ModuleDeclarations::Element(std::uint32_t type) const {
    auto array = arrays_.find(type);
    if (array == arrays_.end()) {
        return {type, 1};
    }
    auto length = constants_.find(array->second.second);
    return {array->second.first, length == constants_.end() ? 0 : length->second};
}

} // namespace E2e
