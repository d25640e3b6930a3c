// Written once beside the enumeration in StorageKind.h and kept by hand: a new member needs its case here.
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"

#include "Common/StringFormat.h"

namespace Shader::IR {

// Yields the member's exact name, so 11 gives "GlobalMemory". The switch has no default, which
// lets compilers that warn about unhandled enumerators point at a member without a case.
std::string ToString(StorageKind value) {
    switch (value) {
    case StorageKind::None:
        return "None";
    case StorageKind::Input:
        return "Input";
    case StorageKind::InputPerPatch:
        return "InputPerPatch";
    case StorageKind::Output:
        return "Output";
    case StorageKind::OutputPerPatch:
        return "OutputPerPatch";
    case StorageKind::ConstantBuffer:
        return "ConstantBuffer";
    case StorageKind::StorageBuffer:
        return "StorageBuffer";
    case StorageKind::LocalMemory:
        return "LocalMemory";
    case StorageKind::SharedMemory:
        return "SharedMemory";
    case StorageKind::SharedMemory8:
        return "SharedMemory8";
    case StorageKind::SharedMemory16:
        return "SharedMemory16";
    case StorageKind::GlobalMemory:
        return "GlobalMemory";
    case StorageKind::GlobalMemoryS8:
        return "GlobalMemoryS8";
    case StorageKind::GlobalMemoryS16:
        return "GlobalMemoryS16";
    case StorageKind::GlobalMemoryU8:
        return "GlobalMemoryU8";
    case StorageKind::GlobalMemoryU16:
        return "GlobalMemoryU16";
    }
    // Reached by a value that matches no member, such as 16, one past GlobalMemoryU16. It comes
    // back as its number instead of failing, so a caller must not expect the text to be a member
    // name.
    return Common::StringFormat::Dec(static_cast<std::int64_t>(value));
}

} // namespace Shader::IR
