/*
 * Keeps the signature and body block of one function and answers type queries over its in- and
 * out-arguments as one combined index range.
 */
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"

#include "Common/Exception.h"

#include <utility>

namespace Shader::StructuredIr {

StructuredFunction::StructuredFunction(AstBlock* mainBlock, std::string name, Translation::AggregateType returnType,
                                       std::vector<Translation::AggregateType> inArguments,
                                       std::vector<Translation::AggregateType> outArguments)
    : mainBlock_(mainBlock), name_(std::move(name)), returnType_(returnType), inArguments_(std::move(inArguments)),
      outArguments_(std::move(outArguments)) {}

Translation::AggregateType StructuredFunction::GetArgumentType(std::int32_t index) const {
    std::int32_t inCount = static_cast<std::int32_t>(inArguments_.size());
    std::int32_t outCount = static_cast<std::int32_t>(outArguments_.size());
    // One test covers both lists: with 2 in-arguments and 1 out-argument, index 2 gives 2 - 2 = 0,
    // the first out-argument, and index 3 gives 1, which throws.
    if (index < 0 || index - inCount >= outCount) {
        throw Common::IndexOutOfRangeException();
    }
    return index < inCount ? inArguments_[static_cast<std::size_t>(index)]
                           : outArguments_[static_cast<std::size_t>(index - inCount)];
}

} // namespace Shader::StructuredIr
