/*
 * Translates loads, stores and atomic operations on constant buffers and on global, local and
 * shared memory. Global accesses carry their address as a low and a high word, while local and
 * shared ones name a memory id from the resource manager and index it by 32-bit words. The
 * emitters decode the instruction, sign-extend its offset where the field is narrower than a word,
 * and call a worker for the kind of access. Forms with no translation are logged and then dropped,
 * or made to yield 0.
 */
#include "Graphics.Shader/Instructions/InstEmitters.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/Decoders/InstName.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/Instructions/InstEmitHelper.h"
#include "Graphics.Shader/Instructions/Operands.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>

namespace Shader::Instructions {

using Decoders::AtomOp;
using Decoders::AtomSize;
using Decoders::LsSize;
using Decoders::LsSize2;
using IR::Instruction;
using IR::IrArena;
using IR::Operand;
using IR::OperandHelper;
using IR::OperandType;
using IR::Operation;
using IR::RegisterType;
using IR::StorageKind;
using Translation::EmitterContext;
using Insts = Translation::EmitterContextInsts;

namespace {

// The offset of the i-th word after offset. Address arithmetic wraps at 32 bits, as the
// hardware's does, so an offset near the top of the range must not overflow.
int WordOffset(int offset, int i) {
    // The sum is made in unsigned arithmetic because signed overflow is undefined in C++. An
    // offset of -4 with i = 1 gives 0, and 0x7FFFFFFC with i = 1 wraps to the most negative value.
    return static_cast<int>(static_cast<std::uint32_t>(offset) + 4u * static_cast<std::uint32_t>(i));
}

// Workers of the memory emitters.
// A constant-buffer word; the slot must be a constant, anything else yields 0.
IR::Operand* EmitLoadConstant(Translation::EmitterContext& context, IR::Operand* slot, IR::Operand* offset);
// The atomic's result, or the constant 0 when the operation or size is not supported.
IR::Operand* EmitAtomicOp(Translation::EmitterContext& context, IR::StorageKind storageKind, Decoders::AtomOp op,
                          Decoders::AtomSize size, IR::Operand* a, IR::Operand* b, IR::Operand* value);
// Here rd is the first of GetVectorCount(size) consecutive destination registers.
void EmitLoad(Translation::EmitterContext& context, IR::StorageKind storageKind, Decoders::LsSize2 size,
              IR::Operand* address, int rd, int offset);
// For a store rd names the first source register; nothing is written back to the register file.
void EmitStore(Translation::EmitterContext& context, IR::StorageKind storageKind, Decoders::LsSize2 size,
               IR::Operand* address, int rd, int offset);
void EmitLdg(Translation::EmitterContext& context, Decoders::LsSize size, int ra, int rd, int offset, bool extended);
void EmitStg(Translation::EmitterContext& context, Decoders::LsSize2 size, int ra, int rd, int offset, bool extended);
// Low and high word of a global address: the register plus the offset, and with the 40-bit
// flag the next register (plus carry and sign) as the high word.
std::pair<IR::Operand*, IR::Operand*> Get40BitsAddress(Translation::EmitterContext& context, IR::Register reg,
                                                       bool extended, int offset);
// The value passed in is the whole word that holds the element, and bitOffset its position there.
IR::Operand* ExtractSmallInt(Translation::EmitterContext& context, Decoders::LsSize size, IR::Operand* bitOffset,
                             IR::Operand* value);
// Returns the updated word and leaves storing it to the caller.
IR::Operand* InsertSmallInt(Translation::EmitterContext& context, Decoders::LsSize size, IR::Operand* bitOffset,
                            IR::Operand* word, IR::Operand* value);
IR::StorageKind GetStorageKind(Decoders::LsSize size);
int GetVectorCount(Decoders::LsSize size);

// Sign-extends the low bits of a field.
std::int32_t SignExtend(int field, int bits) {
    // Flipping the sign bit and then subtracting it copies it upwards. For 20 bits the field
    // 0xFFFFC becomes 0x7FFFC, and subtracting 0x80000 gives -4. The bit count must lie between 1
    // and 32.
    const std::uint32_t sign = 1u << (bits - 1);
    const std::uint32_t value = static_cast<std::uint32_t>(field) & ((sign << 1) - 1u);
    return static_cast<std::int32_t>((value ^ sign) - sign);
}

bool IsSmallInt(LsSize size) {
    return size == LsSize::U8 || size == LsSize::S8 || size == LsSize::U16 || size == LsSize::S16;
}

bool IsSmallInt(LsSize2 size) {
    // The cast depends on both size enumerations using the same numbers for the same sizes, as do
    // the casts in the load and store workers.
    return IsSmallInt(static_cast<LsSize>(size));
}

// Called at the point where a binding or memory id is needed. Global accesses do not come through
// here, so they translate without a resource manager.
Translation::ResourceManager& Resources(EmitterContext& context) {
    Translation::ResourceManager* resources = context.GetResourceManager();
    if (resources == nullptr) {
        throw Common::InvalidOperationException("Memory instructions need the translation's resource manager.");
    }
    return *resources;
}

// False, after logging, outside compute shaders, the only stage with shared memory.
bool CheckSharedMemoryStage(EmitterContext& context, const char* instruction) {
    // The callers return on false before emitting anything, so a rejected instruction leaves its
    // destination as it was.
    const ShaderStage stage = context.Definitions().Stage();
    if (stage == ShaderStage::Compute) {
        return true;
    }
    context.GpuAccessor().Log(std::string(instruction) + " instruction is not valid on \"" + ToString(stage) +
                              "\" stage.");
    return false;
}

// Any kind other than LocalMemory gets the shared memory id, so this must be called for local and
// shared accesses alone.
std::int32_t MemoryId(EmitterContext& context, StorageKind storageKind) {
    Translation::ResourceManager& resources = Resources(context);
    return storageKind == StorageKind::LocalMemory ? resources.LocalMemoryId() : resources.SharedMemoryId();
}

// Byte address, word index and bit offset within the word of element i.
struct ElementAddress {
    // Needed for the 8-bit and 16-bit shared stores, which address memory by byte.
    Operand* Byte;
    Operand* Word;
    Operand* BitOffset;
};

// Splits base + byteOffset into the forms the workers need. Base 0x10 with offset 6 is byte 22,
// which is word 5 at bit offset 16. Accesses of whole words use the word index alone, so the low
// two address bits do not matter to them.
ElementAddress GetElementAddress(EmitterContext& context, Operand* base, std::int32_t byteOffset) {
    Operand* byteAddress = Insts::IAdd(context, base, Const(byteOffset));
    Operand* word = Insts::ShiftRightU32(context, byteAddress, Const(2));
    Operand* byteInWord = Insts::BitwiseAnd(context, byteAddress, Const(3));
    Operand* bitOffset = Insts::ShiftLeft(context, byteInWord, Const(3));
    return {byteAddress, word, bitOffset};
}

// The register after r holds the second value of a pair; after the last register comes RZ.
int NextRegister(int r) {
    // The zero register maps to itself, so repeated calls cannot run past the register file.
    return r < IR::Register::ZeroIndex ? r + 1 : r;
}

// A generic access guarded by a predicate of its own is not translated: the instruction is
// dropped with a note rather than run unguarded.
bool CheckGenericAccessPredicate(EmitterContext& context, int predicate, Decoders::InstName name) {
    // The true predicate stands for an access without a guard.
    if (predicate == IR::Register::PredicateTrueIndex) {
        return true;
    }
    context.GpuAccessor().Log("Shader instruction " + Decoders::ToString(name) +
                              " with a predicate operand is not supported.");
    return false;
}

// Shared 64-bit compare-and-swap and the forms with a zero register operand have no translation.
void LogUnsupportedCas(EmitterContext& context, Decoders::InstName name, int size, int bcRz) {
    std::string what = size != 0 ? ".64" : ".BcRz " + std::to_string(bcRz);
    context.GpuAccessor().Log("Shader instruction " + Decoders::ToString(name) + what + " is not supported.");
}

// The register stored by element i: past the register file's end the first register repeats.
int StoreValueRegister(int rd, int element) {
    // If rd is the zero register itself, the first test already fails and each element stores that
    // register.
    return rd + element < IR::Register::ZeroIndex ? rd + element : rd;
}

} // namespace

// Loads one or two words, or a small value cut out of a word. The destination loop runs twice only
// for B64.
void Ldc(EmitterContext& context) {
    Decoders::InstLdc op = context.GetOp<Decoders::InstLdc>();
    const LsSize2 size = op.LsSize();
    // Depends on the order of the size enumeration: sizes numbered above B64 are refused, and the
    // destination is left unwritten.
    if (static_cast<std::int32_t>(size) > static_cast<std::int32_t>(LsSize2::B64)) {
        context.GpuAccessor().Log("Invalid LDC size: " + Decoders::ToString(size) + ".");
        return;
    }

    Operand* slot = Const(op.CbufSlot());
    Operand* srcA = Reg(op.Ra());
    if (op.AddressMode() == 2 || op.AddressMode() == 3) {
        // The high half of the register selects a slot relative to the encoded one.
        Operand* slotOffset = Insts::BitfieldExtractU32(context, srcA, Const(16), Const(16));
        // The slot is now the result of an emitted addition. EmitLoadConstant accepts a slot only
        // as a constant operand, and otherwise makes the load read 0.
        slot = Insts::IAdd(context, slot, slotOffset);
        Operand* ra = Reg(op.Ra());
        // The low half remains as the byte offset; without the mask the slot bits would be added
        // into the address.
        srcA = Insts::BitwiseAnd(context, ra, Const(0xFFFF));
    }

    Operand* address = Insts::IAdd(context, srcA, Const(SignExtend(op.Offset(), 16)));
    // The slot, address and word index are computed before the loop, so a first destination that
    // is also the address register does not disturb the second word.
    Operand* word = Insts::ShiftRightU32(context, address, Const(2));
    const int count = size == LsSize2::B64 ? 2 : 1;
    for (int i = 0; i < count; i++) {
        const int rd = op.Rd() + i;
        // A write to the zero register would have no effect, and no register follows it, so the
        // loop ends here.
        if (rd == IR::Register::ZeroIndex) {
            break;
        }
        Operand* elementWord = Insts::IAdd(context, word, Const(i));
        Operand* value = EmitLoadConstant(context, slot, elementWord);
        if (IsSmallInt(size)) {
            // The two bits dropped from the word index locate the small value: address 6 is byte 2
            // of word 1, at bit 16.
            Operand* byteInWord = Insts::BitwiseAnd(context, address, Const(3));
            Operand* bitOffset = Insts::ShiftLeft(context, byteInWord, Const(3));
            value = ExtractSmallInt(context, static_cast<LsSize>(size), bitOffset, value);
        }
        Insts::Copy(context, Reg(rd), value);
    }
}

namespace {

// The offset counts words, while the buffer is addressed as vectors of four: word 7 is element 3
// of vector 1. The binding is looked up during translation, which is why the slot has to be known
// by then.
Operand* EmitLoadConstant(EmitterContext& context, Operand* slot, Operand* offset) {
    Operand* vector = Insts::ShiftRightU32(context, offset, Const(2));
    Operand* element = Insts::BitwiseAnd(context, offset, Const(3));
    if (slot->Type() != OperandType::Constant) {
        context.GpuAccessor().Log("Constant buffer slot selected by a register is not supported; the load reads 0.");
        return Const(0);
    }
    const std::int32_t binding = Resources(context).GetConstantBufferBinding(slot->Value());
    return Insts::Load(context, StorageKind::ConstantBuffer, binding, Const(0), vector, element);
}

} // namespace

// The encoded offset is a signed 24-bit field; extending it here gives the worker a plain byte
// offset.
void Ldg(EmitterContext& context) {
    Decoders::InstLdg op = context.GetOp<Decoders::InstLdg>();
    EmitLdg(context, op.LsSize(), op.Ra(), op.Rd(), SignExtend(op.Imm24(), 24), op.E());
}

void Stg(EmitterContext& context) {
    Decoders::InstStg op = context.GetOp<Decoders::InstStg>();
    EmitStg(context, op.LsSize(), op.Ra(), op.Rd(), SignExtend(op.Imm24(), 24), op.E());
}

void Ldl(EmitterContext& context) {
    Decoders::InstLdl op = context.GetOp<Decoders::InstLdl>();
    EmitLoad(context, StorageKind::LocalMemory, op.LsSize(), Reg(op.Ra()), op.Rd(), SignExtend(op.Imm24(), 24));
}

void Lds(EmitterContext& context) {
    Decoders::InstLds op = context.GetOp<Decoders::InstLds>();
    // The stage is tested first, so that no shared memory id is requested for a stage that has
    // none.
    if (!CheckSharedMemoryStage(context, "Lds")) {
        return;
    }
    EmitLoad(context, StorageKind::SharedMemory, op.LsSize(), Reg(op.Ra()), op.Rd(), SignExtend(op.Imm24(), 24));
}

void Stl(EmitterContext& context) {
    Decoders::InstStl op = context.GetOp<Decoders::InstStl>();
    EmitStore(context, StorageKind::LocalMemory, op.LsSize(), Reg(op.Ra()), op.Rd(), SignExtend(op.Imm24(), 24));
}

void Sts(EmitterContext& context) {
    Decoders::InstSts op = context.GetOp<Decoders::InstSts>();
    if (!CheckSharedMemoryStage(context, "Sts")) {
        return;
    }
    EmitStore(context, StorageKind::SharedMemory, op.LsSize(), Reg(op.Ra()), op.Rd(), SignExtend(op.Imm24(), 24));
}

// The memory operand is replaced by the combination with Rb, and the operation's result goes to
// Rd.
void Atom(EmitterContext& context) {
    Decoders::InstAtom op = context.GetOp<Decoders::InstAtom>();
    auto [low, high] =
        Get40BitsAddress(context, IR::Register(op.Ra(), RegisterType::Gpr), op.E(), SignExtend(op.Imm20(), 20));
    Operand* value = Reg(op.Rb());
    Operand* result = EmitAtomicOp(context, StorageKind::GlobalMemory, op.Op(), op.Size(), low, high, value);
    // For an unsupported operation or size this writes the constant 0, so later reads of the
    // register see a defined value.
    Insts::Copy(context, Reg(op.Rd()), result);
}

void Red(EmitterContext& context) {
    Decoders::InstRed op = context.GetOp<Decoders::InstRed>();
    // Compilers fold data[i - 1] into a negative offset here, written exactly like ATOM's.
    auto [low, high] =
        Get40BitsAddress(context, IR::Register(op.Ra(), RegisterType::Gpr), op.E(), SignExtend(op.Imm20(), 20));
    Operand* value = Reg(op.Rb2());
    // The result is not kept, as this instruction has no destination. The cast requires the
    // reduction operations to share the numbering of the atomic ones.
    EmitAtomicOp(context, StorageKind::GlobalMemory, static_cast<AtomOp>(op.RedOp()), op.Size(), low, high, value);
}

// Compilers reach buffer memory through generic LD and ST as often as through LDG and STG, so
// they are translated as global loads and stores; a generic address that falls into the shared or
// local window is not told apart.
void Ld(EmitterContext& context) {
    Decoders::InstLd op = context.GetOp<Decoders::InstLd>();
    if (!CheckGenericAccessPredicate(context, op.SrcPred(), Decoders::InstName::Ld)) {
        return;
    }
    // The offset fills all 32 bits, so reinterpreting it as signed is enough and no extension is
    // needed.
    EmitLdg(context, op.LsSize(), op.Ra(), op.Rd(), static_cast<std::int32_t>(op.Imm32()), op.E());
}

void St(EmitterContext& context) {
    Decoders::InstSt op = context.GetOp<Decoders::InstSt>();
    if (!CheckGenericAccessPredicate(context, op.SrcPred(), Decoders::InstName::St)) {
        return;
    }
    EmitStg(context, op.LsSize(), op.Ra(), op.Rd(), static_cast<std::int32_t>(op.Imm32()), op.E());
}

// Stores the new value only where memory holds the compare value, and returns what memory held
// before. The 64-bit and 32-bit forms share the address computation and then take separate paths.
void AtomCas(EmitterContext& context) {
    Decoders::InstAtomCas op = context.GetOp<Decoders::InstAtomCas>();
    if (op.BcRz() != 0) {
        LogUnsupportedCas(context, Decoders::InstName::AtomCas, op.Size(), op.BcRz());
        // The instruction is not translated, but its destination still gets a defined value.
        Insts::Copy(context, Reg(op.Rd()), Const(0));
        return;
    }
    auto [low, high] =
        Get40BitsAddress(context, IR::Register(op.Ra(), RegisterType::Gpr), op.E(), SignExtend(op.Imm20(), 20));
    if (op.Size() != 0) {
        // Register pairs, low word first: the compare value at Rb, the new value after it, the old
        // value to Rd. Past the register file's end a pair reads the zero register.
        auto pair = [](int r) { return std::pair<Operand*, Operand*>{Reg(r), Reg(NextRegister(r))}; };
        const std::pair<Operand*, Operand*> compare = pair(op.Rb());
        // With Rb = 4 the compare value is in registers 4 and 5 and the new value in 6 and 7.
        const std::pair<Operand*, Operand*> value = pair(NextRegister(NextRegister(op.Rb())));
        // The low word has to come first, the order used by the other global accesses.
        Operand* const address[] = {low, high};
        auto [resultLow, resultHigh] =
            Insts::AtomicCompareAndSwap64(context, StorageKind::GlobalMemory, address, compare, value);
        Insts::Copy(context, Reg(op.Rd()), resultLow);
        // If Rd is the zero register, NextRegister returns it again and both halves go there.
        Insts::Copy(context, Reg(NextRegister(op.Rd())), resultHigh);
        return;
    }
    // The compare value is Rb and the new value the register after it.
    Operand* compare = Reg(op.Rb());
    Operand* value = Reg(NextRegister(op.Rb()));
    Operand* result = OperandHelper::Local();
    // The operation is put together by hand because its address takes two operands. The result is
    // a fresh local, copied to Rd afterwards.
    context.Add(IrArena::New<Operation>(Instruction::AtomicCompareAndSwap, StorageKind::GlobalMemory, result,
                                        std::initializer_list<Operand*>{low, high, compare, value}));
    Insts::Copy(context, Reg(op.Rd()), result);
}

void AtomsCas(EmitterContext& context) {
    Decoders::InstAtomsCas op = context.GetOp<Decoders::InstAtomsCas>();
    // Checked ahead of the size, so an instruction in the wrong stage is dropped whole and does
    // not even clear Rd.
    if (!CheckSharedMemoryStage(context, "AtomsCas")) {
        return;
    }
    // Shared memory is declared as 32-bit words, and a 64-bit view of workgroup memory is not
    // available to a Vulkan 1.1 module without an extension, so a 64-bit swap cannot be expressed.
    if (op.Size() != 0) {
        LogUnsupportedCas(context, Decoders::InstName::AtomsCas, op.Size(), 0);
        Insts::Copy(context, Reg(op.Rd()), Const(0));
        return;
    }
    Operand* byteAddress = Reg(op.Ra());
    Operand* wordIndex = Insts::ShiftRightU32(context, byteAddress, Const(2));
    // The encoded offset counts words, because it is added after the byte address has been divided
    // by four. A register value of 0x20 with an offset of 3 is word 8 + 3 = 11, byte 0x2C.
    Operand* wordAddress = Insts::IAdd(context, wordIndex, Const(SignExtend(op.Offs(), 22)));
    Operand* compare = Reg(op.Rb());
    Operand* value = Reg(NextRegister(op.Rb()));
    Operand* result = Insts::AtomicCompareAndSwap(context, StorageKind::SharedMemory,
                                                  Resources(context).SharedMemoryId(), wordAddress, compare, value);
    Insts::Copy(context, Reg(op.Rd()), result);
}

void Atoms(EmitterContext& context) {
    Decoders::InstAtoms op = context.GetOp<Decoders::InstAtoms>();
    if (!CheckSharedMemoryStage(context, "Atoms")) {
        return;
    }
    // Indexed by the two-bit size field, so the order of the entries is the encoding. The 64-bit
    // entries are there to be refused and logged by EmitAtomicOp, after which Rd receives 0.
    static constexpr AtomSize Sizes[] = {AtomSize::U32, AtomSize::S32, AtomSize::U64, AtomSize::S64};
    Operand* byteAddress = Reg(op.Ra());
    Operand* wordIndex = Insts::ShiftRightU32(context, byteAddress, Const(2));
    Operand* wordAddress = Insts::IAdd(context, wordIndex, Const(SignExtend(op.Offs(), 22)));
    // Shared atomics pass the memory id where global ones pass the low address word, and the word
    // index where those pass the high one.
    Operand* memoryId = Const(Resources(context).SharedMemoryId());
    Operand* value = Reg(op.Rb());
    Operand* result = EmitAtomicOp(context, StorageKind::SharedMemory, op.AtomOp(), Sizes[op.AtomsSize() & 3], memoryId,
                                   wordAddress, value);
    Insts::Copy(context, Reg(op.Rd()), result);
}

namespace {

// Picks a builder for the operation, checks the size, and only then emits. The operands a and b go
// through untouched, so their meaning depends on the storage kind: low and high address for global
// memory, memory id and word index for shared memory.
Operand* EmitAtomicOp(EmitterContext& context, StorageKind storageKind, AtomOp op, AtomSize size, Operand* a,
                      Operand* b, Operand* value) {
    using AtomicBuilder = Operand* (*)(EmitterContext&, StorageKind, Operand*, Operand*, Operand*);
    // Signedness affects only Min and Max; the other operations give the same bits for both types.
    const bool isSigned = size == AtomSize::S32;
    AtomicBuilder builder = nullptr;
    switch (op) {
    case AtomOp::Add:
        builder = &Insts::AtomicAdd;
        break;
    case AtomOp::Min:
        if (isSigned) {
            builder = &Insts::AtomicMinS32;
        } else {
            builder = &Insts::AtomicMinU32;
        }
        break;
    case AtomOp::Max:
        if (isSigned) {
            builder = &Insts::AtomicMaxS32;
        } else {
            builder = &Insts::AtomicMaxU32;
        }
        break;
    case AtomOp::And:
        builder = &Insts::AtomicAnd;
        break;
    case AtomOp::Or:
        builder = &Insts::AtomicOr;
        break;
    case AtomOp::Xor:
        builder = &Insts::AtomicXor;
        break;
    case AtomOp::Exch:
        builder = &Insts::AtomicSwap;
        break;
    // Returns before the size is examined, so an instruction that is wrong in both respects is
    // logged once.
    default:
        context.GpuAccessor().Log("Invalid atomic operation: " + Decoders::ToString(op) + ".");
        return Const(0);
    }
    if (size != AtomSize::U32 && size != AtomSize::S32) {
        // 64-bit and floating-point atomics are not translated.
        context.GpuAccessor().Log("Invalid reduction type: " + Decoders::ToString(size) + ".");
        return Const(0);
    }
    return builder(context, storageKind, a, b, value);
}

// Reads consecutive words into consecutive registers. A small value is loaded as its containing
// word and cut out afterwards, so local and shared memory are read in whole words.
void EmitLoad(EmitterContext& context, StorageKind storageKind, LsSize2 size, Operand* address, int rd, int offset) {
    // The limit must be checked before GetVectorCount, whose default would treat an unknown size
    // as a single word.
    if (static_cast<std::int32_t>(size) > static_cast<std::int32_t>(LsSize2::B128)) {
        context.GpuAccessor().Log("Invalid load size: " + Decoders::ToString(size) + ".");
        return;
    }
    const std::int32_t memoryId = MemoryId(context, storageKind);
    const int count = GetVectorCount(static_cast<LsSize>(size));
    // A destination may be the address register: keep the address before writing any.
    Operand* base = Insts::Copy(context, address);
    for (int i = 0; i < count; i++) {
        // Also covers a destination that is the zero register from the start: no load is emitted
        // at all.
        if (rd + i == IR::Register::ZeroIndex) {
            break;
        }
        // The address is rebuilt from the base for each element, as a 64-bit or 128-bit load
        // advances by four bytes each time.
        ElementAddress element = GetElementAddress(context, base, WordOffset(offset, i));
        Operand* value = Insts::Load(context, storageKind, memoryId, element.Word);
        if (IsSmallInt(size)) {
            value = ExtractSmallInt(context, static_cast<LsSize>(size), element.BitOffset, value);
        }
        Insts::Copy(context, Reg(rd + i), value);
    }
}

// The counterpart of EmitLoad, with a different path for small values in each kind of memory. The
// loop does not stop at the zero register, because storing zeros still changes memory.
void EmitStore(EmitterContext& context, StorageKind storageKind, LsSize2 size, Operand* address, int rd, int offset) {
    if (static_cast<std::int32_t>(size) > static_cast<std::int32_t>(LsSize2::B128)) {
        context.GpuAccessor().Log("Invalid store size: " + Decoders::ToString(size) + ".");
        return;
    }
    const std::int32_t memoryId = MemoryId(context, storageKind);
    const int count = GetVectorCount(static_cast<LsSize>(size));
    Operand* base = Insts::Copy(context, address);
    for (int i = 0; i < count; i++) {
        Operand* value = Reg(StoreValueRegister(rd, i));
        ElementAddress element = GetElementAddress(context, base, WordOffset(offset, i));
        if (storageKind == StorageKind::LocalMemory) {
            if (IsSmallInt(size)) {
                // Local memory is an array of words: merge the small value into its word.
                Operand* word = Insts::Load(context, StorageKind::LocalMemory, memoryId, element.Word);
                value = InsertSmallInt(context, static_cast<LsSize>(size), element.BitOffset, word, value);
            }
            Insts::Store(context, StorageKind::LocalMemory, memoryId, element.Word, value);
        } else if (size == LsSize2::U8 || size == LsSize2::S8) {
            // Small shared stores keep the byte address; a later pass turns them into word updates.
            Insts::Store(context, StorageKind::SharedMemory8, memoryId, element.Byte, value);
        } else if (size == LsSize2::U16 || size == LsSize2::S16) {
            Insts::Store(context, StorageKind::SharedMemory16, memoryId, element.Byte, value);
        } else {
            Insts::Store(context, StorageKind::SharedMemory, memoryId, element.Word, value);
        }
    }
}

// Unlike local and shared loads, the small sizes are expressed through the storage kind, so no
// extraction follows the load.
void EmitLdg(EmitterContext& context, LsSize size, int ra, int rd, int offset, bool extended) {
    const int count = GetVectorCount(size);
    const StorageKind storageKind = GetStorageKind(size);
    // Only the high word is taken from the pair, computed once from the first offset and used for
    // all elements. The low words are recomputed in the loop.
    Operand* high = Get40BitsAddress(context, IR::Register(ra, RegisterType::Gpr), extended, offset).second;
    // The base is copied because the destinations may include ra: loading 64 bits into the pair
    // that starts at ra would otherwise build the second address from loaded data.
    Operand* base = Insts::Copy(context, Reg(ra));
    for (int i = 0; i < count; i++) {
        if (rd + i == IR::Register::ZeroIndex) {
            break;
        }
        Operand* address = Insts::IAdd(context, base, Const(WordOffset(offset, i)));
        Operand* value = Insts::Load(context, storageKind, address, high);
        Insts::Copy(context, Reg(rd + i), value);
    }
}

// Follows EmitLdg for addresses and EmitStore for values: sizes beyond B128 are logged and
// dropped, and elements past the register file take the first register again.
void EmitStg(EmitterContext& context, LsSize2 size, int ra, int rd, int offset, bool extended) {
    if (static_cast<std::int32_t>(size) > static_cast<std::int32_t>(LsSize2::B128)) {
        context.GpuAccessor().Log("Invalid store size: " + Decoders::ToString(size) + ".");
        return;
    }
    const int count = GetVectorCount(static_cast<LsSize>(size));
    // The storage kind tells the store how many bits of the register to write; the value itself is
    // passed unmasked.
    const StorageKind storageKind = GetStorageKind(static_cast<LsSize>(size));
    Operand* high = Get40BitsAddress(context, IR::Register(ra, RegisterType::Gpr), extended, offset).second;
    Operand* base = Insts::Copy(context, Reg(ra));
    for (int i = 0; i < count; i++) {
        Operand* value = Reg(StoreValueRegister(rd, i));
        Operand* address = Insts::IAdd(context, base, Const(WordOffset(offset, i)));
        // No builder takes a two-word address and a value.
        context.Add(IrArena::New<Operation>(Instruction::Store, storageKind, nullptr,
                                            std::initializer_list<Operand*>{address, high, value}));
    }
}

std::pair<Operand*, Operand*> Get40BitsAddress(EmitterContext& context, IR::Register reg, bool extended, int offset) {
    Operand* address = OperandHelper::Register(reg);
    Operand* low = Insts::IAdd(context, address, Const(offset));
    // The zero register has no partner, so its high word starts at 0, as it does when the address
    // is not extended.
    Operand* high = extended && !reg.IsRZ() ? OperandHelper::Register(reg.Index + 1, reg.Type) : Const(0);
    if (extended) {
        // The high word takes the carry of the low addition and the offset's sign: a negative
        // offset adds all ones above the low word.
        const bool negative = offset < 0;
        // An unsigned sum smaller than one of its addends has wrapped. Base 0xFFFFFFF0 plus 0x20
        // gives 0x10, below 0x20, so 1 is carried into the high word.
        Operand* carried = Insts::ICompareLessUnsigned(context, low, Const(offset));
        // For a negative offset the carry cancels the all-ones high part. Base 0x100 with -4 gives
        // 0xFC, which counts as carried and adjusts by 0; base 0 with -4 gives 0xFFFFFFFC, which
        // does not, and borrows 1 from the high word.
        Operand* adjust = Insts::ConditionalSelect(context, carried, Const(negative ? 0 : 1), Const(negative ? -1 : 0));
        high = Insts::IAdd(context, high, adjust);
    }
    return {low, high};
}

Operand* ExtractSmallInt(EmitterContext& context, LsSize size, Operand* bitOffset, Operand* value) {
    // Moves the element down to bit 0, so the cases differ only in width and sign. S16 at bit 16
    // of 0x8001ABCD becomes 0x8001 and then 0xFFFF8001. The element has to lie within this one
    // word.
    value = Insts::ShiftRightU32(context, value, bitOffset);
    switch (size) {
    case LsSize::U8:
        return InstEmitHelper::ZeroExtendTo32(context, value, 8);
    case LsSize::S8:
        return Insts::BitfieldExtractS32(context, value, Const(0), Const(8));
    case LsSize::U16:
        return InstEmitHelper::ZeroExtendTo32(context, value, 16);
    case LsSize::S16:
        return Insts::BitfieldExtractS32(context, value, Const(0), Const(16));
    default:
        return value;
    }
}

// Replaces just the bits of the element and keeps the rest of the word: the byte 0xAB at bit 8 of
// 0x11223344 gives 0x1122AB44. Signed and unsigned sizes share a case, because the extension is
// chosen when the value is loaded.
Operand* InsertSmallInt(EmitterContext& context, LsSize size, Operand* bitOffset, Operand* word, Operand* value) {
    switch (size) {
    case LsSize::U8:
    case LsSize::S8: {
        Operand* masked = Insts::BitwiseAnd(context, value, Const(0xFF));
        return Insts::BitfieldInsert(context, word, masked, bitOffset, Const(8));
    }
    case LsSize::U16:
    case LsSize::S16: {
        Operand* masked = Insts::BitwiseAnd(context, value, Const(0xFFFF));
        return Insts::BitfieldInsert(context, word, masked, bitOffset, Const(16));
    }
    // A size that fills the word has nothing to merge, so the value replaces it.
    default:
        return value;
    }
}

StorageKind GetStorageKind(LsSize size) {
    switch (size) {
    case LsSize::U8:
        return StorageKind::GlobalMemoryU8;
    case LsSize::S8:
        return StorageKind::GlobalMemoryS8;
    case LsSize::U16:
        return StorageKind::GlobalMemoryU16;
    case LsSize::S16:
        return StorageKind::GlobalMemoryS16;
    // Word-sized and larger accesses use the plain kind, since the workers split them into single
    // words.
    default:
        return StorageKind::GlobalMemory;
    }
}

// Counts 32-bit registers, not bytes. The small sizes fall under the default, as each occupies one
// whole register.
int GetVectorCount(LsSize size) {
    switch (size) {
    case LsSize::B64:
        return 2;
    case LsSize::B128:
    case LsSize::UB128:
        return 4;
    default:
        return 1;
    }
}

} // namespace

} // namespace Shader::Instructions
