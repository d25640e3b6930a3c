/*
 * Gives the optimizer tests a compact way to build IR and to check that a pass leaves its
 * behaviour alone. A test adds loads and stores through the inherited builder, then hands the pass
 * to ExpectSameValues, which evaluates the shared blocks, runs the pass on them in place and
 * evaluates them again. Evaluate interprets the blocks on a TestKit machine whose hooks supply the
 * inputs and write the stores down as text, so two runs compare as lists of lines.
 */
#pragma once

#include "Common/Arena.h"
#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/IntermediateRepresentation/BasicBlock.h"
#include "Graphics.Shader/IntermediateRepresentation/IoVariable.h"
#include "Graphics.Shader/IntermediateRepresentation/IrArena.h"
#include "Graphics.Shader/IntermediateRepresentation/IrVerifier.h"
#include "Graphics.Shader/IntermediateRepresentation/Operand.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/PhiNode.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ResourceReservations.h"
#include "TestKit/Failure.h"
#include "TestKit/FakeGpuAccessor.h"
#include "TestKit/IrBuilder.h"
#include "TestKit/IrDump.h"
#include "TestKit/IrMachine.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace OptimizerTest {

using Shader::IR::BasicBlock;
using Shader::IR::Instruction;
using Shader::IR::IoVariable;
using Shader::IR::IrArena;
using Shader::IR::Operand;
using Shader::IR::OperandHelper;
using Shader::IR::OperandType;
using Shader::IR::Operation;
using Shader::IR::PhiNode;
using Shader::IR::StorageKind;

using TestKit::FailureOf;
using TestKit::FP32;

// Builds IR straight into blocks, in one arena, as a translation after SSA renaming has it.
class OptimizerFixture : public ::testing::Test, public TestKit::IrBuilder {
public:
    // The stage is fixed to compute. A test of stage-dependent rewriting in the sweeps builds a
    // manager of its own for the stage it needs.
    Shader::Translation::ResourceManager resources{Shader::ShaderStage::Compute, accessor,
                                                   Shader::Translation::ResourceReservations(false, false)};

    // Each call adds a load of its own, even for a location already read, so a test that wants one
    // shared value must keep the returned operand.
    Operand* Input(std::int32_t location, std::int32_t component = 0) {
        Operand* dest = L();
        Op(Instruction::Load, StorageKind::Input, dest, {C(location), C(component)});
        return dest;
    }
    Operation* Store(Operand* value, std::int32_t slot = 0) {
        // The stored value is source 2, after the slot and the component; tests look there to see
        // what a pass put in its place.
        return Op(Instruction::Store, StorageKind::Output, nullptr, {C(slot), C(0), value});
    }

    // What the function does for each set of inputs (location 0 and 1, component 0): every store
    // and the return as a line, in execution order, or a line starting with "error:" where the
    // run could not go on. Constant buffers read 0.
    std::vector<std::vector<std::string>> Evaluate(const std::vector<std::vector<std::uint32_t>>& inputSets) {
        // The machine works with 64-bit values; only the low 32 bits go into a line.
        auto hex = [](std::uint64_t value) {
            return "0x" + Common::StringFormat::Hex(static_cast<std::uint32_t>(value), 8);
        };
        std::vector<std::vector<std::string>> results;
        for (const auto& inputs : inputSets) {
            std::vector<std::string> lines;
            // A new machine per input set keeps values of one run from reaching the next.
            TestKit::IrMachine machine;
            // Guards against a loop the pass under test might have broken.
            machine.StepLimit = 100000;
            machine.LoadHook = [&](const Operation& operation, TestKit::IrMachine::Values s) -> std::uint64_t {
                if (operation.StorageKind() == Shader::IR::StorageKind::Input && s.size() >= 2) {
                    // Components other than 0 and locations beyond the input set read as 0.
                    return s[1] == 0 && s[0] < inputs.size() ? inputs[s[0]] : 0u;
                }
                if (operation.StorageKind() == Shader::IR::StorageKind::ConstantBuffer && s.size() == 4) {
                    std::int32_t slot = 0;
                    // The load names a binding, while the machine's buffers are keyed by slot, so
                    // the resource manager translates. Vector index and component then flatten to
                    // one word: 2 and 1 give word 9.
                    resources.TryGetConstantBufferSlot(static_cast<std::int32_t>(s[0]), slot);
                    auto word = machine.ConstantBuffers.find({slot, static_cast<std::int32_t>(s[2] * 4 + s[3])});
                    return word == machine.ConstantBuffers.end() ? 0u : word->second;
                }
                throw TestKit::IrMachine::Error("cannot evaluate a load from " +
                                                Shader::IR::ToString(operation.StorageKind()));
            };
            machine.StoreHook = [&](const Operation& operation, TestKit::IrMachine::Values s) {
                std::string line = "store<" + Shader::IR::ToString(operation.StorageKind()) + ">";
                for (std::uint64_t value : s) {
                    line += " " + hex(value);
                }
                lines.push_back(line);
            };
            try {
                TestKit::IrMachine::Result result = machine.RunBlocks(blocks);
                if (result.Returned) {
                    lines.push_back(result.ReturnValue ? "return " + hex(*result.ReturnValue) : "return");
                }
            } catch (const std::exception& error) {
                // The lines written before the failure are kept, so the message also shows how far
                // the run got.
                lines.push_back(std::string("error: ") + error.what());
            }
            results.push_back(lines);
        }
        return results;
    }

    // Runs the pass and checks that every input set gives the same stores before and after.
    void ExpectSameValues(const std::function<void()>& pass, const std::vector<std::vector<std::uint32_t>>& inputSets) {
        // The first evaluation must finish before the pass runs, since the pass rewrites the same
        // blocks and leaves no copy of the old IR.
        auto before = Evaluate(inputSets);
        for (const auto& lines : before) {
            for (const auto& line : lines) {
                // An error in the unoptimized program stops the check here: two runs failing in
                // the same way would otherwise compare equal and prove nothing.
                ASSERT_EQ(line.rfind("error:", 0), std::string::npos) << line << "\n" << Dump();
            }
        }
        pass();
        auto after = Evaluate(inputSets);
        EXPECT_EQ(before, after) << Dump();
    }
};

} // namespace OptimizerTest
