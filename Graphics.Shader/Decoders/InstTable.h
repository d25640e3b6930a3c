#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "Graphics.Shader/Decoders/InstEmitter.h"
#include "Graphics.Shader/Decoders/InstName.h"
#include "Graphics.Shader/Decoders/InstOp.h"
#include "Graphics.Shader/Decoders/InstProps.h"

namespace Shader::Decoders {

// Maps an instruction word to its name, operand properties and emitter. The table is indexed by
// the top 14 bits of the word and built once, on first use, from the encoding patterns.
class InstTable {
public:
    // Never fails: a word whose slot is empty yields Invalid without emitter or properties.
    static InstOp GetOp(std::uint64_t address, std::uint64_t opCode);

private:
    static constexpr int KeyBits = 14;
    static constexpr int KeyShift = 64 - KeyBits;

    struct TableEntry {
        InstEmitter Emitter = nullptr; // a slot without one is empty
        std::int32_t XBits = 0;        // free bits of the pattern that filled the slot
        InstProps Props = InstProps::None;
        InstName Name = InstName::Invalid;
    };

    using Table = std::array<TableEntry, std::size_t{1} << KeyBits>;

    static const Table& GetTable();
    static void Build(Table& table);
    static void Add(Table& table, std::string_view pattern, InstName name, InstEmitter emitter, InstProps props);

    friend struct InstTableTestAccess;
};

} // namespace Shader::Decoders
