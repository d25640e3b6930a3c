/*
 * Builds small modules through Module's factory methods and checks the bytes Generate returns,
 * mostly by splitting them back into instructions with the helpers from ModuleWords.h. The tests
 * cover how ids are handed out, when equal types and constants share one, how literals and strings
 * are encoded, and in what order things are written. Others pin down failures: ids never bound,
 * word counts past 16 bits and a module used after Generate. Generate spends a module, so tests
 * that need several looks at the output keep the returned bytes.
 */
#include "Spv.Generator/Module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Common/Exception.h"
#include "ModuleWords.h"

namespace {

using Spv::Instruction;
using Spv::LiteralInteger;
using Spv::Module;
namespace S = Spv::Enums;
using SpvTest::Find;
using SpvTest::ToWords;

constexpr std::uint32_t Version13 = 0x00010300;

// Asks the module afresh on each call. The pointer differs from call to call while the id is
// shared, so compare ResultId() and not pointers.
Instruction* U32(Module& m) {
    return m.TypeInt(LiteralInteger::FromInt32(32), LiteralInteger::FromInt32(0));
}
Instruction* F32(Module& m) {
    return m.TypeFloat(LiteralInteger::FromInt32(32));
}

TEST(Module, EmptyModuleIsTheHeaderAndOneMemoryModel) {
    Module m(Version13);
    // Eight little-endian words. The bound is 1 because no id has been given out, and the memory
    // model is written as Logical and Simple although SetMemoryModel was never called.
    std::vector<std::uint8_t> expected = {
        0x03, 0x02, 0x23, 0x07, // magic
        0x00, 0x03, 0x01, 0x00, // version 1.3
        0x00, 0x00, 0x00, 0x00, // generator
        0x01, 0x00, 0x00, 0x00, // bound
        0x00, 0x00, 0x00, 0x00, // schema
        0x0E, 0x00, 0x03, 0x00, // OpMemoryModel, 3 words
        0x00, 0x00, 0x00, 0x00, // Logical
        0x00, 0x00, 0x00, 0x00, // Simple
    };
    EXPECT_EQ(m.Bound(), 1u);
    EXPECT_EQ(m.Generate(), expected);
}

TEST(Module, EqualTypesShareOneIdAndOneDeclarationUnlessForced) {
    Module m(Version13);
    Instruction* first = U32(m);
    Instruction* second = U32(m);
    // A repeated request hands out a fresh object that takes over the id of the equal type already
    // declared. That object is not written as a second declaration.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->ResultId(), 1u);
    EXPECT_EQ(second->ResultId(), 1u);
    // The third argument skips the reuse, so the same operands get the new id 2.
    Instruction* forced = m.TypeInt(LiteralInteger::FromInt32(32), LiteralInteger::FromInt32(0), true);
    EXPECT_EQ(forced->ResultId(), 2u);
    // The forced declaration answers later lookups.
    EXPECT_EQ(U32(m)->ResultId(), 2u);

    // Four requests leave two declarations, the first one and the forced one.
    auto ints = Find(m.Generate(), S::Op::OpTypeInt);
    ASSERT_EQ(ints.size(), 2u);
    EXPECT_EQ(ints[0].Words, (std::vector<std::uint32_t>{0x00040015, 1, 32, 0}));
    EXPECT_EQ(ints[1].Words, (std::vector<std::uint32_t>{0x00040015, 2, 32, 0}));
}

TEST(Module, LiteralKindIsPartOfTypeAndConstantIdentity) {
    Module m(Version13);
    Instruction* u32 = U32(m);
    // Same bits, other literal kind: another type.
    Instruction* other = m.TypeInt(LiteralInteger::FromUInt32(32), LiteralInteger::FromUInt32(0));
    EXPECT_NE(other->ResultId(), u32->ResultId());

    Instruction* a = m.Constant(u32, LiteralInteger::FromUInt32(5));
    Instruction* b = m.Constant(u32, LiteralInteger::FromUInt32(5));
    // Same type and value, but literal kind Int32 instead of UInt32, so this constant gets an id
    // of its own.
    Instruction* c = m.Constant(u32, LiteralInteger::FromInt32(5));
    EXPECT_EQ(a->ResultId(), b->ResultId());
    EXPECT_NE(a->ResultId(), c->ResultId());

    // Result types are compared by content, not by id.
    Instruction* u32Again = m.TypeInt(LiteralInteger::FromInt32(32), LiteralInteger::FromInt32(0), true);
    EXPECT_EQ(m.Constant(u32Again, LiteralInteger::FromUInt32(5))->ResultId(), a->ResultId());
    // A signed result type is another constant.
    Instruction* s32 = m.TypeInt(LiteralInteger::FromInt32(32), LiteralInteger::FromInt32(1));
    EXPECT_NE(m.Constant(s32, LiteralInteger::FromUInt32(5))->ResultId(), a->ResultId());

    Instruction* t = m.TypeBool();
    EXPECT_EQ(m.ConstantTrue(t)->ResultId(), m.ConstantTrue(t)->ResultId());
    EXPECT_NE(m.ConstantTrue(t)->ResultId(), m.ConstantFalse(t)->ResultId());

    // Five requests leave three constants: kind UInt32 on the unsigned type, kind Int32 on the
    // unsigned type, and kind UInt32 on the signed type. The booleans have opcodes of their own
    // and are not counted.
    auto constants = Find(m.Generate(), S::Op::OpConstant);
    EXPECT_EQ(constants.size(), 3u);
}

TEST(Module, LiteralEncodings) {
    Module m(Version13);
    Instruction* u32 = U32(m);
    Instruction* f64 = m.TypeFloat(LiteralInteger::FromInt32(64));
    m.Constant(u32, LiteralInteger::FromInt32(-1));
    m.Constant(u32, LiteralInteger::FromBool(true));
    m.Constant(F32(m), LiteralInteger::FromFloat(1.0f));
    Instruction* wide = m.Constant(f64, LiteralInteger::FromDouble(1.5));
    // A constant's words are the first word, the result type, the id and then the literal, so the
    // value starts at index 3. A 32-bit literal makes four words, a double five.
    auto constants = Find(m.Generate(), S::Op::OpConstant);
    ASSERT_EQ(constants.size(), 4u);
    EXPECT_EQ(constants[0].Words[3], 0xFFFFFFFFu);
    EXPECT_EQ(constants[0].Words.size(), 4u);
    EXPECT_EQ(constants[1].Words[3], 1u);
    EXPECT_EQ(constants[2].Words[3], 0x3F800000u);
    // 1.5 = 0x3FF8000000000000, low word first.
    EXPECT_EQ(constants[3].Words,
              (std::vector<std::uint32_t>{0x0005002B, f64->ResultId(), wide->ResultId(), 0, 0x3FF80000}));
}

TEST(Module, StringLiteralsEndInOneToFourZeroBytes) {
    struct Case {
        std::string text;
        std::vector<std::uint8_t> bytes;
    };
    // The text is padded with zeros to a multiple of four and ends in at least one: "abc" gets one
    // zero, "main" a whole extra word. Bytes outside ASCII become '?' one by one, so a two-byte
    // character gives two of them.
    std::vector<Case> cases = {
        {"main", {'m', 'a', 'i', 'n', 0, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"abc", {'a', 'b', 'c', 0}},
        {"\xC3\xA9t\xC3\xA9", {'?', '?', 't', '?', '?', 0, 0, 0}}, // outside ASCII
        {"GLSL.std.450", {'G', 'L', 'S', 'L', '.', 's', 't', 'd', '.', '4', '5', '0', 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Module m(Version13);
        m.AddExtension(c.text);
        std::vector<std::uint8_t> bytes = m.Generate();
        std::uint32_t words = static_cast<std::uint32_t>(c.bytes.size() / 4);
        // 32 bytes are the empty module: 20 for the header and 12 for OpMemoryModel. The other 4
        // are OpExtension's first word, and the string makes up the rest.
        ASSERT_EQ(bytes.size(), 32 + 4 + c.bytes.size()) << c.text;
        // Word 5 is the first after the header, as extensions come before the memory model. "main"
        // takes two words, so the count is 3 and the word is 3 << 16 | 10 = 0x0003000A.
        EXPECT_EQ(ToWords(bytes)[5], (words + 1) << 16 | 10u) << c.text;
        // The string starts at byte 24, after 20 header bytes and 4 for the first word.
        EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 24, bytes.begin() + 24 + static_cast<long>(c.bytes.size())),
                  c.bytes)
            << c.text;
    }
}

TEST(Module, IdsFollowCreationOrder) {
    Module m(Version13);
    Instruction* u32 = U32(m);
    Instruction* one = m.Constant(u32, LiteralInteger::FromUInt32(1));
    // Bound() is the next free id: the type took 1 and the constant 2, so n is 3. IAdd has a
    // result and moves it on; Decorate and Store have none and leave it alone.
    std::uint32_t n = m.Bound();
    Instruction* sum = m.IAdd(u32, one, one);
    EXPECT_EQ(sum->ResultId(), n);
    EXPECT_EQ(m.Bound(), n + 1);
    m.Decorate(sum, S::Decoration::NoContraction);
    m.Store(one, one);
    EXPECT_EQ(m.Bound(), n + 1);
}

TEST(Module, VariablesUseTwoIdsAndOnlyTheSecondIsWritten) {
    Module m(Version13);
    Instruction* pointer = m.TypePointer(S::StorageClass::Function, U32(m));
    // With ids 1 and 2 taken, n is 3. Creating the variable uses up 3 without assigning it, and
    // AddLocalVariable then binds the variable to 4. The bound ends at 5 and still covers the
    // skipped id.
    std::uint32_t n = m.Bound();
    Instruction* variable = m.Variable(pointer, S::StorageClass::Function);
    EXPECT_EQ(m.Bound(), n + 1);
    EXPECT_EQ(variable->ResultId(), Instruction::InvalidId);
    m.AddLocalVariable(variable);
    EXPECT_EQ(variable->ResultId(), n + 1);
    EXPECT_EQ(m.Bound(), n + 2);

    std::vector<std::uint8_t> bytes = m.Generate();
    EXPECT_EQ(ToWords(bytes)[3], n + 2); // bound
    auto variables = Find(bytes, S::Op::OpVariable);
    ASSERT_EQ(variables.size(), 1u);
    EXPECT_EQ(variables[0].Words, (std::vector<std::uint32_t>{0x0004003B, pointer->ResultId(), n + 1, 7}));
    // Compares raw words, so a literal equal to n would trip it as well; none of the values
    // written here is 3. Index 0 is left out because it packs count and opcode.
    for (const auto& instruction : SpvTest::Instructions(bytes)) {
        for (std::size_t i = 1; i < instruction.Words.size(); ++i) {
            EXPECT_NE(instruction.Words[i], n) << "the first id of a variable is written nowhere";
        }
    }
}

TEST(Module, FirstGlslCallImportsTheSetOnce) {
    Module m(Version13);
    Instruction* f32 = F32(m);
    Instruction* x = m.Constant(f32, LiteralInteger::FromFloat(2.0f));
    // Here n is 3. The first GLSL call has to import the set before it can refer to it, so the
    // import takes 3 and the square root 4. The second call finds the import and takes 5 directly.
    std::uint32_t n = m.Bound();
    Instruction* first = m.GlslSqrt(f32, x);
    Instruction* import = m.AddExtInstImport("GLSL.std.450");
    EXPECT_EQ(import->ResultId(), n);
    EXPECT_EQ(first->ResultId(), n + 1);
    EXPECT_EQ(m.GlslFMax(f32, x, x)->ResultId(), n + 2);

    std::vector<std::uint8_t> bytes = m.Generate();
    auto imports = Find(bytes, S::Op::OpExtInstImport);
    ASSERT_EQ(imports.size(), 1u);
    EXPECT_EQ(imports[0].Words[1], n);
    auto calls = Find(bytes, S::Op::OpExtInst);
    ASSERT_EQ(calls.size(), 2u);
    // Six words: the first word, result type, id, set, the function's number within the set and
    // one argument.
    EXPECT_EQ(calls[0].Words,
              (std::vector<std::uint32_t>{0x0006000C, f32->ResultId(), n + 1, n, GLSLstd450Sqrt, x->ResultId()}));
    EXPECT_EQ(calls[1].Words[4], static_cast<std::uint32_t>(GLSLstd450FMax));
}

TEST(Module, ImageOperandsAndBranchWeightsDecideTheWordCount) {
    Module m(Version13);
    Instruction* f32 = F32(m);
    Instruction* v = m.Constant(f32, LiteralInteger::FromFloat(0.5f));
    Instruction* label = m.Label();
    // Placing the label gives it an id; without this, Generate would throw at the branches below.
    m.AddLabel(label);
    Instruction* b = m.ConstantTrue(m.TypeBool());
    constexpr auto Absent = Module::ImageOperandsAbsent;
    constexpr auto Lod = S::ImageOperandsMask::Lod;
    struct Case {
        const char* what;
        Instruction* instruction;
        std::uint32_t words;
    };
    // A mask that is present adds its own word plus the operands. Implicit sampling has 5 words
    // bare (first word, type, id, image, coordinate), so Lod with one operand makes 7. MaskNone is
    // not the same as absent: it still writes the mask word, which gives ImageRead 6. One float
    // constant serves as image and coordinate alike, since operand types are not checked here.
    std::vector<Case> cases = {
        {"implicit, absent mask ignores operands", m.ImageSampleImplicitLod(f32, v, v, Absent, {v, v}), 5},
        {"implicit, Lod and one operand", m.ImageSampleImplicitLod(f32, v, v, Lod, {v}), 7},
        {"explicit, Lod and one operand", m.ImageSampleExplicitLod(f32, v, v, Lod, {v}), 7},
        {"explicit, absent mask still writes the mask", m.ImageSampleExplicitLod(f32, v, v, Absent, {v}), 6},
        {"dref implicit, absent", m.ImageSampleDrefImplicitLod(f32, v, v, v), 6},
        {"dref explicit, Lod", m.ImageSampleDrefExplicitLod(f32, v, v, v, Lod, {v}), 8},
        {"fetch, absent", m.ImageFetch(f32, v, v), 5},
        {"gather, Lod", m.ImageGather(f32, v, v, v, Lod, {v}), 8},
        {"read, None", m.ImageRead(f32, v, v, S::ImageOperandsMask::MaskNone), 6},
        {"write, None", m.ImageWrite(v, v, v, S::ImageOperandsMask::MaskNone), 5},
        {"branch without weights", m.BranchConditional(b, label, label), 4},
        {"branch with weights",
         m.BranchConditional(b, label, label, {LiteralInteger::FromInt32(1), LiteralInteger::FromInt32(2)}), 6},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.instruction->GetTotalWordCount(), c.words) << c.what;
    }
    // The second explicit sample had the absent mask: its operand was dropped, but the mask word
    // stayed and is the last one.
    auto explicitLod = Find(m.Generate(), S::Op::OpImageSampleExplicitLod);
    ASSERT_EQ(explicitLod.size(), 2u);
    EXPECT_EQ(explicitLod[1].Words.back(), 0x7FFFFFFFu);
}

TEST(Module, DeclarationsAreWrittenInIdOrder) {
    Module m(Version13);
    Instruction* u32 = U32(m);                                             // 1
    Instruction* pointer = m.TypePointer(S::StorageClass::Private, u32);   // 2
    Instruction* variable = m.Variable(pointer, S::StorageClass::Private); // 3
    Instruction* five = m.Constant(u32, LiteralInteger::FromUInt32(5));    // 4
    Instruction* array = m.TypeArray(u32, five);                           // 5
    // The variable is written under the id it gets here, not the one used up at its creation. It
    // therefore lands after constant 4 and array 5, and id 3 is missing from the expected list.
    m.AddGlobalVariable(variable);                                         // 6
    Instruction* seven = m.Constant(u32, LiteralInteger::FromUInt32(7));   // 7
    Instruction* vec = m.TypeVector(u32, LiteralInteger::FromInt32(2));    // 8
    Instruction* both = m.ConstantComposite(vec, {five, seven});           // 9
    (void)array;
    (void)both;
    std::vector<std::uint32_t> ids;
    for (const auto& instruction : SpvTest::Instructions(m.Generate())) {
        // A result type takes index 1 and pushes the id to index 2. For OpMemoryModel, index 1 is
        // the addressing model, which supplies the leading 0.
        bool hasResultType = instruction.Opcode == S::Op::OpVariable || instruction.Opcode == S::Op::OpConstant ||
                             instruction.Opcode == S::Op::OpConstantComposite;
        ids.push_back(instruction.Words[hasResultType ? 2 : 1]);
    }
    // The first instruction is OpMemoryModel.
    EXPECT_EQ(ids, (std::vector<std::uint32_t>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
}

TEST(Module, ModuleLevelSectionsKeepCallOrderAndDuplicates) {
    Module m(Version13);
    m.AddCapability(S::Capability::Shader);
    m.AddCapability(S::Capability::Shader);
    m.AddExtension("SPV_EXT_fragment_shader_interlock");
    Instruction* import = m.AddExtInstImport("GLSL.std.450");
    // Unlike capabilities, a repeated import is not kept: the second request returns the same
    // instruction, so five instructions are written and not six.
    EXPECT_EQ(m.AddExtInstImport("GLSL.std.450"), import);
    m.SetMemoryModel(S::AddressingModel::Logical, S::MemoryModel::GLSL450);
    auto all = SpvTest::Instructions(m.Generate());
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].Words, (std::vector<std::uint32_t>{0x00020011, 1}));
    EXPECT_EQ(all[1].Words, (std::vector<std::uint32_t>{0x00020011, 1}));
    EXPECT_EQ(all[2].Opcode, S::Op::OpExtension);
    EXPECT_EQ(all[3].Opcode, S::Op::OpExtInstImport);
    EXPECT_EQ(all[4].Words, (std::vector<std::uint32_t>{0x0003000E, 0, 1}));
}

TEST(Module, UnboundIdsFailTheWrite) {
    struct Case {
        const char* what;
        // A plain function pointer is enough, as the lambdas capture nothing and U32 lives at
        // namespace scope.
        void (*build)(Module&);
        const char* message;
    };
    // These modules can be built without complaint and fail when written, because an id may still
    // be bound after its first use. The message depends on what was left without an id: a label, a
    // variable or, as with Store, an instruction that has no result.
    std::vector<Case> cases = {
        {"label never placed", [](Module& m) { m.Branch(m.Label()); },
         "Id wasn't bound to the module, please make sure to call AddLabel"},
        {"variable never placed",
         [](Module& m) {
             Instruction* u32 = U32(m);
             m.Load(u32, m.Variable(m.TypePointer(S::StorageClass::Private, u32), S::StorageClass::Private));
         },
         "Id wasn't bound to the module, please make sure to call AddLocalVariable or AddGlobalVariable"},
        {"instruction without a result used as an operand",
         [](Module& m) {
             Instruction* u32 = U32(m);
             Instruction* c = m.Constant(u32, LiteralInteger::FromUInt32(1));
             m.ReturnValue(m.Store(c, c));
         },
         "Internal error"},
        {"label as a result type", [](Module& m) { m.Load(m.Label(), U32(m)); },
         "Id wasn't bound to the module, please make sure to call AddLabel"},
    };
    for (const Case& c : cases) {
        Module m(Version13);
        // Kept outside the try block, so an exception during building fails the test instead of
        // passing for the expected one.
        c.build(m);
        try {
            m.Generate();
            ADD_FAILURE() << c.what << ": no failure";
        } catch (const Common::InvalidOperationException& e) {
            EXPECT_EQ(e.Kind(), "InvalidOperationException") << c.what;
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
    }
}

TEST(Module, WordCountBeyondSixteenBitsFailsInsteadOfWrapping) {
    auto build = [](Module& m, std::size_t count) {
        Instruction* u32 = U32(m);
        Instruction* c = m.Constant(u32, LiteralInteger::FromUInt32(1));
        // Repeats one operand. The result type is a plain integer, which does not matter: Generate
        // writes the composite without checking that it fits.
        std::vector<Instruction*> many(count, c);
        return m.CompositeConstruct(u32, many);
    };
    {
        Module m(Version13);
        // First word, result type and id make 65535.
        EXPECT_EQ(build(m, 65532)->GetTotalWordCount(), 65535);
        EXPECT_NO_THROW(m.Generate());
    }
    {
        Module m(Version13);
        // One more operand makes 65536 words, which needs 17 bits and would wrap to a count of 0.
        // Asking for the count and writing the module both throw.
        Instruction* big = build(m, 65533);
        EXPECT_THROW(big->GetTotalWordCount(), Common::InvalidOperationException);
        EXPECT_THROW(m.Generate(), Common::InvalidOperationException);
    }
    {
        Module m(Version13);
        // The text fills 65533 words exactly, so its terminating zeros take one more and the total
        // is 65536.
        m.Name(U32(m), std::string(4 * 65533, 'x')); // first word, target and 65534 string words
        EXPECT_THROW(m.Generate(), Common::InvalidOperationException);
    }
}

TEST(Module, PoolsAreReusedByTheNextModuleAndASpentModuleIsRejected) {
    // Declared outside the modules' scopes, so the pools outlive the modules that draw from them.
    Spv::GeneratorPool<Instruction> instructions(1000, 200);
    Spv::GeneratorPool<LiteralInteger> literals(1000, 200);
    Instruction* firstOfFirst;
    std::vector<std::uint8_t> firstBytes;
    {
        Module m(Version13, &instructions, &literals);
        firstOfFirst = m.TypeVoid();
        // A round requests the type and a constant, so 500 rounds take 1000 instructions besides
        // the void type, although the integer type is declared once.
        for (int i = 0; i < 500; i++) {
            m.Constant(U32(m), LiteralInteger::FromInt32(i));
        }
        firstBytes = m.Generate();
        // Generate works once; afterwards both writing and creating throw.
        EXPECT_THROW(m.Generate(), Common::InvalidOperationException);
        EXPECT_THROW(m.TypeBool(), Common::InvalidOperationException);
    }
    // Read after the first module has ended, as the mark the repeated build must not exceed.
    std::size_t chunks = instructions.ChunkCount();
    {
        Module m(Version13, &instructions, &literals);
        Instruction* first = m.TypeBool();
        // The new module starts again at the pool's first object. What OpTypeVoid left there must
        // be gone, so opcode, operands and id are checked afresh.
        EXPECT_EQ(first, firstOfFirst);
        EXPECT_EQ(first->Opcode(), S::Op::OpTypeBool);
        EXPECT_EQ(first->Operands().Count(), 0);
        EXPECT_EQ(first->ResultId(), 1u);
    }
    // The same module again on the warmed-up pools: same bytes, no new chunks.
    Module m(Version13, &instructions, &literals);
    m.TypeVoid();
    for (int i = 0; i < 500; i++) {
        m.Constant(U32(m), LiteralInteger::FromInt32(i));
    }
    // Equal bytes show that reused instructions and literals carry nothing over into the output.
    EXPECT_EQ(m.Generate(), firstBytes);
    EXPECT_EQ(instructions.ChunkCount(), chunks);
}

} // namespace
