/*
 * Tests the translator from program bytes to finished module, and its IR half alone. PipelineTest
 * puts code into a fake accessor, decodes it and translates the result, checking the output with a
 * SPIR-V validator. FunctionPipelineTest decodes a program mainly to get a context, then feeds
 * function bodies, written by hand or emitted from decoded code, to TranslateFunctions and may run
 * the result in an interpreter. Contexts are decoded from the accessor member, so tests that
 * replace the accessor usually drop the context first. IR built by hand needs the arena scope that
 * Start opens.
 */
#include "Graphics.Shader/Translation/TranslatorContext.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/IntermediateRepresentation/Function.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"
#include "PipelineTestSupport.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/IrMachine.h"
#include "TestKit/MaxwellCode.h"
#include "TestKit/SpirvValidator.h"
#include "TestKit/WordMemory.h"

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace PipelineTest;
using Shader::ShaderProgram;
using Shader::ShaderStage;
using Shader::IR::Function;
using Shader::IR::StorageKind;
using Shader::Translation::FeatureFlags;
using Shader::Translation::ResourceManager;
using Shader::Translation::TargetGraphicsApi;
using Shader::Translation::TargetLanguage;
using Shader::Translation::TranslationFlags;
using Shader::Translation::TranslationOptions;
using Shader::Translation::Translator;
using Shader::Translation::TranslatorContext;
using TestKit::FakeGpuAccessor;
using TestKit::MaxwellCode;
using TestKit::WordMemory;

namespace {

// The instruction word for EXIT: alone it makes a one-instruction program, and it also ends the
// main part of SubroutineProgram.
constexpr std::uint64_t Exit = 0xE30000000007000Full;

// Opened in binary mode so that no byte of the program is changed. A file that cannot be opened
// gives an empty vector and no error here.
std::vector<std::uint8_t> ReadData(const std::string& name) {
    std::ifstream file(std::string(MORVANE_TEST_DATA) + "/maxwell/" + name, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The compute flag has to agree with the program: compute code is built without a header, while
// graphics code starts with one.
TranslationOptions Options(TargetLanguage language, bool compute) {
    TranslationFlags flags = TranslationFlags::DebugMode;
    if (compute) {
        flags = flags | TranslationFlags::Compute;
    }
    return TranslationOptions(language, TargetGraphicsApi::Vulkan, flags);
}

// A graphics program of one EXIT with the stage and, for geometry, the output topology.
std::vector<std::uint8_t> GraphicsExit(std::uint32_t stage, std::uint32_t outputTopology = 1) {
    auto header = MaxwellCode::Header(stage);
    // The topology sits in the four bits from bit 24 of this word. The rest of the word stays as
    // the header builder set it.
    header[3] = MaxwellCode::SetBits(header[3], 24, 4, outputTopology);
    header[4] = 3; // maximum output vertex count
    MaxwellCode code;
    code.Add(Exit);
    return code.Build(header);
}

std::vector<std::uint8_t> ComputeExit() {
    MaxwellCode code;
    code.Add(Exit);
    return code.Build();
}

class PipelineTest : public ::testing::Test {
protected:
    // Declared before the context, so it is destroyed after it; the context was decoded through
    // this accessor.
    FakeGpuAccessor accessor;
    std::unique_ptr<TranslatorContext> context;

    // The accessor needs the code first, because DecodeShader fetches it from there, starting at
    // address 0. The old context lives until the new one is ready, so tests that swap the accessor
    // usually reset the context themselves.
    void Decode(std::vector<std::uint8_t> code, TranslationOptions options) {
        accessor.Code = std::move(code);
        context = Translator::DecodeShader(0, accessor, options);
    }

    ShaderProgram TranslateData(const std::string& name, bool compute) {
        Decode(ReadData(name), Options(TargetLanguage::Spirv, compute));
        return context->Translate(false);
    }
};

// Hand-written function bodies run through the IR half of the pipeline.
class FunctionPipelineTest : public PipelineTest {
protected:
    // Makes the context's arena the one that IrArena::New allocates from. As a member of the
    // derived class it is destroyed before the context, and so before the arena it refers to.
    std::unique_ptr<IrArena::Scope> scope;
    std::unique_ptr<ResourceManager> resources;
    // The index is the function's id, the number a Call carries as its first source.
    std::vector<Translator::FunctionCode> code;
    FeatureFlags features = FeatureFlags::None;

    // Tears down in the reverse order of building: the code points into the arena, the scope
    // refers to it and the context owns it. Operands and operations for a test may only be made
    // after this returns.
    void Start(std::vector<std::uint8_t> program, bool compute, std::size_t functionCount) {
        code.clear();
        resources.reset();
        scope.reset();
        context.reset();
        Decode(std::move(program), Options(TargetLanguage::Spirv, compute));
        scope = std::make_unique<IrArena::Scope>(context->Arena());
        resources = context->CreateResourceManager(false);
        // An entry that nothing is emitted into stays a function without code. Tests that take
        // their code from EmitShader pass 0 and replace the whole vector.
        code.resize(functionCount);
    }

    // Returns the operation so that the caller can take its destination or set the storage kind,
    // which has no parameter here.
    Operation* Emit(std::size_t function, Instruction inst, Operand* dest, std::initializer_list<Operand*> sources) {
        Operation* op = IrArena::New<Operation>(inst, dest, sources);
        code[function].Code.push_back(op);
        return op;
    }
    // The label takes index 0 of the function's code, so the first real operation is at index 1.
    void Body(std::size_t function) { Emit(function, Instruction::MarkLabel, OperandHelper::Label(), {}); }
    void Ret(std::size_t function) { Emit(function, Instruction::Return, nullptr, {}); }
    // Registers rather than locals, so that the pipeline has to work out what a function takes
    // from and gives to its callers.
    static Operand* R(std::int32_t index) { return OperandHelper::Register(index, RegisterType::Gpr); }
    static Operand* C(std::int32_t value) { return OperandHelper::Constant(value); }

    std::vector<Function*> Run() { return context->TranslateFunctions(code, *resources, features); }

    static std::vector<Operation*> Calls(const Function& function) {
        std::vector<Operation*> calls;
        for (BasicBlock* block : function.Blocks()) {
            for (auto* node : block->Operations()) {
                // Null for a phi node, which is why it is checked before the instruction is read.
                Operation* op = node->AsOperation();
                if (op != nullptr && op->Inst() == Instruction::Call) {
                    calls.push_back(op);
                }
            }
        }
        return calls;
    }
};

// Without 64-bit float support on the host, packing a double becomes a call of a helper. It is
// created while function 0 is being transformed, yet its id must not collide with functions 1 and
// 2, which are still to come.
TEST_F(FunctionPipelineTest, FunctionsAreNamedByIdAndAHelperMadeForFunctionZeroComesBehindThem) {
    accessor.SupportsShaderFloat64 = false;
    Start(ComputeExit(), true, 3);
    resources->SetCurrentLocalMemory(64, true);
    Body(0);
    Operand* low = Emit(0, Instruction::Load, OperandHelper::Local(), {C(0), C(0)})->Dest();
    Operand* high = Emit(0, Instruction::Load, OperandHelper::Local(), {C(0), C(1)})->Dest();
    // Index 0 is the label, so 1 and 2 are the two loads above.
    code[0].Code[1]->SetStorageKind(StorageKind::LocalMemory);
    code[0].Code[2]->SetStorageKind(StorageKind::LocalMemory);
    Operand* packed = Emit(0, Instruction::PackDouble2x32, OperandHelper::Local(), {low, high})->Dest();
    Emit(0, Instruction::Store, nullptr, {C(0), C(2), packed})->SetStorageKind(StorageKind::LocalMemory);
    Ret(0);
    for (std::size_t i = 1; i < 3; i++) {
        Body(i);
        Ret(i);
    }

    std::vector<Function*> functions = Run();
    ASSERT_EQ(functions.size(), 4u);
    EXPECT_EQ(functions[0]->Name(), "fun0");
    EXPECT_EQ(functions[1]->Name(), "fun1");
    EXPECT_EQ(functions[2]->Name(), "fun2");
    EXPECT_EQ(functions[3]->Name(), "ConvertDoubleToFloat");
    std::vector<Operation*> calls = Calls(*functions[0]);
    ASSERT_EQ(calls.size(), 1u);
    // Three program functions take ids 0 to 2, so the helper is 3, the same as its place in the
    // returned list.
    EXPECT_EQ(calls[0]->GetSource(0)->Value(), 3);
    for (Function* function : functions) {
        // Says that no program function returns a value; it makes no demand on the helper.
        EXPECT_FALSE(function->ReturnsValue() && function != functions[3]);
    }

    // Generates a module from the same functions, since a call with a wrong id or signature could
    // pass the checks above and still give broken SPIR-V.
    ShaderProgram program = context->Generate(functions, context->Program().AttributeUsage(), context->Definitions(),
                                              context->Definitions(), *resources, features, 0);
    ASSERT_TRUE(program.BinaryCode().has_value());
    EXPECT_EQ(TestKit::SpirvValidator::Validate(*program.BinaryCode()), "");
}

// Registers that a callee reads before writing become in arguments, and those it leaves for the
// caller become out arguments. The test checks the counts and then runs function 0 to see the
// values go across the call and back.
TEST_F(FunctionPipelineTest, CallsPassAndReceiveTheCalleesRegistersAndEmptyFunctionsStayEmpty) {
    Start(ComputeExit(), true, 4);
    // fun0: r1 = 5; call fun1; store r4; call fun2 (no code); call fun3 (calls back to fun0).
    Body(0);
    Emit(0, Instruction::Copy, R(1), {C(5)});
    Emit(0, Instruction::Call, nullptr, {C(1)});
    Emit(0, Instruction::Store, nullptr, {C(0), C(0), R(4)})->SetStorageKind(StorageKind::LocalMemory);
    Ret(0);
    // fun1: r4 = r1 * 3 + 1 on one path; on the other r4 keeps the caller's value.
    Operand* skip = OperandHelper::Label();
    Body(1);
    Emit(1, Instruction::Multiply, R(4), {R(1), C(3)});
    // The condition is the constant -1, which counts as true, so the branch is not taken and the
    // Add below runs.
    Emit(1, Instruction::BranchIfFalse, skip, {C(-1)});
    Emit(1, Instruction::Add, R(4), {R(4), C(1)});
    Emit(1, Instruction::MarkLabel, skip, {});
    Ret(1);
    // fun3: a call whose target is the program start.
    Body(3);
    Emit(3, Instruction::Call, nullptr, {C(0)});
    Ret(3);

    std::vector<Function*> functions = Run();
    ASSERT_EQ(functions.size(), 4u);
    // Only r1: r4 is written by the Multiply before anything in the function reads it.
    EXPECT_EQ(functions[1]->InArgumentsCount(), 1);
    EXPECT_EQ(functions[1]->OutArgumentsCount(), 1);
    EXPECT_EQ(functions[0]->InArgumentsCount(), 0);
    EXPECT_EQ(functions[2]->Name(), "fun2");
    EXPECT_TRUE(functions[2]->Blocks().empty());
    EXPECT_EQ(functions[2]->InArgumentsCount(), 0);

    std::vector<Operation*> back = Calls(*functions[3]);
    ASSERT_EQ(back.size(), 1u);
    // The one source is the function id, as function 0 takes no arguments.
    EXPECT_EQ(back[0]->SourcesCount(), 1);
    ASSERT_EQ(back[0]->DestsCount(), 1);
    EXPECT_EQ(back[0]->GetDest(0), nullptr);

    WordMemory memory;
    memory.Machine(functions).Call(0, {});
    // r1 is 5, so the callee returns 5 * 3 + 1 = 16 in r4, which the caller stores as 0x10.
    // Function 3 calls back into function 0 but is not reached from it, so the run ends.
    EXPECT_EQ(memory.Stores, std::vector<std::string>{"LocalMemory[0, 0] = 0x10"});
}

TEST_F(FunctionPipelineTest, MotionPreviousIsAskedOnlyForTheMainFunctionOfAVertexShader) {
    // A stage and the host's answer, followed by how often the question and the report back must
    // be seen.
    struct Case {
        std::uint32_t Stage;
        bool Answer;
        std::size_t Asked;
        std::size_t Stored;
    };
    // A vertex shader always asks but reports only after a yes. The other two stages must not ask,
    // even though the host would say yes.
    const Case cases[] = {{1, true, 1, 1}, {1, false, 1, 0}, {5, true, 0, 0}, {0, true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stage);
        Start(ComputeExit(), true, 0);
        accessor = FakeGpuAccessor();
        // The accessor has just been replaced, so the counts below cover the second Start and the
        // run, not the first Start.
        accessor.MotionPrevious = c.Answer;
        // Stage 0 stands for compute here, which has no header, so the program and the compute
        // flag change together.
        Start(c.Stage == 0 ? ComputeExit() : GraphicsExit(c.Stage), c.Stage == 0, 2);
        // Two functions, so that a count of 1 shows that the second one did not ask again.
        for (std::size_t i = 0; i < 2; i++) {
            Body(i);
            Ret(i);
        }
        Run();
        EXPECT_EQ(accessor.CountQuestions("QueryMotionPrevious"), c.Asked);
        EXPECT_EQ(accessor.CountQuestions("StoreMotionPreviousResult"), c.Stored);
        if (c.Stored != 0) {
            // The results go back to the host even when no attribute was free.
            EXPECT_EQ(accessor.MotionPreviousAttribute, -1);
        }
    }
}

// Arb is accepted by the decoder and the IR passes and fails at code generation, so it shows where
// the pipeline ends. The context cannot be used for a second translation, even after a failed one.
TEST_F(PipelineTest, ArbFailsAfterTheWholePipelineAndATranslationRunsOnce) {
    Decode(ComputeExit(), Options(TargetLanguage::Arb, true));
    EXPECT_EQ(FailureOf([&] { context->Translate(false); }), "NotImplementedException: Arb");
    // The host capabilities were the last thing asked: nothing was generated.
    ASSERT_GE(accessor.Questions.size(), 2u);
    EXPECT_EQ(accessor.Questions[accessor.Questions.size() - 2], "QueryHostReducedPrecision");
    EXPECT_EQ(accessor.Questions.back(), "QueryHostSupportsShaderFloat64");

    // A search from position 0 backwards can only match at the start, so this compares the
    // exception kind and leaves the message open.
    EXPECT_EQ(FailureOf([&] { context->Translate(false); }).rfind("InvalidOperationException: ", 0), 0u);
}

// The vertex definitions are asked for after the compute ones, which shows that making the latter
// does not change the stage of the context itself.
TEST_F(PipelineTest, VertexAsComputeDefinitionsAreACompute32By32Group) {
    Decode(GraphicsExit(1), Options(TargetLanguage::Spirv, false));
    Shader::Translation::ShaderDefinitions asCompute = context->GetDefinitions(true);
    EXPECT_EQ(asCompute.Stage(), ShaderStage::Compute);
    EXPECT_EQ(asCompute.ComputeLocalSizeX(), 32);
    EXPECT_EQ(asCompute.ComputeLocalSizeY(), 32);
    EXPECT_EQ(asCompute.ComputeLocalSizeZ(), 1);
    EXPECT_EQ(context->GetDefinitions(false).Stage(), ShaderStage::Vertex);
    EXPECT_FALSE(context->IsTransformFeedbackEmulated());
}

// Sizes from the host and the program header become declarations; out of the API's range they
// fail the translation instead of giving a module no driver takes.
TEST_F(PipelineTest, SizesThatReachDeclarationsAreCheckedAgainstTheApi) {
    // Gives an empty string when nothing is thrown, so an empty expectation in the tables means
    // that the size is accepted.
    auto failure = [&](auto&& run) -> std::string {
        try {
            run();
        } catch (const Common::Exception& e) {
            return e.Kind() + ": " + e.Message();
        }
        return "";
    };
    const std::string local = " is out of range: x and y must be 1 to 1024, z 1 to 64, and their product at most 1024.";
    // Each limit is tried at its edge and beyond. 16 x 1 x 64 has a product of exactly 1024 and
    // passes; 32 x 32 x 2 has sides in range but a product of 2048. 1 x 1 x 1024 keeps the product
    // but breaks the limit on z. In the last row the product is 2 to the 32nd, which would wrap to
    // 0 in 32 bits.
    const std::pair<std::array<std::int32_t, 3>, std::string> localSizes[] = {
        {{1, 1, 1}, ""},
        {{1024, 1, 1}, ""},
        {{32, 32, 1}, ""},
        {{1, 1024, 1}, ""},
        {{1, 1, 64}, ""},
        {{16, 1, 64}, ""},
        {{0, 1, 1}, "ArgumentOutOfRangeException: The compute local size 0 x 1 x 1" + local},
        {{1, 1, 0}, "ArgumentOutOfRangeException: The compute local size 1 x 1 x 0" + local},
        {{-1, 1, 1}, "ArgumentOutOfRangeException: The compute local size -1 x 1 x 1" + local},
        {{1025, 1, 1}, "ArgumentOutOfRangeException: The compute local size 1025 x 1 x 1" + local},
        {{32, 32, 2}, "ArgumentOutOfRangeException: The compute local size 32 x 32 x 2" + local},
        {{1, 1, 65}, "ArgumentOutOfRangeException: The compute local size 1 x 1 x 65" + local},
        {{1, 1, 1024}, "ArgumentOutOfRangeException: The compute local size 1 x 1 x 1024" + local},
        {{65536, 65536, 1}, "ArgumentOutOfRangeException: The compute local size 65536 x 65536 x 1" + local},
    };
    for (const auto& [size, expected] : localSizes) {
        // The old context goes before the accessor it was decoded from is replaced.
        context.reset();
        accessor = FakeGpuAccessor();
        accessor.LocalSize = size;
        // Decoding alone has to fail; no translation is started for these sizes.
        EXPECT_EQ(failure([&] { Decode(ComputeExit(), Options(TargetLanguage::Spirv, true)); }), expected);
    }

    // Shared memory is checked where it is declared: only a program that uses it.
    const std::string shared = " bytes is out of range: at most 49152 bytes (48 KiB).";
    // Zero and a negative size are accepted, and 49152 is the last size that fits.
    const std::pair<std::int32_t, std::string> sharedSizes[] = {
        {0, ""},
        {-5, ""},
        {49152, ""},
        {49153, "ArgumentOutOfRangeException: The compute shared memory size of 49153" + shared},
        {0x7FFFFFFF, "ArgumentOutOfRangeException: The compute shared memory size of 2147483647" + shared},
    };
    for (const auto& [size, expected] : sharedSizes) {
        // Both programs get the same size, but only the first uses shared memory. The second must
        // translate even with a size that is far too large.
        for (const char* program : {"cs_shared_mem.bin", "cs_bitfield.bin"}) {
            context.reset();
            accessor = FakeGpuAccessor();
            accessor.LocalSize = {64, 1, 1};
            accessor.ComputeSharedMemorySize = size;
            bool uses = std::string(program) == "cs_shared_mem.bin";
            // Declared outside the lambda so that it is still empty when the translation throws.
            // The check after it therefore only bites when a module was produced.
            std::string result;
            EXPECT_EQ(failure([&] {
                          ShaderProgram translated = TranslateData(program, true);
                          result = TestKit::SpirvValidator::Validate(*translated.BinaryCode());
                      }),
                      uses ? expected : "")
                << program << " " << size;
            EXPECT_EQ(result, "") << program << " " << size;
        }
    }

    // A tessellation control program needs an output vertex, a geometry program an output vertex.
    const std::string header = "; at least 1 is needed.";
    // Holds the two header counts; which of them matters depends on the stage.
    struct HeaderCase {
        std::uint32_t stage;
        std::uint32_t threads;
        std::uint32_t vertices;
        std::string expected;
    };
    // Stage 2 needs threads and ignores the vertex count, while stage 4 is the other way round.
    // Stages 1 and 3 accept zero for both.
    const HeaderCase headers[] = {
        {2, 1, 0, ""},
        {2, 0, 3,
         "ArgumentOutOfRangeException: The program header declares 0 threads per input primitive (output "
         "vertices of the patch)" +
             header},
        {4, 0, 1, ""},
        {4, 1, 0, "ArgumentOutOfRangeException: The program header declares 0 output vertices" + header},
        {1, 0, 0, ""},
        {3, 0, 0, ""},
    };
    for (const HeaderCase& c : headers) {
        context.reset();
        accessor = FakeGpuAccessor();
        auto words = MaxwellCode::Header(c.stage);
        // The thread count takes the top eight bits of word 2.
        words[2] = MaxwellCode::SetBits(words[2], 24, 8, c.threads);
        // Every row gets the same topology, so a failure can only come from the two counts under
        // test.
        words[3] = MaxwellCode::SetBits(words[3], 24, 4, 1);
        words[4] = c.vertices;
        MaxwellCode code;
        code.Add(Exit);
        EXPECT_EQ(failure([&] { Decode(code.Build(words), Options(TargetLanguage::Spirv, false)); }), c.expected)
            << c.stage << " " << c.threads << " " << c.vertices;
    }
}

TEST_F(PipelineTest, GeometryOutputTopologyGivesTheVerticesPerPrimitive) {
    // Pairs of the header's topology value and the vertices per primitive it must give.
    const std::pair<std::uint32_t, std::int32_t> cases[] = {{6, 2}, {7, 3}, {1, 1}};
    for (auto [topology, vertices] : cases) {
        SCOPED_TRACE(topology);
        context.reset();
        accessor = FakeGpuAccessor();
        Decode(GraphicsExit(4, topology), Options(TargetLanguage::Spirv, false));
        ShaderProgram program = context->Translate(false);
        EXPECT_EQ(program.Info().Stage(), ShaderStage::Geometry);
        EXPECT_EQ(program.Info().GeometryVerticesPerPrimitive(), vertices);
        // The 3 is the maximum vertex count that GraphicsExit writes into the header, whatever the
        // topology.
        EXPECT_EQ(program.Info().GeometryMaxOutputVertices(), 3);
        ASSERT_TRUE(program.BinaryCode().has_value());
        EXPECT_EQ(TestKit::SpirvValidator::Validate(*program.BinaryCode()), "");
    }
}

// main: r4 = tid; call sq7; r12 = r6; r5 = r12; call absdiff; shared[tid * 4] = r6.
// sq7: r6 = r4 * r4 + 7.  absdiff: r6 = |r4 - r5| with two returns.
std::vector<std::uint8_t> SubroutineProgram() {
    MaxwellCode code;
    code.Add({0xF0C8000002170000ull, 0x5C98078000070004ull, 0xE260000004800040ull});
    code.Add({0x5C9807800067000Cull, 0x5C98078000C70005ull, 0xE260000004800040ull});
    code.Add({0x384800000027000Aull, 0xEF5C000000070A06ull, Exit});
    code.Add({0x5C38000000470406ull, 0x3810000000770606ull, 0xE32000000007000Full});
    code.Add({0x5B63038000570407ull, 0xE24000000180000Full, 0x5C11000000570406ull});
    code.Add({0xE32000000007000Full, 0x5C11000000470506ull, 0xE32000000007000Full});
    return code.Build();
}

// Takes real subroutine code through decoding, emission and the IR half, then runs the functions.
// Validating a module would not show whether the right registers travel between caller and callee;
// the stored result does.
TEST_F(FunctionPipelineTest, SubroutinesComputeWithTheRegistersTheirCallersPass) {
    accessor.ComputeSharedMemorySize = 256;
    // No function bodies are reserved, because the code comes from EmitShader below.
    Start(SubroutineProgram(), true, 0);
    ASSERT_EQ(context->Program().Functions().size(), 3u);
    // The shared memory has to be known to the resource manager before the store to it is emitted.
    resources->SetCurrentSharedMemory(256, true);
    std::int32_t ignored = 0;
    code = Translator::EmitShader(*context, *resources, context->Program(), false, true, ignored);
    std::vector<Function*> functions = Run();
    ASSERT_EQ(functions.size(), 3u);
    EXPECT_EQ(functions[1]->InArgumentsCount(), 1); // sq7 reads r4
    EXPECT_EQ(functions[2]->InArgumentsCount(), 2); // absdiff reads r4 and r5

    const std::uint32_t threads[] = {3, 5};
    // For thread 3, sq7 gives 9 + 7 = 16 and the difference is 13. For thread 5 it gives 25 + 7 =
    // 32 and the difference is 27.
    const std::uint32_t expected[] = {13, 27}; // |t - (t * t + 7)|
    for (std::size_t i = 0; i < 2; i++) {
        WordMemory memory;
        std::uint32_t thread = threads[i];
        // Answers each input load with the thread id, whatever its address, and returns no value
        // for other kinds of storage.
        memory.LoadHook = [thread](StorageKind kind, const WordMemory::Address&) -> std::optional<std::uint32_t> {
            if (kind == StorageKind::Input) {
                return thread;
            }
            return std::nullopt;
        };
        memory.Machine(functions).Call(0, {});
        ASSERT_EQ(memory.Stores.size(), 1u);
        // Compares the stored value only; the address in front of it is left open.
        EXPECT_TRUE(memory.Stores[0].ends_with("= 0x" + Common::StringFormat::Hex(expected[i]))) << memory.Stores[0];
    }
}

// Sends the same program through Translate as a whole, where the test above drove the steps one by
// one and did not generate a module.
TEST_F(PipelineTest, ProgramWithSubroutinesTranslatesToAValidModule) {
    accessor.ComputeSharedMemorySize = 256;
    Decode(SubroutineProgram(), Options(TargetLanguage::Spirv, true));
    ShaderProgram program = context->Translate(false);
    EXPECT_EQ(program.Info().Stage(), ShaderStage::Compute);
    ASSERT_TRUE(program.BinaryCode().has_value());
    EXPECT_EQ(TestKit::SpirvValidator::Validate(*program.BinaryCode()), "");
}

// The decoded blocks are given back once emitted, long before the translation ends; what the
// rest of the translation and the host still ask of the program must survive that.
TEST_F(PipelineTest, TranslatingGivesTheDecodedBlocksBackAndKeepsTheProgramFacts) {
    for (TargetLanguage language : {TargetLanguage::Spirv, TargetLanguage::Glsl}) {
        SCOPED_TRACE(Shader::Translation::ToString(language));
        Decode(ReadData("vs_transform.bin"), Options(language, false));
        // A reference into the context, so it sees the program change during translation. It is
        // taken again for each language because Decode replaces the context.
        const Shader::Decoders::DecodedProgram& decoded = context->Program();
        // Makes sure there is something to give back; otherwise the emptiness checks after the
        // translation would pass without proving anything.
        ASSERT_FALSE(decoded.Functions().empty());
        // Copied by value, to compare with what the program still reports after its blocks are
        // gone.
        const std::uint32_t inputs = decoded.AttributeUsage().UsedInputAttributes();
        const std::uint32_t outputs = decoded.AttributeUsage().UsedOutputAttributes();
        const FeatureFlags features = decoded.UsedFeatures();
        EXPECT_NE(inputs, 0u);
        EXPECT_NE(outputs, 0u);

        ShaderProgram program = context->Translate(false);
        EXPECT_TRUE(decoded.Functions().empty());
        EXPECT_TRUE(decoded.FunctionsWithId().empty());
        // The main function was one of the released functions, so the pointer to it must be
        // cleared as well and not left dangling.
        EXPECT_EQ(decoded.MainFunction(), nullptr);
        EXPECT_EQ(decoded.AttributeUsage().UsedInputAttributes(), inputs);
        EXPECT_EQ(decoded.AttributeUsage().UsedOutputAttributes(), outputs);
        EXPECT_EQ(decoded.UsedFeatures(), features);
        EXPECT_EQ(decoded.GetIoUsage().UserDefinedMap, outputs);
        // SPIR-V comes back as binary and GLSL as text, so each language has its own accessor to
        // check.
        if (language == TargetLanguage::Spirv) {
            ASSERT_TRUE(program.BinaryCode().has_value());
            EXPECT_EQ(TestKit::SpirvValidator::Validate(*program.BinaryCode()), "");
        } else {
            ASSERT_TRUE(program.Code().has_value());
            EXPECT_NE(program.Code()->find("void main()"), std::string::npos);
        }
    }
}

// The whole pipeline on a real vertex program with the host answering yes: the result goes back
// exactly once, and the module must still be valid.
TEST_F(PipelineTest, VertexShaderAskedForMotionPreviousTranslatesAndReportsBack) {
    accessor.MotionPrevious = true;
    ShaderProgram program = TranslateData("vs_transform.bin", false);
    EXPECT_EQ(program.Info().Stage(), ShaderStage::Vertex);
    EXPECT_EQ(accessor.CountQuestions("StoreMotionPreviousResult"), 1u);
    ASSERT_TRUE(program.BinaryCode().has_value());
    EXPECT_EQ(TestKit::SpirvValidator::Validate(*program.BinaryCode()), "");
}

} // namespace
