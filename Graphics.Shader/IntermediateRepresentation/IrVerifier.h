#pragma once

#include <span>
#include <string_view>

namespace Shader::IR {

class BasicBlock;

// Checks the invariants every pass relies on and must leave intact, over one function in SSA
// form (its blocks, entry first):
// - the blocks' successors lie in the function and every predecessor list matches them;
// - every node sits in the list of its own block, and a branch, discard or return only ends one;
// - phis open their block and take exactly one source per predecessor;
// - every local variable has one assigning node, which names it and dominates each read (for a
//   phi, the end of the source's block);
// - every use set holds exactly the live nodes that read its operand, each counted per read;
// - every block, node and operand comes from the arena of the running translation;
// - every texture sample and size or sample-count query holds the sources its operand layout
//   names, give or take the handle and array indices in front, which depend on its bindings.
// The passes never call this themselves; the pass list's driver does, after every pass, in builds
// configured with MORVANE_VERIFY_IR (the test builds), so a fault is named at the pass that made
// it rather than far downstream.
class IrVerifier {
public:
#ifdef MORVANE_VERIFY_IR
    static constexpr bool Enabled = true;
#else
    static constexpr bool Enabled = false;
#endif

    // What a failure says after its first line, which names the pass and the first fault found.
    enum class Report {
        Fault,
        // The function as the IR printer writes it follows on the next lines, where the place the
        // first line names ("block 2, node 5") can be read off. The tool shows the first line only.
        FaultAndFunction,
    };

    // Fails with InvalidOperationException naming the pass and the first fault found.
    static void Verify(std::span<BasicBlock* const> blocks, std::string_view pass, Report report = Report::Fault);

    // Verify with the function printed, in builds that check the IR after every pass; nothing
    // otherwise.
    static void AfterPass(std::span<BasicBlock* const> blocks, std::string_view pass) {
        if constexpr (Enabled) {
            Verify(blocks, pass, Report::FaultAndFunction);
        }
    }
};

} // namespace Shader::IR
