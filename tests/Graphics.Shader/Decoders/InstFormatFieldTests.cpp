// The rows of InstFormats.def say which bits each field reads. These tests hold the expanded views to
// their rows and the rows to what a row cannot say about itself: how it sits beside the other fields
// of its format and beside the bits that the instruction table's patterns fix.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "Graphics.Shader/Decoders/InstFormats.h"

using namespace Shader::Decoders;

namespace {

template <typename T> std::uint64_t Value(T value) {
    if constexpr (std::is_enum_v<T>) {
        return static_cast<std::uint64_t>(static_cast<std::underlying_type_t<T>>(value));
    } else {
        return static_cast<std::uint64_t>(value);
    }
}

struct FieldRow {
    std::string_view Format;
    std::string_view Field;
    int Low;    // lowest instruction bit of the run
    int Width;  // bits in the run
    int TopBit; // instruction bit joined above the run, or -1
    std::uint64_t (*Read)(std::uint64_t word);

    std::string Name() const { return std::string(Format) + "::" + std::string(Field); }

    // Bits outside 0..63 stay out of the mask; RowsStayInsideTheWordAndGoFromTheLowBitUp reports them.
    std::uint64_t Mask() const {
        std::uint64_t mask = 0;
        for (int bit = Low; bit < Low + Width && bit < 64; bit++) {
            mask |= std::uint64_t{1} << bit;
        }
        if (TopBit >= 0 && TopBit < 64) {
            mask |= std::uint64_t{1} << TopBit;
        }
        return mask;
    }
};

struct FormatTable {
    std::vector<std::string_view> Formats; // some formats have no fields
    std::vector<FieldRow> Fields;
};

const FormatTable& Table() {
    static const FormatTable table = [] {
        FormatTable rows;
#define MORVANE_FORMAT(Name)                                                                                           \
    {                                                                                                                  \
        using View [[maybe_unused]] = Inst##Name;                                                                      \
        const std::string_view format = #Name;                                                                         \
        rows.Formats.push_back(format);
#define MORVANE_FIELD(Field, Type, Low, Width)                                                                         \
    rows.Fields.push_back(                                                                                             \
        {format, #Field, Low, Width, -1, [](std::uint64_t word) { return Value(View(word).Field()); }});
#define MORVANE_SPLIT_FIELD(Field, Type, Low, Width, TopBit)                                                           \
    rows.Fields.push_back(                                                                                             \
        {format, #Field, Low, Width, TopBit, [](std::uint64_t word) { return Value(View(word).Field()); }});
#define MORVANE_FORMAT_END }
#include "Graphics.Shader/Decoders/InstFormats.def"
#undef MORVANE_FORMAT
#undef MORVANE_FIELD
#undef MORVANE_SPLIT_FIELD
#undef MORVANE_FORMAT_END
        return rows;
    }();
    return table;
}

const std::vector<FieldRow>& Rows() {
    return Table().Fields;
}

struct TableRow {
    std::string_view Pattern;
    std::string_view Emitter;
};

const TableRow TableRows[] = {
#define MORVANE_INST(pattern, name, emitter, props) {pattern, #emitter},
#include "Graphics.Shader/Decoders/InstTable.def"
#undef MORVANE_INST
};

// The bits a pattern fixes, written from bit 63 down.
std::uint64_t FixedBits(std::string_view pattern) {
    std::uint64_t mask = 0;
    for (std::size_t i = 0; i < pattern.size() && i < 64; i++) {
        if (pattern[i] != 'x') {
            mask |= std::uint64_t{1} << (63 - i);
        }
    }
    return mask;
}

TEST(InstFormatFieldTests, RowsStayInsideTheWordAndGoFromTheLowBitUp) {
    const std::vector<FieldRow>& rows = Rows();
    for (std::size_t i = 0; i < rows.size(); i++) {
        const FieldRow& row = rows[i];
        SCOPED_TRACE(row.Name());
        EXPECT_GE(row.Low, 0);
        EXPECT_GE(row.Width, 1);
        EXPECT_LE(row.Low + row.Width, 64);
        EXPECT_LT(row.TopBit, 64);
        if (row.TopBit >= 0) {
            EXPECT_TRUE(row.TopBit < row.Low || row.TopBit >= row.Low + row.Width) << "top bit inside the run";
        }
        if (i > 0 && rows[i - 1].Format == row.Format) {
            EXPECT_LE(rows[i - 1].Low, row.Low) << "after " << rows[i - 1].Name();
        }
    }
}

TEST(InstFormatFieldTests, EveryAccessorReadsExactlyItsBits) {
    for (const FieldRow& row : Rows()) {
        SCOPED_TRACE(row.Name());
        for (int bit = 0; bit < 64; bit++) {
            std::uint64_t expected = 0;
            if (bit >= row.Low && bit < row.Low + row.Width) {
                expected = std::uint64_t{1} << (bit - row.Low);
            } else if (bit == row.TopBit) {
                expected = std::uint64_t{1} << row.Width;
            }
            EXPECT_EQ(row.Read(std::uint64_t{1} << bit), expected) << "instruction bit " << bit;
        }
        // All bits at once: a narrow return type would drop the top of a wide field.
        int bits = row.Width + (row.TopBit >= 0 ? 1 : 0);
        std::uint64_t all = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
        EXPECT_EQ(row.Read(~std::uint64_t{0}), all);
    }
}

TEST(InstFormatFieldTests, FieldsOfAFormatOverlapOnlyWhereItReadsOneRunTwoWays) {
    // A flag of the instruction chooses which of the two readings the emitter takes, or (HFMA2's
    // 32-bit immediate form) the negation bit is also the immediate's top bit.
    const std::set<std::pair<std::string, std::string>> shared = {
        {"Hfma232i::Imm32", "Hfma232i::NegC"}, {"Shfl::Rb", "Shfl::ImmB"},       {"Shfl::Rc", "Shfl::ImmC"},
        {"Vmad::Rb", "Vmad::Imm16"},           {"Vmad::BSelect", "Vmad::Imm16"}, {"Vmnmx::Rb", "Vmnmx::Imm16"},
        {"Vmnmx::BSelect", "Vmnmx::Imm16"},    {"Vsetp::Rb", "Vsetp::Imm16"},    {"Vsetp::BSelect", "Vsetp::Imm16"},
    };
    std::set<std::pair<std::string, std::string>> found;
    const std::vector<FieldRow>& rows = Rows();
    for (std::size_t i = 0; i < rows.size(); i++) {
        for (std::size_t j = i + 1; j < rows.size() && rows[j].Format == rows[i].Format; j++) {
            if ((rows[i].Mask() & rows[j].Mask()) == 0) {
                continue;
            }
            std::pair<std::string, std::string> pair{rows[i].Name(), rows[j].Name()};
            if (!shared.contains(pair)) {
                std::swap(pair.first, pair.second);
            }
            EXPECT_TRUE(shared.contains(pair)) << rows[i].Name() << " overlaps " << rows[j].Name();
            found.insert(pair);
        }
    }
    // A pair that no longer overlaps must leave the list, or the list would excuse the next mistake.
    EXPECT_EQ(found, shared);
}

TEST(InstFormatFieldTests, EachFormatIsTheEmitterOfTableRowsWhosePatternsLeaveItsBitsFree) {
    const std::set<std::string_view> formats(Table().Formats.begin(), Table().Formats.end());
    std::set<std::string_view> emitters;
    for (const TableRow& table : TableRows) {
        emitters.insert(table.Emitter);
        EXPECT_TRUE(formats.contains(table.Emitter)) << table.Emitter << " has no format";
        std::uint64_t fixed = FixedBits(table.Pattern);
        for (const FieldRow& row : Rows()) {
            if (row.Format == table.Emitter) {
                EXPECT_EQ(row.Mask() & fixed, 0u) << row.Name() << " reads a bit of " << table.Pattern;
            }
        }
    }
    for (std::string_view format : formats) {
        EXPECT_TRUE(emitters.contains(format)) << format << " is the emitter of no table row";
    }
}

} // namespace
