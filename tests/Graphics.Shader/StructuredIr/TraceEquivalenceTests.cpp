/*
 * Checks structuring by behaviour: a seed yields a random control-flow graph and a script of
 * branch decisions, and the graph is run both as IR and as a structured tree. Generate builds the
 * pair, RunIr records the expected trace, Structure converts the function, and RunAst replays the
 * same script on the result. CheckSeed joins these steps and also fails if a branch operation is
 * left in the tree or, on request, if the SPIR-V made from it doesn't validate. The tests differ
 * only in the number of seeds, the debug mode and whether the validator runs.
 */
#include "StructuredIrTestSupport.h"

#include "Graphics.Shader/CodeGen/Spirv/SpirvGenerator.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/StructuredIr/AstBlock.h"
#include "Graphics.Shader/StructuredIr/AstBlockVisitor.h"
#include "Graphics.Shader/StructuredIr/AstOperation.h"
#include "Graphics.Shader/StructuredIr/StructuredFunction.h"
#include "Graphics.Shader/Translation/CodeGenParameters.h"
#include "Graphics.Shader/Translation/HostCapabilities.h"
#include "TestKit/IrDump.h"
#include "TestKit/SpirvValidator.h"
#include "TestKit/TestHost.h"

#include <random>

using namespace Shader::StructuredIr;
using namespace StructuredIrTests;
using Shader::IR::Instruction;
using Shader::IR::StorageKind;
using TestKit::AstInterpreter;

namespace {

// Control-flow graphs made up from a seed, run as IR and as structured programs on the same
// scripted conditions: the stores they make, in order, must agree.
class TraceEquivalenceTest : public StructuredIrTest {
protected:
    // An entry is used up for each conditional jump that is executed, not for each one in the
    // graph, so a loop takes a new entry on every pass.
    static constexpr std::int32_t ScriptLength = 48;

    struct Program {
        Shader::IR::Function* Function;
        std::vector<std::uint32_t> Script;
    };

    // Local memory (id 0): word 0 counts the script entries read, words 1 to 3 take the stores.
    void SetUp() override {
        // The generated code names its resources by fixed numbers: Const(0) for the local memory
        // and Const(1) for the constant buffer binding. The asserts tie those numbers to what the
        // resource manager hands out; with other ids the loads and stores would refer to something
        // else.
        resources.SetCurrentLocalMemory(64, true);
        ASSERT_EQ(resources.LocalMemoryId(), 0);
        ASSERT_EQ(resources.GetConstantBufferBinding(0), 1);
    }

    static void Store(CfgBuilder& cfg, std::int32_t block, std::int32_t address, Shader::IR::Operand* value) {
        cfg.Add(block, Instruction::Store, StorageKind::LocalMemory, nullptr, {Const(0), Const(address), value});
    }

    // Every block stores its number and updates a value that lives across blocks; a conditional
    // jump reads the next entry of the script (constant buffer 0), counted in local memory. A value
    // read before the shared variable changes and stored after it checks that folding keeps reads
    // in place.
    Program Generate(std::uint32_t seed) {
        // The output of std::mt19937 is fixed by the standard, and pick reduces it with a plain
        // remainder. A seed from a failure message therefore gives the same graph and script with
        // any standard library, which std::uniform_int_distribution would not promise.
        std::mt19937 random(seed);
        auto pick = [&](std::int32_t count) {
            return static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(count));
        };

        // A rejected graph doesn't reset the generator, so the next attempt draws new numbers and
        // the loop moves on to a different graph.
        while (true) {
            std::int32_t blockCount = 2 + pick(8);
            CfgBuilder cfg(blockCount);
            // The initial copy is part of block 0, so a jump back to block 0 also sets the value
            // back to 0.
            Shader::IR::Operand* acc = Local();
            cfg.Add(0, Instruction::Copy, acc, {Const(0)});

            for (std::int32_t block = 0; block < blockCount; block++) {
                Store(cfg, block, 1, Const(block));

                // In block 0 the value starts at 0, so 7 is kept here, the value becomes 1, and 7
                // must be stored. If the addition were folded into the store below the update, it
                // would read 1 and store 8, and the traces would differ.
                Shader::IR::Operand* before = Local();
                cfg.Add(block, Instruction::Add, before, {acc, Const(7)});
                cfg.Add(block, Instruction::Add, acc, {acc, Const(block + 1)});
                Store(cfg, block, 2, before);

                // The last block has no next block to fall into, so it returns in every graph,
                // after storing the final value.
                if (block == blockCount - 1) {
                    Store(cfg, block, 3, acc);
                    cfg.Return(block);
                    break;
                }

                // Of ten outcomes, 0 to 2 fall through, 3 to 7 jump on a condition and 8 to 9 jump
                // unconditionally.
                std::int32_t kind = pick(10);
                if (kind < 3) {
                    cfg.Fall(block);
                } else if (kind < 8) {
                    Shader::IR::Operand* step = Local();
                    Shader::IR::Operand* nextStep = Local();
                    Shader::IR::Operand* entry = Local();
                    Shader::IR::Operand* cond = Local();
                    // The counter is read into step and written back one higher before the entry
                    // is loaded. The load uses the old value, so the first jump executed reads
                    // entry 0 and the second entry 1, in whichever blocks they sit.
                    cfg.Add(block, Instruction::Load, StorageKind::LocalMemory, step, {Const(0), Const(0)});
                    cfg.Add(block, Instruction::Add, nextStep, {step, Const(1)});
                    Store(cfg, block, 0, nextStep);
                    cfg.Add(block, Instruction::Load, StorageKind::ConstantBuffer, entry,
                            {Const(1), Const(0), step, Const(0)});
                    cfg.Add(block, Instruction::CompareNotEqual, cond, {entry, Const(0)});
                    Instruction branch = pick(2) == 0 ? Instruction::BranchIfTrue : Instruction::BranchIfFalse;
                    // The target may be any block, including this one, an earlier one or the very
                    // next. Loops, crossing jumps and jumps into loops all come from this.
                    cfg.BranchIf(block, branch, cond, pick(blockCount));
                } else {
                    cfg.Jump(block, pick(blockCount));
                }
            }

            // An unconditional jump can cut off the blocks behind it. Such a graph is dropped as a
            // whole instead of being trimmed, since the block numbers serve as stored values and
            // jump targets.
            if (!AllReachable(cfg)) {
                continue;
            }

            Program program{cfg.Function(), {}};
            for (std::int32_t index = 0; index < ScriptLength; index++) {
                program.Script.push_back(pick(2) != 0 ? 1u : 0u);
            }
            return program;
        }
    }

    // A depth-first walk from block 0 along both successors. Marking a block before its successors
    // are pushed is what ends the walk on graphs with loops.
    static bool AllReachable(const CfgBuilder& cfg) {
        std::vector<bool> seen(static_cast<std::size_t>(cfg.Count()));
        std::vector<Shader::IR::BasicBlock*> pending{cfg[0]};
        while (!pending.empty()) {
            Shader::IR::BasicBlock* block = pending.back();
            pending.pop_back();
            // Successors are pushed without a check, so a missing one arrives here as null, and a
            // block reached by two edges arrives twice.
            if (block == nullptr || seen[static_cast<std::size_t>(block->Index())]) {
                continue;
            }
            seen[static_cast<std::size_t>(block->Index())] = true;
            pending.push_back(block->Next());
            pending.push_back(block->Branch());
        }
        return std::all_of(seen.begin(), seen.end(), [](bool value) { return value; });
    }

    static std::vector<std::string> RunIr(Shader::IR::Function* function, const std::vector<std::uint32_t>& script) {
        // Each run gets its own machine, so the script counter and the trace don't carry over from
        // one run to the next.
        AstInterpreter::Machine machine;
        machine.ConstantBuffer = ToWords(script);
        IrRunner(machine).Run(*function);
        return machine.Trace;
    }

    // Reads of locals that nothing wrote yet get values from the seed.
    static std::vector<std::string> RunAst(const StructuredFunction& function, const std::vector<std::uint32_t>& script,
                                           std::uint32_t undefinedSeed) {
        AstInterpreter::Machine machine;
        machine.ConstantBuffer = ToWords(script);
        machine.UndefinedSeed = undefinedSeed;
        AstInterpreter(machine).Run(function);
        return machine.Trace;
    }

    // Script entry n is word n * 4 (vector n, element 0).
    static std::vector<std::uint32_t> ToWords(const std::vector<std::uint32_t>& script) {
        std::vector<std::uint32_t> words(script.size() * 4);
        for (std::size_t index = 0; index < script.size(); index++) {
            // The script {1, 0} becomes the words 1, 0, 0, 0, 0, 0, 0, 0: one vector of four words
            // per entry, of which the generated load reads element 0.
            words[index * 4] = script[index];
        }
        return words;
    }

    // Only the three branch instructions count as gotos; LoopBreak and LoopContinue are proper
    // results of structuring and pass.
    static bool HasGoto(const StructuredFunction& function) {
        AstBlockVisitor visitor(function.MainBlock());
        for (IAstNode* node : visitor.Visit()) {
            AstOperation* operation = node->AsOperation();
            if (operation != nullptr &&
                (operation->Inst() == Instruction::Branch || operation->Inst() == Instruction::BranchIfTrue ||
                 operation->Inst() == Instruction::BranchIfFalse)) {
                return true;
            }
        }
        return false;
    }

    void CheckSeed(std::uint32_t seed, bool debugMode) {
        Program program = Generate(seed);
        // The dump and the IR run come before Structure, so both describe the graph as generated,
        // whatever structuring does to the function afterwards.
        std::string irText = TestKit::IrDump::Dump(*program.Function);
        std::vector<std::string> expected = RunIr(program.Function, program.Script);

        StructuredProgramInfo info = Structure({program.Function}, debugMode);
        const StructuredFunction& function = *info.Functions.at(0);
        // Moving a goto inward reads conditions that the jump skipped (as the false side of an Or
        // with the goto's own temporary): such reads must never decide anything.
        std::vector<std::string> actual;
        std::string failure;
        for (std::uint32_t undefinedSeed : {0u, 0x9E3779B9u, 0x2545F491u}) {
            try {
                actual = RunAst(function, program.Script, undefinedSeed);
            } catch (const std::exception& e) {
                failure = e.what();
            }
            // Stopping at the first bad run keeps its trace or exception text for the message
            // below; a later run would overwrite them.
            if (actual != expected || !failure.empty()) {
                break;
            }
        }

        bool hasGoto = HasGoto(function);
        std::string validation = validateSpirv ? Validate(info) : "";
        if (actual != expected || !failure.empty() || hasGoto || !validation.empty()) {
            ADD_FAILURE() << "seed " << seed << (debugMode ? " (debug)" : "") << ": " << failure
                          << (hasGoto ? " goto left" : "") << validation << "\n"
                          << irText << "\n"
                          << AstDump::Dump(function) << "IR trace " << expected.size() << ", AST trace "
                          << actual.size();
        }
    }

    // The structured program as a SPIR-V module, checked by the validator: its loops and
    // conditionals must make well-formed structured control flow.
    std::string Validate(StructuredProgramInfo& info) {
        Shader::Translation::HostCapabilities capabilities = TestKit::CapableHost();
        Shader::Translation::CodeGenParameters parameters{
            attributeUsage, definitions, resources.Properties(),
            capabilities,   accessor,    Shader::Translation::TargetGraphicsApi::Vulkan};
        try {
            // An empty string means the module is valid. An exception from the generator is turned
            // into text as well, so CheckSeed reports it together with the seed and both dumps.
            return TestKit::SpirvValidator::Validate(
                Shader::CodeGen::Spirv::SpirvGenerator::Generate(info, parameters));
        } catch (const Common::Exception& e) {
            return e.Report();
        }
    }

    bool validateSpirv = false;
};

// Fewer seeds: every module goes through the external validator.
TEST_F(TraceEquivalenceTest, GeneratedGraphsMakeValidSpirv) {
    validateSpirv = true;
    for (std::uint32_t seed = 1; seed <= 150; seed++) {
        // Even seeds run in debug mode and odd ones with folding, so both forms of the tree reach
        // the validator.
        CheckSeed(seed, seed % 2 == 0);
        if (HasFailure()) {
            break;
        }
    }
}

TEST_F(TraceEquivalenceTest, GeneratedGraphsRunAlikeInDebugMode) {
    for (std::uint32_t seed = 1; seed <= 1500; seed++) {
        CheckSeed(seed, true);
        // Ends the test at the first failing seed, since each failure prints the whole IR and the
        // whole tree.
        if (HasFailure()) {
            break;
        }
    }
}

// With debugMode off, an expression may move into the statement that uses it, so this run is the
// one that tests whether a read stays ahead of a later write.
TEST_F(TraceEquivalenceTest, GeneratedGraphsRunAlikeWithFolding) {
    for (std::uint32_t seed = 1; seed <= 1500; seed++) {
        CheckSeed(seed, false);
        if (HasFailure()) {
            break;
        }
    }
}

} // namespace
