#include "Graphics.Shader/Decoders/Decoder.h"

#include "Common/Arena.h"
#include "Common/Exception.h"
#include "Common/FlatMap.h"
#include "Common/StringFormat.h"
#include "Graphics.Shader/Decoders/AttributeOffsets.h"
#include "Graphics.Shader/Decoders/Block.h"
#include "Graphics.Shader/Decoders/DecodedFunction.h"
#include "Graphics.Shader/Decoders/DecodedProgram.h"
#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/Decoders/InstTable.h"
#include "Graphics.Shader/Decoders/PushOpInfo.h"
#include "Graphics.Shader/IGpuAccessor.h"
#include "Graphics.Shader/IntermediateRepresentation/OperandHelper.h"
#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/AttributeUsage.h"
#include "Graphics.Shader/Translation/FeatureFlags.h"
#include "Graphics.Shader/Translation/ShaderDefinitions.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Shader::Decoders {

namespace {

using Common::StringFormat;
using Translation::FeatureFlags;
using MergeType = Decoder::MergeType;

// The state of one Decode call.
struct Context {
    explicit Context(IGpuAccessor& gpuAccessor)
        : Arena(std::make_unique<Common::Arena>()), AttributeUsage(gpuAccessor), GpuAccessor(gpuAccessor) {}

    // Blocks, functions and pushes: handed to the program, which can let them go once emitted.
    std::unique_ptr<Common::Arena> Arena;
    Translation::AttributeUsage AttributeUsage;
    IGpuAccessor& GpuAccessor;
    FeatureFlags UsedFeatures = FeatureFlags::None;
    std::int32_t Cb1DataSize = 0;
    std::uint8_t ClipDistancesWritten = 0;
};

// One instruction of a block; no block means nothing was found.
struct BlockLocation {
    Decoders::Block* Block = nullptr;
    std::size_t Index = 0;

    const InstOp& Op() const { return Block->OpCodes()[Index]; }

    bool IsImmInst(InstName name) const {
        const InstOp& op = Op();
        return op.Name == name && HasFlag(op.Props, InstProps::Ib);
    }
};

// An entry of the push/pop walk's work stack: a block to visit, or an undo step for the
// branch stack so that later paths see it as it was.
struct PathBlockState {
    enum class RestoreType : std::int32_t {
        None = 0,         // visit Block
        PopPushOp = 1,    // pop the branch stack down to Value entries
        PushBranchOp = 2, // push (Value, MergeType) back
    };

    Decoders::Block* Block = nullptr;
    std::uint64_t Value = 0;
    RestoreType Restore = RestoreType::None;
    MergeType Merge = MergeType::Brk;

    void RestoreStackState(std::vector<std::pair<std::uint64_t, MergeType>>& branchStack) const {
        if (Restore == RestoreType::PopPushOp) {
            while (branchStack.size() > Value) {
                branchStack.pop_back();
            }
        } else if (Restore == RestoreType::PushBranchOp) {
            branchStack.emplace_back(Value, Merge);
        }
    }
};

constexpr std::int32_t RegisterZero = 255;

std::uint32_t Bits(std::uint64_t word, int lo, int count) noexcept {
    return static_cast<std::uint32_t>((word >> lo) & ((std::uint64_t{1} << count) - 1));
}

void SetUserAttributeUses(Translation::ShaderDefinitions& definitions, Context& context, InstName name,
                          std::uint64_t opCode) {
    std::int32_t offset;
    std::int32_t count;
    bool isStore;
    bool indexed;
    bool perPatch = false;

    if (name == InstName::Ast || name == InstName::Ald) {
        count = static_cast<std::int32_t>(Bits(opCode, 47, 2)) + 1;
        offset = static_cast<std::int32_t>(Bits(opCode, 20, 11));
        perPatch = Bits(opCode, 31, 1) != 0;
        isStore = name == InstName::Ast || Bits(opCode, 32, 1) != 0;
        indexed = offset == 0 && !perPatch && Bits(opCode, 8, 8) != RegisterZero;
    } else {
        count = 1;
        offset = static_cast<std::int32_t>(Bits(opCode, 28, 10));
        isStore = false;
        indexed = Bits(opCode, 38, 1) != 0;
    }

    if (indexed) {
        if (isStore && definitions.Stage() == ShaderStage::Fragment) {
            // Left out when emitted: a fragment program writes colours, not attributes.
            return;
        }
        if (isStore) {
            context.AttributeUsage.SetAllOutputUserAttributes();
            definitions.SetOutputsIndexed(true);
        } else {
            context.AttributeUsage.SetAllInputUserAttributes();
            definitions.SetInputsIndexed(true);
        }
        return;
    }

    const ShaderStage stage = definitions.Stage();

    for (std::int32_t index = 0; index < count; index++) {
        const std::int32_t attribute = offset + index * 4;

        if (perPatch) {
            if (attribute >= AttributeOffsets::PerPatchBase && attribute < AttributeOffsets::PerPatchEnd) {
                const std::int32_t location = (attribute - AttributeOffsets::PerPatchBase) / 16;
                if (isStore) {
                    context.AttributeUsage.UsedOutputAttributesPerPatch().add(location);
                } else {
                    context.AttributeUsage.UsedInputAttributesPerPatch().add(location);
                }
            }
        } else if (attribute >= AttributeOffsets::UserBase && attribute < AttributeOffsets::UserEnd) {
            const std::int32_t userAttribute = (attribute - AttributeOffsets::UserBase) / 16;
            if (isStore) {
                context.AttributeUsage.SetOutputUserAttribute(userAttribute);
            } else {
                const std::int32_t component = ((attribute - AttributeOffsets::UserBase) / 4) & 3;
                context.AttributeUsage.SetInputUserAttribute(userAttribute, component);
            }
        }

        if (!isStore) {
            if ((attribute == AttributeOffsets::PositionX || attribute == AttributeOffsets::PositionY) &&
                stage == ShaderStage::Fragment) {
                context.UsedFeatures |= FeatureFlags::FragCoordXY;
            } else if ((attribute >= AttributeOffsets::FrontColorBase && attribute < AttributeOffsets::ColorEnd) ||
                       attribute == AttributeOffsets::FogCoord ||
                       (attribute >= AttributeOffsets::TexCoordBase && attribute < AttributeOffsets::TexCoordEnd)) {
                context.UsedFeatures |= FeatureFlags::FixedFuncAttr;
            } else if (attribute == AttributeOffsets::InstanceId && stage == ShaderStage::Vertex) {
                context.UsedFeatures |= FeatureFlags::InstanceId;
            }
        } else {
            if (attribute == AttributeOffsets::RtLayer && stage != ShaderStage::Compute &&
                stage != ShaderStage::Fragment) {
                context.UsedFeatures |= FeatureFlags::RtLayer;
            } else if (attribute == AttributeOffsets::ViewportIndex && stage != ShaderStage::Fragment) {
                context.UsedFeatures |= FeatureFlags::ViewportIndex;
            } else if (attribute == AttributeOffsets::ViewportMask && stage != ShaderStage::Fragment) {
                context.UsedFeatures |= FeatureFlags::ViewportMask;
            } else if (attribute >= AttributeOffsets::ClipDistance0 && attribute <= AttributeOffsets::ClipDistance7 &&
                       (attribute & 3) == 0 &&
                       (stage == ShaderStage::Vertex || stage == ShaderStage::TessellationControl ||
                        stage == ShaderStage::TessellationEvaluation || stage == ShaderStage::Geometry)) {
                context.ClipDistancesWritten |=
                    static_cast<std::uint8_t>(1u << ((attribute - AttributeOffsets::ClipDistance0) / 4));
            }
        }
    }
}

// Reads instructions from the block's start until a block-ending instruction or the limit (the
// next known block). Code comes in windows from the accessor, asked again only when one is used up.
void FillBlock(Translation::ShaderDefinitions& definitions, IGpuAccessor& gpuAccessor, Context& context, Block* block,
               std::uint64_t limitAddress, std::uint64_t startAddress) {
    // Every fourth word, starting at a 32-byte boundary, is a scheduling word, not an instruction.
    constexpr std::uint64_t ControlWordMask = 0x1F;
    constexpr std::int32_t MinimumCodeSize = 8;

    std::span<const std::uint64_t> code;
    std::size_t codePosition = 0;
    std::uint64_t address = block->Address();
    // Gathered here and copied once the block's length is known: a block grown one instruction at
    // a time would reallocate its list several times.
    thread_local std::vector<InstOp> ops;
    ops.clear();

    for (;;) {
        if (address + 7 >= limitAddress) {
            break;
        }

        if ((address & ControlWordMask) == 0) {
            address += 8;
            codePosition++;
            continue;
        }

        if (codePosition >= code.size()) {
            code = gpuAccessor.GetCode(startAddress + address, MinimumCodeSize);
            codePosition = 0;
            if (code.empty()) {
                throw Common::IndexOutOfRangeException();
            }
        }

        // The window may start at any byte offset, so the word is copied rather than loaded.
        std::uint64_t opCode;
        std::memcpy(&opCode, reinterpret_cast<const unsigned char*>(code.data()) + codePosition * sizeof(std::uint64_t),
                    sizeof(opCode));
        codePosition++;

        const InstOp op = InstTable::GetOp(address, opCode);

        if (HasFlag(op.Props, InstProps::TexB)) {
            context.UsedFeatures |= FeatureFlags::Bindless;
        }

        switch (op.Name) {
        case InstName::Ald:
        case InstName::Ast:
        case InstName::Ipa:
            SetUserAttributeUses(definitions, context, op.Name, opCode);
            break;
        case InstName::Atom:
        case InstName::AtomCas:
        case InstName::Red:
        case InstName::St:
        case InstName::Stg:
        case InstName::SuatomB:
        case InstName::Suatom:
        case InstName::SuatomB2:
        case InstName::SuatomCasB:
        case InstName::SuatomCas:
        case InstName::SuredB:
        case InstName::Sured:
        case InstName::SustDB:
        case InstName::SustD:
        case InstName::SustB:
        case InstName::Sust:
            context.UsedFeatures |= FeatureFlags::Store;
            break;
        case InstName::Atoms:
        case InstName::AtomsCas:
        case InstName::Lds:
        case InstName::Sts:
            context.UsedFeatures |= FeatureFlags::SharedMemory;
            break;
        case InstName::Ldl:
        case InstName::Stl:
            context.UsedFeatures |= FeatureFlags::LocalMemory;
            break;
        case InstName::Shfl:
            context.UsedFeatures |= FeatureFlags::Shuffle;
            break;
        case InstName::Pbk:
        case InstName::Pcnt:
        case InstName::Pret:
        case InstName::Ssy:
            block->PushOpCodes().push_back(context.Arena->New<PushOpInfo>(op));
            break;
        default:
            break;
        }

        ops.push_back(op);
        address += 8;

        if (HasFlag(op.Props, InstProps::Bra)) {
            break;
        }
    }

    if (ops.size() <= 256) {
        block->OpCodes().assign(ops.begin(), ops.end());
    } else {
        // A long block takes the list itself: a copy would hold it twice, and the thread would
        // keep the largest block's list for good.
        block->OpCodes().swap(ops);
        ops = {};
    }
    block->SetEndAddress(address);
}

bool WritesToRegister(const InstOp& op, std::uint32_t reg) noexcept {
    // Predicate destinations are not general registers, so they never count.
    if (!HasFlag(op.Props, InstProps::Rd) && !HasFlag(op.Props, InstProps::Rd2)) {
        return false;
    }
    if (Bits(op.RawOpCode, 0, 8) == reg) {
        return true;
    }
    return HasFlag(op.Props, InstProps::Rd2) && Bits(op.RawOpCode, 28, 8) == reg;
}

// The latest write of the register before the location, searching backwards breadth first
// through the predecessors; blocks already in the visited set are not searched again.
BlockLocation FindFirstRegWrite(std::unordered_set<Block*>& visited, BlockLocation location, std::uint32_t reg) {
    std::deque<BlockLocation> toVisit;
    toVisit.push_back(location);
    visited.insert(location.Block);

    while (!toVisit.empty()) {
        const BlockLocation current = toVisit.front();
        toVisit.pop_front();

        for (std::size_t index = current.Index; index-- > 0;) {
            if (WritesToRegister(current.Block->OpCodes()[index], reg)) {
                return BlockLocation{current.Block, index};
            }
        }

        for (Block* predecessor : current.Block->Predecessors()) {
            if (visited.insert(predecessor).second) {
                toVisit.push_back(BlockLocation{predecessor, predecessor->OpCodes().size()});
            }
        }
    }

    return BlockLocation{};
}

// Matches IMNMX.U32 Rz, Rw, bound, PT; SHL Ry, Rz, 2; LDC Rx, c[1][Ry + offset] feeding the BRX
// register. Yields the table's byte offset in constant buffer 1 and its entry count, or (0, 0).
std::pair<std::int32_t, std::int32_t> FindBrxTargetRange(Block* block, std::uint32_t brxReg) {
    std::unordered_set<Block*> visited;

    const BlockLocation ldcLocation =
        FindFirstRegWrite(visited, BlockLocation{block, block->OpCodes().size() - 1}, brxReg);
    if (ldcLocation.Block == nullptr || ldcLocation.Op().Name != InstName::Ldc) {
        return {0, 0};
    }
    const InstLdc ldc(ldcLocation.Op().RawOpCode);
    if (ldc.CbufSlot() != 1 || ldc.AddressMode() != 0) {
        return {0, 0};
    }

    const BlockLocation shlLocation = FindFirstRegWrite(visited, ldcLocation, static_cast<std::uint32_t>(ldc.Ra()));
    if (shlLocation.Block == nullptr || !shlLocation.IsImmInst(InstName::Shl)) {
        return {0, 0};
    }
    const InstShlI shl(shlLocation.Op().RawOpCode);
    if (shl.Imm20() != 2) {
        return {0, 0};
    }

    const BlockLocation imnmxLocation = FindFirstRegWrite(visited, shlLocation, static_cast<std::uint32_t>(shl.Ra()));
    if (imnmxLocation.Block == nullptr || !imnmxLocation.IsImmInst(InstName::Imnmx)) {
        return {0, 0};
    }
    const InstImnmxI imnmx(imnmxLocation.Op().RawOpCode);
    if (imnmx.Signed() || imnmx.SrcPred() != 7 || imnmx.SrcPredInv()) {
        return {0, 0};
    }

    return {ldc.Offset(), imnmx.Imm20() + 1};
}

// Discovers the blocks of one function.
class BlockDiscovery {
public:
    BlockDiscovery(Translation::ShaderDefinitions& definitions, Context& context, std::uint64_t startAddress)
        : definitions_(definitions), context_(context), startAddress_(startAddress) {}

    std::vector<Block*> Run(DecodedFunction* function, const std::function<void(std::uint64_t callTarget)>& onCall) {
        GetBlock(function->Address());

        bool hasNewTarget;
        do {
            while (!blocksQueue_.empty()) {
                Block* block = blocksQueue_.front();
                blocksQueue_.pop_front();
                ProcessBlock(block, onCall);
            }

            // Blocks with pushes are not added while pairing, so indexing the list is stable.
            for (std::size_t blockIndex = 0; blockIndex < blocks_.size(); blockIndex++) {
                Block* block = blocks_[blockIndex];
                for (std::size_t pushOpIndex = 0; pushOpIndex < block->PushOpCodes().size(); pushOpIndex++) {
                    PropagatePushOp(block, pushOpIndex);
                }
            }

            hasNewTarget = FindBrxTargets();
        } while (hasNewTarget);

        return blocks_;
    }

private:
    Block* GetBlock(std::uint64_t address) {
        auto it = blockMap_.find(address);
        if (it != blockMap_.end()) {
            return it->second;
        }
        Block* block = context_.Arena->New<Block>(address);
        blocksQueue_.push_back(block);
        blockMap_.emplace(address, block);
        return block;
    }

    // Searches the sorted list for the block containing the address. On a miss the index is
    // the last probed position, which tells where a block at the address belongs.
    bool BinarySearch(std::uint64_t address, std::size_t& index) const {
        index = 0;
        std::ptrdiff_t lo = 0;
        std::ptrdiff_t hi = static_cast<std::ptrdiff_t>(blocks_.size()) - 1;
        while (lo <= hi) {
            const std::ptrdiff_t mid = lo + ((hi - lo) >> 1);
            const Block* block = blocks_[static_cast<std::size_t>(mid)];
            index = static_cast<std::size_t>(mid);
            if (address >= block->Address() && address < block->EndAddress()) {
                return true;
            }
            if (address < block->Address()) {
                hi = mid - 1;
            } else {
                lo = mid + 1;
            }
        }
        return false;
    }

    void ProcessBlock(Block* block, const std::function<void(std::uint64_t)>& onCall) {
        std::size_t index;
        if (BinarySearch(block->Address(), index)) {
            Block* containing = blocks_[index];
            if (containing->Address() == block->Address()) {
                throw Common::InvalidOperationException("Found duplicate block address on the list.");
            }
            // The new block got its instructions from the one it was carved out of.
            containing->Split(block);
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(index) + 1, block);
            return;
        }

        std::uint64_t limitAddress = std::numeric_limits<std::uint64_t>::max();
        if (!blocks_.empty()) {
            const Block* nearest = blocks_[index];
            if (nearest->Address() < block->Address()) {
                if (index + 1 < blocks_.size()) {
                    limitAddress = blocks_[index + 1]->Address();
                }
            } else if (nearest->Address() > block->Address()) {
                limitAddress = nearest->Address();
            }
        }

        FillBlock(definitions_, context_.GpuAccessor, context_, block, limitAddress, startAddress_);

        if (!block->OpCodes().empty()) {
            // Every push target starts a block; the pairing looks those blocks up.
            for (std::size_t pushIndex = 0; pushIndex < block->PushOpCodes().size(); pushIndex++) {
                GetBlock(block->PushOpCodes()[pushIndex]->Op.GetAbsoluteAddress());
            }

            const InstOp lastOp = block->GetLastOp();
            if (lastOp.Name == InstName::Cal) {
                onCall(lastOp.GetAbsoluteAddress());
            } else if (lastOp.Name == InstName::Bra) {
                Block* target = GetBlock(lastOp.GetAbsoluteAddress());
                block->Successors().push_back(target);
                target->Predecessors().push_back(block);
            }

            if (!Decoder::IsUnconditionalBranch(lastOp)) {
                Block* next = GetBlock(block->EndAddress());
                block->Successors().insert(block->Successors().begin(), next);
                next->Predecessors().push_back(block);
            }
        }

        if (blocks_.empty()) {
            blocks_.push_back(block);
        } else {
            const std::size_t insertAt = blocks_[index]->Address() > block->Address() ? index : index + 1;
            blocks_.insert(blocks_.begin() + static_cast<std::ptrdiff_t>(insertAt), block);
        }
    }

    // Follows every path from the push and finds the blocks whose final pop consumes it.
    void PropagatePushOp(Block* block, std::size_t pushOpIndex) {
        PushOpInfo* pushOpInfo = block->PushOpCodes()[pushOpIndex];
        const InstOp pushOp = pushOpInfo->Op;

        auto targetIt = blockMap_.find(pushOp.GetAbsoluteAddress());
        if (targetIt == blockMap_.end()) {
            return; // every push target got a block when the push's block was processed
        }
        Block* target = targetIt->second;

        std::vector<PathBlockState> workQueue;
        std::unordered_set<Block*> visited; // lookups only
        std::vector<std::pair<std::uint64_t, MergeType>> branchStack;

        // Every block of this walk runs while the push is on the stack. For a PRET that is where
        // a second return target would go above it: the variable that stands for the return
        // stack holds one target, so such a program is refused rather than returned wrongly.
        const bool isReturnTarget = pushOp.Name == InstName::Pret;
        auto refuseNested = [&](const InstOp& inner) {
            throw Common::NotImplementedException(
                "The PRET at 0x" + StringFormat::Hex(inner.Address) +
                " runs while the return target of the PRET at 0x" + StringFormat::Hex(pushOp.Address) +
                " is still on the stack; nested return targets cannot be translated.");
        };

        auto add = [&](Block* next) {
            if (isReturnTarget && next == block) {
                refuseNested(pushOp);
            }
            if (!visited.contains(next)) {
                workQueue.push_back(PathBlockState{next});
            }
        };

        workQueue.push_back(PathBlockState{block});

        while (!workQueue.empty()) {
            const PathBlockState state = workQueue.back();
            workQueue.pop_back();

            if (state.Block == nullptr) {
                state.RestoreStackState(branchStack);
                continue;
            }

            Block* current = state.Block;
            if (!visited.insert(current).second) {
                continue;
            }

            if (!current->PushOpCodes().empty()) {
                workQueue.push_back(
                    PathBlockState{nullptr, branchStack.size(), PathBlockState::RestoreType::PopPushOp});
                for (std::size_t index = pushOpIndex; index < current->PushOpCodes().size(); index++) {
                    const InstOp& op = current->PushOpCodes()[index]->Op;
                    if (isReturnTarget && op.Name == InstName::Pret && current->PushOpCodes()[index] != pushOpInfo) {
                        refuseNested(op);
                    }
                    branchStack.emplace_back(op.GetAbsoluteAddress(), Decoder::GetMergeTypeFromPush(op.Name));
                }
            }

            // Only the starting block skips the pushes before the one being paired.
            pushOpIndex = 0;

            const bool hasNext = current->HasNext();
            if (hasNext && !current->Successors().empty()) {
                add(current->Successors()[0]);
            }

            const InstOp lastOp = current->GetLastOp();
            if (Decoder::PopsFlowStack(lastOp.Name)) {
                const MergeType popType = Decoder::GetMergeTypeFromPop(lastOp.Name);

                bool found = false;
                std::uint64_t branchAddress = 0;
                while (!branchStack.empty()) {
                    const auto [address, mergeType] = branchStack.back();
                    branchStack.pop_back();
                    workQueue.push_back(
                        PathBlockState{nullptr, address, PathBlockState::RestoreType::PushBranchOp, mergeType});
                    if (mergeType == popType) {
                        found = true;
                        branchAddress = address;
                        break;
                    }
                }

                if (!found) {
                    continue;
                }

                if (branchStack.empty()) {
                    // This pop returns to the push being paired.
                    auto& syncTargets = current->SyncTargets();
                    if (!syncTargets.contains(pushOp.Address)) {
                        const auto pushOpId = static_cast<std::int32_t>(syncTargets.size());
                        syncTargets.set(pushOp.Address, SyncTarget{pushOpInfo, pushOpId});
                        pushOpInfo->Consumers.set(current, IR::OperandHelper::Local());
                        target->Predecessors().push_back(current);
                        current->Successors().push_back(target);
                    }
                } else {
                    // It returns to an enclosing push; the walk goes on at that push's target.
                    auto it = blockMap_.find(branchAddress);
                    if (it != blockMap_.end()) {
                        add(it->second);
                    }
                }
            } else {
                std::vector<Block*> successors(current->Successors().begin() + (hasNext ? 1 : 0),
                                               current->Successors().end());
                std::stable_sort(successors.begin(), successors.end(),
                                 [](const Block* a, const Block* b) { return a->Address() > b->Address(); });
                for (Block* successor : successors) {
                    add(successor);
                }
            }
        }
    }

    static constexpr std::int32_t MaxConstantBufferBytes = 0x10000;

    // Reads the jump tables of BRX instructions that have no targets yet. True when any
    // table was found: its targets are new blocks to discover.
    bool FindBrxTargets() {
        bool hasNewTarget = false;

        for (std::size_t blockIndex = 0; blockIndex < blocks_.size(); blockIndex++) {
            Block* block = blocks_[blockIndex];
            const InstOp lastOp = block->GetLastOp();
            if (lastOp.Name != InstName::Brx ||
                block->Successors().size() != static_cast<std::size_t>(block->HasNext() ? 1 : 0)) {
                continue;
            }

            const auto [cbOffset, tableCount] = FindBrxTargetRange(block, Bits(lastOp.RawOpCode, 8, 8));
            // A constant buffer holds at most 64 KiB: entries past that cannot exist, and reading
            // them would let a hostile program ask for a million targets per table.
            const std::int32_t count = std::min(tableCount, std::max(0, (MaxConstantBufferBytes - cbOffset) / 4));
            if (count <= 0) {
                continue;
            }
            hasNewTarget = true;

            std::unordered_set<std::uint64_t> targets; // lookups only
            for (std::int32_t entry = 0; entry < count; entry++) {
                const std::int32_t offset = cbOffset + entry * 4;
                context_.Cb1DataSize = std::max(context_.Cb1DataSize, offset + 4);

                const std::uint32_t relative = context_.GpuAccessor.ConstantBuffer1Read(offset);
                const std::uint64_t targetAddress = lastOp.GetAbsoluteAddress() + relative;
                if (targets.insert(targetAddress).second) {
                    Block* target = GetBlock(targetAddress);
                    target->Predecessors().push_back(block);
                    block->Successors().push_back(target);
                }
            }
        }

        return hasNewTarget;
    }

    Translation::ShaderDefinitions& definitions_;
    Context& context_;
    std::uint64_t startAddress_;
    std::vector<Block*> blocks_; // filled blocks, sorted by address
    std::deque<Block*> blocksQueue_;
    Common::FlatMap<std::uint64_t, Block*> blockMap_;
};

// SPIR-V has no recursion, and an entry point must not be called: a cycle in the call graph, a
// call back into the entry among them, can only fail. Depth-first over the callees with an
// explicit stack, since a hostile program may chain thousands of calls.
void CheckCallGraph(const std::vector<DecodedFunction*>& functions) {
    std::unordered_map<const DecodedFunction*, std::size_t> indexOf; // lookups only
    for (std::size_t i = 0; i < functions.size(); i++) {
        indexOf.emplace(functions[i], i);
    }
    std::vector<std::vector<std::size_t>> callees(functions.size());
    for (std::size_t i = 0; i < functions.size(); i++) {
        for (DecodedFunction* caller : functions[i]->Callers()) {
            callees[indexOf.at(caller)].push_back(i);
        }
    }

    enum class State : std::uint8_t { Unvisited, OnPath, Done };
    std::vector<State> states(functions.size(), State::Unvisited);
    std::vector<std::pair<std::size_t, std::size_t>> path; // function, next callee to visit
    for (std::size_t root = 0; root < functions.size(); root++) {
        if (states[root] != State::Unvisited) {
            continue;
        }
        states[root] = State::OnPath;
        path.emplace_back(root, 0);
        while (!path.empty()) {
            auto& [function, next] = path.back();
            if (next == callees[function].size()) {
                states[function] = State::Done;
                path.pop_back();
                continue;
            }
            std::size_t callee = callees[function][next++];
            if (states[callee] == State::OnPath) {
                std::string address = "0x" + StringFormat::Hex(functions[callee]->Address(), 6);
                if (callee == 0) {
                    throw Common::InvalidOperationException(
                        "The program calls its entry function at " + address +
                        "; a call back into the entry is recursion, which cannot be translated.");
                }
                throw Common::InvalidOperationException("The function at " + address +
                                                        " calls itself, directly or through other functions; "
                                                        "recursive calls cannot be translated.");
            }
            if (states[callee] == State::Unvisited) {
                states[callee] = State::OnPath;
                path.emplace_back(callee, 0);
            }
        }
    }
}

} // namespace

std::unique_ptr<DecodedProgram> Decoder::Decode(Translation::ShaderDefinitions& definitions, IGpuAccessor& gpuAccessor,
                                                std::uint64_t startAddress) {
    Context context(gpuAccessor);

    std::deque<DecodedFunction*> functionsQueue;
    std::vector<DecodedFunction*> functions;                         // in the order found
    std::unordered_map<std::uint64_t, DecodedFunction*> functionMap; // lookups only

    auto enqueueFunction = [&](std::uint64_t address) -> DecodedFunction* {
        auto it = functionMap.find(address);
        if (it != functionMap.end()) {
            return it->second;
        }
        DecodedFunction* function = context.Arena->New<DecodedFunction>(address);
        functionMap.emplace(address, function);
        functions.push_back(function);
        functionsQueue.push_back(function);
        return function;
    };

    DecodedFunction* mainFunction = enqueueFunction(0);

    while (!functionsQueue.empty()) {
        DecodedFunction* function = functionsQueue.front();
        functionsQueue.pop_front();

        BlockDiscovery discovery(definitions, context, startAddress);
        std::vector<Block*> blocks = discovery.Run(
            function, [&](std::uint64_t callTarget) { enqueueFunction(callTarget)->AddCaller(function); });
        function->SetBlocks(std::move(blocks));
    }

    CheckCallGraph(functions);

    return std::make_unique<DecodedProgram>(mainFunction, std::move(functions), std::move(context.AttributeUsage),
                                            context.UsedFeatures, context.Cb1DataSize, context.ClipDistancesWritten,
                                            std::move(context.Arena));
}

bool Decoder::IsPopBranch(InstName name) noexcept {
    return name == InstName::Brk || name == InstName::Cont || name == InstName::Sync;
}

bool Decoder::PopsFlowStack(InstName name) noexcept {
    return IsPopBranch(name) || name == InstName::Ret;
}

Decoder::MergeType Decoder::GetMergeTypeFromPush(InstName name) noexcept {
    switch (name) {
    case InstName::Pbk:
        return MergeType::Brk;
    case InstName::Pcnt:
        return MergeType::Cont;
    case InstName::Pret:
        return MergeType::Ret;
    default:
        return MergeType::Sync;
    }
}

Decoder::MergeType Decoder::GetMergeTypeFromPop(InstName name) noexcept {
    switch (name) {
    case InstName::Brk:
        return MergeType::Brk;
    case InstName::Cont:
        return MergeType::Cont;
    case InstName::Ret:
        return MergeType::Ret;
    default:
        return MergeType::Sync;
    }
}

bool Decoder::IsUnconditional(const InstOp& op) noexcept {
    constexpr std::uint32_t ConditionAlways = 15;
    if ((op.Name == InstName::Bra || op.Name == InstName::Exit) && Bits(op.RawOpCode, 0, 5) != ConditionAlways) {
        return false;
    }
    // The plain always-true guard: predicate 7 with the invert bit clear.
    return Bits(op.RawOpCode, 16, 4) == 7;
}

bool Decoder::IsUnconditionalBranch(const InstOp& op) noexcept {
    return IsUnconditional(op) && HasFlag(op.Props, InstProps::Bra);
}

} // namespace Shader::Decoders
