/*
 * Checks the two passes that let vertex and geometry shaders run as compute shaders. Inputs become
 * fetches from buffers, outputs become words in local memory, and emitted geometry is appended to
 * storage buffers. Each test sets up a stage, emits a few operations and runs one pass, then
 * compares the dumped text, the log or the failure. Where the arithmetic matters, the rewritten
 * function is also executed on a word memory and its stores are compared. Setting up the stage
 * comes first, because it fixes the layout that the expected offsets rely on.
 */
#include "Graphics.Shader/AttributeType.h"
#include "Graphics.Shader/Translation/IoUsage.h"
#include "Graphics.Shader/Translation/Transforms/GeometryToCompute.h"
#include "Graphics.Shader/Translation/Transforms/VertexToCompute.h"
#include "TestKit/IrMachine.h"
#include "TestKit/WordMemory.h"
#include "TransformFixture.h"

namespace TransformTest {
namespace {

using Shader::AttributeType;
using Shader::Translation::IoUsage;
using Shader::Translation::Transforms::GeometryToCompute;
using Shader::Translation::Transforms::VertexToCompute;

// Vertex and geometry shaders run as compute shaders. Bindings: "vb_info" 1; storage buffers:
// vertex output 0, geometry vertices 1, geometry indices 2; vertex buffer textures from 2 (set 2).
// Per vertex: position 0-3, point size 4, user attribute 0 at 5-8 and 2 at 9-12. Local memories:
// vertex data 0, then 1 and 2 (vertex indices) or 1, 2, 3 (topology remap, vertex and index counts).
class ComputeEmulationTest : public TransformFixture {
public:
    // Discards the previous blocks, so a test can call it again inside a loop.
    void SetUpStage(ShaderStage newStage) {
        ResourceReservations reservations(false, true);
        // The mask 0b101 declares user attributes 0 and 2 and leaves out 1. One vertex then takes
        // 4 + 1 + 4 + 4 = 13 words, the 0xD by which later tests multiply.
        const IoUsage usage(FeatureFlags::None, 0, 0b101);
        // FillIoOffsetMap records the offset of each variable and returns the total size. That
        // size has to be handed back to the same reservations before the stage is built from them.
        reservations.SetInputSizePerInvocation(reservations.FillIoOffsetMap(accessor, StorageKind::Input, usage));
        reservations.SetOutputSizePerInvocation(reservations.FillIoOffsetMap(accessor, StorageKind::Output, usage));
        SetStage(newStage, reservations);
        resources->SetVertexAsComputeLocalMemories(newStage, Shader::InputTopology::Triangles);
        usedFeatures = FeatureFlags::VtgAsCompute;
        blocks.clear();
    }

    // This is the vertex form of the address, location then component. Geometry inputs carry a
    // vertex index between the two.
    Operand* Attribute(std::int32_t location, std::int32_t component) {
        return Load(StorageKind::Input, {Io(IoVariable::UserDefined), C(location), C(component)});
    }
    void Output(std::int32_t location, std::int32_t component, Operand* value) {
        Store(StorageKind::Output, {Io(IoVariable::UserDefined), C(location), C(component), value});
    }
};

// Each pass must do nothing for a stage that is not its own, even when the operations are ones it
// would otherwise rewrite. The vertex pass is therefore tried on a geometry shader, and the
// geometry pass on a vertex shader.
TEST_F(ComputeEmulationTest, OtherStagesAreLeftAlone) {
    for (ShaderStage other : {ShaderStage::Fragment, ShaderStage::Compute, ShaderStage::Geometry}) {
        SetUpStage(other);
        Output(0, 0, Attribute(2, 0));
        Store(StorageKind::Output, {Io(IoVariable::Position), C(1), CF(1.0f)});
        // The text is taken before the pass, so that equality afterwards proves nothing was
        // touched.
        const std::string before = Dump();
        Run<VertexToCompute>();
        EXPECT_EQ(Dump(), before);
    }
    for (ShaderStage other : {ShaderStage::Fragment, ShaderStage::Vertex}) {
        SetUpStage(other);
        Op(Instruction::EmitVertex, nullptr, {});
        Store(StorageKind::Output, {Io(IoVariable::Position), C(1), CF(1.0f)});
        const std::string before = Dump();
        Run<GeometryToCompute>();
        EXPECT_EQ(Dump(), before);
    }
}

TEST_F(ComputeEmulationTest, AttributesAreFetchedFromTheirBufferTexture) {
    SetUpStage(ShaderStage::Vertex);
    // The texture binding follows the location: 2 + 2 = 4. The results go to words 5 + 0 = 5 and 5
    // + 3 = 8 of the local vertex data.
    Output(0, 0, Attribute(2, 0));
    Output(0, 3, Attribute(2, 3));
    Store(StorageKind::Output, {Io(IoVariable::Position), C(1), CF(1.0f)});

    // The texel is base offset + index * stride, where a flag in the constant buffer picks which
    // of the two local memories supplies the index. With index 6, stride 4 and base 0, component 0
    // is texel 24 and component 3 is texel 27.
    Run<VertexToCompute>();

    // Component 0 is the first texel of the vertex; component 3 the fourth, or 1.0 when the buffer
    // has none.
    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<LocalMemory> 0x1\n"
                      "  %1 = Load<LocalMemory> 0x2\n"
                      "  %2 = Load<ConstantBuffer> 0x1, 0x3, 0x2, 0x0\n"
                      "  %3 = Load<ConstantBuffer> 0x1, 0x3, 0x2, 0x1\n"
                      "  %4 = ConditionalSelect %3, %1, %0\n"
                      "  %5 = Load<ConstantBuffer> 0x1, 0x2, 0x2, 0x0\n"
                      "  %6 = Multiply %4, %5\n"
                      "  %7 = Add %2, %6\n"
                      "  %8 = TextureSample{TextureBuffer fmt=Unknown flags=IntCoords set=2 binding=4} #1 %7\n"
                      "  Store<LocalMemory> 0x0, 0x5, %8\n"
                      "  %9 = Load<LocalMemory> 0x1\n"
                      "  %10 = Load<LocalMemory> 0x2\n"
                      "  %11 = Load<ConstantBuffer> 0x1, 0x3, 0x2, 0x0\n"
                      "  %12 = Load<ConstantBuffer> 0x1, 0x3, 0x2, 0x1\n"
                      "  %13 = ConditionalSelect %12, %10, %9\n"
                      "  %14 = Load<ConstantBuffer> 0x1, 0x2, 0x2, 0x0\n"
                      "  %15 = Multiply %13, %14\n"
                      "  %16 = Add %11, %15\n"
                      "  %17 = Add %16, 0x3\n"
                      "  %18 = TextureSample{TextureBuffer fmt=Unknown flags=IntCoords set=2 binding=4} #1 %17\n"
                      "  %19 = Load<ConstantBuffer> 0x1, 0x2, 0x2, 0x3\n"
                      "  %20 = ConditionalSelect %19, %18, 0x3F800000\n"
                      "  Store<LocalMemory> 0x0, 0x8, %20\n"
                      "  Store<LocalMemory> 0x0, 0x1, 0x3F800000\n");
    ExpectExactUseSets();
}

// A packed attribute keeps its components in one texel, so the offset has no component added to
// it. The component is chosen by the sample mask instead: #2 for y, #4 for z and #8 for w.
TEST_F(ComputeEmulationTest, PackedSignedAttributesAreSignExtendedAndNormalized) {
    struct Case {
        AttributeType type;
        std::int32_t component;
        std::string expected;
    };
    // Same offset calculation as for an unpacked attribute, here for location 1, which also gives
    // binding 2 + 1 = 3.
    const std::string offset = "  %0 = Load<LocalMemory> 0x1\n"
                               "  %1 = Load<LocalMemory> 0x2\n"
                               "  %2 = Load<ConstantBuffer> 0x1, 0x3, 0x1, 0x0\n"
                               "  %3 = Load<ConstantBuffer> 0x1, 0x3, 0x1, 0x1\n"
                               "  %4 = ConditionalSelect %3, %1, %0\n"
                               "  %5 = Load<ConstantBuffer> 0x1, 0x2, 0x1, 0x0\n"
                               "  %6 = Multiply %4, %5\n"
                               "  %7 = Add %2, %6\n";
    // The shift pair extends the sign of a ten-bit field by 32 - 10 = 22 (0x16) and of the two-bit
    // w by 32 - 2 = 30 (0x1E). Float types are then scaled by 1/512 (0x3B000000) or 1/2
    // (0x3F000000), so the ten-bit value 0x200 becomes -512 and then -1.0. Sint types stop after
    // the shifts.
    const Case cases[] = {
        {AttributeType::Float | AttributeType::Packed | AttributeType::PackedRgb10A2Signed, 1,
         "  %8 = TextureSample{TextureBuffer fmt=Unknown flags=IntCoords set=2 binding=3} #2 %7\n"
         "  %9 = ShiftLeft %8, 0x16\n"
         "  %10 = ShiftRightS32 %9, 0x16\n"
         "  %11 = ConvertS32ToFP32 %10\n"
         "  %12 = Multiply|FP32 %11, 0x3B000000\n"},
        {AttributeType::Float | AttributeType::Packed | AttributeType::PackedRgb10A2Signed, 3,
         "  %8 = TextureSample{TextureBuffer fmt=Unknown flags=IntCoords set=2 binding=3} #8 %7\n"
         "  %9 = ShiftLeft %8, 0x1E\n"
         "  %10 = ShiftRightS32 %9, 0x1E\n"
         "  %11 = ConvertS32ToFP32 %10\n"
         "  %12 = Multiply|FP32 %11, 0x3F000000\n"},
        {AttributeType::Sint | AttributeType::Packed | AttributeType::PackedRgb10A2Signed, 2,
         "  %8 = TextureSample{TextureBuffer fmt=Unknown flags=IntCoords set=2 binding=3} #4 %7\n"
         "  %9 = ShiftLeft %8, 0x16\n"
         "  %10 = ShiftRightS32 %9, 0x16\n"},
        // Unsigned packed: the component is the texel's masked value itself.
        {AttributeType::Float | AttributeType::Packed, 2,
         "  %8 = TextureSample{TextureBuffer fmt=Unknown flags=IntCoords set=2 binding=3} #4 %7\n"},
    };
    for (const Case& c : cases) {
        graphicsState.AttributeTypes[1] = c.type;
        SetUpStage(ShaderStage::Vertex);
        Operand* value = Attribute(1, c.component);
        // The copy gives the loaded value a reader, which shows that uses are redirected to the
        // replacement.
        Def(Instruction::Copy, {value});

        Run<VertexToCompute>();

        // Finds which value the copy should read. The last line that starts with two spaces and a
        // percent sign defines it; for a line beginning with %12 this yields "%12", and the copy
        // itself is then numbered 13.
        const std::string last = c.expected.substr(c.expected.rfind("  %") + 3);
        const std::string dest = "%" + last.substr(0, last.find(' '));
        EXPECT_EQ(Dump(), "B0:\n" + offset + c.expected + "  %" + std::to_string(std::stoi(dest.substr(1)) + 1) +
                              " = Copy " + dest + "\n");
        ExpectExactUseSets();
    }
}

TEST_F(ComputeEmulationTest, DrawValuesComeFromVertexInfoAndTheGlobalId) {
    SetUpStage(ShaderStage::Vertex);
    // The order of this list decides the value numbers in the dump and the order of the stores at
    // the end.
    for (IoVariable variable : {IoVariable::BaseVertex, IoVariable::BaseInstance, IoVariable::InstanceId,
                                IoVariable::InstanceIndex, IoVariable::VertexIndex}) {
        Operand* value = Load(StorageKind::Input, {Io(variable), C(0)});
        Def(Instruction::Copy, {value});
    }
    Op(Instruction::Return, nullptr, {});

    Run<VertexToCompute>();

    // Base values are read straight from the vertex information. InstanceId is component 1 of the
    // global id, InstanceIndex adds the base instance to it, and VertexIndex adds the base vertex
    // to the index kept in local memory 1.
    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<ConstantBuffer> 0x1, 0x0, 0x2\n"
                      "  %1 = Copy %0\n"
                      "  %2 = Load<ConstantBuffer> 0x1, 0x0, 0x3\n"
                      "  %3 = Copy %2\n"
                      "  %4 = Load<Input> 0xF, 0x1\n"
                      "  %5 = Copy %4\n"
                      "  %6 = Load<ConstantBuffer> 0x1, 0x0, 0x3\n"
                      "  %7 = Load<Input> 0xF, 0x1\n"
                      "  %8 = Add %6, %7\n"
                      "  %9 = Copy %8\n"
                      "  %10 = Load<ConstantBuffer> 0x1, 0x0, 0x2\n"
                      "  %11 = Load<LocalMemory> 0x1\n"
                      "  %12 = Add %10, %11\n"
                      "  %13 = Copy %12\n"
                      "  Return\n");

    // Base instance 5 and instance 2 make instance index 7.
    auto* function = IrArena::New<Shader::IR::Function>(blocks, "main", false, 0, 0);
    TestKit::WordMemory memory;
    TestKit::IrMachine interpreter = memory.Machine({function});
    // Addresses are the same constants that appear in the dump: words 2 and 3 of field 0 are the
    // base vertex and the base instance.
    memory.Words[{StorageKind::ConstantBuffer, {1, 0, 3}}] = 5;
    memory.Words[{StorageKind::Input, {0xF, 1}}] = 2;
    memory.Words[{StorageKind::ConstantBuffer, {1, 0, 2}}] = 100;
    memory.Words[{StorageKind::LocalMemory, {1}}] = 6;
    // Record the copies as stores to read them back.
    for (Shader::IR::INode* node : blocks[0]->Operations()) {
        Operation* operation = node->AsOperation();
        // Turning a Copy into a Store needs an address in front of the value, hence the insertion
        // at source 0. The stores list is still empty while this loop runs, so each address is
        // 0x100, or 256, and only the order tells the results apart.
        if (operation->Inst() == Instruction::Copy) {
            operation->SetInst(Instruction::Store);
            operation->SetStorageKind(StorageKind::Output);
            operation->InsertSource(0, C(0x100 + static_cast<std::int32_t>(memory.Stores.size())));
        }
    }
    interpreter.Run(*function, {});
    // In list order: base vertex 100, base instance 5, instance id 2, instance index 5 + 2 = 7 and
    // vertex index 100 + 6 = 106, which is 0x6A.
    EXPECT_EQ(memory.Stores, (std::vector<std::string>{"Output[256] = 0x64", "Output[256] = 0x5", "Output[256] = 0x2",
                                                       "Output[256] = 0x7", "Output[256] = 0x6A"}));
}

// Both stages keep the current output vertex in the same place.
TEST_F(ComputeEmulationTest, OutputsLiveInTheLocalVertexData) {
    for (ShaderStage stage : {ShaderStage::Vertex, ShaderStage::Geometry}) {
        SCOPED_TRACE(Shader::ToString(stage));
        SetUpStage(stage);
        Store(StorageKind::Output, {Io(IoVariable::Position), C(1), CF(2.0f)});
        // An output can be read back after it was written, so the load must use the same local
        // word as the store before it.
        Operand* y = Load(StorageKind::Output, {Io(IoVariable::Position), C(1)});
        // User attribute 2 starts at word 9, so component 3 is word 12 (0xC).
        Output(2, 3, y);
        Operand* w = Load(StorageKind::Output, {Io(IoVariable::UserDefined), C(2), C(3)});
        Store(StorageKind::Output, {Io(IoVariable::PointSize), C(0), w});
        // Layer has no place in the vertex layout. The store stays an ordinary output store,
        // although its value operand is still replaced, and the name is logged.
        Store(StorageKind::Output, {Io(IoVariable::Layer), C(0), w});

        if (stage == ShaderStage::Vertex) {
            Run<VertexToCompute>();
        } else {
            Run<GeometryToCompute>();
        }

        EXPECT_EQ(Dump(), "B0:\n"
                          "  Store<LocalMemory> 0x0, 0x1, 0x40000000\n"
                          "  %0 = Load<LocalMemory> 0x0, 0x1\n"
                          "  Store<LocalMemory> 0x0, 0xC, %0\n"
                          "  %1 = Load<LocalMemory> 0x0, 0xC\n"
                          "  Store<LocalMemory> 0x0, 0x4, %1\n"
                          "  Store<Output> 0x13, 0x0, %1\n");
        EXPECT_EQ(accessor.LogLines, std::vector<std::string>{"Invalid output \"Layer\"."});
        // The log would otherwise carry over into the next stage of the loop.
        accessor.LogLines.clear();
        ExpectExactUseSets();
    }
}

TEST_F(ComputeEmulationTest, ValuesWithoutAComputeEquivalentAreLoggedAndKept) {
    SetUpStage(ShaderStage::Vertex);
    Operand* facing = Load(StorageKind::Input, {Io(IoVariable::FrontFacing), C(0)});
    Store(StorageKind::Output, {Io(IoVariable::Layer), C(0), facing});
    // Location 1 is missing from the usage mask, so it has no offset and is treated like an
    // unsupported output.
    Output(1, 0, facing);
    // This load is also left as it is, but without a log line: four accesses give only three
    // messages.
    Load(StorageKind::Input, {Io(IoVariable::SubgroupLaneId), C(0)});
    const std::string before = Dump();

    Run<VertexToCompute>();

    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(accessor.LogLines,
              (std::vector<std::string>{"Invalid input \"FrontFacing\".", "Invalid output \"Layer\".",
                                        "Invalid output \"UserDefined\"."}));

    // An attribute load without its location and component, or with a component beyond w.
    for (std::int32_t variant = 0; variant < 2; variant++) {
        // A fresh setup is needed for each variant, since the previous run failed partway through
        // the pass.
        SetUpStage(ShaderStage::Vertex);
        if (variant == 0) {
            Load(StorageKind::Input, {Io(IoVariable::UserDefined), C(0)});
        } else {
            Attribute(0, 4);
        }
        // Neither form may be read past its operands or given a fifth component; both must end in
        // the ordinary index exception.
        EXPECT_EQ(FailureOf([&] { Run<VertexToCompute>(); }),
                  "IndexOutOfRangeException: Index was outside the bounds of the array.");
    }
}

TEST_F(ComputeEmulationTest, GeometryInputsComeFromTheVertexStageOutput) {
    SetUpStage(ShaderStage::Geometry);
    // Built-in inputs are addressed by vertex and then component: y of vertex 2.
    Operand* y = Load(StorageKind::Input, {Io(IoVariable::Position), C(2), C(1)});
    // User attributes put the location first: attribute 2, vertex 0, component 3. This is why the
    // dump reads entry 0 of the topology remap and adds word 9 + 3 = 0xC.
    Operand* attribute = Load(StorageKind::Input, {Io(IoVariable::UserDefined), C(2), C(0), C(3)});
    Operand* invocation = Load(StorageKind::Input, {Io(IoVariable::InvocationId), C(0)});
    Operand* primitive = Load(StorageKind::Input, {Io(IoVariable::PrimitiveId), C(0)});
    // The sums only give the loaded values readers; their numbering in the dump follows from this
    // order.
    Operand* sum = Def(Instruction::Add, {y, attribute});
    Operand* ids = Def(Instruction::Add, {invocation, primitive});
    Def(Instruction::Add, {sum, ids});
    Load(StorageKind::Input, {Io(IoVariable::FrontFacing), C(0)});

    // A vertex is found at (instance * count + remapped index) * 13 + word offset. With instance
    // 1, count 100 and remapped index 6, the y position is at 106 * 13 + 1 = 1379. The primitive
    // id is built the same way from the instance, the count and component 0 of the global id, but
    // without the remap.
    Run<GeometryToCompute>();

    EXPECT_EQ(Dump(), "B0:\n"
                      "  %0 = Load<ConstantBuffer> 0x1, 0x0, 0x0\n"
                      "  %1 = Load<LocalMemory> 0x1, 0x2\n"
                      "  %2 = Load<Input> 0xF, 0x1\n"
                      "  %3 = Multiply %2, %0\n"
                      "  %4 = Add %3, %1\n"
                      "  %5 = Multiply %4, 0xD\n"
                      "  %6 = Add %5, 0x1\n"
                      "  %7 = Load<StorageBuffer> 0x0, 0x0, %6\n"
                      "  %8 = Load<ConstantBuffer> 0x1, 0x0, 0x0\n"
                      "  %9 = Load<LocalMemory> 0x1, 0x0\n"
                      "  %10 = Load<Input> 0xF, 0x1\n"
                      "  %11 = Multiply %10, %8\n"
                      "  %12 = Add %11, %9\n"
                      "  %13 = Multiply %12, 0xD\n"
                      "  %14 = Add %13, 0xC\n"
                      "  %15 = Load<StorageBuffer> 0x0, 0x0, %14\n"
                      "  %16 = Load<Input> 0xF, 0x2\n"
                      "  %17 = Load<Input> 0xF, 0x1\n"
                      "  %18 = Load<ConstantBuffer> 0x1, 0x0, 0x0\n"
                      "  %19 = Multiply %17, %18\n"
                      "  %20 = Load<Input> 0xF, 0x0\n"
                      "  %21 = Add %19, %20\n"
                      "  %22 = Add %7, %15\n"
                      "  %23 = Add %16, %21\n"
                      "  %24 = Add %22, %23\n"
                      "  %25 = Load<Input> 0xE, 0x0\n");
    EXPECT_EQ(accessor.LogLines, std::vector<std::string>{"Invalid input \"FrontFacing\"."});
    ExpectExactUseSets();
}

TEST_F(ComputeEmulationTest, EmittedVerticesAndPrimitiveEndsAreAppendedToTheOutputBuffers) {
    // Two invocations per primitive, up to four vertices each, triangle strips.
    SetUpStage(ShaderStage::Geometry);
    // Replaces the definitions from the setup before the pass runs. The invocation count 2 and the
    // vertex maximum 4 decide how far apart the output slots of different primitives and
    // invocations lie.
    definitions = std::make_unique<ShaderDefinitions>(
        ShaderStage::Geometry, graphicsState, false, 2, Shader::OutputTopology::TriangleStrip, 4,
        std::array<Shader::Translation::ImapPixelType, 32>{}, 1, false, false, true, 0, std::nullopt);
    // Only x of the position is written, so the vertex word that changes between the two emissions
    // is easy to follow.
    Store(StorageKind::Output, {Io(IoVariable::Position), C(0), CF(1.0f)});
    Op(Instruction::EmitVertex, nullptr, {});
    Store(StorageKind::Output, {Io(IoVariable::Position), C(0), CF(2.0f)});
    Op(Instruction::EmitVertex, nullptr, {});
    Op(Instruction::EndPrimitive, nullptr, {});
    Op(Instruction::Return, nullptr, {});

    Run<GeometryToCompute>();
    ExpectExactUseSets();
    const std::string text = Dump();
    // Both instructions exist only for real geometry shaders, so none may remain in the compute
    // form.
    EXPECT_EQ(text.find("EmitVertex"), std::string::npos);
    EXPECT_EQ(text.find("EndPrimitive"), std::string::npos);

    // Primitive 3 of instance 1 with 10 primitives an instance, invocation 1: vertex slots start at
    // (1 * 10 + 3) * 8 + 1 * 4 = 108; index slots (4 + 4 / 3 = 5 a strip) at 13 * 10 + 1 * 5 = 135.
    auto* function = IrArena::New<Shader::IR::Function>(blocks, "main", false, 0, 0);
    TestKit::WordMemory memory;
    TestKit::IrMachine interpreter = memory.Machine({function});
    // The three components of the global id stand for the primitive, the instance and the
    // invocation.
    memory.Words[{StorageKind::Input, {0xF, 0}}] = 3;
    memory.Words[{StorageKind::Input, {0xF, 1}}] = 1;
    memory.Words[{StorageKind::Input, {0xF, 2}}] = 1;
    memory.Words[{StorageKind::ConstantBuffer, {1, 0, 0}}] = 10;
    interpreter.Run(*function, {});

    std::vector<std::string> stores;
    for (const std::string& store : memory.Stores) {
        // An emission copies the whole vertex, including the words the shader never set. Those
        // arrive as zeros and are dropped here, which leaves one vertex store per emission.
        if (store.rfind("StorageBuffer[1, 0, ", 0) == 0 && store.find("= 0x0") != std::string::npos) {
            continue;
        }
        stores.push_back(store);
    }
    // Each emission raises the vertex count (local memory 2) and the index count (local memory 3),
    // then writes the index and the vertex. Vertices 108 and 109 start at words 108 * 13 = 1404
    // and 109 * 13 = 1417. Ending the primitive raises only the index count and writes 0xFFFFFFFF,
    // the strip restart marker, to slot 137.
    EXPECT_EQ(stores, (std::vector<std::string>{
                          "LocalMemory[0, 0] = 0x3F800000",
                          "LocalMemory[2] = 0x1",
                          "LocalMemory[3] = 0x1",
                          "StorageBuffer[2, 0, 135] = 0x6C",
                          "StorageBuffer[1, 0, 1404] = 0x3F800000",
                          "LocalMemory[0, 0] = 0x40000000",
                          "LocalMemory[2] = 0x2",
                          "LocalMemory[3] = 0x2",
                          "StorageBuffer[2, 0, 136] = 0x6D",
                          "StorageBuffer[1, 0, 1417] = 0x40000000",
                          "LocalMemory[3] = 0x3",
                          "StorageBuffer[2, 0, 137] = 0xFFFFFFFF",
                      }));
}

// Without outputs an emission only appends its index; the walk goes on from there and rewrites
// the rest of the block too.
TEST_F(ComputeEmulationTest, EmissionsWithoutOutputsLeaveTheWalkInTheBlock) {
    SetUpStage(ShaderStage::Geometry);
    // Has to follow the setup, which stored the real output size in the same reservations.
    resources->Reservations().SetOutputSizePerInvocation(0);
    Op(Instruction::EmitVertex, nullptr, {});
    // The second emission and the primitive end are there to be found after the first one was
    // replaced. A walk that stopped early would leave them in the dump.
    Op(Instruction::EmitVertex, nullptr, {});
    Op(Instruction::EndPrimitive, nullptr, {});

    Run<GeometryToCompute>();

    const std::string text = Dump();
    EXPECT_EQ(text.find("EmitVertex"), std::string::npos) << text;
    EXPECT_EQ(text.find("EndPrimitive"), std::string::npos) << text;
    // With no words per vertex there is nothing to write to the vertex buffer at binding 1.
    EXPECT_EQ(text.find("Store<StorageBuffer> 0x1"), std::string::npos) << text;
    ExpectExactUseSets();
}

TEST_F(ComputeEmulationTest, AGeometryShaderWithoutInvocationsFailsClearly) {
    SetUpStage(ShaderStage::Geometry);
    // The fourth argument, the number of invocations per primitive, is 0 here.
    definitions = std::make_unique<ShaderDefinitions>(
        ShaderStage::Geometry, graphicsState, false, 0, Shader::OutputTopology::PointList, 4,
        std::array<Shader::Translation::ImapPixelType, 32>{}, 1, false, false, true, 0, std::nullopt);
    // Ending a primitive is enough to reach the division; no vertex has to be emitted.
    Op(Instruction::EndPrimitive, nullptr, {});

    // Integer division by zero is undefined in C++, so the failure has to be an explicit exception
    // with a fixed message and not whatever the processor does.
    EXPECT_EQ(FailureOf([&] { Run<GeometryToCompute>(); }), "DivideByZeroException: Attempted to divide by zero.");
}

} // namespace
} // namespace TransformTest
