#pragma once

#include "Graphics.Shader/Translation/TargetLanguage.h"

#include <span>

namespace Shader {
class IGpuAccessor;
} // namespace Shader

namespace Shader::IR {
class BasicBlock;
} // namespace Shader::IR

namespace Shader::Translation {
class HelperFunctionManager;
class ResourceManager;
} // namespace Shader::Translation

namespace Shader::Translation::Optimizations {

// Rewrites every global memory access of one function into a storage buffer access. The base
// of the 64-bit address is traced back to the constant-buffer word the driver keeps it in
// (through phis, and through values stored to local or shared memory and read back); the
// buffer bound to that word replaces the address. Accesses the host cannot do in place, and
// addresses that may point into one of several buffers, become calls of generated helper
// functions appended to the translation's function list.
//
// An access whose buffer cannot be reserved (all 16 storage buffers are taken) is logged
// through the accessor and dropped: a load or atomic reads 0, a store does nothing. An atomic
// on 8- or 16-bit global memory fails with NotImplementedException.
//
// The pass walks and rewrites the accesses; BaseAddressSearch finds their buffers,
// StorageOpGenerator builds the helper functions, and GlobalToStorageContext holds what one run
// remembers.
class GlobalToStorage {
public:
    static void RunPass(HelperFunctionManager& hfm, std::span<IR::BasicBlock* const> blocks,
                        ResourceManager& resourceManager, IGpuAccessor& gpuAccessor, TargetLanguage targetLanguage);
};

} // namespace Shader::Translation::Optimizations
