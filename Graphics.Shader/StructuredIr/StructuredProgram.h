#pragma once

#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/StructuredIr/StructuredProgramInfo.h"
#include "Graphics.Shader/Translation/AggregateType.h"
#include "Graphics.Shader/Translation/TargetLanguage.h"

#include <functional>
#include <span>

namespace Shader::IR {
class Function;
class Operand;
class Operation;
} // namespace Shader::IR

namespace Shader::Translation {
class AttributeUsage;
class ResourceManager;
class ShaderDefinitions;
} // namespace Shader::Translation

namespace Shader::StructuredIr {

class IAstNode;
class StructuredProgramContext;

// Turns the IR functions of a shader (SSA form, optimized and transformed) into the structured
// program the code generators read. The IR blocks lose their phis on the way.
class StructuredProgram {
public:
    // The functions in id order; an entry's position is its function id. Every function is turned
    // into its tree first and the trees are optimized after: irDone, when given, is called between
    // the two, once nothing reads the IR any more, so that the caller can give its memory back.
    static StructuredProgramInfo MakeStructuredProgram(std::span<IR::Function* const> functions,
                                                       const Translation::AttributeUsage& attributeUsage,
                                                       const Translation::ShaderDefinitions& definitions,
                                                       Translation::ResourceManager& resourceManager,
                                                       Translation::TargetLanguage targetLanguage, bool debugMode,
                                                       const std::function<void()>& irDone = {});

    static void AddOperation(StructuredProgramContext& context, IR::Operation* operation,
                             Translation::TargetLanguage targetLanguage, std::span<IR::Function* const> functions);

    // The type a value needs, from its first typed use, following copies breadth first.
    static Translation::AggregateType GetVarTypeFromUses(IR::Operand* dest);
    static bool AreAllSourceTypesEqual(std::span<IAstNode* const> sources, Translation::AggregateType type);
    static bool IsVectorDestInst(IR::Instruction inst) noexcept;
    // ArgumentException "Unexpected instruction \"<instruction>\"." for other than the four bitwise ones.
    static IR::Instruction GetLogicalFromBitwiseInst(IR::Instruction inst);
};

} // namespace Shader::StructuredIr
