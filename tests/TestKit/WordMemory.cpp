/*
 * Backs an IrMachine with a map of words by installing load, store and atomic hooks that all work
 * on one WordMemory. Each hook splits an operation's sources into leading address words and
 * trailing values, then reads or writes the map. Stores are also logged as text, while atomics
 * change the map alone. Reads inside atomics go through Load, so a LoadHook answer also decides
 * what an atomic sees as the old value.
 */
#include "TestKit/WordMemory.h"

#include "Common/StringFormat.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "TestKit/IrMachine.h"
#include "TestKit/ScalarSemantics.h"

namespace TestKit {

using Shader::IR::Instruction;
using Shader::IR::Operation;
using Shader::IR::StorageKind;

namespace {

// Keeps all sources but the last valueCount, cutting each to 32 bits: with sources {0, 8, 5} and
// valueCount 1 the address is {0, 8}.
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

// The pair's low word is at the address and its high word at the next one (4 bytes on for a
// global address, the next word index otherwise); sources end with compare and new value pairs.
std::uint64_t WordMemory::CompareAndSwap64(StorageKind kind, IrMachine::Values sources) {
    // Four sources are the compare and new pairs, so a fifth is the least that leaves an address
    // word; high.back() below relies on that.
    if (sources.size() <= 4) {
        throw IrMachine::Error("a 64-bit compare-and-swap without an address");
    }
    const Address low = AddressOf(sources, 4);
    Address high = low;
    if (kind == StorageKind::GlobalMemory && low.size() == 2) {
        // Adding in 64 bits carries into the upper address word: {0xFFFFFFFC, 1} is followed by
        // {0, 2}.
        const std::uint64_t next = ((std::uint64_t{low[1]} << 32) | low[0]) + 4;
        high = {static_cast<std::uint32_t>(next), static_cast<std::uint32_t>(next >> 32)};
    } else {
        high.back()++;
    }
    // Runs before both loads, so a word the hook changes can make the comparison fail.
    if (BeforeAtomicHook) {
        BeforeAtomicHook(kind, low);
    }
    const std::uint32_t oldLow = Load(kind, low);
    const std::uint32_t oldHigh = Load(kind, high);
    const std::size_t at = sources.size() - 4;
    // Both halves must match before either is written; on a mismatch memory stays as it was and
    // the caller still gets the old pair.
    if (oldLow == static_cast<std::uint32_t>(sources[at]) && oldHigh == static_cast<std::uint32_t>(sources[at + 1])) {
        Words[{kind, low}] = static_cast<std::uint32_t>(sources[at + 2]);
        Words[{kind, high}] = static_cast<std::uint32_t>(sources[at + 3]);
    }
    return (static_cast<std::uint64_t>(oldHigh) << 32) | oldLow;
}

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
        // Masking leaves the bare operation, which the comparisons below and AtomicResult work
        // with.
        const Instruction base = operation.Inst() & Instruction::Mask;
        if (Shader::IR::InstructionExtensions::IsCompareAndSwap64(base, operation.Index())) {
            return CompareAndSwap64(operation.StorageKind(), sources);
        }
        // Compare-and-swap ends with a comparand and a value, so {0, 8, 5, 9} has the address {0,
        // 8}.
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
        // An answer of 0 still counts, since only an empty optional falls through to Words.
        if (std::optional<std::uint32_t> value = LoadHook(kind, address)) {
            return *value;
        }
    }
    // Looking up with find keeps a read from adding a zero entry to Words.
    auto it = Words.find({kind, address});
    return it == Words.end() ? 0u : it->second;
}

void WordMemory::Store(StorageKind kind, const Address& address, std::uint32_t value) {
    std::string text = Shader::IR::ToString(kind) + "[";
    for (std::size_t i = 0; i < address.size(); i++) {
        text += (i != 0 ? ", " : "") + Common::StringFormat::UDec(address[i]);
    }
    // Every store adds a line, even when it overwrites the same address or repeats its value.
    Stores.push_back(text + "] = 0x" + Common::StringFormat::Hex(value));
    Words[{kind, address}] = value;
}

} // namespace TestKit
