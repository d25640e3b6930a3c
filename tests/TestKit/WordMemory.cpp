#include "TestKit/WordMemory.h"

#include "Common/StringFormat.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "TestKit/IrMachine.h"
#include "TestKit/ScalarSemantics.h"

namespace TestKit {

using Shader::IR::Instruction;
using Shader::IR::Operation;
using Shader::IR::StorageKind;

namespace {

WordMemory::Address AddressOf(IrMachine::Values sources, std::size_t valueCount) {
    if (sources.size() < valueCount) {
        throw IrMachine::Error("a memory access without its value");
    }
    WordMemory::Address address;
    for (std::size_t i = 0; i + valueCount < sources.size(); i++) {
        address.push_back(static_cast<std::uint32_t>(sources[i]));
    }
    return address;
}

} // namespace

IrMachine WordMemory::Machine(std::vector<Shader::IR::Function*> functions) {
    IrMachine machine(std::move(functions));
    machine.LoadHook = [this](const Operation& operation, IrMachine::Values sources) -> std::uint64_t {
        return Load(operation.StorageKind(), AddressOf(sources, 0));
    };
    machine.StoreHook = [this](const Operation& operation, IrMachine::Values sources) {
        if (sources.empty()) {
            throw IrMachine::Error("a store without a value");
        }
        Store(operation.StorageKind(), AddressOf(sources, 1), static_cast<std::uint32_t>(sources.back()));
    };
    machine.AtomicHook = [this](const Operation& operation, IrMachine::Values sources) -> std::uint64_t {
        const Instruction base = operation.Inst() & Instruction::Mask;
        const std::size_t valueCount = base == Instruction::AtomicCompareAndSwap ? 2 : 1;
        if (sources.size() <= valueCount) {
            throw IrMachine::Error("an atomic without an address");
        }
        Address address = AddressOf(sources, valueCount);
        if (BeforeAtomicHook) {
            BeforeAtomicHook(operation.StorageKind(), address);
        }
        std::uint32_t old = Load(operation.StorageKind(), address);
        // Atomics change memory without joining the store list.
        Words[{operation.StorageKind(), address}] = ScalarSemantics::AtomicResult(base, old, sources);
        return old;
    };
    return machine;
}

std::uint32_t WordMemory::Load(StorageKind kind, const Address& address) {
    if (LoadHook) {
        if (std::optional<std::uint32_t> value = LoadHook(kind, address)) {
            return *value;
        }
    }
    auto it = Words.find({kind, address});
    return it == Words.end() ? 0u : it->second;
}

void WordMemory::Store(StorageKind kind, const Address& address, std::uint32_t value) {
    std::string text = Shader::IR::ToString(kind) + "[";
    for (std::size_t i = 0; i < address.size(); i++) {
        text += (i != 0 ? ", " : "") + Common::StringFormat::UDec(address[i]);
    }
    Stores.push_back(text + "] = 0x" + Common::StringFormat::Hex(value));
    Words[{kind, address}] = value;
}

} // namespace TestKit
