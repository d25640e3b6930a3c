/*
 * Builds a small sound function, damages it in one chosen way and compares the full text of the
 * failure that IrVerifier::Verify raises with the expected one. The fixture keeps pointers to the
 * blocks, locals and nodes of the current function, so that a test can edit exactly one link.
 * Build replaces them with a new function, and Check runs the verifier and turns its outcome into
 * a string, empty when nothing was thrown. A table-driven test therefore has to call Build before
 * each case, or the damage of one case would carry over into the next. Messages name nodes by
 * block and position, so inserting a node shifts the numbers that follow it.
 */
#include "IrTestFixture.h"

#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/IrVerifier.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"

#include <functional>
#include <string>
#include <vector>

using namespace Shader::IR;

namespace {

// A diamond in SSA form, sound as built:
//   B0: x = Load; BranchIfTrue x -> B2     (falls through to B1)
//   B1: y = Add x, 1                        (falls through to B2)
//   B2: p = Phi [B0: x, B1: y]; Store p; Return
class IrVerifierTest : public IrTest {
public:
    // Passed to the verifier as the function. The position of a block in this list has to equal
    // its index.
    std::vector<BasicBlock*> blocks;
    // The locals assigned by load, add and phi in that order, kept so that a test can edit their
    // use sets and assigning nodes directly.
    Operand* x = nullptr;
    Operand* y = nullptr;
    Operand* p = nullptr;
    Operation* load = nullptr;
    Operation* add = nullptr;
    Operation* store = nullptr;
    PhiNode* phi = nullptr;

    // The arena scope is a member of the base class and is already open when this body runs, which
    // the allocations in Build depend on.
    IrVerifierTest() { Build(); }

    // A fresh diamond in the same arena.
    void Build() {
        // Only the list of pointers is emptied; the nodes of the earlier function stay in the
        // arena. The new function shares no operand with them, so old uses and assignments can't
        // leak into it.
        blocks.clear();
        x = OperandHelper::Local();
        y = OperandHelper::Local();
        p = OperandHelper::Local();
        for (std::int32_t i = 0; i < 3; i++) {
            blocks.push_back(IrArena::New<BasicBlock>(i));
        }
        // Linking also records the predecessor on the target, so B2 ends up with B0 and B1 as its
        // two ways in, and the phi needs one source for each.
        blocks[0]->SetNext(blocks[1]);
        blocks[0]->SetBranch(blocks[2]);
        blocks[1]->SetNext(blocks[2]);
        load = Append(0, Instruction::Load, x, {C(0), C(0)});
        Append(0, Instruction::BranchIfTrue, OperandHelper::Label(), {x});
        add = Append(1, Instruction::Add, y, {x, C(1)});
        // The phi goes in before the Store because phis have to lead their block. That makes it
        // node 0 of block 2, the Store node 1 and the Return node 2.
        phi = IrArena::New<PhiNode>(p);
        phi->AddSource(blocks[0], x);
        phi->AddSource(blocks[1], y);
        blocks[2]->Operations().AddLast(phi);
        store = Append(2, Instruction::Store, nullptr, {C(0), p});
        Append(2, Instruction::Return, nullptr, {});
    }

    static Operand* C(std::int32_t value) { return OperandHelper::Constant(value); }

    // Puts the node at the end of the block's list and returns it for later edits. The constructor
    // of Operation has by then recorded the uses of its sources and its place as the assigning
    // node of dest, so nothing is left to link.
    Operation* Append(std::size_t block, Instruction inst, Operand* dest, std::initializer_list<Operand*> sources) {
        Operation* operation = IrArena::New<Operation>(inst, dest, sources);
        blocks[block]->Operations().AddLast(operation);
        return operation;
    }

    // Gives an empty string when the verifier accepts the function, and otherwise the exception's
    // type name, a colon and its message. The pass name is made up; the tests look for it in the
    // message.
    std::string Check() {
        return FailureOf([&] { IrVerifier::Verify(blocks, "TheBreakingPass"); });
    }
};

TEST_F(IrVerifierTest, SoundIrPasses) {
    EXPECT_EQ(Check(), "");
    // Reading one value through two sources is counted twice, and that is exact too.
    store->SetSource(0, x);
    EXPECT_EQ(Check(), "");
}

TEST_F(IrVerifierTest, EachBrokenInvariantFailsNamingThePassAndThePlace) {
    // One way to damage the diamond: the edit to make and the middle part of the message it must
    // cause. The common prefix and the final period are added in the loop.
    struct Case {
        const char* name;
        std::function<void(IrVerifierTest&)> breakIt;
        const char* expected;
    };
    // Declared outside the loop because the last case leaves an operand from this arena in the
    // function, and the verifier still has to read it after the edit returns.
    Common::Arena other;
    const Case cases[] = {
        {"a read missing from the use set", [](IrVerifierTest& t) { t.x->UseOps().Remove(t.add); },
         "block 1, node 0 (Add) reads source 0 in 1 of its sources, but the source's use set counts 0"},
        {"a read counted twice", [](IrVerifierTest& t) { t.p->UseOps().Add(t.store); },
         "block 2, node 1 (Store) reads source 1 in 1 of its sources, but the source's use set counts 2"},
        {"a removed node left in a use set",
         [](IrVerifierTest& t) { t.blocks[2]->Operations().Remove(t.store->ListCell()); },
         "a node that is not in the function still is a user of the local assigned by block 2, node 0 (Phi)"},
        {"a user that reads something else", [](IrVerifierTest& t) { t.y->UseOps().Add(t.store); },
         "block 2, node 1 (Store) is listed as a user of a local it does not read"},
        {"a jump before the end of a block",
         [](IrVerifierTest& t) {
             // With the phi at node 0, the new Return takes node 1 and pushes the Store to node 2,
             // so the message names node 1.
             t.blocks[2]->Operations().AddBefore(
                 t.store->ListCell(),
                 IrArena::New<Operation>(Instruction::Return, nullptr, std::initializer_list<Operand*>{}));
         },
         "block 2, node 1 (Return) ends control flow but is not the last node of its block"},
        {"a phi behind an operation",
         [](IrVerifierTest& t) {
             // Taking the phi out and putting it back behind the Store gives the order Store, Phi,
             // Return, which makes the phi node 1.
             t.blocks[2]->Operations().Remove(t.phi->ListCell());
             t.blocks[2]->Operations().AddAfter(t.store->ListCell(), t.phi);
         },
         "block 2, node 1 (Phi) follows a node that is not a phi"},
        {"a phi without a value for one way in",
         [](IrVerifierTest& t) {
             // B2 is entered from B0 and B1, but this phi has a value for B1 alone. Placed first,
             // it is node 0 and keeps the phis together, so their order gives no cause for
             // complaint.
             PhiNode* lone = IrArena::New<PhiNode>(OperandHelper::Local());
             lone->AddSource(t.blocks[1], t.y);
             t.blocks[2]->Operations().AddFirst(lone);
         },
         "block 2, node 0 (Phi) has no source for the way in from block 0"},
        {"a read its definition does not dominate", [](IrVerifierTest& t) { t.store->SetSource(1, t.y); },
         "block 2, node 1 (Store) reads source 1 where its assignment at block 1, node 0 (Add) does not dominate"},
        {"a read before its definition in the block",
         [](IrVerifierTest& t) {
             // The Copy becomes node 0 and the Add that assigns y moves to node 1. Both are in one
             // block, so here dominance comes down to their order within it.
             t.blocks[1]->Operations().AddFirst(IrArena::New<Operation>(Instruction::Copy, OperandHelper::Local(),
                                                                        std::initializer_list<Operand*>{t.y}));
         },
         "block 1, node 0 (Copy) reads source 0 where its assignment at block 1, node 1 (Add) does not dominate"},
        {"a local assigned twice",
         [](IrVerifierTest& t) {
             t.blocks[1]->Operations().AddLast(
                 IrArena::New<Operation>(Instruction::Copy, t.y, std::initializer_list<Operand*>{C(2)}));
             // Constructing the Copy made it the assigning node of y. Naming the Add again leaves
             // the Copy as the second assignment, the one the message has to report.
             t.y->SetAsgOp(t.add);
         },
         "block 1, node 1 (Copy) assigns a local that block 1, node 0 (Add) assigns too"},
        {"an assignment the local does not name", [](IrVerifierTest& t) { t.y->SetAsgOp(t.store); },
         "block 1, node 0 (Add) assigns destination 0, which names another assigning node"},
        {"a read of a local nothing assigns", [](IrVerifierTest& t) { t.add->SetSource(1, OperandHelper::Local()); },
         "block 1, node 0 (Add) reads source 1, a local no node of the function assigns"},
        {"a predecessor list out of step with the successors",
         [](IrVerifierTest& t) { t.blocks[2]->Predecessors().push_back(t.blocks[1]); },
         "block 2 lists block 1 as a predecessor 2 times, but it is linked 1 times"},
        {"a block at the wrong index", [](IrVerifierTest& t) { t.blocks[1]->SetIndex(7); }, "block 1 has the index 7"},
        {"an operand of another translation",
         [&other](IrVerifierTest& t) {
             // The inner scope makes the other arena current for this one allocation. A constant
             // is used because its readers aren't tracked, so the owning arena is the only thing
             // wrong with the read.
             Operand* foreign = nullptr;
             {
                 IrArena::Scope scope(other);
                 foreign = OperandHelper::Constant(1);
             }
             t.add->SetSource(1, foreign);
         },
         "block 1, node 0 (Add) reads an operand of another translation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The edit works on this same fixture object, so a new diamond is needed before each case,
        // the first included.
        Build();
        c.breakIt(*this);
        EXPECT_EQ(Check(), std::string("InvalidOperationException: The IR is broken after TheBreakingPass: ") +
                               c.expected + ".");
    }
}

// The handle or array indices in front of a texture operation's operands depend on its bindings,
// which the IR does not hold, so they are held to their bounds around the count the layout names.
TEST_F(IrVerifierTest, TextureOperationsHoldTheSourcesTheirLayoutNames) {
    using Shader::SamplerType;
    using Shader::SetBindingPair;
    // A texture operation with a given number of sources. An empty expected text means that the
    // verifier accepts it; otherwise it is the part of the message behind the node's name.
    struct Case {
        const char* name;
        Instruction inst;
        SamplerType type;
        TextureFlags flags;
        bool separateSampler;
        std::int32_t sources;
        const char* expected;
    };
    // Takes two coordinates, a layer, a depth reference and, with LodLevel, a level: 5 sources, or
    // 6 with a texture index in front.
    const SamplerType shadowArray = SamplerType::Texture2D | SamplerType::Array | SamplerType::Shadow;
    // On a 2D texture this takes 2 coordinates, 4 offsets of 2 components and the gather
    // component: 2 + 8 + 1 = 11 sources.
    const TextureFlags gatherOffsets = TextureFlags::Gather | TextureFlags::Offsets;
    // A bindless operation has exactly one handle in front, so its count is a single number: 3
    // coordinates, 3 + 3 derivatives and the handle make 10. Without Bindless the count is a
    // range, since an index may or may not be there: 11 to 12 for the gather, and 13 is accepted
    // once the sampler can have an index of its own.
    const Case cases[] = {
        {"coordinates, layer, reference and level", Instruction::TextureSample, shadowArray, TextureFlags::LodLevel,
         false, 5, ""},
        {"the same behind a texture index", Instruction::TextureSample, shadowArray, TextureFlags::LodLevel, false, 6,
         ""},
        {"a level short", Instruction::TextureSample, shadowArray, TextureFlags::LodLevel, false, 4,
         "has 4 sources where the layout of its type Texture2D|Array|Shadow and flags LodLevel takes 5 to 6"},
        {"a bindless sample without its handle", Instruction::TextureSample, SamplerType::Texture3D,
         TextureFlags::Bindless | TextureFlags::Derivatives, false, 9,
         "has 9 sources where the layout of its type Texture3D and flags Bindless|Derivatives takes 10"},
        {"four offsets of two components and the component", Instruction::TextureSample, SamplerType::Texture2D,
         gatherOffsets, false, 11, ""},
        {"one index too many without a sampler array", Instruction::TextureSample, SamplerType::Texture2D,
         gatherOffsets, false, 13,
         "has 13 sources where the layout of its type Texture2D and flags Gather|Offsets takes 11 to 12"},
        {"a texture index and a sampler index", Instruction::TextureSample, SamplerType::Texture2D, gatherOffsets, true,
         13, ""},
        {"a size query's level", Instruction::TextureQuerySize, SamplerType::TextureCube, TextureFlags::None, false, 1,
         ""},
        {"a size query without its level", Instruction::TextureQuerySize, SamplerType::TextureCube,
         TextureFlags::Bindless, false, 1,
         "has 1 sources where the layout of its type TextureCube and flags Bindless takes 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build();
        std::vector<Operand*> sources;
        for (std::int32_t i = 0; i < c.sources; i++) {
            // Only the number of sources matters here. Constants have no assigning node or use set
            // that could cause a different failure first.
            sources.push_back(C(i));
        }
        Operand* dests[] = {OperandHelper::Local()};
        auto* texOp = IrArena::New<TextureOperation>(c.inst, c.type, Shader::TextureFormat::Unknown, c.flags, 0, 1, 1,
                                                     Operation::Operands(dests), Operation::Operands(sources));
        if (c.separateSampler) {
            // Gives the sampler a binding apart from the texture's, which makes room for a second
            // index in front of the operands.
            texOp->TurnIntoArray(SetBindingPair(0, 1), SetBindingPair(0, 2));
        }
        // Lands behind the Add, hence node 1 of block 1 in the expected text.
        blocks[1]->Operations().AddLast(texOp);
        const std::string name = c.inst == Instruction::TextureSample ? "TextureSample" : "TextureQuerySize";
        EXPECT_EQ(Check(),
                  *c.expected == 0
                      ? std::string()
                      : "InvalidOperationException: The IR is broken after TheBreakingPass: block 1, node 1 (" + name +
                            ") " + c.expected + ".");
    }
}

// The cascading removal releases the reads of a dead chain at once and leaves it linked for the
// next sweep; such nodes read nothing, and the check accepts them while they stay dead.
TEST_F(IrVerifierTest, DeadNodesMayHaveReleasedTheirReads) {
    Operand* dead = OperandHelper::Local();
    Operation* unused = Append(1, Instruction::Multiply, dead, {y, x});
    // The Multiply still holds y and x as its sources; only their use sets forget it. Since
    // nothing reads its result, the mismatch is accepted.
    y->UseOps().Remove(unused);
    x->UseOps().Remove(unused);
    EXPECT_EQ(Check(), "");

    // Given a reader again, the node must hold its reads.
    Append(1, Instruction::Copy, OperandHelper::Local(), {dead});
    // The Copy's own result is unread too, but it holds its read of dead, and that is enough to
    // make the Multiply count as used. Its source 0 is y, whose use set no longer knows it.
    EXPECT_EQ(Check(), "InvalidOperationException: The IR is broken after TheBreakingPass: block 1, node 1 "
                       "(Multiply) reads source 0 in 1 of its sources, but the source's use set counts 0.");
}

} // namespace
