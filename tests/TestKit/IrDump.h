#pragma once

#include "Graphics.Shader/IntermediateRepresentation/IrPrinter.h"

#include <span>
#include <string>

namespace TestKit {

// The library's IR printer under the name the tests compare dumps with.
class IrDump : public Shader::IR::IrPrinter {
public:
    static std::string Dump(std::span<Shader::IR::BasicBlock* const> blocks) { return Print(blocks); }
    static std::string Dump(const Shader::IR::Function& function) { return Print(function); }
    static std::string Dump(std::span<Shader::IR::Operation* const> operations) { return Print(operations); }
};

} // namespace TestKit
