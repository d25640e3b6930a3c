#pragma once

#include "Common/Arena.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "TestKit/FakeGpuAccessor.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace TestKit {

constexpr Shader::IR::Instruction FP32(Shader::IR::Instruction inst) {
    return inst | Shader::IR::Instruction::FP32;
}

// Builds one function's IR straight into blocks, in an arena of its own, as a translation after
// SSA renaming has it. Test fixtures and table benches add the translation state their pass needs
// (resource manager, helper functions, definitions) beside it.
class IrBuilder {
public:
    Common::Arena arena;
    Shader::IR::IrArena::Scope scope{arena};
    FakeGpuAccessor accessor;
    std::vector<Shader::IR::BasicBlock*> blocks;

    Shader::IR::BasicBlock* NewBlock();
    // The block operations go to: the last one made, or a new one.
    Shader::IR::BasicBlock* Current();

    Shader::IR::Operation* Op(Shader::IR::Instruction inst, Shader::IR::Operand* dest,
                              std::initializer_list<Shader::IR::Operand*> sources);
    Shader::IR::Operation* Op(Shader::IR::Instruction inst, Shader::IR::StorageKind kind, Shader::IR::Operand* dest,
                              std::initializer_list<Shader::IR::Operand*> sources);
    // dest = inst(sources) into a new local; returns the local.
    Shader::IR::Operand* Def(Shader::IR::Instruction inst, std::initializer_list<Shader::IR::Operand*> sources,
                             Shader::IR::StorageKind kind = Shader::IR::StorageKind::None);
    Shader::IR::PhiNode* Phi(Shader::IR::BasicBlock* block, Shader::IR::Operand* dest,
                             std::initializer_list<std::pair<Shader::IR::BasicBlock*, Shader::IR::Operand*>> sources);

    static Shader::IR::Operand* L();
    static Shader::IR::Operand* C(std::int32_t value);
    static Shader::IR::Operand* CU(std::uint32_t value);
    static Shader::IR::Operand* CF(float value);
    static Shader::IR::Operand* Io(Shader::IR::IoVariable variable);
    static Shader::IR::Operand* Cb(std::int32_t slot, std::int32_t word);

    std::string Dump() const;

    // The library's IR check: exact use sets and assignments, phis, terminators and dominance,
    // as every pass must leave them. A fault is a test failure with the IR beside it.
    void ExpectExactUseSets() const;
};

} // namespace TestKit
