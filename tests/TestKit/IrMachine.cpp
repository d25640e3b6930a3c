#include "TestKit/IrMachine.h"

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandType.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/RegisterType.h"
#include "TestKit/IrInterpreter.h"

#include <string>
#include <vector>

namespace TestKit {

using Shader::IR::Instruction;
using Shader::IR::Operand;
using Shader::IR::OperandType;
using Shader::IR::Operation;
using Shader::IR::RegisterType;

namespace {

template <typename Array> auto& Slot(Array& registers, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= registers.size()) {
        throw IrMachine::Error("register index " + std::to_string(index) + " out of range");
    }
    return registers[static_cast<std::size_t>(index)];
}

} // namespace

std::uint32_t IrMachine::ValueOf(const Operand* operand) const {
    if (operand == nullptr) {
        throw Error("null operand");
    }
    switch (operand->Type()) {
    case OperandType::Constant:
        return static_cast<std::uint32_t>(operand->Value());
    case OperandType::ConstantBuffer: {
        auto it = ConstantBuffers.find({operand->GetCbufSlot(), operand->GetCbufOffset()});
        return it == ConstantBuffers.end() ? 0u : it->second;
    }
    case OperandType::Register: {
        Shader::IR::Register reg = operand->GetRegister();
        switch (reg.Type) {
        case RegisterType::Gpr:
            return Slot(Gpr, reg.Index);
        case RegisterType::Predicate:
            return Slot(Predicates, reg.Index);
        case RegisterType::Flag:
            return Slot(Flags, reg.Index);
        }
        break;
    }
    case OperandType::LocalVariable: {
        auto it = locals_.find(operand);
        if (it == locals_.end()) {
            throw Error("read of a local that nothing assigned");
        }
        return it->second;
    }
    default:
        break;
    }
    throw Error("cannot read an operand of kind " + Shader::IR::ToString(operand->Type()));
}

void IrMachine::Write(const Operand* destination, std::uint32_t value) {
    if (destination == nullptr) {
        return;
    }
    switch (destination->Type()) {
    case OperandType::LocalVariable:
        locals_[destination] = value;
        return;
    case OperandType::Register: {
        Shader::IR::Register reg = destination->GetRegister();
        switch (reg.Type) {
        case RegisterType::Gpr:
            Slot(Gpr, reg.Index) = value;
            return;
        case RegisterType::Predicate:
            Slot(Predicates, reg.Index) = value;
            return;
        case RegisterType::Flag:
            Slot(Flags, reg.Index) = value;
            return;
        }
        break;
    }
    default:
        break;
    }
    throw Error("cannot write an operand of kind " + Shader::IR::ToString(destination->Type()));
}

void IrMachine::Run(std::span<Operation* const> operations) {
    locals_.clear();

    std::unordered_map<const Operand*, std::size_t> labels;
    for (std::size_t i = 0; i < operations.size(); i++) {
        if (operations[i]->Inst() == Instruction::MarkLabel) {
            labels[operations[i]->Dest()] = i;
        }
    }
    auto target = [&](const Operation* branch) {
        auto it = labels.find(branch->Dest());
        if (it == labels.end()) {
            throw Error("branch to a label that is never marked");
        }
        return it->second;
    };

    std::vector<std::uint32_t> sources;
    std::int32_t steps = 0;
    std::size_t next = 0;
    while (next < operations.size()) {
        if (++steps > StepLimit) {
            throw Error("step limit reached");
        }
        Operation* operation = operations[next++];
        switch (operation->Inst()) {
        case Instruction::Comment:
        case Instruction::MarkLabel:
            continue;
        case Instruction::Return:
            return;
        case Instruction::Branch:
            next = target(operation);
            continue;
        case Instruction::BranchIfTrue:
            if (ValueOf(operation->GetSource(0)) != 0) {
                next = target(operation);
            }
            continue;
        case Instruction::BranchIfFalse:
            if (ValueOf(operation->GetSource(0)) == 0) {
                next = target(operation);
            }
            continue;
        case Instruction::EmitVertex:
        case Instruction::EndPrimitive:
        case Instruction::Barrier:
        case Instruction::MemoryBarrier:
        case Instruction::GroupMemoryBarrier:
            if (EventHook) {
                EventHook(*operation);
                continue;
            }
            break;
        default:
            break;
        }

        sources.clear();
        for (Operand* source : operation->Sources()) {
            sources.push_back(ValueOf(source));
        }
        if (operation->Inst() == Instruction::Load) {
            if (!LoadHook) {
                throw Error("a load without a load hook");
            }
            Write(operation->Dest(), LoadHook(*operation, sources));
        } else if (operation->Inst() == Instruction::Store) {
            if (!StoreHook) {
                throw Error("a store without a store hook");
            }
            StoreHook(*operation, sources);
        } else {
            Write(operation->Dest(), IrInterpreter::Compute(operation->Inst(), sources));
        }
    }
}

} // namespace TestKit
