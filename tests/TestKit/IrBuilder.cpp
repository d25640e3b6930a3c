/*
 * Builds IR by hand for tests, appending operations to the most recent block and making the first
 * block on demand. Def creates a local, emits the operation that assigns it and returns the local,
 * so that calls can be nested as sources of one another. The static helpers only make operands and
 * add nothing to a block. The nodes live in the builder's arena, so they must not be used after
 * the builder is gone.
 */
#include "TestKit/IrBuilder.h"

#include "Common/Exception.h"
#include "Graphics.Shader/IntermediateRepresentation/IrVerifier.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "TestKit/IrDump.h"

#include <gtest/gtest.h>

namespace TestKit {

using namespace Shader::IR;

BasicBlock* IrBuilder::NewBlock() {
    // The block's index is the list size before the push, so it equals the block's position in
    // `blocks`.
    BasicBlock* block = IrArena::New<BasicBlock>(static_cast<std::int32_t>(blocks.size()));
    blocks.push_back(block);
    return block;
}

BasicBlock* IrBuilder::Current() {
    return blocks.empty() ? NewBlock() : blocks.back();
}

Operation* IrBuilder::Op(Instruction inst, Operand* dest, std::initializer_list<Operand*> sources) {
    Operation* operation = IrArena::New<Operation>(inst, dest, sources);
    Current()->Operations().AddLast(operation);
    return operation;
}

Operation* IrBuilder::Op(Instruction inst, StorageKind kind, Operand* dest, std::initializer_list<Operand*> sources) {
    Operation* operation = IrArena::New<Operation>(inst, kind, dest, sources);
    Current()->Operations().AddLast(operation);
    return operation;
}

Operand* IrBuilder::Def(Instruction inst, std::initializer_list<Operand*> sources, StorageKind kind) {
    Operand* dest = L();
    Op(inst, kind, dest, sources);
    return dest;
}

PhiNode* IrBuilder::Phi(BasicBlock* block, Operand* dest,
                        std::initializer_list<std::pair<BasicBlock*, Operand*>> sources) {
    PhiNode* phi = IrArena::New<PhiNode>(dest);
    for (const auto& [source, operand] : sources) {
        phi->AddSource(source, operand);
    }
    // Phis go to the front so that they stay ahead of the ordinary operations even when added
    // late, for instance for a loop's back edge. Of two phis added to a block, the later one comes
    // first.
    block->Operations().AddFirst(phi);
    return phi;
}

Operand* IrBuilder::L() {
    return OperandHelper::Local();
}

Operand* IrBuilder::C(std::int32_t value) {
    return OperandHelper::Constant(value);
}

Operand* IrBuilder::CU(std::uint32_t value) {
    // Keeps the bit pattern: 0xFFFFFFFF becomes the constant -1.
    return OperandHelper::Constant(static_cast<std::int32_t>(value));
}

Operand* IrBuilder::CF(float value) {
    return OperandHelper::ConstantFloat(value);
}

Operand* IrBuilder::Io(IoVariable variable) {
    return C(static_cast<std::int32_t>(variable));
}

Operand* IrBuilder::Cb(std::int32_t slot, std::int32_t word) {
    return OperandHelper::ConstantBuffer(slot, word);
}

std::string IrBuilder::Dump() const {
    return IrDump::Dump(blocks);
}

void IrBuilder::ExpectExactUseSets() const {
    try {
        // The verifier reports by throwing. Catching the exception here turns it into a non-fatal
        // failure, so the test goes on.
        IrVerifier::Verify(blocks, "the test's passes");
    } catch (const Common::Exception& e) {
        ADD_FAILURE() << e.Message() << "\n" << Dump();
    }
}

} // namespace TestKit
