/*
 * Checks the shader translator at two levels. Some tests push Maxwell code through DecodeShader
 * with a fake GPU accessor, then compare sizes, stages and the questions the accessor recorded;
 * others build functions and blocks by hand and compare the emitted intermediate operations with a
 * text dump. The fixture holds the translation, its arena scope, the resource manager and the
 * emitter context, which depend on one another. Hand-built tests therefore call Make first and
 * only then ask for Resources, Context or EmitBlock, while Decode returns a separate translation
 * that the calling test owns.
 */
#include "Graphics.Shader/Translation/Translator.h"

#include "Common/Arena.h"
#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/Decoders/Block.h"
#include "Graphics.Shader/Decoders/DecodedFunction.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/IntermediateRepresentation/CommentNode.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/Translation/EmitterContext.h"
#include "Graphics.Shader/Translation/EmitterContextInsts.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "Graphics.Shader/Translation/ShaderHeader.h"
#include "Graphics.Shader/Translation/TranslatorContext.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/IrDump.h"
#include "TestKit/MaxwellCode.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Shader;
using namespace Shader::Translation;
using Shader::Decoders::Block;
using Shader::Decoders::DecodedFunction;
using Shader::Decoders::DecodedFunctionKind;
using Shader::Decoders::DecodedProgram;
using Shader::Decoders::InstName;
using Shader::Decoders::InstOp;
using Shader::Decoders::InstProps;
using Shader::IR::IrArena;
using Shader::IR::Operand;
using Shader::IR::OperandHelper;
using Shader::IR::RegisterType;
using TestKit::MaxwellCode;

// Both words hold 7 in bits 16 to 18 and 0 in bit 19, the guard that lets an instruction run
// unconditionally.
constexpr std::uint64_t Exit = 0xE30000000007000Full;
constexpr std::uint64_t MovR0R10 = 0x5C98078000A70004ull;

// A file that can't be opened gives an empty vector rather than an error, so a wrong data path
// first shows up as a decoding failure in the test that uses it.
std::vector<std::uint8_t> ReadData(const std::string& name) {
    std::ifstream file(std::string(MORVANE_TEST_DATA) + "/maxwell/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The instructions of a listing: address and word of every line that is not a scheduling word.
std::vector<std::pair<std::uint64_t, std::uint64_t>> ReadListing(const std::string& name) {
    std::ifstream file(std::string(MORVANE_TEST_DATA) + "/maxwell/" + name);
    std::vector<std::pair<std::uint64_t, std::uint64_t>> instructions;
    std::string line;
    // Each line needs two hexadecimal fields before its text. std::stoull throws on a blank or
    // malformed line, which ends the test instead of shortening the listing unnoticed.
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string address;
        std::string word;
        std::string text;
        fields >> address >> word >> text;
        if (text != "sched") {
            instructions.emplace_back(std::stoull(address, nullptr, 16), std::stoull(word, nullptr, 16));
        }
    }
    return instructions;
}

// Stands in for an instruction emitter: one recognizable operation.
void CopyEmitter(EmitterContext& context) {
    // Dumps as "r1 = Copy r2", the text the expected strings use to show that an instruction's
    // emitter ran.
    EmitterContextInsts::Copy(context, OperandHelper::Register(1, RegisterType::Gpr),
                              OperandHelper::Register(2, RegisterType::Gpr));
}

// Overwrites the guard of an instruction word: bits 16 to 18 take the predicate number and bit 19
// the inversion. For example, 0x5C10000000270100 with predicate 7 inverted becomes
// 0x5C100000002F0100, and with predicate 1 not inverted it becomes 0x5C10000000210100.
std::uint64_t Guarded(std::uint64_t word, int predicate, bool inverted) {
    return MaxwellCode::SetBits(MaxwellCode::SetBits(word, 16, 3, static_cast<std::uint64_t>(predicate)), 19, 1,
                                inverted ? 1 : 0);
}

// The defaults describe an ordinary instruction that emits one copy. Unknown encodings are built
// by passing a null emitter together with InstName::Invalid.
InstOp Op(std::uint64_t address, std::uint64_t word, InstName name = InstName::Iadd, InstProps props = InstProps::None,
          Decoders::InstEmitter emitter = &CopyEmitter) {
    return InstOp{emitter, address, word, props, name};
}

// Owns one hand-made translation at a time. The pointers are empty until Make runs, so the
// accessors below must not be used before it.
class TranslatorTest : public ::testing::Test {
protected:
    // A translation over a hand-made program, for emission without decoding.
    TranslatorContext& Make(ShaderStage stage, TranslationFlags flags = TranslationFlags::None,
                            std::uint8_t clipDistancesWritten = 0, std::uint32_t usedOutputs = 0,
                            std::vector<DecodedFunction*> (*makeFunctions)(Common::Arena&) = nullptr) {
        // Lets a test call Make once per table row: the previous translation and its scope are
        // gone before a new scope is opened.
        TearDown();
        auto arena = std::make_unique<Common::Arena>();
        // The scope stays valid when the unique_ptr is moved into the translation below, because
        // the move hands over ownership and leaves the arena object at the same address.
        scope_ = std::make_unique<IrArena::Scope>(*arena);
        std::vector<DecodedFunction*> functions;
        if (makeFunctions != nullptr) {
            functions = makeFunctions(*arena);
        }
        // The graphics constructor takes the accessor's GraphicsState at this point, so a test
        // that wants another state has to change it before calling Make.
        std::unique_ptr<ShaderDefinitions> definitions =
            stage == ShaderStage::Compute
                ? std::make_unique<ShaderDefinitions>(ShaderStage::Compute, 1, 1, 1)
                : std::make_unique<ShaderDefinitions>(stage, accessor.GraphicsState, false, 1,
                                                      OutputTopology::TriangleStrip, 4, std::array<ImapPixelType, 32>{},
                                                      0xF, false, false, true, 0, std::nullopt);
        AttributeUsage usage(accessor);
        // Bit i of usedOutputs marks user attribute i as written: 0x1 marks attribute 0 and 0x2
        // marks attribute 1.
        for (int i = 0; i < 32; i++) {
            if ((usedOutputs >> i) & 1) {
                usage.SetOutputUserAttribute(i);
            }
        }
        // Must be read before the list is moved into the program. The first function in the list
        // is the main one; without a callback there is no main function, which is enough for tests
        // that emit a single block.
        DecodedFunction* mainFunction = functions.empty() ? nullptr : functions[0];
        auto program = std::make_unique<DecodedProgram>(mainFunction, std::move(functions), std::move(usage),
                                                        FeatureFlags::None, 0, clipDistancesWritten);
        translator_ = std::make_unique<TranslatorContext>(
            std::move(arena), std::move(definitions), accessor, 0, 0, 0, std::move(program),
            TranslationOptions(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan, flags));
        resources_ = std::make_unique<ResourceManager>(stage, accessor, ResourceReservations(false, false));
        return *translator_;
    }

    ResourceManager& Resources() { return *resources_; }

    EmitterContext& Context() {
        // Each call replaces the previous context and starts with no operations, so a test that
        // inspects results must keep the returned reference instead of calling Context again.
        context_ =
            std::make_unique<EmitterContext>(translator_->Definitions(), translator_->GpuAccessor(),
                                             translator_->Options(), *resources_, translator_->Program(), false, false);
        return *context_;
    }

    // Emits one block into a fresh context and returns the dump. Tests that need the operations or
    // labels themselves call EmitOps on a context they hold.
    std::string EmitBlock(Block& block) {
        EmitterContext& context = Context();
        Translator::EmitOps(context, block);
        return TestKit::IrDump::Dump(context.Operations());
    }

    // Releases in reverse order of dependency. The scope must close before the translation goes,
    // since the translation owns the arena the scope was opened on. Make also calls this while the
    // pointers are still empty, where reset does nothing.
    void TearDown() override {
        context_.reset();
        resources_.reset();
        scope_.reset();
        translator_.reset();
    }

    // Shared by every Make and Decode call in a test and not cleared between them, so recorded
    // questions and log lines add up over the whole test.
    TestKit::FakeGpuAccessor accessor;

    // Decoding opens its own arena scope; emission needs the translation's.
    std::unique_ptr<TranslatorContext> Decode(const std::vector<std::uint8_t>& code, TranslationFlags flags) {
        // Leaves the fixture's own translation untouched. The caller owns the result and must open
        // a scope on its arena before emitting from it.
        accessor.Code = code;
        return Translator::DecodeShader(0, accessor,
                                        TranslationOptions(TargetLanguage::Spirv, TargetGraphicsApi::Vulkan, flags));
    }

private:
    // Members are destroyed in reverse order of declaration, which matches the order in TearDown:
    // context, resources, scope, then the translation with its arena.
    std::unique_ptr<TranslatorContext> translator_;
    std::unique_ptr<IrArena::Scope> scope_;
    std::unique_ptr<ResourceManager> resources_;
    std::unique_ptr<EmitterContext> context_;
};

// The compute flag alone selects the stage, so no header is read: the code size is the end offset
// of the last reachable block with nothing added, and the graphics questions are not asked.
TEST_F(TranslatorTest, ComputeShaderSizesCodeWithoutHeaderAndNeverAsksForOne) {
    std::unique_ptr<TranslatorContext> context = Decode(ReadData("cs_call.bin"), TranslationFlags::Compute);

    // The last reachable block is the second RET path of the third function, ending at 0x158.
    EXPECT_EQ(context->CodeSize(), 0x158);
    EXPECT_EQ(context->LocalMemorySize(), 4096);
    EXPECT_EQ(context->Address(), 0u);
    EXPECT_EQ(context->Definitions().Stage(), ShaderStage::Compute);

    // An ASSERT stops the test here if too few questions were recorded, which keeps the indexing
    // below in range.
    ASSERT_GE(accessor.Questions.size(), 4u);
    EXPECT_EQ(accessor.Questions[0], "QueryWorkgroupSize(0)");
    EXPECT_EQ(accessor.Questions[1], "QueryWorkgroupSize(1)");
    EXPECT_EQ(accessor.Questions[2], "QueryWorkgroupSize(2)");
    EXPECT_EQ(accessor.CountQuestions("QueryGraphicsState"), 0u);
    EXPECT_EQ(accessor.CountQuestions("QueryTransformFeedbackActive"), 0u);
    // This is the text the accessor records for a header read: 80 bytes, or 20 words of 32 bits,
    // at address 0.
    for (const std::string& question : accessor.Questions) {
        EXPECT_NE(question, "GetCode(0, 80)");
    }
}

TEST_F(TranslatorTest, GraphicsShaderReadsTheHeaderFirstAndCountsItInTheCodeSize) {
    std::unique_ptr<TranslatorContext> context = Decode(ReadData("vs_transform.bin"), TranslationFlags::None);

    // No stage is passed in for graphics code; it comes from the header, which is why the header
    // has to be the first thing read.
    EXPECT_EQ(context->Definitions().Stage(), ShaderStage::Vertex);
    // EXIT at 0x118 ends the only block at 0x120, plus the 80 header bytes.
    EXPECT_EQ(context->CodeSize(), 0x120 + 80);
    ASSERT_FALSE(accessor.Questions.empty());
    EXPECT_EQ(accessor.Questions[0], "GetCode(0, 80)");
    EXPECT_EQ(accessor.CountQuestions("QueryWorkgroupSize"), 0u);
    EXPECT_EQ(accessor.CountQuestions("QueryComputeSharedMemorySize"), 0u);
    EXPECT_EQ(accessor.CountQuestions("QueryTransformFeedbackActive"), 1u);
    EXPECT_EQ(accessor.CountQuestions("QueryGraphicsState"), 1u);
}

TEST_F(TranslatorTest, LocalMemorySizeAddsLowHighAndAThirtySecondOfTheCallStack) {
    std::array<std::uint32_t, 20> header = MaxwellCode::Header(5);
    header[1] = 0x100;
    header[2] = 0x20;
    // Bit 24 is set to show that the upper part of this word stays out of the sum. The expected
    // size is 256 + 32 + 64 / 32 = 290 bytes.
    header[3] = 0x40 | (1u << 24);
    std::unique_ptr<TranslatorContext> context = Decode(MaxwellCode().Add(Exit).Build(header), TranslationFlags::None);

    EXPECT_EQ(context->LocalMemorySize(), 0x100 + 0x20 + 0x40 / 32);
    EXPECT_EQ(context->Definitions().Stage(), ShaderStage::Fragment);
    // The single Exit ends at 0x10: it takes the eight bytes from 0x8, after the scheduling word
    // at 0x0.
    EXPECT_EQ(context->CodeSize(), 0x10 + 80);
}

TEST_F(TranslatorTest, DecodingFailuresPropagateWithoutAContext) {
    // A header cut short, and a code window that ends before the block does.
    EXPECT_THROW(Decode(std::vector<std::uint8_t>(40), TranslationFlags::None), Common::IndexOutOfRangeException);
    // A move does not end a block, so without an Exit the decoder goes on to fetch past the
    // supplied code.
    EXPECT_THROW(Decode(MaxwellCode().Add(MovR0R10).Build(), TranslationFlags::Compute),
                 Common::IndexOutOfRangeException);
}

TEST_F(TranslatorTest, DebugCommentsNameEveryReachableInstructionAndFunctionsAreNumberedByAddress) {
    std::unique_ptr<TranslatorContext> context =
        Decode(ReadData("cs_call.bin"), TranslationFlags::Compute | TranslationFlags::DebugMode);
    // The scope used while decoding is closed by the time Decode returns, so emission needs one
    // opened on the arena of the returned translation.
    IrArena::Scope scope(context->Arena());
    ResourceManager resources(ShaderStage::Compute, accessor, ResourceReservations(false, false));
    // Starts at -1 so that the 0 expected below proves EmitShader wrote the value.
    std::int32_t initializationOperations = -1;
    std::vector<Translator::FunctionCode> code =
        Translator::EmitShader(*context, resources, context->Program(), false, true, initializationOperations);

    ASSERT_EQ(code.size(), 3u);
    EXPECT_EQ(initializationOperations, 0);
    const DecodedProgram& program = context->Program();
    EXPECT_EQ(program.GetFunctionById(0)->Address(), 0x0u);
    EXPECT_EQ(program.GetFunctionById(1)->Address(), 0xF8u);
    EXPECT_EQ(program.GetFunctionById(2)->Address(), 0x118u);

    std::vector<std::string> comments;
    for (const Translator::FunctionCode& function : code) {
        for (IR::Operation* operation : function.Code) {
            if (auto* comment = dynamic_cast<IR::CommentNode*>(operation)) {
                comments.push_back(comment->Comment());
            }
        }
    }

    // Every listed instruction but the unreachable trailing NOP, in function and address order.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> listing = ReadListing("cs_call.lst");
    listing.pop_back();
    ASSERT_EQ(comments.size(), listing.size());
    for (std::size_t i = 0; i < listing.size(); i++) {
        // Six digits is the minimum width of an address, so 0x58 prints as 0x000058. Only the
        // prefix is compared here; the instruction names are spot-checked below.
        std::string prefix = "0x" + Common::StringFormat::Hex(listing[i].first, 6) + ": 0x" +
                             Common::StringFormat::Hex(listing[i].second, 16) + " ";
        EXPECT_EQ(comments[i].substr(0, prefix.size()), prefix);
    }
    // Code comes in groups of four words, 0x20 bytes, led by a scheduling word, so instruction i
    // lies at (i / 3) * 0x20 + (i % 3 + 1) * 8. Index 8 gives 0x40 + 0x18 = 0x58, and index 22
    // gives 0xE0 + 0x10 = 0xF0.
    EXPECT_EQ(comments[8], "0x000058: 0xE260000009800040 Cal");
    EXPECT_EQ(comments[22], "0x0000F0: 0xE30000000007000F Exit");
}

// Ids follow address order and not the order of discovery, and a dropped function takes no number:
// 0x200 gets id 1 and 0x300 gets id 2, while 0x100 keeps -1 and produces no code.
TEST_F(TranslatorTest, OnlyEmittedFunctionsGetIdsInAscendingAddressOrder) {
    // Found in the order main, 0x300, a dropped helper at 0x100, then 0x200.
    TranslatorContext& translator = Make(ShaderStage::Compute, TranslationFlags::None, 0, 0, [](Common::Arena& arena) {
        // The lambda must not capture anything, since Make takes a plain function pointer.
        // Functions and blocks live in the translation's arena and need no cleanup here.
        std::vector<DecodedFunction*> functions;
        for (std::uint64_t address : {0x0ull, 0x300ull, 0x100ull, 0x200ull}) {
            DecodedFunction* function = arena.New<DecodedFunction>(address);
            function->SetBlocks({arena.New<Block>(address)});
            functions.push_back(function);
        }
        functions[2]->SetKind(DecodedFunctionKind::Dropped);
        return functions;
    });
    DecodedProgram& program = translator.Program();
    std::int32_t initializationOperations = -1;
    std::vector<Translator::FunctionCode> code =
        Translator::EmitShader(translator, Resources(), program, false, false, initializationOperations);

    ASSERT_EQ(code.size(), 3u);
    EXPECT_EQ(initializationOperations, 0);
    EXPECT_EQ(program.GetFunctionByAddress(0x0)->Id(), 0);
    EXPECT_EQ(program.GetFunctionByAddress(0x200)->Id(), 1);
    EXPECT_EQ(program.GetFunctionByAddress(0x300)->Id(), 2);
    EXPECT_EQ(program.GetFunctionByAddress(0x100)->Id(), -1);
    EXPECT_EQ(program.FunctionsWithId().size(), 3u);
    for (const Translator::FunctionCode& function : code) {
        // Each function has one empty block, so its label is all that is emitted. Label numbers in
        // a dump start at L0 for every function.
        EXPECT_EQ(TestKit::IrDump::Dump(function.Code), "L0 = MarkLabel\n");
    }
}

// Of the ten leading operations, two set the point size on entry and eight are the defaults for
// position and user attribute 0, four components each.
TEST_F(TranslatorTest, MainFunctionOfAVertexShaderStartsWithEntryThenOutputInitialization) {
    TranslatorContext& translator = Make(ShaderStage::Vertex, TranslationFlags::None, 0, 0x1, [](Common::Arena& arena) {
        DecodedFunction* function = arena.New<DecodedFunction>(0);
        function->SetBlocks({arena.New<Block>(0)});
        return std::vector<DecodedFunction*>{function};
    });
    std::int32_t initializationOperations = -1;
    std::vector<Translator::FunctionCode> code =
        Translator::EmitShader(translator, Resources(), translator.Program(), false, true, initializationOperations);

    // Point size (two operations), four position components, four of user attribute 0.
    EXPECT_EQ(initializationOperations, 10);
    ASSERT_EQ(code.size(), 1u);
    // Ten initialization operations plus the label of the single empty block, which must come last
    // so that the defaults are stored before any translated code.
    ASSERT_EQ(code[0].Code.size(), 11u);
    EXPECT_EQ(code[0].Code.back()->Inst(), IR::Instruction::MarkLabel);
}

// A guard normally becomes a branch with the opposite condition around the instruction, landing on
// a label placed before the next one. The second instruction in each case always runs, which makes
// that landing point visible in the dump.
TEST_F(TranslatorTest, GuardPredicatesBecomeSkipBranchesByInstructionKind) {
    struct Case {
        const char* Name;
        InstName Inst;
        InstProps Props;
        int Predicate;
        bool Inverted;
        int SyncTargets;
        const char* Expected;
    };
    // Predicate 7 is constantly true: plain it needs no branch, inverted it removes the
    // instruction altogether. A branch, or a pop with a single target, gets no skip branch around
    // it, but a pop with two targets does. Instructions marked NoPred have no guard, so whatever
    // sits in those bits is ignored, even a pattern that would otherwise mean "never".
    const Case cases[] = {
        {"plain guard", InstName::Iadd, InstProps::None, 0, false, 0,
         "L0 = BranchIfFalse p0\nr1 = Copy r2\nL0 = MarkLabel\nr1 = Copy r2\n"},
        {"inverted guard", InstName::Iadd, InstProps::None, 2, true, 0,
         "L0 = BranchIfTrue p2\nr1 = Copy r2\nL0 = MarkLabel\nr1 = Copy r2\n"},
        {"always", InstName::Iadd, InstProps::None, 7, false, 0, "r1 = Copy r2\nr1 = Copy r2\n"},
        {"never", InstName::Iadd, InstProps::None, 7, true, 0, "r1 = Copy r2\n"},
        {"branch guards itself", InstName::Bra, InstProps::Bra, 0, false, 0, "r1 = Copy r2\nr1 = Copy r2\n"},
        {"never-taken branch", InstName::Bra, InstProps::Bra, 7, true, 0, "r1 = Copy r2\n"},
        {"pop with one target", InstName::Sync, InstProps::Bra, 1, false, 1, "r1 = Copy r2\nr1 = Copy r2\n"},
        {"pop with two targets", InstName::Brk, InstProps::Bra, 1, false, 2,
         "L0 = BranchIfFalse p1\nr1 = Copy r2\nL0 = MarkLabel\nr1 = Copy r2\n"},
        {"no guard field", InstName::Ssy, InstProps::NoPred, 0, false, 0, "r1 = Copy r2\nr1 = Copy r2\n"},
        {"no guard field, negated PT bits", InstName::Pbk, InstProps::NoPred, 7, true, 0,
         "r1 = Copy r2\nr1 = Copy r2\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        // A new translation for every row keeps labels and operations of one case out of the next.
        Make(ShaderStage::Compute);
        Block block(0x8);
        block.OpCodes().push_back(Op(0x8, Guarded(0, test.Predicate, test.Inverted), test.Inst, test.Props));
        block.OpCodes().push_back(Op(0x10, Guarded(0, 7, false)));
        for (int i = 0; i < test.SyncTargets; i++) {
            // The keys only need to differ, so that the map ends up with exactly SyncTargets
            // entries.
            block.SyncTargets().set(0x100u + static_cast<std::uint64_t>(i), Decoders::SyncTarget{nullptr, i});
        }
        EXPECT_EQ(EmitBlock(block), test.Expected);
    }
}

// When the guarded instruction is the last one and the block has a successor, the skip branch goes
// straight to the successor's label. No extra label is placed, so there are three operations:
// copy, branch, copy.
TEST_F(TranslatorTest, GuardOfALastInstructionThatFallsThroughTargetsTheNextBlock) {
    Make(ShaderStage::Compute);
    Block block(0x8);
    Block next(0x28);
    block.OpCodes().push_back(Op(0x8, Guarded(0, 7, false)));
    block.OpCodes().push_back(Op(0x10, Guarded(0, 3, false)));
    block.Successors().push_back(&next);

    // Uses the context directly because the check compares label identity, which a text dump would
    // not show.
    EmitterContext& context = Context();
    Translator::EmitOps(context, block);
    ASSERT_EQ(context.Operations().size(), 3u);
    EXPECT_EQ(context.Operations()[1]->Inst(), IR::Instruction::BranchIfFalse);
    // Asking for the label of 0x28 again has to return the one the branch already uses, so this
    // also checks that a block address maps to a single label.
    EXPECT_EQ(context.Operations()[1]->Dest(), context.EnsureBlockLabel(0x28).Label);
    EXPECT_EQ(context.Operations()[2]->Inst(), IR::Instruction::Copy);
}

TEST_F(TranslatorTest, DebugModeCommentsEveryInstructionAndLogsUnknownEncodings) {
    Make(ShaderStage::Compute, TranslationFlags::DebugMode);
    Block block(0x8);
    block.OpCodes().push_back(Op(0x8, Guarded(0x5C10000000270100ull, 7, false)));
    block.OpCodes().push_back(Op(0x30, 0xFEDCBA9876570000ull, InstName::Invalid, InstProps::None, nullptr));
    // A seven-digit address checks that longer addresses are printed in full and not cut to six
    // digits.
    block.OpCodes().push_back(Op(0x1234568, Guarded(0x5C10000000270100ull, 7, true)));
    block.OpCodes().push_back(Op(0x1234570, Guarded(0x5C10000000270100ull, 1, false)));

    EXPECT_EQ(EmitBlock(block), "// 0x000008: 0x5C10000000270100 Iadd\n"
                                "r1 = Copy r2\n"
                                "// 0x000030: 0xFEDCBA9876570000 ???\n"
                                "// 0x1234568: 0x5C100000002F0100 Iadd\n"
                                "// 0x1234570: 0x5C10000000210100 Iadd\n"
                                "L0 = BranchIfFalse p1\n"
                                "r1 = Copy r2\n"
                                "L0 = MarkLabel\n");
    ASSERT_EQ(accessor.LogLines.size(), 1u);
    EXPECT_EQ(accessor.LogLines[0], "Invalid instruction at 0x000030 (0xFEDCBA9876570000).");
}

// The log line does not depend on debug mode; only the comment does. The block therefore emits no
// operations but still reports the encoding.
TEST_F(TranslatorTest, OutsideDebugModeUnknownEncodingsAreNotedWithoutAComment) {
    Make(ShaderStage::Compute);
    Block block(0x8);
    block.OpCodes().push_back(Op(0x30, 0xFEDCBA9876570000ull, InstName::Invalid, InstProps::None, nullptr));
    EXPECT_EQ(EmitBlock(block), "");
    ASSERT_EQ(accessor.LogLines.size(), 1u);
    EXPECT_EQ(accessor.LogLines[0], "Invalid instruction at 0x000030 (0xFEDCBA9876570000).");
}

TEST_F(TranslatorTest, OutputInitializationByStage) {
    // The default vector is (0, 0, 0, 1): 0x3F800000 is the bit pattern of 1.0f, stored in the
    // fourth component.
    const std::string position = "Store<Output> 0x17, 0x0, 0x0\nStore<Output> 0x17, 0x1, 0x0\n"
                                 "Store<Output> 0x17, 0x2, 0x0\nStore<Output> 0x17, 0x3, 0x3F800000\n";
    // All eight distances are cleared as soon as one is written, so the mask 0x4 used below still
    // expects eight stores.
    std::string clipDistances;
    for (int i = 0; i < 8; i++) {
        clipDistances += "Store<Output> 0x5, 0x" + std::to_string(i) + ", 0x0\n";
    }
    const std::string attribute1 = "Store<Output> 0x25, 0x1, 0x0, 0x0\nStore<Output> 0x25, 0x1, 0x1, 0x0\n"
                                   "Store<Output> 0x25, 0x1, 0x2, 0x0\nStore<Output> 0x25, 0x1, 0x3, 0x3F800000\n";

    struct Case {
        ShaderStage Stage;
        std::uint8_t ClipDistances;
        bool DualSource;
        std::string Expected;
    };
    // Only the vertex stage sets position and clip distances; geometry and tessellation evaluation
    // set just the used attributes. A fragment shader has defaults only with dual-source blending,
    // for output 1 and with zero in the fourth component too. Compute gets none, even with clip
    // distances, a used output and dual-source blending all set.
    const Case cases[] = {
        {ShaderStage::Vertex, 0x4, false, position + clipDistances + attribute1},
        {ShaderStage::Vertex, 0, false, position + attribute1},
        {ShaderStage::Geometry, 0x4, false, attribute1},
        {ShaderStage::TessellationEvaluation, 0, false, attribute1},
        {ShaderStage::Fragment, 0, false, ""},
        {ShaderStage::Fragment, 0, true,
         "Store<Output> 0xA, 0x1, 0x0, 0x0\nStore<Output> 0xA, 0x1, 0x1, 0x0\n"
         "Store<Output> 0xA, 0x1, 0x2, 0x0\nStore<Output> 0xA, 0x1, 0x3, 0x0\n"},
        {ShaderStage::Compute, 0x4, true, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(ToString(test.Stage));
        // Set before Make, which passes the state to the definitions; the accessor handed to
        // EmitOutputsInitialization then carries the same value.
        accessor.GraphicsState.DualSourceBlendEnable = test.DualSource;
        TranslatorContext& translator = Make(test.Stage, TranslationFlags::None, test.ClipDistances, 0x2);
        EmitterContext& context = Context();
        Translator::EmitOutputsInitialization(context, translator.Program().AttributeUsage(), accessor, test.Stage);
        EXPECT_EQ(TestKit::IrDump::Dump(context.Operations()), test.Expected);
    }
}

// A tessellation control shader addresses its ordinary outputs per invocation, so the store needs
// the loaded value %0 as an extra index. Per-patch outputs are shared by the patch and need none,
// whether or not outputs are indexed. The geometry rows show that the extra index is not added for
// other stages.
TEST_F(TranslatorTest, TessellationControlOutputsAreInitializedForTheCurrentInvocation) {
    struct Case {
        ShaderStage Stage;
        bool Indexed;
        bool PerPatch;
        const char* Expected;
    };
    const Case cases[] = {
        {ShaderStage::TessellationControl, false, false,
         "%0 = Load<Input> 0x12\nStore<Output> 0x25, 0x1, %0, 0x2, 0x0\n"},
        // Indexed outputs are arrays of vectors: element 1, then component 2.
        {ShaderStage::TessellationControl, true, false,
         "%0 = Load<Input> 0x12\nStore<Output> 0x25, %0, 0x1, 0x2, 0x0\n"},
        {ShaderStage::TessellationControl, false, true, "Store<OutputPerPatch> 0x25, 0x1, 0x2, 0x0\n"},
        {ShaderStage::TessellationControl, true, true, "Store<OutputPerPatch> 0x25, 0x1, 0x2, 0x0\n"},
        {ShaderStage::Geometry, true, false, "Store<Output> 0x25, 0x1, 0x2, 0x0\n"},
        {ShaderStage::Geometry, false, false, "Store<Output> 0x25, 0x1, 0x2, 0x0\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(ToString(test.Stage) + (test.Indexed ? " indexed" : "") + (test.PerPatch ? " per patch" : ""));
        TranslatorContext& translator = Make(test.Stage);
        // Changed on the finished definitions and before Context, because Make has no parameter
        // for it.
        translator.Definitions().SetOutputsIndexed(test.Indexed);
        EmitterContext& context = Context();
        // Attribute 1, component 2. The stored value is 0 because only the fourth component of an
        // attribute defaults to 1.0.
        Translator::InitializeOutputComponent(context, 1, 2, test.PerPatch);
        EXPECT_EQ(TestKit::IrDump::Dump(context.Operations()), test.Expected);
    }
}

} // namespace
