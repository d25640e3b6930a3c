/*
 * Works out which vertex input locations a SPIR-V module reads, and with what numeric type. The
 * entry point's interface is filtered to Input variables that have a Location; each variable's
 * type is then peeled from pointer to array element to vector component to scalar, and the
 * resulting kind is spread over the locations it spans. An ordered map gives the final list sorted
 * by location.
 */
#include "VertexInputs.h"

#include "ModuleDeclarations.h"

#include <map>
#include <stdexcept>
#include <string>

namespace E2e {

namespace {

constexpr std::uint32_t DecorationLocation = 30;
constexpr std::uint32_t StorageInput = 1;

} // namespace

std::vector<VertexInputs::Input> VertexInputs::Read(const std::vector<std::uint32_t>& words) {
    const ModuleDeclarations module = ModuleDeclarations::Read(words);
    // The pointers refer into module.Variables, so module must stay unchanged while they are in
    // use.
    std::map<std::uint32_t, const ModuleDeclarations::Variable*> inputVariables;
    for (const ModuleDeclarations::Variable& variable : module.Variables) {
        if (variable.Storage == StorageInput) {
            inputVariables[variable.Id] = &variable;
        }
    }
    std::map<std::uint32_t, Kind> byLocation;
    for (std::uint32_t id : module.Interface) {
        auto variable = inputVariables.find(id);
        const std::uint32_t* location = module.Decoration(id, DecorationLocation);
        if (variable == inputVariables.end() || location == nullptr) {
            continue; // an output, or a built-in input
        }
        const std::string where = "the vertex input at location " + std::to_string(*location);
        auto [element, length] = module.Element(module.Pointee(variable->second->PointerType));
        if (length == 0) {
            throw std::runtime_error(where + " is an array of no constant length");
        }
        // A 32-bit vector takes one location whatever its width, so just its component type
        // matters.
        if (auto vector = module.Vectors.find(element); vector != module.Vectors.end()) {
            element = vector->second;
        }
        auto scalar = module.Scalars.find(element);
        if (scalar == module.Scalars.end() || scalar->second.Width != 32) {
            throw std::runtime_error(where + " is no 32-bit scalar or vector, nor an array of them");
        }
        const Kind kind = scalar->second.Float    ? Kind::Float
                          : scalar->second.Signed ? Kind::SignedInt
                                                  : Kind::UnsignedInt;
        // An array of 3 at location 2 fills locations 2, 3 and 4. emplace keeps the first kind if
        // two variables share a location.
        for (std::uint32_t i = 0; i < length; i++) {
            byLocation.emplace(*location + i, kind);
        }
    }
    std::vector<Input> inputs;
    for (const auto& [location, type] : byLocation) {
        inputs.push_back({location, type});
    }
    return inputs;
}

} // namespace E2e
