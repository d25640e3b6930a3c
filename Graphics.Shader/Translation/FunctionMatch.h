#pragma once

#include "Graphics.Shader/Decoders/InstName.h"
#include "Graphics.Shader/Decoders/InstOp.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace Shader::Decoders {
class Block;
class DecodedFunction;
class DecodedProgram;
} // namespace Shader::Decoders

namespace Shader::Translation {

// Recognizes the small functions with which Maxwell code brackets a fragment-shader critical
// section (ticket address, last-lane test, begin, end) and marks them so that calls to them
// become the IR's interlock instructions. It only changes function kinds and caller sets.
class FunctionMatch {
public:
    enum class TreeNodeType : std::uint8_t {
        Op = 0,
        Label = 1, // start of a block with two or more predecessors
    };

    class TreeNode;

    // An input of a tree node. With a node, Index 0 is its first output (its predicate
    // destination when it has one, else its register) and Index 1 the register of an
    // instruction that also writes a predicate. Without a node, Index -1 is the zero register
    // or the always-true predicate and -(r + 2) register (or predicate) r that no earlier
    // instruction of the function wrote.
    struct TreeNodeUse {
        TreeNode* Node = nullptr;
        std::int32_t Index = -1;
        bool Inverted = false;
    };

    class TreeNode {
    public:
        std::vector<TreeNodeUse> Uses;
        TreeNodeType Type = TreeNodeType::Op;
        std::uint8_t Order = 0;
        Decoders::InstOp Op; // all zero for a label

        // The predicate destination of an instruction whose kind is Pd.
        std::int32_t GetPd() const noexcept { return static_cast<std::int32_t>((Op.RawOpCode >> 3) & 7); }
    };

    // A function's tree. Roots are, in program order, every label and every instruction whose
    // outputs no later instruction of the function reads.
    struct Tree {
        std::deque<TreeNode> Nodes; // owns the nodes; a deque keeps their addresses
        std::vector<TreeNode*> Roots;
    };

    class IPatternTreeNode;

    // Index >= -1 must equal the tree use's index; -(k + 2) names external register k.
    struct PatternTreeNodeUse {
        const IPatternTreeNode* Node = nullptr;
        std::int32_t Index = -1;
        bool Inverted = false;
    };

    class IPatternTreeNode {
    public:
        virtual ~IPatternTreeNode() = default;
        virtual const std::vector<PatternTreeNodeUse>& Uses() const noexcept = 0;
        virtual TreeNodeType Type() const noexcept = 0;
        virtual std::uint8_t Order() const noexcept = 0;
        virtual bool IsImm() const noexcept = 0;
        virtual bool Matches(const Decoders::InstOp& op) const = 0;
    };

    using Pattern = std::vector<const IPatternTreeNode*>;

    // 0: the last-lane function's predicate, 1: low register of the ticket address (the high
    // half is the next register), 2: the ticket increment, 3: the ticket number.
    using ExternalRegisters = std::array<std::uint8_t, 4>;

    // The five fixed patterns, built once per process.
    class PatternTrees {
    public:
        static const Pattern& GetFsiGetAddress();
        static const Pattern& GetFsiGetAddressV2();
        static const Pattern& GetFsiIsLastWarpThread();
        static const Pattern& GetFsiBeginPattern();
        static const Pattern& GetFsiEndPattern();
    };

    static void RunPass(Decoders::DecodedProgram& program);

    // The tree of a function's blocks (in address order). Definitions follow the address
    // order, not control flow. Fails with InvalidOperationException for an instruction whose
    // predicate-destination kind is unknown.
    static Tree BuildTree(const std::vector<Decoders::Block*>& blocks);

    // Memory accesses whose result depends on where they run relative to a loop label.
    static bool IsOrderDependant(Decoders::InstName name) noexcept;

    // externalRegisters may be null when the pattern refers to none.
    static bool Matches(const Pattern& pTree, const std::vector<TreeNode*>& cTree,
                        const ExternalRegisters* externalRegisters = nullptr);
    static bool Matches(const IPatternTreeNode* pTreeNode, const TreeNode* cTreeNode,
                        const ExternalRegisters* externalRegisters);

    // Whether the function is a begin or end helper of the pattern: its first block ends in a
    // call to a last-lane function. On success external register 0 holds that function's
    // predicate and the function is no longer among the last-lane function's callers.
    static bool MatchesFsi(const Pattern& pattern, const Decoders::DecodedProgram& program,
                           Decoders::DecodedFunction* function, const Tree& tree, ExternalRegisters& externalRegisters);
};

} // namespace Shader::Translation
