#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Register.h"
#include "Graphics.Shader/IntermediateRepresentation/RegisterType.h"
#include "Graphics.Shader/Translation/RegisterMask.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace Shader::IR {
class BasicBlock;
} // namespace Shader::IR

namespace Shader::Translation {

class ControlFlowGraph;

// Maxwell subroutines talk through the machine registers. This pass finds, per function, the
// registers it reads from its caller and writes for it, turns them into numbered arguments
// copied at the function's entry and before its returns, and makes every call pass and receive
// them.
class RegisterUsage {
public:
    using RegisterMask = Translation::RegisterMask;

    // The argument registers of one function, in mask order (general registers, predicates,
    // condition flags; lowest index first). Argument k is in-argument k below the in count and
    // out-argument k - in count above it.
    struct FunctionRegisterUsage {
        std::vector<IR::Register> InArguments;
        std::vector<IR::Register> OutArguments;
    };

    // Analyses the graph and inserts the argument copies. A function whose entry block is also
    // a branch target first gets a new empty entry block in front of it (the graph is rebuilt),
    // so that its argument loads run once, on entry.
    static FunctionRegisterUsage RunPass(ControlFlowGraph& graph);

    // Gives every Call of the blocks the registers of the callee's usage: in-arguments appended
    // as sources, and as destinations an empty return-value slot followed by the out-arguments.
    // A callee id outside the usages fails with IndexOutOfRangeException.
    static void FixupCalls(std::span<IR::BasicBlock* const> blocks, std::span<const FunctionRegisterUsage> usages);

    // The mask with the register's single bit. A general register of 256 or more fails with
    // IndexOutOfRangeException.
    static RegisterMask GetMask(IR::Register reg);

    // Register type and first register index of a mask word.
    static std::pair<IR::RegisterType, std::int32_t> GetRegTypeAndBaseIndex(std::int32_t wordIndex) noexcept;

    // Copies argument 0, 1, ... into the mask's registers at the block's head. The registers are
    // added to the list only when it is empty on entry.
    static void LoadLocals(IR::BasicBlock* block, const RegisterMask& mask, std::vector<IR::Register>& arguments);

    // Copies the mask's registers into arguments firstIndex, firstIndex + 1, ... right before
    // the block's final Return. The registers are added to the list only when it is empty on entry.
    static void StoreLocals(IR::BasicBlock* block, const RegisterMask& mask, std::int32_t firstIndex,
                            std::vector<IR::Register>& arguments);

    // True when the block's last node is a Return operation.
    static bool EndsWithReturn(IR::BasicBlock* block) noexcept;
};

} // namespace Shader::Translation
