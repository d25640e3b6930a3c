#include "VertexInputs.h"

#include <map>
#include <stdexcept>
#include <string>

namespace E2e {

namespace {

constexpr std::uint32_t Magic = 0x07230203;
constexpr std::uint32_t OpEntryPoint = 15;
constexpr std::uint32_t OpTypeInt = 21;
constexpr std::uint32_t OpTypeFloat = 22;
constexpr std::uint32_t OpTypeVector = 23;
constexpr std::uint32_t OpTypeArray = 28;
constexpr std::uint32_t OpTypePointer = 32;
constexpr std::uint32_t OpConstant = 43;
constexpr std::uint32_t OpVariable = 59;
constexpr std::uint32_t OpDecorate = 71;
constexpr std::uint32_t DecorationLocation = 30;
constexpr std::uint32_t StorageInput = 1;

// The index of the first word after the nul-terminated string that starts at `first`.
std::size_t AfterString(const std::uint32_t* op, std::size_t first, std::size_t count) {
    for (std::size_t i = first; i < count; i++) {
        if ((op[i] & 0xFF000000u) == 0 || (op[i] & 0xFF0000u) == 0 || (op[i] & 0xFF00u) == 0 || (op[i] & 0xFFu) == 0) {
            return i + 1;
        }
    }
    return count;
}

} // namespace

std::vector<VertexInputs::Input> VertexInputs::Read(const std::vector<std::uint32_t>& words) {
    if (words.size() < 5 || words[0] != Magic) {
        throw std::runtime_error("not a SPIR-V module");
    }
    struct Scalar {
        Kind Type;
        std::uint32_t Width;
    };
    std::vector<std::uint32_t> interface;
    std::map<std::uint32_t, std::uint32_t> locationOf;
    std::map<std::uint32_t, Scalar> scalars;                                 // int and float types
    std::map<std::uint32_t, std::uint32_t> vectors;                          // id -> component type
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> arrays; // id -> element, length id
    std::map<std::uint32_t, std::uint32_t> constants;
    std::map<std::uint32_t, std::uint32_t> pointee;
    std::map<std::uint32_t, std::uint32_t> inputVariables; // id -> pointer type

    for (std::size_t at = 5; at < words.size();) {
        const std::uint32_t count = words[at] >> 16;
        if (count == 0 || at + count > words.size()) {
            throw std::runtime_error("malformed SPIR-V instruction at word " + std::to_string(at));
        }
        const std::uint32_t* op = &words[at];
        switch (words[at] & 0xFFFF) {
        case OpEntryPoint:
            if (count >= 4) {
                interface.insert(interface.end(), op + AfterString(op, 3, count), op + count);
            }
            break;
        case OpDecorate:
            if (count >= 4 && op[2] == DecorationLocation) {
                locationOf[op[1]] = op[3];
            }
            break;
        case OpTypeInt:
            if (count >= 4) {
                scalars[op[1]] = {op[3] != 0 ? Kind::SignedInt : Kind::UnsignedInt, op[2]};
            }
            break;
        case OpTypeFloat:
            if (count >= 3) {
                scalars[op[1]] = {Kind::Float, op[2]};
            }
            break;
        case OpTypeVector:
            if (count >= 4) {
                vectors[op[1]] = op[2];
            }
            break;
        case OpTypeArray:
            if (count >= 4) {
                arrays[op[1]] = {op[2], op[3]};
            }
            break;
        case OpTypePointer:
            if (count >= 4) {
                pointee[op[1]] = op[3];
            }
            break;
        case OpConstant:
            if (count >= 4) {
                constants[op[2]] = op[3];
            }
            break;
        case OpVariable:
            if (count >= 4 && op[3] == StorageInput) {
                inputVariables[op[2]] = op[1];
            }
            break;
        default:
            break;
        }
        at += count;
    }

    std::map<std::uint32_t, Kind> byLocation;
    for (std::uint32_t id : interface) {
        auto variable = inputVariables.find(id);
        auto location = locationOf.find(id);
        if (variable == inputVariables.end() || location == locationOf.end()) {
            continue; // an output, or a built-in input
        }
        const std::string where = "the vertex input at location " + std::to_string(location->second);
        auto type = pointee.find(variable->second);
        std::uint32_t element = type == pointee.end() ? 0 : type->second;
        std::uint32_t length = 1;
        if (auto array = arrays.find(element); array != arrays.end()) {
            auto constant = constants.find(array->second.second);
            if (constant == constants.end()) {
                throw std::runtime_error(where + " is an array of no constant length");
            }
            element = array->second.first;
            length = constant->second;
        }
        if (auto vector = vectors.find(element); vector != vectors.end()) {
            element = vector->second;
        }
        auto scalar = scalars.find(element);
        if (scalar == scalars.end() || scalar->second.Width != 32) {
            throw std::runtime_error(where + " is no 32-bit scalar or vector, nor an array of them");
        }
        for (std::uint32_t i = 0; i < length; i++) {
            byLocation.emplace(location->second + i, scalar->second.Type);
        }
    }
    std::vector<Input> inputs;
    for (const auto& [location, type] : byLocation) {
        inputs.push_back({location, type});
    }
    return inputs;
}

} // namespace E2e
