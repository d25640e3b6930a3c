/*
 * Serves an IrMachine's loads, stores and atomics from maps held in this object, so that IR can
 * run without a GPU. Connect installs three hooks, which turn the machine's 64-bit source values
 * into 32-bit address words and pass them to Load, Store or CompareAndSwap64. Atomics are built
 * from the same Load and Store, so they follow the same addressing rules and their writes land in
 * the same Stores log. A location that was never written reads as 0, and a storage kind that a
 * switch does not list throws IrMachine::Error.
 */
#include "TestKit/GpuMemory.h"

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

[[noreturn]] void Unknown(const std::string& what) {
    throw IrMachine::Error("cannot run " + what);
}

// Takes the first `count` sources as the address and drops the upper 32 bits of each. The caller
// works out `count` by subtracting the trailing value operands, so it must check first that there
// are enough sources; otherwise the subtraction wraps.
GpuMemory::Address Words(IrMachine::Values sources, std::size_t count) {
    GpuMemory::Address address;
    for (std::size_t i = 0; i < count; i++) {
        address.push_back(static_cast<std::uint32_t>(sources[i]));
    }
    return address;
}

// The low word comes first: {0x10, 0x1} gives 0x100000010. Any other number of words throws,
// because a global address has no memory id or index part.
std::uint64_t GlobalAddress(const GpuMemory::Address& address) {
    if (address.size() != 2) {
        Unknown("a global access without a two-word address");
    }
    return (static_cast<std::uint64_t>(address[1]) << 32) | address[0];
}

} // namespace

// The pair's low word is at the address and its high word at the next one (4 bytes on for a
// global address, the next word index otherwise); sources end with compare and new value pairs.
std::uint64_t GpuMemory::CompareAndSwap64(IrMachine& machine, StorageKind kind, IrMachine::Values sources) {
    // The last four sources are the two pairs, so at least one more is needed to form an address.
    // The check also keeps the size subtraction below from wrapping.
    if (sources.size() <= 4) {
        Unknown("a 64-bit compare-and-swap without an address");
    }
    const Address low = Words(sources, sources.size() - 4);
    Address high = low;
    if (kind == StorageKind::GlobalMemory && low.size() == 2) {
        // Adding 4 to the joined 64-bit address carries into the upper word: {0xFFFFFFFC, 1}
        // becomes {0, 2}. Adding to the low word alone would lose that carry.
        const std::uint64_t next = GlobalAddress(low) + 4;
        high = {static_cast<std::uint32_t>(next), static_cast<std::uint32_t>(next >> 32)};
    } else {
        high.back()++;
    }
    // Both halves are read before either is written, and both must match for the swap to happen.
    // On a mismatch nothing is stored, so the Stores log gains no entry; on success it gains two,
    // low word first.
    const std::uint32_t oldLow = Load(machine, kind, low);
    const std::uint32_t oldHigh = Load(machine, kind, high);
    const std::size_t at = sources.size() - 4;
    if (oldLow == static_cast<std::uint32_t>(sources[at]) && oldHigh == static_cast<std::uint32_t>(sources[at + 1])) {
        Store(kind, low, static_cast<std::uint32_t>(sources[at + 2]));
        Store(kind, high, static_cast<std::uint32_t>(sources[at + 3]));
    }
    return (static_cast<std::uint64_t>(oldHigh) << 32) | oldLow;
}

void GpuMemory::Connect(IrMachine& machine) {
    // The machine is captured by reference because constant buffer words live in it and not in
    // this object. For a load, every source belongs to the address.
    machine.LoadHook = [this, &machine](const Operation& operation, IrMachine::Values sources) -> std::uint64_t {
        return Load(machine, operation.StorageKind(), Words(sources, sources.size()));
    };
    machine.StoreHook = [this](const Operation& operation, IrMachine::Values sources) {
        if (sources.empty()) {
            Unknown("a store without a value");
        }
        Store(operation.StorageKind(), Words(sources, sources.size() - 1), static_cast<std::uint32_t>(sources.back()));
    };
    machine.AtomicHook = [this, &machine](const Operation& operation, IrMachine::Values sources) -> std::uint64_t {
        // The type bits are masked off so that the base instruction can be compared directly. The
        // 64-bit compare-and-swap is tested first, since it carries four value operands where the
        // path below expects one or two.
        const Instruction base = operation.Inst() & Instruction::Mask;
        if (Shader::IR::InstructionExtensions::IsCompareAndSwap64(base, operation.Index())) {
            return CompareAndSwap64(machine, operation.StorageKind(), sources);
        }
        const std::size_t valueCount = base == Instruction::AtomicCompareAndSwap ? 2 : 1;
        if (sources.size() <= valueCount) {
            Unknown("an atomic without an address");
        }
        Address address = Words(sources, sources.size() - valueCount);
        // Returns the value from before the update, as the result of an atomic. The store runs
        // whatever AtomicResult decides, so a 32-bit atomic is logged even when the word keeps its
        // value.
        const std::uint32_t old = Load(machine, operation.StorageKind(), address);
        Store(operation.StorageKind(), address, ScalarSemantics::AtomicResult(base, old, sources));
        return old;
    };
}

std::uint32_t GpuMemory::GlobalWord(std::uint64_t address) const {
    std::uint32_t value = 0;
    // Bytes are joined in little-endian order, and each missing byte counts as 0 on its own. With
    // only 0x12 stored at address + 1, the word reads 0x1200. The address needs no alignment.
    for (int i = 0; i < 4; i++) {
        auto it = Global.find(address + static_cast<std::uint64_t>(i));
        value |= static_cast<std::uint32_t>(it == Global.end() ? 0 : it->second) << (8 * i);
    }
    return value;
}

void GpuMemory::SetGlobalWord(std::uint64_t address, std::uint32_t value) {
    for (int i = 0; i < 4; i++) {
        Global[address + static_cast<std::uint64_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

// Looks up with find and not with operator[], so a read never adds an entry to a map and the
// method can stay const.
std::uint32_t GpuMemory::Load(const IrMachine& machine, StorageKind kind, const Address& address) const {
    auto wordAt = [](const std::map<Address, std::uint32_t>& memory, const Address& key) {
        auto it = memory.find(key);
        return it == memory.end() ? 0u : it->second;
    };
    switch (kind) {
    case StorageKind::Input:
        return wordAt(Inputs, address);
    case StorageKind::ConstantBuffer: {
        // Fields other than a constant buffer's word array (the support buffer's) read 0.
        if (address.size() != 4 || address[1] != 0) {
            return 0;
        }
        // The key is (slot, word index), with four words to a vector: vector 3, element 2 is word
        // 3 * 4 + 2 = 14.
        auto it = machine.ConstantBuffers.find({BindingToSlot(static_cast<std::int32_t>(address[0])),
                                                static_cast<std::int32_t>(address[2] * 4 + address[3])});
        return it == machine.ConstantBuffers.end() ? 0u : it->second;
    }
    case StorageKind::LocalMemory:
        return wordAt(Local, address);
    case StorageKind::SharedMemory:
        return wordAt(Shared, address);
    case StorageKind::GlobalMemory:
        return GlobalWord(GlobalAddress(address));
    case StorageKind::GlobalMemoryU8:
    case StorageKind::GlobalMemoryS8: {
        auto it = Global.find(GlobalAddress(address));
        std::uint32_t byte = it == Global.end() ? 0u : it->second;
        // The cast through int8_t copies bit 7 into the upper 24 bits: byte 0x80 reads as
        // 0xFFFFFF80 for the signed kind and as 0x80 for the unsigned one.
        return kind == StorageKind::GlobalMemoryS8 ? static_cast<std::uint32_t>(static_cast<std::int8_t>(byte)) : byte;
    }
    case StorageKind::GlobalMemoryU16:
    case StorageKind::GlobalMemoryS16: {
        std::uint64_t at = GlobalAddress(address);
        auto low = Global.find(at);
        auto high = Global.find(at + 1);
        // The byte at the lower address is the low half: 0x34 followed by 0xF2 gives 0xF234, which
        // the signed kind extends to 0xFFFFF234.
        std::uint32_t half = (low == Global.end() ? 0u : low->second) |
                             (static_cast<std::uint32_t>(high == Global.end() ? 0u : high->second) << 8);
        return kind == StorageKind::GlobalMemoryS16 ? static_cast<std::uint32_t>(static_cast<std::int16_t>(half))
                                                    : half;
    }
    default:
        Unknown("a load from " + Shader::IR::ToString(kind));
    }
}

void GpuMemory::Store(StorageKind kind, const Address& address, std::uint32_t value) {
    // The log entry is made before the kind is examined, so outputs, which have no map, are still
    // visible to a test. A store that goes on to throw has been logged as well.
    std::string text = Shader::IR::ToString(kind) + "[";
    for (std::size_t i = 0; i < address.size(); i++) {
        text += (i == 0 ? "" : ", ") + Common::StringFormat::Hex(address[i]);
    }
    Stores.push_back(text + "] = 0x" + Common::StringFormat::Hex(value));
    switch (kind) {
    case StorageKind::Output:
    case StorageKind::OutputPerPatch:
        break;
    case StorageKind::LocalMemory:
        Local[address] = value;
        break;
    case StorageKind::SharedMemory:
        Shared[address] = value;
        break;
    case StorageKind::SharedMemory8:
    case StorageKind::SharedMemory16: {
        if (address.size() != 2) {
            Unknown("a small shared store without (memory id, byte address)");
        }
        const std::uint32_t bits = kind == StorageKind::SharedMemory8 ? 8 : 16;
        // The low two address bits pick the byte lane and the rest pick the word. An 8-bit store
        // to byte address 6 goes to word 1 with shift 16 and mask 0x00FF0000, and leaves the other
        // three bytes as they were. A word not yet present starts at 0.
        const std::uint32_t shift = (address[1] & 3) * 8;
        std::uint32_t& word = Shared[{address[0], address[1] >> 2}];
        const std::uint32_t mask = ((1u << bits) - 1u) << shift;
        word = (word & ~mask) | ((value << shift) & mask);
        break;
    }
    case StorageKind::GlobalMemory:
        SetGlobalWord(GlobalAddress(address), value);
        break;
    case StorageKind::GlobalMemoryU8:
    case StorageKind::GlobalMemoryS8:
        Global[GlobalAddress(address)] = static_cast<std::uint8_t>(value);
        break;
    case StorageKind::GlobalMemoryU16:
    case StorageKind::GlobalMemoryS16:
        // Only the low 16 bits of the value are kept, low byte first, to match how Load joins
        // them.
        Global[GlobalAddress(address)] = static_cast<std::uint8_t>(value);
        Global[GlobalAddress(address) + 1] = static_cast<std::uint8_t>(value >> 8);
        break;
    default:
        Unknown("a store to " + Shader::IR::ToString(kind));
    }
}

} // namespace TestKit
