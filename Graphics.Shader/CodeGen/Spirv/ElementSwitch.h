#pragma once

#include <cstdint>
#include <vector>

namespace Spv {
class Instruction;
}

namespace Shader::CodeGen::Spirv {

class CodeGenContext;

// Picks the element of a texture or image array that each invocation names, for an index that may
// differ between the invocations running together on a host that takes no such index: a switch
// over the elements, each case accessing its element through a constant index, which any host
// accepts. The cases' results meet in one value after the switch. The caller fetches every other
// source before the switch, so that each case holds only the access itself:
//
//     ElementSwitch cases(context, index, length);
//     while (cases.NextCase()) {
//         cases.EndCase(access of element cases.Element());
//     }
//     result = cases.Merge(resultType);
//
// An index past the last element takes the last element, as the passes cap the handle tables.
class ElementSwitch {
public:
    ElementSwitch(CodeGenContext& context, Spv::Instruction* index, std::int32_t length);

    // Places the next case's block; false once every element had its case.
    bool NextCase();
    // The current case's element, as a constant of the index type.
    Spv::Instruction* Element() const { return element_; }
    // Ends the current case with its result (null for an access without one).
    void EndCase(Spv::Instruction* result);
    // Places the block after the switch and returns the result of the case that ran, or null when
    // the accesses have none.
    Spv::Instruction* Merge(Spv::Instruction* resultType);

private:
    CodeGenContext& context_;
    std::vector<Spv::Instruction*> labels_;
    // Result and block of each case, as OpPhi takes them.
    std::vector<Spv::Instruction*> parents_;
    Spv::Instruction* merge_ = nullptr;
    Spv::Instruction* element_ = nullptr;
    std::int32_t next_ = 0;
};

} // namespace Shader::CodeGen::Spirv
