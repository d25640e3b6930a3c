#pragma once

#include "Common/InsertionOrderedSet.h"
#include "Graphics.Shader/Translation/AggregateType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Shader::StructuredIr {

class AstBlock;
class AstOperand;

// One function of the structured program.
class StructuredFunction {
public:
    StructuredFunction(AstBlock* mainBlock, std::string name, Translation::AggregateType returnType,
                       std::vector<Translation::AggregateType> inArguments,
                       std::vector<Translation::AggregateType> outArguments);
    StructuredFunction(const StructuredFunction&) = delete;
    StructuredFunction& operator=(const StructuredFunction&) = delete;

    AstBlock* MainBlock() const noexcept { return mainBlock_; }
    const std::string& Name() const noexcept { return name_; }
    Translation::AggregateType ReturnType() const noexcept { return returnType_; }
    const std::vector<Translation::AggregateType>& InArguments() const noexcept { return inArguments_; }
    const std::vector<Translation::AggregateType>& OutArguments() const noexcept { return outArguments_; }

    // Every local variable and temporary the function declares, in the order they were made.
    Common::InsertionOrderedSet<AstOperand*>& Locals() noexcept { return locals_; }
    const Common::InsertionOrderedSet<AstOperand*>& Locals() const noexcept { return locals_; }

    // In-argument n, or out-argument (n - in-argument count); the index error past both.
    Translation::AggregateType GetArgumentType(std::int32_t index) const;

private:
    AstBlock* mainBlock_;
    std::string name_;
    Translation::AggregateType returnType_;
    std::vector<Translation::AggregateType> inArguments_;
    std::vector<Translation::AggregateType> outArguments_;
    Common::InsertionOrderedSet<AstOperand*> locals_;
};

} // namespace Shader::StructuredIr
