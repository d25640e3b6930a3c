#pragma once

#include "Graphics.Shader/IntermediateRepresentation/INode.h"
#include "Graphics.Shader/IntermediateRepresentation/Instruction.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"

#include <cstdint>
#include <initializer_list>
#include <span>

namespace Shader::IR {

class Operand;

// One IR instruction with its destinations and sources. Every edit of a source or destination
// goes through the members below, which keep the operands' use sets and assigning nodes exact.
// The operand arrays live in the current IR arena.
class Operation : public INode {
public:
    using Operands = std::span<Operand* const>;

    // Base form: copies the sources (none may be null); the instruction, storage kind and
    // destination are set afterwards.
    explicit Operation(Operands sources);
    Operation(std::initializer_list<Operand*> sources) : Operation(Operands(sources.begin(), sources.size())) {}

    // A non-null destination becomes the only one and gets this operation as its assigning
    // node, whatever its kind.
    Operation(Instruction inst, Operand* dest, Operands sources);
    Operation(Instruction inst, Operand* dest, std::initializer_list<Operand*> sources)
        : Operation(inst, dest, Operands(sources.begin(), sources.size())) {}

    Operation(Instruction inst, IR::StorageKind storageKind, Operand* dest, Operands sources);
    Operation(Instruction inst, IR::StorageKind storageKind, Operand* dest, std::initializer_list<Operand*> sources)
        : Operation(inst, storageKind, dest, Operands(sources.begin(), sources.size())) {}

    // Copies the destinations (null entries allowed); each LocalVariable among them gets this
    // operation as its assigning node.
    Operation(Instruction inst, std::int32_t index, Operands dests, Operands sources);
    Operation(Instruction inst, std::int32_t index, std::initializer_list<Operand*> dests,
              std::initializer_list<Operand*> sources)
        : Operation(inst, index, Operands(dests.begin(), dests.size()), Operands(sources.begin(), sources.size())) {}

    Instruction Inst() const noexcept { return inst_; }
    void SetInst(Instruction inst) noexcept { inst_ = inst; }

    IR::StorageKind StorageKind() const noexcept { return storageKind_; }
    void SetStorageKind(IR::StorageKind storageKind) noexcept { storageKind_ = storageKind; }

    // A sub-selector of the instruction (component mask, queried component, ...).
    std::int32_t Index() const noexcept { return index_; }
    void SetIndex(std::int32_t index) noexcept { index_ = index; }

    bool ForcePrecise() const noexcept { return forcePrecise_; }
    void SetForcePrecise(bool value) noexcept { forcePrecise_ = value; }

    // The first destination, or null when there is none.
    Operand* Dest() const noexcept { return destCount_ == 0 ? nullptr : dests_[0]; }
    // Makes the value the only destination (a LocalVariable gets this operation as its assigning
    // node); null leaves no destinations. The previous destination is not touched.
    void SetDest(Operand* value);

    std::int32_t DestsCount() const override { return destCount_; }
    std::int32_t SourcesCount() const override { return sourceCount_; }
    Operand* GetDest(std::int32_t index) const override;
    Operand* GetSource(std::int32_t index) const override;
    void SetSource(std::int32_t index, Operand* source) override;

    Operands Dests() const noexcept { return Operands(dests_, static_cast<std::size_t>(destCount_)); }
    Operands Sources() const noexcept { return Operands(sources_, static_cast<std::size_t>(sourceCount_)); }

    // The old destination, when a LocalVariable, loses its assigning node; a LocalVariable value
    // gets this operation.
    void SetDest(std::int32_t index, Operand* value);

    void AppendDests(Operands dests);
    void AppendSources(Operands sources);
    // index may be 0 to SourcesCount(); anything else fails with ArgumentException.
    void InsertSource(std::int32_t index, Operand* source);
    void RemoveSource(std::int32_t index);

    // Becomes inst with the single source; the destinations, storage kind and index stay.
    void TurnInto(Instruction inst, Operand* source);

    // Rewrites a double-precision instruction into its single-precision form.
    void TurnDoubleIntoFloat() noexcept;

protected:
    Operation(NodeKind kind, Operands sources);
    Operation(NodeKind kind, Instruction inst, std::int32_t index, Operands dests, Operands sources);

private:
    void InitSources(Operands sources);
    void InitDests(Operands dests);
    static void CheckIndex(std::int32_t index, std::int32_t count);
    static Operand** Reserve(Operand** array, std::int32_t count, std::int32_t& capacity, std::int32_t needed);
    void AddUse(Operand* operand);
    void RemoveUse(Operand* operand);

    // First, so that they fill the padding behind the node's own fields: a program has
    // hundreds of thousands of operations.
    bool forcePrecise_ = false;
    std::int32_t index_ = 0;
    Operand** dests_ = nullptr;
    Operand** sources_ = nullptr;
    std::int32_t destCount_ = 0;
    std::int32_t sourceCount_ = 0;
    std::int32_t destCapacity_ = 0;
    std::int32_t sourceCapacity_ = 0;
    Instruction inst_ = static_cast<Instruction>(0);
    IR::StorageKind storageKind_ = IR::StorageKind::None;
};

} // namespace Shader::IR
