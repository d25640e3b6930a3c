/*
 * Fills in a function's block list once and drops the function when its last caller goes.
 */
#include "Graphics.Shader/Decoders/DecodedFunction.h"

#include "Common/Exception.h"

#include <utility>

namespace Shader::Decoders {

void DecodedFunction::SetBlocks(std::vector<Block*> blocks) {
    if (blocksSet_) {
        throw Common::InvalidOperationException("Blocks have already been set.");
    }
    blocks_ = std::move(blocks);
    blocksSet_ = true;
}

void DecodedFunction::RemoveCaller(DecodedFunction* caller) {
    // Removing something that is not a caller changes nothing, so a function that never had
    // callers keeps its kind.
    if (callers_.remove(caller) && callers_.empty()) {
        kind_ = DecodedFunctionKind::Dropped;
    }
}

} // namespace Shader::Decoders
