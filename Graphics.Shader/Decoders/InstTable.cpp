/*
 * Turns encoding patterns into a direct lookup table, so decoding a word costs one array access.
 * The first GetOp call makes GetTable run Build, which passes each row to Add. Add writes the row
 * into every slot its free bits can reach, unless a pattern at least as specific is already there.
 * Later calls only read the shared table.
 */
#include "Graphics.Shader/Decoders/InstTable.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Instructions/InstEmitters.h"

namespace Shader::Decoders {

namespace {

struct Row {
    std::string_view Pattern; // instruction bits from 63 down; only the first 14 select the slot
    InstName Name;
    InstEmitter Emitter;
    InstProps Props;
};

using P = InstProps;

constexpr Row Rows[] = {
#define MORVANE_INST(pattern, name, emitter, props) {pattern, InstName::name, &Instructions::emitter, props},
#include "Graphics.Shader/Decoders/InstTable.def"
#undef MORVANE_INST
};

} // namespace

InstOp InstTable::GetOp(std::uint64_t address, std::uint64_t opCode) {
    // Shifting a 64-bit word right by 50 leaves 0 to 16383, exactly the table's size, so no bounds
    // check is needed.
    const TableEntry& entry = GetTable()[opCode >> KeyShift];
    if (entry.Emitter != nullptr) {
        return InstOp{entry.Emitter, address, opCode, entry.Props, entry.Name};
    }
    return InstOp{nullptr, address, opCode, InstProps::None, InstName::Invalid};
}

const InstTable::Table& InstTable::GetTable() {
    // Zero-initialised before any code runs; filled exactly once, on first use.
    static Table table{};
    // Initialisation of a local static is thread-safe, so concurrent first callers wait until
    // Build has finished.
    static const bool built = [] {
        Build(table);
        return true;
    }();
    (void)built;
    return table;
}

void InstTable::Build(Table& table) {
    for (const Row& row : Rows) {
        Add(table, row.Pattern, row.Name, row.Emitter, row.Props);
    }
}

void InstTable::Add(Table& table, std::string_view pattern, InstName name, InstEmitter emitter, InstProps props) {
    // The loop below reads 14 characters unconditionally; longer patterns pass, their tail
    // ignored.
    if (pattern.size() < KeyBits) {
        throw Common::ArgumentOutOfRangeException(
            "Specified argument was out of the range of valid values. (Parameter 'pattern')");
    }

    std::uint32_t key = 0;
    int freePositions[KeyBits];
    int freeCount = 0;
    for (int i = 0; i < KeyBits; i++) {
        // The leftmost character maps to bit 13 of the index. Characters other than '1' and 'x'
        // leave their bit zero.
        int bit = KeyBits - 1 - i;
        if (pattern[i] == '1') {
            key |= 1u << bit;
        } else if (pattern[i] == 'x') {
            freePositions[freeCount++] = bit;
        }
    }

    // A more specific pattern wins over a more general one whatever the order; equals keep the first.
    for (std::uint32_t j = 0; j < (1u << freeCount); j++) {
        // Each j is one assignment of the free bits. With free positions 5 and 2, j = 2 sets only
        // bit 2, giving key | 4.
        std::uint32_t index = key;
        for (int k = 0; k < freeCount; k++) {
            index |= ((j >> k) & 1u) << freePositions[k];
        }
        TableEntry& slot = table[index];
        if (slot.Emitter == nullptr || slot.XBits > freeCount) {
            slot = TableEntry{emitter, freeCount, props, name};
        }
    }
}

} // namespace Shader::Decoders
