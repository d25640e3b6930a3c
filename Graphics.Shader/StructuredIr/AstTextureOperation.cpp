/*
 * Constructs a texture operation by handing all sources to the base class as reads and storing the
 * texture's description itself.
 */
#include "Graphics.Shader/StructuredIr/AstTextureOperation.h"

namespace Shader::StructuredIr {

AstTextureOperation::AstTextureOperation(IR::Instruction inst, SamplerType type, TextureFormat format,
                                         IR::TextureFlags flags, std::int32_t set, std::int32_t binding,
                                         std::int32_t samplerSet, std::int32_t samplerBinding, std::int32_t index,
                                         Sources sources)
    : AstOperation(AstNodeKind::TextureOperation, inst, IR::StorageKind::None, false, sources,
                   static_cast<std::int32_t>(sources.size())),
      type_(type), format_(format), flags_(flags), set_(set), binding_(binding), samplerSet_(samplerSet),
      samplerBinding_(samplerBinding) {
    // The base constructor takes no index and leaves it at 0; GetVectorType later counts the bits
    // set here.
    SetIndex(index);
}

} // namespace Shader::StructuredIr
