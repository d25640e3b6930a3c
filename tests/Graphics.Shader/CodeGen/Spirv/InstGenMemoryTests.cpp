/*
 * Loads, stores and atomics on buffers, shared and local memory and shader inputs and outputs are
 * translated to SPIR-V and checked through their access chains. A test declares its resources,
 * fills the main function, generates the module, and then compares the base variable, the indexes
 * and the pointer type of each chain it expects. Constant indexes are compared by value, and
 * computed ones are recognised by not being constants. Further cases cover malformed accesses,
 * which must fail with an exact message, and the extra multiplication applied to one constant
 * buffer vector in fragment shaders with shadow array textures.
 */
#include "SpirvTestSupport.h"

#include "Graphics.Shader/StructuredIr/BufferDefinition.h"
#include "Graphics.Shader/StructuredIr/MemoryDefinition.h"
#include "Graphics.Shader/StructuredIr/TextureDefinition.h"

#include <bit>
#include <string>
#include <vector>

using namespace Shader;
using namespace Shader::StructuredIr;
using Shader::IR::Instruction;
using Shader::IR::IoVariable;
using Shader::IR::StorageKind;
using Shader::Translation::AggregateType;
using SpirvTests::SpvInstruction;
using SpirvTests::SpvModule;

namespace {

constexpr AggregateType F = AggregateType::FP32;
constexpr AggregateType S = AggregateType::S32;
constexpr AggregateType U = AggregateType::U32;

class InstGenMemoryTest : public SpirvTests::SpirvGeneratorTest {
protected:
    // The structure has a single field, so member index 0 is the only one in range. The name is
    // passed separately from the binding because the shadow-spread cases change the name while the
    // binding stays 1.
    void AddConstantBuffer(std::int32_t binding, const std::string& name,
                           AggregateType dataType = F | AggregateType::Vector4 | AggregateType::Array) {
        properties.AddOrUpdateConstantBuffer(BufferDefinition(name, 0, binding, BufferPacking::Std140,
                                                              StructureType{StructureField(dataType, "data", 4096)}));
    }

    // One field again, an array of unsigned words. Reaching a word takes two indexes: member 0,
    // then the element.
    void AddStorageBuffer(std::int32_t binding) {
        properties.AddOrUpdateStorageBuffer(
            BufferDefinition("cp_s" + std::to_string(binding), 0, binding, BufferPacking::Std430,
                             StructureType{StructureField(U | AggregateType::Array, "data", 0)}));
    }

    void AddTexture(std::int32_t binding, SamplerType type) {
        properties.AddOrUpdateTexture(TextureDefinition("fp_t" + std::to_string(binding), 0, binding, 1, false, type,
                                                        TextureFormat::Unknown, TextureUsageFlags::None));
    }

    // The single access chain of the module and its index operands.
    static const SpvInstruction& OnlyAccessChain(const SpvModule& module) {
        // A wrong count is reported first. If there is no chain at all, `at` throws, so the test
        // stops instead of reading past the end of an empty vector.
        std::vector<const SpvInstruction*> chains = module.All(spv::Op::OpAccessChain);
        EXPECT_EQ(chains.size(), 1u);
        return *chains.at(0);
    }

    // The words before the indexes are the result type, the result id and the base pointer.
    static std::vector<std::uint32_t> Indexes(const SpvInstruction& chain) {
        return std::vector<std::uint32_t>(chain.Words.begin() + 3, chain.Words.end());
    }

    // The value of an index that is a constant; none for a computed one.
    static std::optional<std::uint32_t> ConstantIndex(const SpvModule& module, std::uint32_t id) {
        const SpvInstruction* def = module.Def(id);
        // A computed index is the result of some other instruction, such as a load, so it gives no
        // value. Tests compare with nullopt to prove that an index was not folded to a constant.
        if (def == nullptr || def->Opcode != spv::Op::OpConstant) {
            return std::nullopt;
        }
        return module.ConstantValue(id);
    }

    // Storage class and pointee opcode of the pointer type an access chain yields.
    static std::pair<spv::StorageClass, spv::Op> PointerOf(const SpvModule& module, const SpvInstruction& chain) {
        // Word 0 of the chain is its result type, a pointer type whose words are its own id, the
        // storage class and the pointee type.
        const SpvInstruction* pointer = module.Def(chain.Word(0));
        EXPECT_NE(pointer, nullptr);
        EXPECT_EQ(pointer->Opcode, spv::Op::OpTypePointer);
        return {static_cast<spv::StorageClass>(pointer->Word(1)), module.Def(pointer->Word(2))->Opcode};
    }

    // Wraps an expected value so that both sides of a comparison with ConstantIndex are optionals.
    static std::optional<std::uint32_t> C(std::uint32_t value) { return value; }
};

// The sources are binding 1, member 0, a computed element and component 3. The binding selects the
// variable and the other three become the chain's indexes, so the pointer reaches a single float
// inside the vec4.
TEST_F(InstGenMemoryTest, ConstantBufferLoadIndexesMemberElementAndComponent) {
    AddConstantBuffer(1, "cp_c1");
    AstOperand* element = Local(S);
    Fill(Main(), {Assign(Local(F),
                         Op(Instruction::Load, StorageKind::ConstantBuffer, {Const(1), Const(0), element, Const(3)}))});
    SpvModule module = GenerateValid();

    const SpvInstruction& chain = OnlyAccessChain(module);
    EXPECT_EQ(chain.Word(2), module.IdNamed("cp_c1"));
    std::vector<std::uint32_t> indexes = Indexes(chain);
    ASSERT_EQ(indexes.size(), 3u);
    EXPECT_EQ(ConstantIndex(module, indexes[0]), C(0));
    EXPECT_EQ(ConstantIndex(module, indexes[1]), std::nullopt);
    EXPECT_EQ(ConstantIndex(module, indexes[2]), C(3));
    EXPECT_EQ(PointerOf(module, chain), std::make_pair(spv::StorageClass::Uniform, spv::Op::OpTypeFloat));
    // No shadow array texture is declared here, so the loaded value must not be scaled.
    EXPECT_EQ(module.Count(spv::Op::OpFMul), 0u);
}

// The index source goes into the chain unchanged: the store to word 5 has index 5, with no
// conversion from bytes.
TEST_F(InstGenMemoryTest, LocalAndSharedMemoryAreAddressedByWord) {
    // The returned ids are what loads and stores pass as their first source.
    std::int32_t local = properties.AddLocalMemory(MemoryDefinition("local_memory", U | AggregateType::Array, 16));
    std::int32_t shared = properties.AddSharedMemory(MemoryDefinition("shared_memory", U | AggregateType::Array, 64));
    AstOperand* word = Local(S);
    AstOperand* value = Local(U);
    Fill(Main(), {Assign(value, Op(Instruction::Load, StorageKind::LocalMemory, {Const(local), word})),
                  Op(Instruction::Store, StorageKind::SharedMemory, {Const(shared), Const(5), value})});
    SpvModule module = GenerateValid();

    std::vector<const SpvInstruction*> chains = module.All(spv::Op::OpAccessChain);
    ASSERT_EQ(chains.size(), 2u);
    EXPECT_EQ(PointerOf(module, *chains[0]), std::make_pair(spv::StorageClass::Private, spv::Op::OpTypeInt));
    // These memories are plain arrays without a surrounding structure, so there is no member
    // index, unlike for buffers.
    EXPECT_EQ(Indexes(*chains[0]).size(), 1u);
    EXPECT_EQ(PointerOf(module, *chains[1]), std::make_pair(spv::StorageClass::Workgroup, spv::Op::OpTypeInt));
    EXPECT_EQ(ConstantIndex(module, Indexes(*chains[1]).at(0)), C(5));
}

// An IR atomic and its opcode. Signedness is part of the instruction here, so AtomicMinS32 must
// give the signed opcode even though the memory holds unsigned words.
struct AtomicCase {
    Instruction Inst;
    spv::Op Opcode;
};

class InstGenAtomicTest : public InstGenMemoryTest, public ::testing::WithParamInterface<AtomicCase> {};

// Runs the same atomic on a storage buffer and on shared memory, so both ways of forming the
// pointer are covered for every opcode in the list.
TEST_P(InstGenAtomicTest, StorageBufferAtomicAtDeviceScopeWithoutOrdering) {
    const AtomicCase& c = GetParam();
    AddStorageBuffer(2);
    std::int32_t shared = properties.AddSharedMemory(MemoryDefinition("shared_memory", U | AggregateType::Array, 64));
    AstOperand* index = Local(S);
    // The buffer sources are binding, member, element and value; the shared memory sources are id,
    // word and value. The last source is the operand of the atomic and must not become an index.
    // Values 7 and 9 differ so that the two results can be told apart.
    Fill(Main(), {Assign(Local(U), Op(c.Inst, StorageKind::StorageBuffer, {Const(2), Const(0), index, Const(7)})),
                  Assign(Local(U), Op(c.Inst, StorageKind::SharedMemory, {Const(shared), Const(3), Const(9)}))});
    SpvModule module = GenerateValid();

    std::vector<const SpvInstruction*> atomics = module.All(c.Opcode);
    ASSERT_EQ(atomics.size(), 2u);
    std::vector<const SpvInstruction*> chains = module.All(spv::Op::OpAccessChain);
    ASSERT_EQ(chains.size(), 2u);
    // Member and element make two indexes; the value 7 is not among them.
    EXPECT_EQ(Indexes(*chains[0]).size(), 2u);
    EXPECT_EQ(PointerOf(module, *chains[0]).first, spv::StorageClass::Uniform);
    EXPECT_EQ(PointerOf(module, *chains[1]).first, spv::StorageClass::Workgroup);
    // Atomic i must use the pointer from chain i, which also confirms that both lists follow
    // statement order.
    for (std::size_t i = 0; i < 2; i++) {
        const SpvInstruction& atomic = *atomics[i];
        // Result type, result, pointer, scope, semantics, value.
        EXPECT_EQ(module.Def(atomic.Word(0))->Opcode, spv::Op::OpTypeInt);
        EXPECT_EQ(atomic.Word(2), chains[i]->Word(1));
        // Scope 1 is Device and semantics 0 is None, for shared memory as well as for the buffer.
        EXPECT_EQ(module.ConstantValue(atomic.Word(3)), 1u);
        EXPECT_EQ(module.ConstantValue(atomic.Word(4)), 0u);
        EXPECT_EQ(module.ConstantValue(atomic.Word(5)), i == 0 ? 7u : 9u);
    }
}

// There is no name generator, so GoogleTest numbers these cases by their position in the list.
INSTANTIATE_TEST_SUITE_P(Atomics, InstGenAtomicTest,
                         ::testing::Values(AtomicCase{Instruction::AtomicAdd, spv::Op::OpAtomicIAdd},
                                           AtomicCase{Instruction::AtomicAnd, spv::Op::OpAtomicAnd},
                                           AtomicCase{Instruction::AtomicMinS32, spv::Op::OpAtomicSMin},
                                           AtomicCase{Instruction::AtomicMinU32, spv::Op::OpAtomicUMin},
                                           AtomicCase{Instruction::AtomicMaxS32, spv::Op::OpAtomicSMax},
                                           AtomicCase{Instruction::AtomicMaxU32, spv::Op::OpAtomicUMax},
                                           AtomicCase{Instruction::AtomicOr, spv::Op::OpAtomicOr},
                                           AtomicCase{Instruction::AtomicSwap, spv::Op::OpAtomicExchange},
                                           AtomicCase{Instruction::AtomicXor, spv::Op::OpAtomicXor}));

// The IR passes the comparator 5 and then the new value 9, while the SPIR-V instruction takes the
// value before the comparator. Two trailing sources must be kept out of the access chain here,
// where the other atomics have one.
TEST_F(InstGenMemoryTest, CompareAndSwapTakesComparatorThenValueAndIndexesOnlyTheAddress) {
    AddStorageBuffer(2);
    AstOperand* index = Local(S);
    Fill(Main(), {Assign(Local(U), Op(Instruction::AtomicCompareAndSwap, StorageKind::StorageBuffer,
                                      {Const(2), Const(0), index, Const(5), Const(9)}))});
    SpvModule module = GenerateValid();

    const SpvInstruction& chain = OnlyAccessChain(module);
    // Member and element only. Treating just the last source as a value would give a third index,
    // the comparator.
    EXPECT_EQ(Indexes(chain).size(), 2u);
    std::vector<const SpvInstruction*> swaps = module.All(spv::Op::OpAtomicCompareExchange);
    ASSERT_EQ(swaps.size(), 1u);
    // Result type, result, pointer, scope, equal, unequal, value, comparator.
    const SpvInstruction& swap = *swaps[0];
    EXPECT_EQ(swap.Word(2), chain.Word(1));
    EXPECT_EQ(module.ConstantValue(swap.Word(3)), 1u);
    EXPECT_EQ(module.ConstantValue(swap.Word(4)), 0u);
    EXPECT_EQ(module.ConstantValue(swap.Word(5)), 0u);
    // The operands cross over: 9 was the last source but comes first here, and the comparator 5
    // follows.
    EXPECT_EQ(module.ConstantValue(swap.Word(6)), 9u);
    EXPECT_EQ(module.ConstantValue(swap.Word(7)), 5u);
}

TEST_F(InstGenMemoryTest, ScalarBuiltInInputIsLoadedFromItsVariable) {
    UseGraphics(ShaderStage::Vertex);
    // The input has to be declared as used before generation so that a variable exists for it.
    UseIo(StorageKind::Input, IoVariable::InstanceIndex);
    Fill(Main(), {Assign(Local(S), LoadInput(IoVariable::InstanceIndex))});
    SpvModule module = GenerateValid();

    // A scalar has nothing to index, so the variable itself is loaded.
    EXPECT_EQ(module.Count(spv::Op::OpAccessChain), 0u);
    bool loadsInput = false;
    // Other loads may be present, so it is enough that one of them reads directly from a variable
    // in Input storage.
    for (const SpvInstruction* load : module.All(spv::Op::OpLoad)) {
        const SpvInstruction* variable = module.Def(load->Word(2));
        loadsInput |= variable != nullptr && variable->Opcode == spv::Op::OpVariable &&
                      module.StorageClassOf(load->Word(2)) == spv::StorageClass::Input;
    }
    EXPECT_TRUE(loadsInput);
}

TEST_F(InstGenMemoryTest, VertexPositionIsTheFirstMemberOfThePerVertexBlock) {
    UseGraphics(ShaderStage::Vertex);
    // The sources select component 1 of the position. The member number is not among them; the
    // generator has to add index 0 for the position's place in the block.
    Fill(Main(), {StoreOutput(IoVariable::Position, {Const(1)}, ConstF(2.0f))});
    SpvModule module = GenerateValid();

    const SpvInstruction& chain = OnlyAccessChain(module);
    std::vector<std::uint32_t> indexes = Indexes(chain);
    ASSERT_EQ(indexes.size(), 2u);
    EXPECT_EQ(ConstantIndex(module, indexes[0]), C(0));
    EXPECT_EQ(ConstantIndex(module, indexes[1]), C(1));
    EXPECT_EQ(PointerOf(module, chain), std::make_pair(spv::StorageClass::Output, spv::Op::OpTypeFloat));
}

// Per-vertex blocks of these stages are arrays, so the vertex index must come first: array
// element, then block member, then component. The order of the IR sources is vertex and component,
// and the member has to be inserted between them.
TEST_F(InstGenMemoryTest, ArrayedPerVertexBlocksTakeTheVertexBeforeTheMember) {
    // Geometry input: gl_in[vertex].gl_Position[2].
    UseGraphics(ShaderStage::Geometry);
    AstOperand* vertex = Local(S);
    Fill(Main(), {Assign(Local(F), LoadInput(IoVariable::Position, {vertex, Const(2)}))});
    SpvModule geometry = GenerateValid();
    {
        const SpvInstruction& chain = OnlyAccessChain(geometry);
        EXPECT_EQ(chain.Word(2), geometry.IdNamed("gl_in"));
        std::vector<std::uint32_t> indexes = Indexes(chain);
        ASSERT_EQ(indexes.size(), 3u);
        // The vertex is computed at run time, while the member and the component are constants.
        EXPECT_EQ(ConstantIndex(geometry, indexes[0]), std::nullopt);
        EXPECT_EQ(ConstantIndex(geometry, indexes[1]), C(0));
        EXPECT_EQ(ConstantIndex(geometry, indexes[2]), C(2));
    }

    // Tessellation control output: gl_out[invocation].gl_ClipDistance[3].
    info.Functions.clear();
    // The same fixture generates a second shader in this test, which is why the functions of the
    // geometry shader are dropped first.
    UseGraphics(ShaderStage::TessellationControl, 3);
    UseIo(StorageKind::Output, IoVariable::ClipDistance);
    AstOperand* invocation = Local(S);
    Fill(Main(), {StoreOutput(IoVariable::ClipDistance, {invocation, Const(3)}, ConstF(1.0f))});
    SpvModule control = GenerateValid();
    {
        const SpvInstruction& chain = OnlyAccessChain(control);
        std::vector<std::uint32_t> indexes = Indexes(chain);
        ASSERT_EQ(indexes.size(), 3u);
        EXPECT_EQ(ConstantIndex(control, indexes[0]), std::nullopt);
        // Clip distances are member 2 of the block. The last index, 3, is the element inside the
        // clip distance array.
        EXPECT_EQ(ConstantIndex(control, indexes[1]), C(2));
        EXPECT_EQ(ConstantIndex(control, indexes[2]), C(3));
        EXPECT_EQ(PointerOf(control, chain), std::make_pair(spv::StorageClass::Output, spv::Op::OpTypeFloat));
    }
}

// In the fragment stage clip distances are not reached through a per-vertex block. The variable
// itself carries the BuiltIn decoration, and the chain has just the element index.
TEST_F(InstGenMemoryTest, FragmentClipDistancesAreAnInputOfTheirOwn) {
    UseGraphics(ShaderStage::Fragment);
    UseIo(StorageKind::Input, IoVariable::ClipDistance);
    Fill(Main(), {Assign(Local(F), LoadInput(IoVariable::ClipDistance, {Const(3)}))});
    SpvModule module = GenerateValid();

    const SpvInstruction& chain = OnlyAccessChain(module);
    EXPECT_EQ(module.Decoration(chain.Word(2), spv::Decoration::BuiltIn),
              std::vector<std::uint32_t>{static_cast<std::uint32_t>(spv::BuiltIn::ClipDistance)});
    std::vector<std::uint32_t> indexes = Indexes(chain);
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(ConstantIndex(module, indexes[0]), C(3));
    EXPECT_EQ(PointerOf(module, chain), std::make_pair(spv::StorageClass::Input, spv::Op::OpTypeFloat));
}

TEST_F(InstGenMemoryTest, UserAttributesAreFoundByLocationAndIndexedByComponent) {
    // The sources of the store are location 2, component 1 and the value. The location chooses the
    // variable and the component is the chain's only index.
    UseGraphics(ShaderStage::Vertex);
    UseIo(StorageKind::Output, IoVariable::UserDefined, 2);
    Fill(Main(), {StoreOutput(IoVariable::UserDefined, {Const(2), Const(1)}, ConstF(1.0f))});
    SpvModule module = GenerateValid();

    const SpvInstruction& chain = OnlyAccessChain(module);
    std::vector<std::uint32_t> indexes = Indexes(chain);
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(ConstantIndex(module, indexes[0]), C(1));
    // Shows that location 2 ended up as a decoration on the chosen variable and not as an index.
    EXPECT_EQ(module.Decoration(chain.Word(2), spv::Decoration::Location), std::vector<std::uint32_t>{2});
}

TEST_F(InstGenMemoryTest, CapturedOutputWrittenAloneIsKeyedByItsComponent) {
    // Only component 1 of user attribute 0 is captured, so it has a variable of its own.
    std::vector<Translation::TransformFeedbackOutput> tfb(128);
    // Entry 33 is the start of the user attributes, 32, plus component 1.
    tfb[32 + 1] = Translation::TransformFeedbackOutput(true, 0, 0, 4);
    UseGraphics(ShaderStage::Vertex, 1, OutputTopology::TriangleStrip, 3, false, tfb);
    // The extra argument declares the use of component 1 alone, matching the captured entry.
    UseIo(StorageKind::Output, IoVariable::UserDefined, 0, 1);
    Fill(Main(), {StoreOutput(IoVariable::UserDefined, {Const(0), Const(1)}, ConstF(1.0f))});
    SpvModule module = GenerateValid();

    // Position is initialized elsewhere in real shaders; here the only store is the attribute's.
    EXPECT_EQ(module.Count(spv::Op::OpAccessChain), 0u);
    // The captured component is a scalar variable, so the store writes straight to it. Its
    // Component decoration of 1 is what places it within the attribute.
    std::vector<const SpvInstruction*> stores = module.All(spv::Op::OpStore);
    ASSERT_EQ(stores.size(), 1u);
    EXPECT_EQ(module.Decoration(stores[0]->Word(0), spv::Decoration::Component), std::vector<std::uint32_t>{1});
}

// One malformed access and the complete text of the failure it must cause.
struct FailureCase {
    const char* Name;
    Instruction Inst;
    StorageKind Kind;
    // Built in the test's arena; "L" stands for a computed (local) source.
    std::vector<std::int32_t> Sources;
    // The exception type, a colon and the message, as FailureOf returns them.
    std::string Failure;
    // Selects the vertex stage and declares user output 0, which the cases that write outputs
    // need.
    bool Vertex = false;
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.Name;
}

// Marks a source to be created as a local. It is the largest 32-bit signed value, which no real
// source in the table uses.
constexpr std::int32_t L = 0x7FFFFFFF;

class InstGenMemoryFailureTest : public InstGenMemoryTest, public ::testing::WithParamInterface<FailureCase> {};

// The constant buffer, storage buffer and shared memory are declared for every case, so a failure
// comes from the access itself and not from an absent resource, except where a row names an
// unknown binding on purpose.
TEST_P(InstGenMemoryFailureTest, MalformedAccessFailsWithItsMessage) {
    const FailureCase& c = GetParam();
    if (c.Vertex) {
        UseGraphics(ShaderStage::Vertex);
        UseIo(StorageKind::Output, IoVariable::UserDefined, 0);
    }
    AddConstantBuffer(1, "cp_c1");
    AddStorageBuffer(2);
    properties.AddSharedMemory(MemoryDefinition("shared_memory", U | AggregateType::Array, 64));

    std::vector<IAstNode*> sources;
    for (std::int32_t value : c.Sources) {
        // A fresh local is not a constant operand, which is what the "must be a constant operand"
        // messages depend on.
        sources.push_back(value == L ? static_cast<IAstNode*>(Local(S)) : Const(value));
    }
    // The operation is built directly from the vector because the number of sources differs from
    // row to row.
    AstOperation* operation =
        IR::IrArena::New<AstOperation>(c.Inst, c.Kind, false, AstOperation::Sources(sources.data(), sources.size()),
                                       static_cast<std::int32_t>(sources.size()));
    // A store has no result and stands alone as a statement; loads and atomics are assigned to a
    // local so that their result is used.
    if (c.Inst == Instruction::Store) {
        Fill(Main(), {operation});
    } else {
        Fill(Main(), {Assign(Local(U), operation)});
    }
    EXPECT_EQ(SpirvTests::FailureOf([&] { Generate(); }), c.Failure);
}

// Shared by the rows where an index or a source is out of range. It has to be defined before the
// table, since the table copies it while being initialized.
const std::string IndexError = "IndexOutOfRangeException: Index was outside the bounds of the array.";

// The rows fall into groups: storage kinds that this access path rejects, sources that must be
// constants but are computed, and lookups out of range. Both buffers have a single field, so
// member 1 is past the end and -1 lies before the start. The last row gives a compare-and-swap
// only an id and an address, leaving no sources for the comparator and the new value.
const FailureCase FailureCases[] = {
    {"SharedMemory8",
     Instruction::Load,
     StorageKind::SharedMemory8,
     {0, 1},
     "InvalidOperationException: Invalid storage kind SharedMemory8."},
    {"SharedMemory16",
     Instruction::Store,
     StorageKind::SharedMemory16,
     {0, 1, 2},
     "InvalidOperationException: Invalid storage kind SharedMemory16."},
    {"GlobalMemory",
     Instruction::Load,
     StorageKind::GlobalMemory,
     {0, 1},
     "InvalidOperationException: Invalid storage kind GlobalMemory."},
    {"GlobalMemoryU16",
     Instruction::AtomicAdd,
     StorageKind::GlobalMemoryU16,
     {0, 1, 2},
     "InvalidOperationException: Invalid storage kind GlobalMemoryU16."},
    {"NoStorage", Instruction::Load, StorageKind::None, {0}, "InvalidOperationException: Invalid storage kind None."},
    {"ComputedBinding",
     Instruction::Load,
     StorageKind::ConstantBuffer,
     {L, 0, 0, 0},
     "InvalidOperationException: First input of Load with ConstantBuffer storage must be a constant operand."},
    {"ComputedMember",
     Instruction::Store,
     StorageKind::StorageBuffer,
     {2, L, 0, 1},
     "InvalidOperationException: Second input of Store with StorageBuffer storage must be a constant operand."},
    {"ComputedMemoryId",
     Instruction::AtomicAdd,
     StorageKind::SharedMemory,
     {L, 0, 1},
     "InvalidOperationException: First input of AtomicAdd with SharedMemory storage must be a constant operand."},
    {"ComputedVariable",
     Instruction::Store,
     StorageKind::Output,
     {L, 0, 0, 1},
     "InvalidOperationException: First input of Store with Output storage must be a constant operand.",
     true},
    {"ComputedLocation",
     Instruction::Store,
     StorageKind::Output,
     {37, L, 0, 1},
     "InvalidOperationException: Second input of Store with Output storage must be a constant operand.",
     true},
    {"MemberPastTheStructure", Instruction::Load, StorageKind::ConstantBuffer, {1, 1, 0, 0}, IndexError},
    {"NegativeMember", Instruction::Load, StorageKind::StorageBuffer, {2, -1, 0}, IndexError},
    {"UnknownBinding",
     Instruction::Load,
     StorageKind::ConstantBuffer,
     {7, 0, 0, 0},
     "KeyNotFoundException: The given key '7' was not present in the dictionary."},
    {"CompareAndSwapWithoutValues", Instruction::AtomicCompareAndSwap, StorageKind::SharedMemory, {0, 1}, IndexError},
};

INSTANTIATE_TEST_SUITE_P(Failures, InstGenMemoryFailureTest, ::testing::ValuesIn(FailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.Name);
                         });

// Shadow-spread scaling: c[binding][0][56].x and .y of a fragment shader that declares a 2D shadow
// array texture are multiplied by support_buffer.shadow_spread.x.
struct SpreadCase {
    const char* Name;
    // Whether exactly one multiplication is expected; otherwise there must be none.
    bool Scaled;
    // From here on the defaults describe an access that is scaled, so a row for an unscaled access
    // has to change at least one of them.
    ShaderStage Stage = ShaderStage::Fragment;
    SamplerType Texture = SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow;
    // The name tells the buffer's slot apart, not the binding: "fp_c1" is scaled and "fp_c4" is
    // not, both at binding 1.
    const char* BufferName = "fp_c1";
    AggregateType DataType = F | AggregateType::Vector4 | AggregateType::Array;
    std::int32_t Vector = 56;
    std::int32_t Component = 0;
    // Replaces Component with a local, so the generator cannot know which component is read.
    bool ComputedComponent = false;
};

void PrintTo(const SpreadCase& c, std::ostream* os) {
    *os << c.Name;
}

class InstGenShadowSpreadTest : public InstGenMemoryTest, public ::testing::WithParamInterface<SpreadCase> {};

TEST_P(InstGenShadowSpreadTest, ScalesOnlyTheSpreadVectorOfShadowArrayShaders) {
    const SpreadCase& c = GetParam();
    UseGraphics(c.Stage);
    AddConstantBuffer(1, c.BufferName, c.DataType);
    // An ordinary 2D texture is present in every case, so the shadow array texture has to be found
    // among several.
    AddTexture(2, SamplerType::Texture2D);
    AddTexture(3, c.Texture);

    // Keeps the low byte, which holds the element type, and drops the vector and array flags: a
    // float vec4 array gives FP32, the type of the single component that is loaded.
    AggregateType resultType = static_cast<AggregateType>(static_cast<std::int32_t>(c.DataType) & 0xFF);
    IAstNode* component = c.ComputedComponent ? static_cast<IAstNode*>(Local(S)) : Const(c.Component);
    // The sources are binding 1, member 0, the vector number and the component. With the defaults
    // this is component 0 of vector 56.
    AstOperation* load =
        Op(Instruction::Load, StorageKind::ConstantBuffer, {Const(1), Const(0), Const(c.Vector), component});
    Fill(Main(), {Assign(Local(resultType), load)});
    SpvModule module = GenerateValid();

    std::vector<const SpvInstruction*> products = module.All(spv::Op::OpFMul);
    // The body contains no multiplication of its own, so an OpFMul can only come from the scaling.
    ASSERT_EQ(products.size(), c.Scaled ? 1u : 0u);
    if (!c.Scaled) {
        return;
    }
    // support_buffer.shadow_spread, then its x; never NoContraction.
    std::vector<const SpvInstruction*> chains = module.All(spv::Op::OpAccessChain);
    // The first chain addresses the loaded constant and the second the support buffer.
    ASSERT_EQ(chains.size(), 2u);
    const SpvInstruction& spread = *chains[1];
    EXPECT_EQ(spread.Word(2), module.IdNamed("support_buffer"));
    ASSERT_EQ(Indexes(spread).size(), 1u);
    // The spread vector is member 10 of the support buffer. A single index means that the whole
    // vector is loaded and its x is extracted afterwards.
    EXPECT_EQ(module.ConstantValue(Indexes(spread)[0]), 10u);
    std::vector<const SpvInstruction*> extracts = module.All(spv::Op::OpCompositeExtract);
    ASSERT_EQ(extracts.size(), 1u);
    EXPECT_EQ(extracts[0]->Word(3), 0u);
    // Word 3 is the second factor, so the product is the loaded value times the extracted x.
    EXPECT_EQ(products[0]->Word(3), extracts[0]->Word(1));
    EXPECT_FALSE(module.Decoration(products[0]->Word(1), spv::Decoration::NoContraction).has_value());
}

// Fields are given by position, so a row that changes a late field has to repeat the defaults
// before it. "Y" and "Z" differ only in component 1 against 2, which marks the limit of the
// scaling. A multisampled shadow array still counts as 2D, whereas a cube shadow array does not.
// The vertex row keeps the matching texture and buffer, so the stage alone prevents the scaling.
const SpreadCase SpreadCases[] = {
    {"X", true},
    {"Y", true, ShaderStage::Fragment, SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow, "fp_c1",
     F | AggregateType::Vector4 | AggregateType::Array, 56, 1},
    {"MultisampleShadowArray", true, ShaderStage::Fragment,
     SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow | SamplerType::Multisample},
    {"Z", false, ShaderStage::Fragment, SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow, "fp_c1",
     F | AggregateType::Vector4 | AggregateType::Array, 56, 2},
    {"OtherVector", false, ShaderStage::Fragment, SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow,
     "fp_c1", F | AggregateType::Vector4 | AggregateType::Array, 55},
    {"ComputedComponent", false, ShaderStage::Fragment,
     SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow, "fp_c1",
     F | AggregateType::Vector4 | AggregateType::Array, 56, 0, true},
    {"BufferOfSlot4", false, ShaderStage::Fragment, SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow,
     "fp_c4"},
    {"IntegerLoad", false, ShaderStage::Fragment, SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow,
     "fp_c1", U | AggregateType::Vector4 | AggregateType::Array},
    {"ShadowWithoutArray", false, ShaderStage::Fragment, SamplerType::Texture2D | SamplerType::Shadow},
    {"ArrayWithoutShadow", false, ShaderStage::Fragment, SamplerType::Texture2D | SamplerType::Array},
    {"CubeShadowArray", false, ShaderStage::Fragment,
     SamplerType::TextureCube | SamplerType::Array | SamplerType::Shadow},
    {"VertexShader", false, ShaderStage::Vertex},
};

INSTANTIATE_TEST_SUITE_P(Cases, InstGenShadowSpreadTest, ::testing::ValuesIn(SpreadCases),
                         [](const ::testing::TestParamInfo<SpreadCase>& info) { return std::string(info.param.Name); });

} // namespace
