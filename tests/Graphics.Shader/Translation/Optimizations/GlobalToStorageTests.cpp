/*
 * Runs the pass that turns global memory operations into storage-buffer ones over small hand-built
 * programs, and compares the dumped IR, the reserved buffers, the helper functions and the logged
 * notes. A test forms an address from constant-buffer words, accesses memory through it, calls
 * RunPass and inspects the bench, whose resources, accessor and function list the pass filled. One
 * known buffer and offset give an inline access; several possible buffers, or an access narrower
 * than a word, give a helper call. Helpers and some rewritten blocks are then interpreted, so
 * bounds, retries and returned words are checked as values.
 */
#include "Graphics.Shader/Translation/Optimizations/GlobalToStorage.h"

#include "Common/Arena.h"
#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/IrVerifier.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeCell.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/TargetLanguage.h"
#include "OptimizerFixture.h"
#include "TestKit/IrMachine.h"
#include "TestKit/WordMemory.h"

#include <optional>
#include <span>

using namespace OptimizerTest;
using Shader::IR::Function;
using Shader::Translation::HelperFunctionManager;
using Shader::Translation::TargetLanguage;
using Shader::Translation::Optimizations::GlobalToStorage;
using TestKit::IrMachine;
using TestKit::WordMemory;

namespace {

using Sb = std::vector<std::uint32_t>;

// One translation's worth of IR, resources and helper functions; tests with tables make one per
// case.
class GtsBench : public TestKit::IrBuilder {
public:
    // Bindings are handed out in the order they are asked for, and the expected texts depend on
    // it: the first storage buffer gets binding 1, or 2 when constant buffer 0 was bound before
    // it.
    Shader::Translation::ResourceManager resources{Shader::ShaderStage::Compute, accessor,
                                                   Shader::Translation::ResourceReservations(false, false)};
    // Function 0 stands for the shader; generated helpers follow it.
    std::vector<Function*> functions{nullptr};
    // Declared after the function list because it is built from it and members are initialized in
    // declaration order. Generated helpers are appended to that list, so the index of a helper
    // there is the id its calls use.
    HelperFunctionManager hfm{functions, Shader::ShaderStage::Compute};

    // Rewrites the blocks in place, so the whole program has to be built before this call. The
    // language matters for signed atomic minimum and maximum, which become helper calls for GLSL.
    void RunPass(TargetLanguage language = TargetLanguage::Spirv) {
        GlobalToStorage::RunPass(hfm, blocks, resources, accessor, language);
    }

    // The result is a value not known while translating, standing for a shader register. Its
    // number in the dump follows from the order of definitions, so moving a call renumbers the
    // expected text.
    Operand* Input(std::int32_t location) {
        Operand* dest = L();
        Op(Instruction::Load, StorageKind::Input, dest, {C(location), C(0)});
        return dest;
    }
    void Output(Operand* value) { Op(Instruction::Store, StorageKind::Output, nullptr, {C(0), C(0), value}); }
    // A load through (low, high) whose value goes to output 0.
    Operand* LoadAndOutput(Operand* low, Operand* high, StorageKind kind = StorageKind::GlobalMemory) {
        // The output store gives the loaded value a reader. The dump then shows whether the
        // rewritten access, or the zero put in its place, still reaches the old user.
        Operand* value = L();
        Op(Instruction::Load, kind, value, {low, high});
        Output(value);
        return value;
    }
    // A 64-bit compare-and-swap through (low, high) with compare (x, y) and new value (z, w); the
    // old words go to outputs 0 and 1.
    void CompareAndSwap64(Operand* low, Operand* high, Operand* x, Operand* y, Operand* z, Operand* w) {
        Operand* oldLow = L();
        Operand* oldHigh = L();
        // Built by hand because it needs two destinations and Op takes one. The source order is
        // part of the format: address pair, compare pair, new pair. The index marks the 64-bit
        // form and shows up as #3 in the dump.
        Operation* operation = IrArena::New<Operation>(
            Instruction::AtomicCompareAndSwap, Shader::IR::InstructionExtensions::CompareAndSwap64Index,
            std::initializer_list<Operand*>{oldLow, oldHigh}, std::initializer_list<Operand*>{low, high, x, y, z, w});
        operation->SetStorageKind(StorageKind::GlobalMemory);
        Current()->Operations().AddLast(operation);
        Output(oldLow);
        Op(Instruction::Store, StorageKind::Output, nullptr, {C(0), C(1), oldHigh});
    }
    // The storage-buffer descriptors as "binding:slot:word:flags".
    std::vector<std::string> Buffers() const {
        // Flags is 0 for a buffer that is just read and 1 once a store or atomic reaches it. A
        // load based on word 20 of constant buffer 0 gives "1:0:20:0", and a store there gives
        // "1:0:20:1".
        std::vector<std::string> lines;
        for (const auto& descriptor : resources.GetStorageBufferDescriptors()) {
            lines.push_back(std::to_string(descriptor.Binding) + ":" + std::to_string(descriptor.SbCbSlot) + ":" +
                            std::to_string(descriptor.SbCbOffset) + ":" + std::to_string(descriptor.Flags));
        }
        return lines;
    }

    std::vector<std::string> HelperNames() const {
        std::vector<std::string> names;
        // Entry 0 is null and cannot be asked for a name, so the loop starts at 1. Names come in
        // the order of generation: the first one belongs to the helper called with id 1.
        for (std::size_t i = 1; i < functions.size(); i++) {
            names.push_back(functions[i]->Name());
        }
        return names;
    }

    // The arguments are the helper's inputs in the order a Call passes them after the id.
    // Comparing the optional with a number succeeds only when it holds that number, so a helper
    // that returned nothing would not match an expected 0.
    std::optional<std::uint32_t> CallHelper(IrMachine& interpreter, std::int32_t id,
                                            std::vector<std::uint32_t> arguments) {
        return interpreter.Call(id, std::move(arguments)).ReturnValue;
    }

    // Constant buffer 0 holding the descriptors (low, high, size) of two buffers: at word 8 one of
    // 512 bytes that crosses a 4 GiB line, at word 12 one of 64 bytes at an address that is not
    // 16-byte aligned.
    static void TwoBuffers(IrMachine& interpreter) {
        // The first buffer runs from 0xAA:FFFFFF00 to 0xAB:00000100, so finding an address in it
        // needs a carry into the high word. The second runs from 0xAB:00002008 to 0xAB:00002048
        // and is bound from 0x2000, which puts its first word at index 2 of the binding.
        interpreter.ConstantBuffers = {{{0, 8}, 0xFFFFFF00}, {{0, 9}, 0xAA},  {{0, 10}, 0x200},
                                       {{0, 12}, 0x2008},    {{0, 13}, 0xAB}, {{0, 14}, 0x40}};
    }
};

class GlobalToStorageTest : public ::testing::Test, public GtsBench {};

// The base word is taken out of the sum and what remains, a byte offset, is shifted right by 2 to
// become the word index of the storage-buffer load. The additions that formed the old address stay
// in the expected dumps, since this pass does not remove operations that lost their last reader.
TEST_F(GlobalToStorageTest, InlineAccessesIndexTheBufferWithTheOffsetAddedToItsBaseWord) {
    struct Case {
        const char* name;
        std::function<Operand*(GtsBench&, Operand* x)> address;
        const char* expected;
    };
    const Case cases[] = {
        {"base plus register",
         [](GtsBench& t, Operand* x) {
             return t.Def(Instruction::Add, {Cb(0, 20), x});
         },
         "B0:\n"
         "  %0 = Load<Input> 0x0, 0x0\n"
         "  %1 = Load<Input> 0x1, 0x0\n"
         "  %2 = Add cb0[20], %0\n"
         "  %3 = ShiftRightU32 %0, 0x2\n"
         "  %4 = Load<StorageBuffer> 0x1, 0x0, %3\n"
         "  Store<Output> 0x0, 0x0, %4\n"},
        {"register plus base, then 16",
         [](GtsBench& t, Operand* x) {
             // The base is the second operand here, so the search has to look at both sides of an
             // addition. The old sums contain the base and cannot serve as an offset, which is why
             // a new addition of x and 16 appears after them.
             Operand* sum = t.Def(Instruction::Add, {x, Cb(0, 20)});
             return t.Def(Instruction::Add, {sum, C(16)});
         },
         "B0:\n"
         "  %0 = Load<Input> 0x0, 0x0\n"
         "  %1 = Load<Input> 0x1, 0x0\n"
         "  %2 = Add %0, cb0[20]\n"
         "  %3 = Add %2, 0x10\n"
         "  %4 = Add %0, 0x10\n"
         "  %5 = ShiftRightU32 %4, 0x2\n"
         "  %6 = Load<StorageBuffer> 0x1, 0x0, %5\n"
         "  Store<Output> 0x0, 0x0, %6\n"},
        {"the base word itself", [](GtsBench&, Operand*) { return Cb(0, 20); },
         "B0:\n"
         "  %0 = Load<Input> 0x0, 0x0\n"
         "  %1 = Load<Input> 0x1, 0x0\n"
         "  %2 = ShiftRightU32 0x0, 0x2\n"
         "  %3 = Load<StorageBuffer> 0x1, 0x0, %2\n"
         "  Store<Output> 0x0, 0x0, %3\n"},
        {"base plus constant",
         [](GtsBench& t, Operand*) {
             // Without a register the offset is the constant itself: byte 8 is shifted by 2 at run
             // time and reads word 2. The shift of two constants is left as it is here.
             return t.Def(Instruction::Add, {Cb(0, 20), C(8)});
         },
         "B0:\n"
         "  %0 = Load<Input> 0x0, 0x0\n"
         "  %1 = Load<Input> 0x1, 0x0\n"
         "  %2 = Add cb0[20], 0x8\n"
         "  %3 = ShiftRightU32 0x8, 0x2\n"
         "  %4 = Load<StorageBuffer> 0x1, 0x0, %3\n"
         "  Store<Output> 0x0, 0x0, %4\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GtsBench t;
        Operand* x = t.Input(0);
        Operand* high = t.Input(1);
        // The callback adds its definitions after the two inputs, so they are numbered from %2.
        // Callbacks that ignore x still leave both input loads in the dump.
        Operand* low = c.address(t, x);
        t.LoadAndOutput(low, high);
        t.RunPass();
        EXPECT_EQ(t.Dump(), c.expected);
        EXPECT_EQ(t.Buffers(), std::vector<std::string>{"1:0:20:0"});
        // The list still holds just its null entry, so the access was rewritten in place and no
        // helper was generated.
        EXPECT_EQ(t.functions.size(), 1u);
        t.ExpectExactUseSets();
    }
}

// Compilers build addresses in several steps; every constant added or subtracted on the way
// becomes part of the one offset.
TEST_F(GlobalToStorageTest, ChainsOfConstantsFoldIntoOneOffset) {
    // The expected word is (x + constants) >> 2, counted from the base of the buffer. The value of
    // the base does not enter into it.
    struct Case {
        const char* name;
        std::function<Operand*(GtsBench&, Operand* x)> address;
        std::uint32_t x;
        std::uint32_t word; // the buffer word the load reads
    };
    const Case cases[] = {
        {"(base + x + 8) - 5 as additions",
         [](GtsBench& t, Operand* x) {
             // With x = 0x11 the offset is 17 + 8 - 5 = 20 bytes, which is word 5. Dropping either
             // constant would show: 17 + 8 gives word 6 and 17 - 5 gives word 3.
             Operand* sum = t.Def(Instruction::Add, {Cb(0, 20), x});
             Operand* plus = t.Def(Instruction::Add, {sum, C(8)});
             return t.Def(Instruction::Add, {plus, C(-5)});
         },
         0x11, 5},
        {"(base + x + 8) - 5 with a subtraction",
         [](GtsBench& t, Operand* x) {
             // The same sum with the operands swapped and the last step as a subtraction. A
             // constant may be folded from either side of an addition, but from a subtraction here
             // only as the amount taken away.
             Operand* sum = t.Def(Instruction::Add, {x, Cb(0, 20)});
             Operand* plus = t.Def(Instruction::Add, {C(8), sum});
             return t.Def(Instruction::Subtract, {plus, C(5)});
         },
         0x11, 5},
        {"base + 16, then + 4",
         [](GtsBench& t, Operand*) {
             Operand* plus = t.Def(Instruction::Add, {Cb(0, 20), C(16)});
             return t.Def(Instruction::Add, {plus, C(4)});
         },
         0, 5},
        {"base + x + 16, then + 4, then - 40",
         [](GtsBench& t, Operand* x) {
             // 0x40 + 16 + 4 - 40 is 44 bytes, word 11. The constants alone add up to -20, so the
             // folded offset has to carry a negative value.
             Operand* sum = t.Def(Instruction::Add, {Cb(0, 20), x});
             Operand* plus = t.Def(Instruction::Add, {sum, C(16)});
             Operand* more = t.Def(Instruction::Add, {plus, C(4)});
             return t.Def(Instruction::Add, {more, C(-40)});
         },
         0x40, 11},
        {"the low word of a 64-bit sum whose carry another operation reads",
         [](GtsBench& t, Operand* x) {
             Operand* sum = t.Def(Instruction::Add, {Cb(0, 20), x});
             Operand* low = t.Def(Instruction::Add, {sum, C(12)});
             // The comparison keeps reading both sums after the load has stopped doing so. Folding
             // may therefore not change or remove them, and their uses have to stay exact. The
             // load itself is at byte 8 + 12 = 20, word 5.
             t.Def(Instruction::CompareLessU32, {low, sum});
             return low;
         },
         0x8, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GtsBench t;
        Operand* x = t.Input(0);
        Operand* high = t.Input(1);
        Operand* low = c.address(t, x);
        t.LoadAndOutput(low, high);
        t.RunPass();
        EXPECT_EQ(t.Buffers(), std::vector<std::string>{"1:0:20:0"});
        EXPECT_EQ(t.functions.size(), 1u);
        EXPECT_TRUE(t.accessor.LogLines.empty());
        t.ExpectExactUseSets();
        // Run the rewritten block: the load must index the word of byte x + the constants.
        std::vector<Shader::IR::Operation*> operations;
        // The casts hold because this single block has no phi nodes: every node in it was added as
        // an operation.
        for (Shader::IR::INode* node : t.blocks[0]->Operations()) {
            operations.push_back(static_cast<Shader::IR::Operation*>(node));
        }
        IrMachine machine;
        std::vector<std::uint32_t> loaded;
        // Input loads are told apart by their location, the first source: location 0 is x and
        // location 1 the high address word. A storage-buffer load has the sources binding, 0 and
        // word index, so the third one is recorded. The value returned for it does not matter, as
        // the output is not examined.
        machine.LoadHook = [&](const Shader::IR::Operation& operation, IrMachine::Values sources) {
            if (operation.StorageKind() == StorageKind::Input) {
                return sources[0] == 0 ? c.x : 0xAB;
            }
            EXPECT_EQ(operation.StorageKind(), StorageKind::StorageBuffer);
            loaded.push_back(static_cast<std::uint32_t>(sources[2]));
            return 0u;
        };
        machine.StoreHook = [](const Shader::IR::Operation&, IrMachine::Values) {};
        machine.Run(operations);
        // Comparing the whole vector checks the word and also that exactly one storage-buffer load
        // ran.
        EXPECT_EQ(loaded, std::vector<std::uint32_t>{c.word}) << t.Dump();
    }
}

// When a base may be unaligned, the buffer is bound from the base rounded down to the alignment.
// The offset is then the full address minus that rounded base, so x and 16 need not be separated.
// For base 0x1008 and x = 4 the address is 0x101C; less 0x1000 that is 0x1C, word 7. Using x + 16
// alone would give word 5, missing the 8 bytes lost by rounding.
TEST_F(GlobalToStorageTest, UnalignedHostsTakeTheOffsetFromTheAlignedBaseWhateverWasAdded) {
    accessor.HasUnalignedStorageBuffer = true;
    // An alignment of 16 gives the mask 0xFFFFFFF0 in the expected text. Both settings have to be
    // in place before the pass runs.
    accessor.StorageBufferOffsetAlignment = 16;
    Operand* x = Input(0);
    Operand* high = Input(1);
    Operand* sum = Def(Instruction::Add, {Cb(0, 20), x});
    Operand* low = Def(Instruction::Add, {sum, C(16)});
    LoadAndOutput(low, high);
    RunPass();
    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<Input> 0x0, 0x0\n"
                      "  %1 = Load<Input> 0x1, 0x0\n"
                      "  %2 = Add cb0[20], %0\n"
                      "  %3 = Add %2, 0x10\n"
                      "  %4 = BitwiseAnd cb0[20], 0xFFFFFFF0\n"
                      "  %5 = Subtract %3, %4\n"
                      "  %6 = ShiftRightU32 %5, 0x2\n"
                      "  %7 = Load<StorageBuffer> 0x1, 0x0, %6\n"
                      "  Store<Output> 0x0, 0x0, %7\n");
}

// Three accesses through three base words reserve bindings 1, 2 and 3 in program order. The
// address pair of an operation is replaced by binding, 0 and word index, and the sources behind it
// follow unchanged.
TEST_F(GlobalToStorageTest, StoresAndAtomicsKeepTheirDataAndMarkTheirBufferWritten) {
    Operand* x = Input(0);
    Operand* high = Input(1);
    Operand* value = Input(2);
    Operand* low0 = Def(Instruction::Add, {Cb(0, 8), x});
    LoadAndOutput(low0, high);
    Operand* low1 = Def(Instruction::Add, {Cb(1, 4), x});
    Op(Instruction::Store, StorageKind::GlobalMemory, nullptr, {low1, high, value});
    Operand* low2 = Def(Instruction::Add, {Cb(0, 12), x});
    Operand* old = L();
    // Here x is both part of the address and the value to compare with. Its use in the address
    // goes away while its use as data has to remain.
    Op(Instruction::AtomicCompareAndSwap, StorageKind::GlobalMemory, old, {low2, high, x, value});
    Output(old);
    RunPass();
    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<Input> 0x0, 0x0\n"
                      "  %1 = Load<Input> 0x1, 0x0\n"
                      "  %2 = Load<Input> 0x2, 0x0\n"
                      "  %3 = Add cb0[8], %0\n"
                      "  %4 = ShiftRightU32 %0, 0x2\n"
                      "  %5 = Load<StorageBuffer> 0x1, 0x0, %4\n"
                      "  Store<Output> 0x0, 0x0, %5\n"
                      "  %6 = Add cb1[4], %0\n"
                      "  %7 = ShiftRightU32 %0, 0x2\n"
                      "  Store<StorageBuffer> 0x2, 0x0, %7, %2\n"
                      "  %8 = Add cb0[12], %0\n"
                      "  %9 = ShiftRightU32 %0, 0x2\n"
                      "  %10 = AtomicCompareAndSwap<StorageBuffer> 0x3, 0x0, %9, %0, %2\n"
                      "  Store<Output> 0x0, 0x0, %10\n");
    // The load alone leaves flag 0 on word 8. The store and the compare-and-swap mark theirs as
    // written, and the second descriptor keeps slot 1 because its base came from constant buffer
    // 1.
    EXPECT_EQ(Buffers(), (std::vector<std::string>{"1:0:8:0", "2:1:4:1", "3:0:12:1"}));
    ExpectExactUseSets();
}

TEST_F(GlobalToStorageTest, CompareAndSwapOn64BitsKeepsBothWordPairsAndBothResults) {
    Operand* x = Input(0);
    Operand* high = Input(1);
    Operand* y = Input(2);
    Operand* low = Def(Instruction::Add, {Cb(0, 8), x});
    // The compare pair is (x, y) and the new pair (high, x), so the operands of the address return
    // as data. The rewrite has to go by position: the dump ends in %0, %2, %1, %0, which are those
    // four words in order.
    CompareAndSwap64(low, high, x, y, high, x);
    RunPass();
    std::string dump = Dump();
    EXPECT_NE(dump.find("  %5, %6 = AtomicCompareAndSwap<StorageBuffer> #3 0x1, 0x0, %4, %0, %2, %1, %0\n"
                        "  Store<Output> 0x0, 0x0, %5\n"
                        "  Store<Output> 0x0, 0x1, %6\n"),
              std::string::npos)
        << dump;
    EXPECT_EQ(dump.find("GlobalMemory"), std::string::npos) << dump;
    EXPECT_EQ(Buffers(), std::vector<std::string>{"1:0:8:1"});
    ExpectExactUseSets();
}

// With a single known buffer the helper needs just the byte offset, so calls pass %0 and not the
// address pair. A storage-buffer load reads a whole word, and the helper picks the bits out of it.
TEST_F(GlobalToStorageTest, SmallLoadsCallAHelperThatShiftsAndMasksTheWord) {
    Operand* x = Input(0);
    Operand* high = Input(1);
    Operand* low = Def(Instruction::Add, {Cb(0, 20), x});
    // Five loads in four kinds: the first two are equal and both call helper 1. The signed and
    // unsigned forms differ in how they widen the value, so each has its own helper.
    LoadAndOutput(low, high, StorageKind::GlobalMemoryU8);
    LoadAndOutput(low, high, StorageKind::GlobalMemoryU8);
    LoadAndOutput(low, high, StorageKind::GlobalMemoryS8);
    LoadAndOutput(low, high, StorageKind::GlobalMemoryU16);
    LoadAndOutput(low, high, StorageKind::GlobalMemoryS16);
    RunPass();

    // Equal accesses share one helper.
    EXPECT_EQ(HelperNames(),
              (std::vector<std::string>{"LoadU8_c0o20", "LoadS8_c0o20", "LoadU16_c0o20", "LoadS16_c0o20"}));
    std::string dump = Dump();
    EXPECT_NE(dump.find("  %3 = Call 0x1, %0\n"
                        "  %4 = Copy %3\n"
                        "  Store<Output> 0x0, 0x0, %4\n"
                        "  %5 = Call 0x1, %0\n"),
              std::string::npos)
        << dump;
    // At byte offset 5 the word index is 1 and the shift is (5 & 3) * 8 = 8. The word 0xFE017F80
    // shifted right by 8 and masked with 0xFF gives 0x7F.
    EXPECT_EQ(TestKit::IrDump::Dump(*functions[1]), "B0:\n"
                                                    "  %0 = ShiftRightU32 arg0, 0x2\n"
                                                    "  %1 = Load<StorageBuffer> 0x1, 0x0, %0\n"
                                                    "  %2 = BitwiseAnd arg0, 0x3\n"
                                                    "  %3 = ShiftLeft %2, 0x3\n"
                                                    "  %4 = ShiftRightU32 %1, %3\n"
                                                    "  %5 = BitwiseAnd %4, 0xFF\n"
                                                    "  Return %5\n");
    EXPECT_TRUE(functions[1]->ReturnsValue());
    EXPECT_EQ(functions[1]->InArgumentsCount(), 1);

    struct Case {
        std::int32_t helper;
        std::uint32_t byteOffset;
        std::uint32_t expected;
    };
    // Bytes 4 to 7 of the test word are 0x80, 0x7F, 0x01 and 0xFE. Byte 4 read as signed becomes
    // 0xFFFFFF80, while the signed halfword there is 0x7F80 and stays positive. The halfword at
    // byte 6 is 0xFE01, widened to 0xFFFFFE01.
    const Case cases[] = {
        {1, 4, 0x80},       {1, 5, 0x7F},   {1, 7, 0xFE},   {2, 4, 0xFFFFFF80}, {2, 5, 0x7F},
        {2, 7, 0xFFFFFFFE}, {3, 4, 0x7F80}, {3, 6, 0xFE01}, {4, 4, 0x7F80},     {4, 6, 0xFFFFFE01},
    };
    for (const Case& c : cases) {
        WordMemory memory;
        IrMachine interpreter = memory.Machine(functions);
        // The key is binding 1, 0 and word 1. The byte offsets used are from 4 to 7 and so all
        // read this word.
        memory.Words[{StorageKind::StorageBuffer, Sb{1, 0, 1}}] = 0xFE017F80;
        EXPECT_EQ(CallHelper(interpreter, c.helper, {c.byteOffset}), c.expected)
            << functions[static_cast<std::size_t>(c.helper)]->Name() << " at byte " << c.byteOffset;
    }
}

// A narrow store has to change part of a word that other invocations may write at the same time.
// The helper therefore loads the word, inserts its bits and swaps the result in, starting over
// when the word is no longer the one it loaded.
TEST_F(GlobalToStorageTest, SmallStoresInsertTheirBitsAndRetryWhenTheWordChanged) {
    Operand* x = Input(0);
    Operand* high = Input(1);
    Operand* value = Input(2);
    Operand* low = Def(Instruction::Add, {Cb(0, 20), x});
    Op(Instruction::Store, StorageKind::GlobalMemoryS16, nullptr, {low, high, value});
    Op(Instruction::Store, StorageKind::GlobalMemoryU8, nullptr, {low, high, value});
    RunPass();
    EXPECT_EQ(HelperNames(), (std::vector<std::string>{"StoreS16_c0o20", "StoreU8_c0o20"}));
    EXPECT_FALSE(functions[1]->ReturnsValue());
    // The inputs are the byte offset and the value. The buffer is fixed inside the helper, so no
    // address pair is passed.
    EXPECT_EQ(functions[1]->InArgumentsCount(), 2);
    EXPECT_EQ(Buffers(), std::vector<std::string>{"1:0:20:1"});
    // The store itself is gone; only the call remains.
    EXPECT_EQ(Dump().find("GlobalMemory"), std::string::npos) << Dump();

    struct Case {
        std::int32_t helper;
        std::uint32_t byteOffset;
        std::uint32_t value;
        std::uint32_t expected;
    };
    // The word starts as 0x11223344. The halfword at byte 8 replaces the low half, giving
    // 0x1122ABCD, and the one at byte 10 the high half. Bits of the value above the stored width
    // are dropped: 0x1FF stored as a byte at offset 9 writes 0xFF and leaves byte 10 alone.
    const Case cases[] = {
        {1, 8, 0xFFFFABCD, 0x1122ABCD},
        {1, 10, 0xFFFFABCD, 0xABCD3344},
        {2, 9, 0x1FF, 0x1122FF44},
        {2, 11, 0xEE, 0xEE223344},
    };
    for (const Case& c : cases) {
        WordMemory memory;
        IrMachine interpreter = memory.Machine(functions);
        const auto word = std::make_pair(StorageKind::StorageBuffer, Sb{1, 0, 2});
        memory.Words[word] = 0x11223344;
        // Another invocation changes a byte we do not own between our load and our swap.
        bool raced = false;
        // The change happens once, before the first swap. Repeating it before every swap would
        // make each retry fail as well, and the helper would not finish.
        memory.BeforeAtomicHook = [&](StorageKind, const Sb&) {
            if (!raced) {
                raced = true;
                // The flipped byte lies outside the stored bits. A store at the start of the word
                // covers at most its low half, so the top byte is flipped; the stores at bytes 1,
                // 2 and 3 of the word do not touch the lowest byte, so that one is flipped.
                std::uint32_t other = (c.byteOffset & 3) == 0 ? 0xFF000000u : 0x000000FFu;
                memory.Words[word] ^= other;
            }
        };
        interpreter.Call(c.helper, {c.byteOffset, c.value});
        std::uint32_t otherBits = (c.byteOffset & 3) == 0 ? 0xFF000000u : 0x000000FFu;
        // Both writes have to survive. For the halfword at byte 8 the result is 0x1122ABCD with
        // its top byte flipped, 0xEE22ABCD; swapping in the word built from the first load would
        // have undone the flip.
        EXPECT_EQ(memory.Words[word], c.expected ^ otherBits) << "byte " << c.byteOffset;
    }
}

// The same program is translated for two languages. For SPIR-V the signed operations stay inline
// on the storage buffer, and for GLSL each becomes a helper with its own name.
TEST_F(GlobalToStorageTest, SignedMinimumAndMaximumStayNativeOnlyForSpirv) {
    for (TargetLanguage language : {TargetLanguage::Spirv, TargetLanguage::Glsl}) {
        GtsBench t;
        Operand* x = t.Input(0);
        Operand* high = t.Input(1);
        Operand* low = t.Def(Instruction::Add, {Cb(0, 20), x});
        Operand* minimum = L();
        t.Op(Instruction::AtomicMinS32, StorageKind::GlobalMemory, minimum, {low, high, x});
        t.Output(minimum);
        Operand* maximum = L();
        t.Op(Instruction::AtomicMaxS32, StorageKind::GlobalMemory, maximum, {low, high, x});
        t.Output(maximum);
        t.RunPass(language);

        if (language == TargetLanguage::Spirv) {
            EXPECT_TRUE(t.HelperNames().empty());
            EXPECT_NE(t.Dump().find("AtomicMinS32<StorageBuffer> 0x1, 0x0, "), std::string::npos) << t.Dump();
            EXPECT_NE(t.Dump().find("AtomicMaxS32<StorageBuffer> 0x1, 0x0, "), std::string::npos) << t.Dump();
            continue;
        }
        ASSERT_EQ(t.HelperNames(), (std::vector<std::string>{"AtomicMinS32_c0o20", "AtomicMaxS32_c0o20"}));
        const auto word = std::make_pair(StorageKind::StorageBuffer, Sb{1, 0, 3});
        WordMemory memory;
        IrMachine interpreter = memory.Machine(t.functions);
        memory.Words[word] = 5;
        // Byte 12 is word 3. The minimum of 5 and -3 is -3, and the helper returns the old 5. An
        // unsigned comparison would have kept 5, since 0xFFFFFFFD is larger.
        EXPECT_EQ(t.CallHelper(interpreter, 1, {12, 0xFFFFFFFD}), 5u);
        EXPECT_EQ(memory.Words[word], 0xFFFFFFFDu);
        // The maximum of -3 and 7 is 7, again just when compared as signed. The returned word is
        // the -3 that the first call left, so the order of the two calls matters.
        EXPECT_EQ(t.CallHelper(interpreter, 2, {12, 7}), 0xFFFFFFFDu);
        EXPECT_EQ(memory.Words[word], 7u);
        // Calls refer to helpers by number, so the text would appear here only if an atomic
        // operation were still in the shader itself.
        EXPECT_EQ(t.Dump().find("Atomic"), std::string::npos) << t.Dump();
    }
}

// The pass throws on an atomic whose storage kind is narrower than a word, even though the buffer
// of the address is known. FailureOf turns the exception into text to compare.
TEST_F(GlobalToStorageTest, AtomicsOnSmallGlobalMemoryAreNotImplemented) {
    Operand* x = Input(0);
    Operand* high = Input(1);
    Operand* low = Def(Instruction::Add, {Cb(0, 20), x});
    Op(Instruction::AtomicAdd, StorageKind::GlobalMemoryU16, L(), {low, high, x});
    EXPECT_EQ(FailureOf([&] { RunPass(); }), "NotImplementedException: The method or operation is not implemented.");
}

// B0 branches to B1 or B2, which form the address from different buffers; B3 joins them.
class GlobalToStorageMultiTest : public GlobalToStorageTest {
public:
    Operand* x = nullptr;
    Operand* high = nullptr;
    // The low address word after the join, which a test uses alone or with more constants added.
    // It and the other members are null until BuildJoin has run.
    Operand* joined = nullptr;
    BasicBlock* join = nullptr;

    // Has to come first in a test, as it creates the entry block that holds both inputs. The join
    // is the block created last, so operations added afterwards land behind the phi. The second
    // path has its operands swapped and adds 4, so the two addresses differ in base, form and
    // constant.
    void BuildJoin(std::int32_t wordA, std::int32_t wordB) {
        BasicBlock* entry = NewBlock();
        x = Input(0);
        high = Input(1);
        BasicBlock* a = NewBlock();
        Operand* lowA = Def(Instruction::Add, {Cb(0, wordA), x});
        BasicBlock* b = NewBlock();
        Operand* sumB = Def(Instruction::Add, {x, Cb(0, wordB)});
        Operand* lowB = Def(Instruction::Add, {sumB, C(4)});
        join = NewBlock();
        entry->SetNext(a);
        entry->SetBranch(b);
        a->SetBranch(join);
        b->SetNext(join);
        joined = L();
        Phi(join, joined, {{a, lowA}, {b, lowB}});
    }
};

// The first path uses word 12 and the second word 8, yet the name lists 8 before 12. Sorting makes
// the helper independent of the order of the paths. The load and the store get separate helpers
// but share the two buffers.
TEST_F(GlobalToStorageMultiTest, APhiOfTwoBasesCallsAHelperCheckingEachBufferInSortedOrder) {
    BuildJoin(12, 8);
    LoadAndOutput(joined, high);
    Operand* value = Input(2);
    Op(Instruction::Store, StorageKind::GlobalMemory, nullptr, {joined, high, value});
    RunPass();

    EXPECT_EQ(HelperNames(), (std::vector<std::string>{"LoadMulti_c0o8_c0o12", "StoreMulti_c0o8_c0o12"}));
    // Reserved while the first helper is generated, in the helper's order.
    EXPECT_EQ(Buffers(), (std::vector<std::string>{"1:0:8:1", "2:0:12:1"}));
    // Which buffer is meant is known at run time only, so the helper takes the full address pair.
    // The store adds its value as a third input.
    EXPECT_EQ(functions[1]->InArgumentsCount(), 2);
    EXPECT_EQ(functions[2]->InArgumentsCount(), 3);
    std::string dump = Dump();
    EXPECT_TRUE(dump.ends_with("B3:\n"
                               "  %5 = Phi [B1: %2], [B2: %4]\n"
                               "  %6 = Call 0x1, %5, %1\n"
                               "  %7 = Copy %6\n"
                               "  Store<Output> 0x0, 0x0, %7\n"
                               "  %8 = Load<Input> 0x2, 0x0\n"
                               "  Call 0x2, %5, %1, %8\n"))
        << dump;

    struct Case {
        std::uint32_t low;
        std::uint32_t high;
        std::uint32_t expected;
    };
    // The helper reads word k of binding b as b << 28 | k; buffer 2 is bound from 0x2000.
    const Case cases[] = {
        {0xFFFFFF04, 0xAA, 0x10000001}, {0x00000010, 0xAB, 0x10000044}, {0x000000FC, 0xAB, 0x1000007F},
        {0x00000100, 0xAB, 0},          {0x00000010, 0xAA, 0},          {0xFFFFFF04, 0xAB, 0},
        {0x00002008, 0xAB, 0x20000002}, {0x00002044, 0xAB, 0x20000011}, {0x00002048, 0xAB, 0},
        {0x00002004, 0xAB, 0},          {0x00002010, 0xAC, 0},
    };
    // 0xAB:00000010 lies 0x110 bytes into the first buffer, word 0x44, and 0xAB:000000FC is its
    // last word, 0x7F. For the second buffer 0x2044 gives 0x44 bytes from 0x2000, word 0x11.
    // Address 0x2004 is inside the bound range but below the buffer's own base of 0x2008, so it
    // reads 0, as does 0x2048, the first address past the end.
    for (const Case& c : cases) {
        WordMemory memory;
        IrMachine interpreter = memory.Machine(functions);
        TwoBuffers(interpreter);
        // Answers only storage-buffer loads with a three-part address. The top four bits of the
        // value name the binding and the rest the word, so 0x20000011 is word 17 of binding 2.
        memory.LoadHook = [](StorageKind kind, const Sb& address) -> std::optional<std::uint32_t> {
            if (kind != StorageKind::StorageBuffer || address.size() != 3) {
                return std::nullopt;
            }
            return (address[0] << 28) | address[2];
        };
        EXPECT_EQ(CallHelper(interpreter, 1, {c.low, c.high}), c.expected) << std::hex << c.low << ":" << c.high;
    }

    WordMemory memory;
    IrMachine interpreter = memory.Machine(functions);
    TwoBuffers(interpreter);
    // 0x2010 is 0x10 bytes from 0x2000, so the value goes to word 4 of binding 2. The store to
    // 0x3000 lies in neither buffer and leaves no trace in the list.
    interpreter.Call(2, {0x2010, 0xAB, 0x55});
    interpreter.Call(2, {0x3000, 0xAB, 0x66});
    EXPECT_EQ(memory.Stores, std::vector<std::string>{"StorageBuffer[2, 0, 4] = 0x55"});
}

// The atomic has no destination because the program does not want the old value. The helper then
// returns nothing, and the call in the shader has no result either.
TEST_F(GlobalToStorageMultiTest, AReductionThroughAPhiCallsAHelperThatReturnsNothing) {
    BuildJoin(8, 12);
    Op(Instruction::AtomicAdd, StorageKind::GlobalMemory, nullptr, {joined, high, x});
    RunPass();
    ASSERT_EQ(HelperNames(), std::vector<std::string>{"AtomicAddMulti_c0o8_c0o12"});
    EXPECT_FALSE(functions[1]->ReturnsValue());
    std::string body = TestKit::IrDump::Dump(*functions[1]);
    EXPECT_NE(body.find("AtomicAdd<StorageBuffer>"), std::string::npos) << body;
    // Looks for a return with an operand. A plain return without one is allowed.
    EXPECT_EQ(body.find("Return %"), std::string::npos) << body;
    EXPECT_TRUE(Dump().ends_with("  Call 0x1, %5, %1, %0\n")) << Dump();

    WordMemory memory;
    IrMachine interpreter = memory.Machine(functions);
    TwoBuffers(interpreter);
    memory.Words[{StorageKind::StorageBuffer, Sb{2, 0, 3}}] = 40;
    // The address 0x200C is 0xC bytes from 0x2000, word 3 of binding 2, where 40 + 2 makes 42.
    interpreter.Call(1, {0x2008 + 4, 0xAB, 2});
    EXPECT_EQ((memory.Words[{StorageKind::StorageBuffer, Sb{2, 0, 3}}]), 42u);
}

// A helper returns a single value, so the low old word is the return value and the high one leaves
// through an output argument. The call in the shader shows both as destinations, %7 and %8.
TEST_F(GlobalToStorageMultiTest, A64BitCompareAndSwapThroughAPhiHandsItsHighWordOutOfTheHelper) {
    BuildJoin(8, 12);
    Operand* y = Input(2);
    CompareAndSwap64(joined, high, x, y, high, x);
    RunPass();
    ASSERT_EQ(HelperNames(), std::vector<std::string>{"AtomicCompareAndSwapMulti_c0o8_c0o12"});
    EXPECT_EQ(functions[1]->InArgumentsCount(), 6);
    EXPECT_EQ(functions[1]->OutArgumentsCount(), 1);
    std::string dump = Dump();
    EXPECT_NE(dump.find("  %7, %8 = Call 0x1, %5, %1, %0, %6, %1, %0\n"
                        "  Store<Output> 0x0, 0x0, %7\n"
                        "  Store<Output> 0x0, 0x1, %8\n"),
              std::string::npos)
        << dump;
    ExpectExactUseSets();

    // Buffer 2 is bound from 0x2000: its pair at words 2 and 3 is at 0x2008 + 8.
    struct Case {
        std::uint32_t low, compareLow, compareHigh;
        std::uint32_t oldLow, oldHigh; // returned
        bool swaps;
    };
    // The swap needs both words to match: the second case differs in the high word and the third
    // in the low one, and both still return the old pair. Address 0x3010 lies in no buffer, so
    // both returned words are 0 and memory stays as it was.
    const Case cases[] = {
        {0x2010, 0x11, 0x22, 0x11, 0x22, true},
        {0x2010, 0x11, 0x23, 0x11, 0x22, false},
        {0x2010, 0x12, 0x22, 0x11, 0x22, false},
        {0x3010, 0x11, 0x22, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.low << " " << c.compareLow << ":" << c.compareHigh);
        WordMemory memory;
        IrMachine interpreter = memory.Machine(functions);
        TwoBuffers(interpreter);
        // Counted from 0x2000, where the binding starts, address 0x2010 is word 4, so the pair
        // sits at words 4 and 5.
        memory.Words[{StorageKind::StorageBuffer, Sb{2, 0, 4}}] = 0x11;
        memory.Words[{StorageKind::StorageBuffer, Sb{2, 0, 5}}] = 0x22;
        IrMachine::Result result = interpreter.Call(1, {c.low, 0xAB, c.compareLow, c.compareHigh, 0x55, 0x66});
        EXPECT_EQ(result.ReturnValue, c.oldLow);
        // The six inputs come first and the output argument last, at index 6. The size has to be
        // right before that index is read.
        ASSERT_EQ(result.Arguments.size(), 7u);
        EXPECT_EQ(result.Arguments[6], c.oldHigh);
        EXPECT_EQ((memory.Words[{StorageKind::StorageBuffer, Sb{2, 0, 4}}]), c.swaps ? 0x55u : 0x11u);
        EXPECT_EQ((memory.Words[{StorageKind::StorageBuffer, Sb{2, 0, 5}}]), c.swaps ? 0x66u : 0x22u);
    }
}

// The search goes through the addition and the subtraction to the phi and on to both bases. The
// constants need not be folded here, because the helper receives the finished address and compares
// that with the buffers.
TEST_F(GlobalToStorageMultiTest, ConstantsAddedAfterThePhiStillFindEveryBuffer) {
    BuildJoin(12, 8);
    Operand* plus = Def(Instruction::Add, {joined, C(16)});
    Operand* low = Def(Instruction::Subtract, {plus, C(4)});
    LoadAndOutput(low, high);
    RunPass();
    EXPECT_EQ(HelperNames(), std::vector<std::string>{"LoadMulti_c0o8_c0o12"});
    EXPECT_TRUE(accessor.LogLines.empty());

    WordMemory memory;
    IrMachine interpreter = memory.Machine(functions);
    TwoBuffers(interpreter);
    memory.LoadHook = [](StorageKind kind, const Sb& address) -> std::optional<std::uint32_t> {
        if (kind != StorageKind::StorageBuffer || address.size() != 3) {
            return std::nullopt;
        }
        return (address[0] << 28) | address[2];
    };
    // The helper measures from the buffer base rounded down to the host alignment, 0x2000.
    EXPECT_EQ(CallHelper(interpreter, 1, {0x2008 + 12, 0xAB}), 0x20000005u);
}

// A branch skips the address arithmetic on one path, so the register reaches the access through a
// phi of its value and an undefined one. The base behind the phi names the buffer, but an offset
// computed on the other path only is not there at the access: the access checks the address
// against the buffer at run time. An offset taken after the phi is the access's own and stays.
TEST_F(GlobalToStorageTest, AnOffsetComputedOnOnePathOnlyIsNotUsedWhereTheAccessIs) {
    struct Case {
        const char* name;
        bool offsetAfterPhi;
        std::vector<std::string> helpers;
    };
    // The first case expects a helper although just one buffer is possible. The second expects
    // none, because the phi itself is the offset and it is available where the load stands.
    const Case cases[] = {
        {"the address computed on one path", false, {"LoadMulti_c0o20"}},
        {"the offset from a phi added to the base", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GtsBench t;
        BasicBlock* entry = t.NewBlock();
        Operand* x = t.Input(0);
        Operand* high = t.Input(1);
        BasicBlock* skipped = t.NewBlock();
        Operand* scaled = t.Def(Instruction::ShiftLeft, {x, C(2)});
        // Decides on which side of the join the base is added. Added on the skipped path, the
        // scaled value is an offset that the other path never computed, so an inline load after
        // the join could not use it.
        Operand* address = c.offsetAfterPhi ? scaled : t.Def(Instruction::Add, {scaled, Cb(0, 20)});
        BasicBlock* join = t.NewBlock();
        entry->SetNext(skipped);
        entry->SetBranch(join);
        skipped->SetNext(join);
        Operand* joined = L();
        // The entry jumps past the arithmetic, so the phi has no value to take from there. That
        // undefined source names no buffer, and the search still has to accept word 20 from the
        // other one.
        t.Phi(join, joined, {{entry, Shader::IR::OperandHelper::Undefined()}, {skipped, address}});
        Operand* low = c.offsetAfterPhi ? t.Def(Instruction::Add, {joined, Cb(0, 20)}) : joined;
        t.LoadAndOutput(low, high);
        t.RunPass();
        EXPECT_EQ(t.HelperNames(), c.helpers);
        EXPECT_EQ(t.Buffers(), std::vector<std::string>{"1:0:20:0"});
        EXPECT_TRUE(t.accessor.LogLines.empty());
        t.ExpectExactUseSets();
    }
}

// An array of buffers indexed at run time: the base address is loaded from constant buffer 0 at
// byte (index scaled) + 0x130, as LDC splits it into a vector and an element index, and gid * 4 is
// added to it.
class PickedBench : public GtsBench {
public:
    // The address words of the buffer the scaled index picks, plus x.
    std::pair<Operand*, Operand*> PickedAddress(Operand* scaled, Operand* x, std::int32_t arrayAt = 0x130) {
        // Asking for the binding reserves binding 1 for constant buffer 0, which is why storage
        // buffers start at 2 in the tests that use this address.
        Operand* binding = C(resources.GetConstantBufferBinding(0));
        Operand* byteOffset = Def(Instruction::Add, {scaled, C(arrayAt)});
        Operand* word = Def(Instruction::ShiftRightU32, {byteOffset, C(2)});
        Operand* words[2];
        for (Operand*& loaded : words) {
            // The first pass reads the low address word and the second the word after it. For a
            // scaled index of 0 and 0x130 that is word 76, vector 19 element 0, and then word 77,
            // element 1.
            Operand* at = &loaded == &words[0] ? word : Def(Instruction::Add, {word, C(1)});
            Operand* vector = Def(Instruction::ShiftRightU32, {at, C(2)});
            Operand* element = Def(Instruction::BitwiseAnd, {at, C(3)});
            loaded = Def(Instruction::Load, {binding, C(0), vector, element}, StorageKind::ConstantBuffer);
        }
        // x is added to the low word alone and no carry goes into the high one, which is returned
        // as loaded.
        return {Def(Instruction::Add, {words[0], x}), words[1]};
    }

    // Builds the helper name expected for evenly spaced candidates: 76, 4 and 2 give
    // "LoadMulti_c0o76_c0o80".
    static std::string Candidates(std::int32_t first, std::int32_t stride, std::int32_t count) {
        std::string name = "LoadMulti";
        for (std::int32_t k = 0; k < count; k++) {
            name += "_c0o" + std::to_string(first + stride * k);
        }
        return name;
    }
};

class GlobalToStoragePickedTest : public ::testing::Test, public PickedBench {};

// The base word is not a constant here, so the pass works out which words the run-time offset can
// reach. It needs a scale, which gives the distance between descriptors, and a bound, which gives
// their number; without a bound the number is limited by the storage buffers or by the end of the
// constant buffer.
TEST_F(GlobalToStoragePickedTest, TheCandidatesAreTheDescriptorsTheBoundedScaledIndexReaches) {
    struct Case {
        const char* name;
        std::function<Operand*(GtsBench&, Operand* index)> scaled;
        std::int32_t arrayAt;
        std::int32_t first;
        std::int32_t stride;
        std::int32_t count;
    };
    const Case cases[] = {
        {"bounded by a minimum, scaled by a shift",
         [](GtsBench& t, Operand* index) {
             // The index is at most 3, so the byte offsets are 0, 16, 32 and 48. Added to 0x130
             // they reach words 76, 80, 84 and 88.
             Operand* bounded = t.Def(Instruction::MinimumU32, {index, C(3)});
             return t.Def(Instruction::ShiftLeft, {bounded, C(4)});
         },
         0x130, 76, 4, 4},
        {"masked, scaled by a multiply",
         [](GtsBench& t, Operand* index) {
             // The mask leaves 0 or 1 and the scale is 32 bytes, so words 76 and 84 are reached.
             // The scale is the first operand of the multiplication here.
             Operand* bounded = t.Def(Instruction::BitwiseAnd, {index, C(1)});
             return t.Def(Instruction::Multiply, {C(32), bounded});
         },
         0x130, 76, 8, 2},
        {"without a bound: as many as a shader may have storage buffers",
         [](GtsBench& t, Operand* index) {
             return t.Def(Instruction::ShiftLeft, {index, C(4)});
         },
         0x130, 76, 4, 16},
        {"without a bound near the end of the constant buffer",
         [](GtsBench& t, Operand* index) {
             // 0xFFD0 is word 0x3FF4. Steps of four words reach 0x3FF8 and 0x3FFC, and the next
             // one, 0x4000, is past the end of a 64 KiB constant buffer, so three candidates
             // remain instead of sixteen.
             return t.Def(Instruction::ShiftLeft, {index, C(4)});
         },
         0xFFD0, 0x3FF4, 4, 3},
        {"a stride of two words reaches every even word",
         [](GtsBench& t, Operand* index) {
             // Steps of 8 bytes reach words 76, 78 and 80. Candidates may lie closer together than
             // a whole descriptor of low, high and size.
             Operand* bounded = t.Def(Instruction::MinimumU32, {index, C(2)});
             return t.Def(Instruction::ShiftLeft, {bounded, C(3)});
         },
         0x130, 76, 2, 3},
        // Constants arrive as their 32-bit patterns: -16 is 0xFFFFFFF0, and only the sums modulo
        // 2^32 name words.
        {"a negative constant added to the scaled index",
         [](GtsBench& t, Operand* index) {
             // Index 0 gives 0x140 - 16 = 0x130, word 76, and index 13 gives 0x200, word 128. That
             // makes 14 candidates, the last being 76 + 4 * 13.
             Operand* bounded = t.Def(Instruction::MinimumU32, {index, C(13)});
             Operand* scaled = t.Def(Instruction::ShiftLeft, {bounded, C(4)});
             return t.Def(Instruction::Add, {scaled, C(-16)});
         },
         0x140, 76, 4, 14},
        {"a negative constant added before the scaling",
         [](GtsBench& t, Operand* index) {
             // The index minus 1 runs from -1 to 2, so the scaled offset starts at -16. With 0x140
             // added the first byte is again 0x130, word 76.
             Operand* bounded = t.Def(Instruction::MinimumU32, {index, C(3)});
             Operand* lowered = t.Def(Instruction::Add, {C(-1), bounded});
             return t.Def(Instruction::ShiftLeft, {lowered, C(4)});
         },
         0x140, 76, 4, 4},
        {"a negative load offset",
         [](GtsBench& t, Operand* index) {
             // 0x150 is added in the program and -0x20 at the load. Together they are 0x130, so
             // both constants have to be summed before the first word is known.
             Operand* bounded = t.Def(Instruction::BitwiseAnd, {index, C(3)});
             Operand* scaled = t.Def(Instruction::ShiftLeft, {bounded, C(4)});
             return t.Def(Instruction::Add, {scaled, C(0x150)});
         },
         -0x20, 76, 4, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PickedBench t;
        Operand* index = t.Input(0);
        Operand* x = t.Input(1);
        auto [low, high] = t.PickedAddress(c.scaled(t, index), x, c.arrayAt);
        t.LoadAndOutput(low, high);
        t.RunPass();
        EXPECT_EQ(t.HelperNames(), std::vector<std::string>{Candidates(c.first, c.stride, c.count)});
        EXPECT_TRUE(t.accessor.LogLines.empty());
        // Each candidate reserves one storage buffer, whether or not the index picks it at run
        // time.
        EXPECT_EQ(t.Buffers().size(), static_cast<std::size_t>(c.count));
        t.ExpectExactUseSets();
    }
}

// The index is limited to 1, so words 76 and 80 are the two candidates. The helper ignores the
// index and compares the address it is given with the range of each candidate.
TEST_F(GlobalToStoragePickedTest, TheHelperReadsTheBufferTheAddressLiesInAndZeroOutsideThemAll) {
    Operand* index = Input(0);
    Operand* x = Input(1);
    Operand* bounded = Def(Instruction::MinimumU32, {index, C(1)});
    auto [low, high] = PickedAddress(Def(Instruction::ShiftLeft, {bounded, C(4)}), x);
    LoadAndOutput(low, high);
    RunPass();
    ASSERT_EQ(HelperNames(), std::vector<std::string>{"LoadMulti_c0o76_c0o80"});
    // Binding 1 is constant buffer 0's.
    EXPECT_EQ(Buffers(), (std::vector<std::string>{"2:0:76:0", "3:0:80:0"}));

    struct Case {
        std::uint32_t low;
        std::uint32_t expected;
    };
    // Binding 2 at 0x1000 of 64 bytes, binding 3 at 0x2000 of 16 bytes, both with high word 0xAB; the
    // helper reads word k of binding b as b << 28 | k.
    const Case cases[] = {{0x1000, 0x20000000}, {0x103C, 0x2000000F}, {0x1040, 0},
                          {0x2008, 0x30000002}, {0x2010, 0},          {0x0FFC, 0}};
    // 0x103C is the last word of the first buffer, 0x3C bytes in, word 15; 0x1040 is one past its
    // end and 0x0FFC just below its start. The second buffer holds 16 bytes, so 0x2008 reads word
    // 2 and 0x2010 already reads 0. Both bases are multiples of 16, so rounding down changes
    // nothing.
    for (const Case& c : cases) {
        WordMemory memory;
        IrMachine interpreter = memory.Machine(functions);
        interpreter.ConstantBuffers = {{{0, 76}, 0x1000}, {{0, 77}, 0xAB}, {{0, 78}, 64},
                                       {{0, 80}, 0x2000}, {{0, 81}, 0xAB}, {{0, 82}, 16}};
        memory.LoadHook = [](StorageKind kind, const Sb& address) -> std::optional<std::uint32_t> {
            if (kind != StorageKind::StorageBuffer || address.size() != 3) {
                return std::nullopt;
            }
            return (address[0] << 28) | address[2];
        };
        EXPECT_EQ(CallHelper(interpreter, 1, {c.low, 0xAB}), c.expected) << std::hex << c.low;
    }
}

// The buffers the program surely uses are reserved first, wherever their accesses stand; the
// candidates take the storage buffers left, and the ones left out are noted.
TEST_F(GlobalToStoragePickedTest, CandidatesTakeOnlyTheStorageBuffersLeftByTheFixedOnes) {
    Operand* index = Input(0);
    Operand* x = Input(1);
    auto [low, high] = PickedAddress(Def(Instruction::ShiftLeft, {index, C(4)}), x);
    LoadAndOutput(low, high);
    // This access stands after the picked one, yet its buffer gets the first storage-buffer
    // binding.
    Operand* fixed = Def(Instruction::Add, {Cb(0, 8), x});
    Operand* value = Input(2);
    Op(Instruction::Store, StorageKind::GlobalMemory, nullptr, {fixed, high, value});
    RunPass();

    std::vector<std::string> buffers = Buffers();
    // The unbounded index gives 16 candidates from word 76 to word 136. One storage buffer is
    // taken by word 8, so 15 remain: the last candidate kept is 76 + 4 * 14 = 132 at binding 17,
    // and word 136 is left out and logged.
    ASSERT_EQ(buffers.size(), 16u);
    EXPECT_EQ(buffers.front(), "2:0:8:1");
    EXPECT_EQ(buffers.back(), "17:0:132:0");
    EXPECT_EQ(HelperNames(), std::vector<std::string>{Candidates(76, 4, 15)});
    EXPECT_EQ(accessor.LogLines,
              std::vector<std::string>{"Storage buffers left out of global memory operation \"Load\": 1 of the 16 "
                                       "its address may point into have no storage buffer left."});
    ExpectExactUseSets();
}

// The offset is followed, but no word it reaches can hold the low half of an address: the note
// says so, and an address computed that way lies in no buffer, so it reads 0.
TEST_F(GlobalToStoragePickedTest, AnOffsetReachingNoBaseWordIsNoted) {
    // The expected note is the same for every case. The cases differ in whether another buffer is
    // left for a helper to check.
    struct Case {
        const char* name;
        std::int32_t arrayAt;
        std::function<Operand*(PickedBench&, Operand* index)> scaled;
        // Through a phi that joins it with the address of the buffer at word 8.
        bool joined;
        std::vector<std::string> helpers;
    };
    auto bounded = [](PickedBench& t, Operand* index) {
        Operand* bound = t.Def(Instruction::MinimumU32, {index, C(3)});
        return t.Def(Instruction::ShiftLeft, {bound, C(4)});
    };
    auto unbounded = [](PickedBench& t, Operand* index) { return t.Def(Instruction::ShiftLeft, {index, C(4)}); };
    // 0x134 is word 77 and steps of four words keep it odd: 77, 81, 85, 89. 0xFFF8 is word 0x3FFE,
    // which is even, but the size word of a descriptor there would be word 0x4000, past the end of
    // a 64 KiB constant buffer.
    const Case cases[] = {
        {"bounded, every word odd", 0x134, bounded, false, {}},
        {"without a bound, past the end of the constant buffer", 0xFFF8, unbounded, false, {}},
        {"every word odd, beside a fixed buffer", 0x134, bounded, true, {"LoadMulti_c0o8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PickedBench t;
        BasicBlock* entry = t.NewBlock();
        Operand* index = t.Input(0);
        Operand* x = t.Input(1);
        Operand* high = t.Input(2);
        Operand* low = t.PickedAddress(c.scaled(t, index), x, c.arrayAt).first;
        // The phi joins the address that leads nowhere with one based on word 8. The helper checks
        // just the buffer of word 8, and the note is logged all the same.
        if (c.joined) {
            BasicBlock* other = t.NewBlock();
            Operand* fixed = t.Def(Instruction::Add, {Cb(0, 8), x});
            BasicBlock* join = t.NewBlock();
            entry->SetNext(other);
            entry->SetBranch(join);
            other->SetNext(join);
            Operand* joined = L();
            t.Phi(join, joined, {{entry, low}, {other, fixed}});
            low = joined;
        }
        t.LoadAndOutput(low, high);
        t.RunPass();
        EXPECT_EQ(t.accessor.LogLines,
                  std::vector<std::string>{"Failed to find storage buffer for global memory operation \"Load\": no "
                                           "candidate descriptor word was found for its run-time offset."});
        EXPECT_EQ(t.HelperNames(), c.helpers);
        // Zero or one of each: the buffer of word 8 is the only one reserved, and it exists
        // exactly when a helper does.
        EXPECT_EQ(t.Buffers().size(), c.helpers.size());
        std::string dump = t.Dump();
        EXPECT_EQ(dump.find("GlobalMemory"), std::string::npos) << dump;
        if (c.helpers.empty()) {
            // Without a candidate there is nothing to check at run time, so the load becomes a
            // copy of 0 in place and needs no call.
            EXPECT_NE(dump.find(" = Copy 0x0\n  Store<Output> 0x0, 0x0, "), std::string::npos) << dump;
        }
        t.ExpectExactUseSets();
    }
}

// Here the search finds neither a base nor an offset it can follow. The load still becomes a
// helper call, but the helper has no buffer to compare with, which shows in its name having no
// suffix, and it returns 0.
TEST_F(GlobalToStorageTest, AddressesWithoutAnyBaseLogAndReadZero) {
    struct Case {
        const char* name;
        std::function<Operand*(PickedBench&, Operand* x)> address;
    };
    const Case cases[] = {
        // Word 21 is odd: it cannot hold the low half of an address.
        {"an odd word",
         [](PickedBench& t, Operand* x) {
             return t.Def(Instruction::Add, {Cb(0, 21), x});
         }},
        // An offset that is not a scaled index cannot pick among descriptors.
        {"a descriptor read at an unscaled offset",
         [](PickedBench& t, Operand* x) { return t.PickedAddress(x, x).first; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PickedBench t;
        Operand* x = t.Input(0);
        Operand* high = t.Input(1);
        t.LoadAndOutput(c.address(t, x), high);
        t.RunPass();
        EXPECT_EQ(t.HelperNames(), std::vector<std::string>{"LoadMulti"});
        EXPECT_EQ(t.accessor.LogLines,
                  std::vector<std::string>{"Failed to find storage buffer for global memory operation \"Load\"."});
        EXPECT_TRUE(t.Buffers().empty());
        WordMemory memory;
        IrMachine interpreter = memory.Machine(t.functions);
        EXPECT_EQ(t.CallHelper(interpreter, 1, {0x1234, 0xAB}), 0u);
    }
}

// The low address word is written to local or shared memory and read back before use. The search
// matches the location of the load with that of the stores and continues from the stored value.
// Two stores with different bases at one location leave no single buffer, so the load ends as a
// helper without candidates and one note.
TEST_F(GlobalToStorageTest, AddressesStoredToMemoryAndLoadedBackAreTracedToTheirBase) {
    struct Case {
        const char* name;
        StorageKind kind;
        bool twoBases;
        bool inlined;
    };
    const Case cases[] = {
        {"local", StorageKind::LocalMemory, false, true},
        {"local, two bases", StorageKind::LocalMemory, true, false},
        {"shared", StorageKind::SharedMemory, false, true},
        {"shared, two bases", StorageKind::SharedMemory, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GtsBench t;
        Operand* x = t.Input(0);
        Operand* high = t.Input(1);
        // Local memory is addressed by a constant. For shared memory this is replaced below by a
        // computed word index, which the search has to recognize as the same location in the
        // stores and the load.
        Operand* where = C(4);
        if (c.kind == StorageKind::SharedMemory) {
            // Word (byte offset + 16) >> 2 of shared memory.
            Operand* byteOffset = t.Input(2);
            Operand* sum = t.Def(Instruction::Add, {byteOffset, C(16)});
            where = t.Def(Instruction::ShiftRightU32, {sum, C(2)});
        }
        Operand* stored = t.Def(Instruction::Add, {Cb(0, 20), x});
        t.Op(Instruction::Store, c.kind, nullptr, {C(0), where, stored});
        if (c.twoBases) {
            Operand* other = t.Def(Instruction::Add, {Cb(0, 24), x});
            t.Op(Instruction::Store, c.kind, nullptr, {C(0), where, other});
        }
        Operand* loaded = L();
        t.Op(Instruction::Load, c.kind, loaded, {C(0), where});
        t.LoadAndOutput(loaded, high);
        t.RunPass();
        if (c.inlined) {
            EXPECT_TRUE(t.HelperNames().empty());
            EXPECT_EQ(t.Buffers(), std::vector<std::string>{"1:0:20:0"});
            std::string dump = t.Dump();
            // The offset is %0, the x that was added before the store, and not something computed
            // from the value loaded back. The second search starts at this position, so the
            // storage-buffer load has to follow the shift.
            std::size_t index = dump.find("ShiftRightU32 %0, 0x2\n");
            ASSERT_NE(index, std::string::npos) << dump;
            EXPECT_NE(dump.find("Load<StorageBuffer> 0x1, 0x0, ", index), std::string::npos) << dump;
        } else {
            EXPECT_EQ(t.HelperNames(), std::vector<std::string>{"LoadMulti"});
            EXPECT_EQ(t.accessor.LogLines.size(), 1u);
        }
    }
}

// The limit is 16 storage buffers. Words 0 to 30 take bindings 1 to 16 in order, and word 32 gets
// none; its load is replaced by 0 and its store is removed, each with a note of its own.
TEST_F(GlobalToStorageTest, TheSeventeenthBufferFailsToReserveItsLoadsReadZeroAndItsStoresVanish) {
    Operand* x = Input(0);
    Operand* high = Input(1);
    for (std::int32_t i = 0; i < 17; i++) {
        Operand* low = Def(Instruction::Add, {Cb(0, 2 * i), x});
        LoadAndOutput(low, high);
    }
    Operand* low = Def(Instruction::Add, {Cb(0, 32), x});
    Op(Instruction::Store, StorageKind::GlobalMemory, nullptr, {low, high, x});
    RunPass();

    EXPECT_EQ(Buffers().size(), 16u);
    EXPECT_EQ(Buffers().back(), "16:0:30:0");
    EXPECT_EQ(accessor.LogLines,
              (std::vector<std::string>{"Failed to reserve storage buffer for global memory operation \"Load\".",
                                        "Failed to reserve storage buffer for global memory operation \"Store\"."}));
    std::string dump = Dump();
    // Two inputs and sixteen accesses of three definitions each use %0 to %49, so the address of
    // the seventeenth is %50. Nothing follows %52, the address of the store, because the store is
    // gone.
    EXPECT_TRUE(dump.ends_with("  %50 = Add cb0[32], %0\n"
                               "  %51 = Copy 0x0\n"
                               "  Store<Output> 0x0, 0x0, %51\n"
                               "  %52 = Add cb0[32], %0\n"))
        << dump;
    EXPECT_EQ(dump.find("GlobalMemory"), std::string::npos) << dump;
    EXPECT_EQ(dump.find("Store<StorageBuffer>"), std::string::npos) << dump;
    ExpectExactUseSets();
}

TEST_F(GlobalToStorageTest, A64BitCompareAndSwapWithoutABufferReadsZeroInBothWords) {
    Operand* x = Input(0);
    Operand* high = Input(1);
    // Sixteen loads use up every storage buffer, so the compare-and-swap after them has no binding
    // left.
    for (std::int32_t i = 0; i < 16; i++) {
        Operand* low = Def(Instruction::Add, {Cb(0, 2 * i), x});
        LoadAndOutput(low, high);
    }
    Operand* low = Def(Instruction::Add, {Cb(0, 32), x});
    CompareAndSwap64(low, high, x, x, high, high);
    RunPass();
    EXPECT_EQ(accessor.LogLines,
              std::vector<std::string>{
                  "Failed to reserve storage buffer for global memory operation \"AtomicCompareAndSwap\"."});
    std::string dump = Dump();
    // Both destinations still have readers, so each needs its own definition. Replacing just the
    // first would leave the second output store reading a value that nothing defines.
    EXPECT_TRUE(dump.ends_with("  %51 = Copy 0x0\n"
                               "  %52 = Copy 0x0\n"
                               "  Store<Output> 0x0, 0x0, %51\n"
                               "  Store<Output> 0x0, 0x1, %52\n"))
        << dump;
    EXPECT_EQ(dump.find("GlobalMemory"), std::string::npos) << dump;
    ExpectExactUseSets();
}

} // namespace
