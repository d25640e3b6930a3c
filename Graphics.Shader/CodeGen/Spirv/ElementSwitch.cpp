/*
 * Emits a SPIR-V switch with one block per array element and joins the results in a phi. The
 * constructor creates the labels and writes the branch, NextCase and EndCase then open and close
 * the blocks in element order, and Merge places the common block. The cases must all be finished
 * before Merge, since the phi takes the pairs collected so far.
 */
#include "Graphics.Shader/CodeGen/Spirv/ElementSwitch.h"

#include "Common/Exception.h"
#include "Graphics.Shader/CodeGen/Spirv/CodeGenContext.h"

namespace Shader::CodeGen::Spirv {

using Spv::Instruction;
using Spv::IOperand;
using Spv::LiteralInteger;
namespace E = Spv::Enums;

ElementSwitch::ElementSwitch(CodeGenContext& context, Instruction* index, std::int32_t length) : context_(context) {
    if (length < 1) {
        throw Common::ArgumentOutOfRangeException("An array to pick elements of needs at least one element.");
    }
    labels_.reserve(static_cast<std::size_t>(length));
    for (std::int32_t i = 0; i < length; i++) {
        labels_.push_back(context.Label());
    }
    parents_.reserve(static_cast<std::size_t>(length) * 2);
    merge_ = context.Label();

    // The last element is the default, so an index beyond the array lands there.
    std::vector<IOperand> targets;
    targets.reserve(static_cast<std::size_t>(length - 1) * 2);
    // A length of 3 gives the targets 0 and 1 with element 2 as default; a length of 1 gives no
    // targets.
    for (std::int32_t i = 0; i + 1 < length; i++) {
        targets.emplace_back(LiteralInteger::FromInt32(i));
        targets.emplace_back(labels_[static_cast<std::size_t>(i)]);
    }
    // SPIR-V wants the merge instruction directly before the switch.
    context.SelectionMerge(merge_, E::SelectionControlMask::MaskNone);
    context.Switch(index, labels_.back(), targets);
}

bool ElementSwitch::NextCase() {
    if (static_cast<std::size_t>(next_) == labels_.size()) {
        return false;
    }
    context_.AddLabel(labels_[static_cast<std::size_t>(next_)]);
    element_ = context_.ConstantS32(next_);
    next_++;
    return true;
}

void ElementSwitch::EndCase(Instruction* result) {
    if (result != nullptr) {
        // A case may have branched on its own; the value comes from the block it ends in.
        parents_.push_back(result);
        parents_.push_back(context_.CurrentLabel());
    }
    context_.Branch(merge_);
}

Instruction* ElementSwitch::Merge(Instruction* resultType) {
    context_.AddLabel(merge_);
    // Without results there is nothing to join.
    if (resultType == nullptr || parents_.empty()) {
        return nullptr;
    }
    return context_.Phi(resultType, parents_);
}

} // namespace Shader::CodeGen::Spirv
