#pragma once

#include "Graphics.Shader/StructuredIr/StructureField.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace Shader::StructuredIr {

// The members of a buffer block in declaration order; field indexes of IR loads and stores are
// positions in this list.
class StructureType {
public:
    StructureType() = default;
    explicit StructureType(std::vector<StructureField> fields) : fields_(std::move(fields)) {}
    StructureType(std::initializer_list<StructureField> fields) : fields_(fields) {}

    const std::vector<StructureField>& Fields() const noexcept { return fields_; }

    friend bool operator==(const StructureType&, const StructureType&) = default;

private:
    std::vector<StructureField> fields_;
};

} // namespace Shader::StructuredIr
