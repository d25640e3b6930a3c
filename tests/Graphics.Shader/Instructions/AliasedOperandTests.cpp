// Compilers give an instruction's destination the register (or predicate) of one of its sources
// whenever that source dies there. Emission is flat: a register operand reads the register when
// its operation runs, so an emitter that writes the destination before it has read every source
// computes the rest from its own result. Every form of the instruction table that the test
// machine can run is translated from random words twice, once with the destination apart from
// the sources and once on top of each source in turn, and both must leave the same state.
#include "IntegerEmitTestSupport.h"

#include "Common/Exception.h"
#include "Graphics.Shader/Decoders/InstFormats.h"
#include "Graphics.Shader/IntermediateRepresentation/InstructionExtensions.h"
#include "Graphics.Shader/IntermediateRepresentation/NodeKind.h"
#include "Graphics.Shader/IntermediateRepresentation/Operation.h"
#include "Graphics.Shader/IntermediateRepresentation/StorageKind.h"
#include "Graphics.Shader/IntermediateRepresentation/TextureOperation.h"
#include "TestKit/ScalarSemantics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <exception>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace IntegerEmitTest {
namespace {

struct Field {
    std::string_view Name;
    int Low;
    int Width;
};

struct TableRow {
    std::string_view Pattern;
    std::string_view Emitter;
};

const std::map<std::string_view, std::vector<Field>>& Formats() {
    static const auto formats = [] {
        std::map<std::string_view, std::vector<Field>> table;
#define MORVANE_FORMAT(Name)                                                                                           \
    {                                                                                                                  \
        [[maybe_unused]] std::vector<Field>& fields = table[#Name];
#define MORVANE_FIELD(Name, Type, Low, Width) fields.push_back({#Name, Low, Width});
#define MORVANE_SPLIT_FIELD(Name, Type, Low, Width, TopBit) fields.push_back({#Name, Low, Width});
#define MORVANE_FORMAT_END }
#include "Graphics.Shader/Decoders/InstFormats.def"
#undef MORVANE_FORMAT
#undef MORVANE_FIELD
#undef MORVANE_SPLIT_FIELD
#undef MORVANE_FORMAT_END
        return table;
    }();
    return formats;
}

const std::vector<TableRow>& Rows() {
    static const std::vector<TableRow> rows = {
#define MORVANE_INST(Pattern, Name, Emitter, Props) {Pattern, #Emitter},
#include "Graphics.Shader/Decoders/InstTable.def"
#undef MORVANE_INST
    };
    return rows;
}

constexpr std::string_view NoAlias = "reads no register or predicate of the kind it writes";

// Forms left out, by emitter, and why. A form that is neither here nor aliased below fails the
// test, so a new row of the table is never silently passed over.
const std::map<std::string_view, std::string_view>& LeftOut() {
    static const std::map<std::string_view, std::string_view> forms = [] {
        std::map<std::string_view, std::string_view> table;
        auto add = [&](std::string_view reason, std::initializer_list<std::string_view> emitters) {
            for (std::string_view emitter : emitters) {
                table.emplace(emitter, reason);
            }
        };
        add("cache control: writes nothing and the machine has no cache", {"Cctl", "Cctll", "Cctlt"});
        add("a compute context has no derivatives to take a level of detail from, so nothing is emitted",
            {"Tmml", "TmmlB"});
        add("not translated: emits nothing", {"Txa"});
        add("attributes: the context is a compute one, which has no attributes to read or write",
            {"Al2p", "Ald", "Ast", "Ipa", "Isberd", "OutR", "OutI", "OutC", "Pixld"});
        add("flow control",
            {"Bpt", "Bra", "Brk",     "Brx",  "Cal",       "Cont",        "Exit",      "Ide",        "Jcal", "Jmp",
             "Jmx", "Kil", "Longjmp", "Pbk",  "Pcnt",      "Pexit",       "Plongjmp",  "Pret",       "Ram",  "Ret",
             "Rtt", "Sam", "Ssy",     "Sync", "Getcrsptr", "Getlmembase", "Setcrsptr", "Setlmembase"});
        add("barriers", {"Bar", "B2r", "R2b", "Depbar", "Membar"});
        add("writes nothing", {"Nop", "Stp", "Votevtg", "Lepc"});
        add(NoAlias, {"MovI", "MovC", "Mov32i", "F2fI",  "F2fC",  "F2iI",  "F2iC", "FloI", "FloC",
                      "I2fI", "I2fC", "I2iI",   "I2iC",  "PopcI", "PopcC", "RroI", "RroC", "S2r",
                      "Cs2r", "Cset", "Pset",   "FchkR", "FchkI", "FchkC", "R2pR", "R2pI", "R2pC"});
        return table;
    }();
    return forms;
}

// A store's Rd and RED's Rb2 hold the data, which compilers put on the address register as often
// as a load's destination: they pair with the sources the same way. A scalar sample's Rd2 takes
// its last two components.
constexpr std::array<std::string_view, 3> RegisterDestinations = {"Rd", "Rb2", "Rd2"};
constexpr std::array<std::string_view, 3> RegisterSources = {"Ra", "Rb", "Rc"};
constexpr std::array<std::string_view, 2> PredicateDestinations = {"Pd", "Pdn"};
constexpr std::array<std::string_view, 3> PredicateSources = {"SrcPred", "Src1Pred", "Src2Pred"};

// Register fields that the form reads as an immediate when the named flag is set.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> ImmediateWhen = {
    {{"Rb", "BFix"}, {"Rc", "CFix"}}};

template <std::size_t N> bool IsOneOf(std::string_view name, const std::array<std::string_view, N>& names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// A destination field that the aliased word points at the register (or predicate) of a source
// field, or one register off it: a 32-bit destination on the second word of a source pair, or a
// destination pair whose second word is the source.
struct Alias {
    Field Destination;
    Field Source;
    bool Predicate;
    int Shift;
};

std::vector<Alias> AliasesOf(const std::vector<Field>& fields) {
    std::vector<Alias> aliases;
    for (const Field& destination : fields) {
        for (const Field& source : fields) {
            if (IsOneOf(destination.Name, RegisterDestinations) && IsOneOf(source.Name, RegisterSources)) {
                for (int shift : {0, 1, -1}) {
                    aliases.push_back({destination, source, false, shift});
                }
            } else if (IsOneOf(destination.Name, PredicateDestinations) && IsOneOf(source.Name, PredicateSources)) {
                aliases.push_back({destination, source, true, 0});
            }
        }
    }
    return aliases;
}

// Everything an instruction can write.
struct State {
    std::array<std::uint32_t, 256> Gpr{};
    std::array<std::uint32_t, 8> Predicates{};
    std::array<std::uint32_t, 4> Flags{};
    // Stores and atomics in order: the operation, its storage kind and its source values.
    std::vector<std::uint64_t> Memory;

    bool operator==(const State&) const = default;
};

// A field names up to four registers (a 128-bit group). Fields are eight apart, so that a
// destination moved one register off its source still meets no other field.
constexpr int RegisterSpan = 4;
constexpr int RegisterSpacing = 8;
constexpr int SamplesPerForm = 64;

class AliasedOperandTest : public EmitContextFixture {
protected:
    // Translates the word on a fresh context and runs it from the state; the error text when
    // either step fails.
    std::string RunWord(std::uint64_t word, const State& start,
                        const std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t>& constants, State& end) {
        Fresh();
        // Bindings come from a counter that outlives the context: both runs must get the same.
        accessor.NextBinding = 1;
        machine.Gpr = start.Gpr;
        machine.Predicates = start.Predicates;
        machine.Flags = start.Flags;
        machine.ConstantBuffers = constants;
        // Inputs (the subgroup lane a masked MOV or a quad swizzle reads) answer one value per
        // start state, so that both runs of a pairing are the same lane.
        const std::uint32_t input = start.Gpr[0] ^ start.Gpr[1];
        machine.SubgroupHook = [input](const Shader::IR::Operation& operation,
                                       TestKit::IrMachine::Values values) -> std::uint64_t {
            using Shader::IR::Instruction;
            const Instruction base = operation.Inst() & Instruction::Mask;
            if (base == Instruction::SwizzleAdd) {
                return TestKit::ScalarSemantics::SwizzleAdd(static_cast<std::uint32_t>(values[0]),
                                                            static_cast<std::uint32_t>(values[1]),
                                                            static_cast<std::uint32_t>(values[2]), input);
            }
            // Another lane's answer, made up from this lane's operands so both runs get the same.
            std::uint64_t mixed = 0x9E3779B9u;
            for (std::uint64_t value : values) {
                mixed = (mixed ^ value) * 0x100000001B3ull;
            }
            const auto word = static_cast<std::uint32_t>(mixed >> 16);
            const bool shuffle = base == Instruction::Shuffle || base == Instruction::ShuffleUp ||
                                 base == Instruction::ShuffleDown || base == Instruction::ShuffleXor;
            return shuffle ? word | (mixed & 1) << 32 : word;
        };
        // Memory answers a mix of what a load or atomic asks, so an address computed from a
        // clobbered register reads another value; stores and atomics are kept to be compared.
        std::vector<std::uint64_t> memory;
        machine.LoadHook = [input](const Shader::IR::Operation& operation, TestKit::IrMachine::Values values) {
            if (operation.StorageKind() == Shader::IR::StorageKind::Input) {
                return std::uint64_t{input};
            }
            return Mix(operation, values) & 0xFFFFFFFFu;
        };
        machine.StoreHook = [&memory](const Shader::IR::Operation& operation, TestKit::IrMachine::Values values) {
            Record(memory, operation, values);
        };
        // Textures and images answer each component from everything the operation names and
        // reads, so a coordinate taken from a clobbered register samples another texel.
        machine.TextureHook = [](const Shader::IR::Operation& operation, TestKit::IrMachine::Values values,
                                 std::int32_t destination) {
            return Mix(operation, values, static_cast<std::uint64_t>(destination)) & 0xFFFFFFFFu;
        };
        machine.AtomicHook = [&memory](const Shader::IR::Operation& operation, TestKit::IrMachine::Values values) {
            Record(memory, operation, values);
            const std::uint64_t old = Mix(operation, values);
            return Shader::IR::InstructionExtensions::IsCompareAndSwap64(operation.Inst(), operation.Index())
                       ? old
                       : old & 0xFFFFFFFFu;
        };
        try {
            Shader::Decoders::InstOp op = Shader::Decoders::InstTable::GetOp(0, word);
            Context().SetCurrentOp(op);
            op.Emitter(Context());
            Run();
        } catch (const Common::Exception& error) {
            return std::string(error.Kind()) + ": " + error.Message();
        } catch (const std::exception& error) {
            return error.what();
        }
        end = {machine.Gpr, machine.Predicates, machine.Flags, std::move(memory)};
        return {};
    }

    // What names the resource and form of a texture or image operation; empty for the others.
    static std::array<std::uint64_t, 6> TextureForm(const Shader::IR::Operation& operation) {
        if (operation.Kind() != Shader::IR::NodeKind::TextureOperation) {
            return {};
        }
        const auto& texture = static_cast<const Shader::IR::TextureOperation&>(operation);
        return {static_cast<std::uint64_t>(texture.Type()),    static_cast<std::uint64_t>(texture.Format()),
                static_cast<std::uint64_t>(texture.Flags()),   static_cast<std::uint64_t>(texture.Set()),
                static_cast<std::uint64_t>(texture.Binding()), static_cast<std::uint64_t>(texture.Index())};
    }

    static std::uint64_t Mix(const Shader::IR::Operation& operation, TestKit::IrMachine::Values values,
                             std::uint64_t salt = 0) {
        std::uint64_t mixed = 0xCBF29CE484222325ull ^ static_cast<std::uint64_t>(operation.StorageKind());
        mixed = (mixed ^ static_cast<std::uint64_t>(operation.Inst()) ^ salt << 32) * 0x100000001B3ull;
        for (std::uint64_t value : TextureForm(operation)) {
            mixed = (mixed ^ value) * 0x100000001B3ull;
        }
        for (std::uint64_t value : values) {
            mixed = (mixed ^ value) * 0x100000001B3ull;
            mixed ^= mixed >> 29;
        }
        return mixed;
    }

    static void Record(std::vector<std::uint64_t>& memory, const Shader::IR::Operation& operation,
                       TestKit::IrMachine::Values values) {
        memory.push_back(static_cast<std::uint64_t>(operation.Inst()));
        memory.push_back(static_cast<std::uint64_t>(operation.StorageKind()));
        const std::array<std::uint64_t, 6> form = TextureForm(operation);
        memory.insert(memory.end(), form.begin(), form.end());
        memory.insert(memory.end(), values.begin(), values.end());
    }
};

std::uint64_t SetField(std::uint64_t word, const Field& field, std::uint64_t value) {
    return TestKit::MaxwellCode::SetBits(word, field.Low, field.Width, value);
}

std::uint64_t FieldValue(std::uint64_t word, const Field& field) {
    return (word >> field.Low) & ((std::uint64_t{1} << field.Width) - 1);
}

bool ReadsAsImmediate(std::uint64_t word, const std::vector<Field>& fields, const Field& source) {
    for (const auto& [name, flag] : ImmediateWhen) {
        for (const Field& field : fields) {
            if (source.Name == name && field.Name == flag && FieldValue(word, field) != 0) {
                return true;
            }
        }
    }
    return false;
}

// Whether the word's field names a 64-bit register pair, as far as the format tells: every
// register of the double forms but DSET's result, and the side of a conversion whose format
// code ends in 3 (F64, U64, S64).
bool IsPair(std::string_view emitter, const std::vector<Field>& fields, std::uint64_t word, const Field& field) {
    if (emitter.size() > 2 && emitter[0] == 'D' && emitter.substr(0, 3) != "Dep") {
        return !(field.Name == "Rd" && emitter.substr(0, 4) == "Dset");
    }
    const bool destination = field.Name == "Rd";
    for (const Field& format : fields) {
        const bool matches = destination ? format.Name == "DstFmt" || format.Name == "IDstFmt"
                                         : format.Name == "SrcFmt" || format.Name == "ISrcFmt";
        if (matches) {
            return (FieldValue(word, format) & 3) == 3;
        }
    }
    return false;
}

// A random word of the row: the pattern's fixed bits, always-true guard, and distinct
// registers and predicates in the fields the aliases name.
std::uint64_t RandomWord(std::mt19937_64& random, const TableRow& row, const std::vector<Field>& fields) {
    std::uint64_t word = random();
    for (std::size_t i = 0; i < row.Pattern.size(); i++) {
        if (row.Pattern[i] != 'x') {
            word = TestKit::MaxwellCode::SetBits(word, 63 - static_cast<int>(i), 1, row.Pattern[i] == '1' ? 1 : 0);
        }
    }
    word = TestKit::MaxwellCode::SetBits(word, 16, 4, PT);
    std::vector<std::uint64_t> registers;
    for (std::uint64_t r = RegisterSpacing; r + RegisterSpacing < RZ; r += RegisterSpacing) {
        registers.push_back(r);
    }
    std::vector<std::uint64_t> predicates = {0, 1, 2, 3, 4, 5, 6};
    std::shuffle(registers.begin(), registers.end(), random);
    std::shuffle(predicates.begin(), predicates.end(), random);
    std::size_t nextRegister = 0;
    std::size_t nextPredicate = 0;
    for (const Field& field : fields) {
        if (IsOneOf(field.Name, RegisterDestinations) || IsOneOf(field.Name, RegisterSources)) {
            word = SetField(word, field, registers[nextRegister++]);
        } else if (IsOneOf(field.Name, PredicateDestinations) || IsOneOf(field.Name, PredicateSources)) {
            word = SetField(word, field, predicates[nextPredicate++]);
        }
        // A texture query of a kind no host answers writes nothing: the two it has are drawn.
        if (field.Name == "TexQuery") {
            word = SetField(word, field, 1 + (random() & 1));
        }
        // A generic load or store with a predicate of its own is dropped with a note.
        if (field.Name == "SrcPred" && (row.Emitter == "Ld" || row.Emitter == "St")) {
            word = SetField(word, field, PT);
        }
    }
    return word;
}

State RandomState(std::mt19937_64& random) {
    // Small numbers, signs and float patterns turn up in real code more than uniform bits do.
    constexpr std::array<std::uint32_t, 8> special = {0u,          1u,          0xFFFFFFFFu, 0x80000000u,
                                                      0x3F800000u, 0xBF800000u, 0x7FC00000u, 0x00010001u};
    State state;
    for (std::uint32_t& value : state.Gpr) {
        value = (random() & 3) == 0 ? special[random() % special.size()] : static_cast<std::uint32_t>(random());
    }
    state.Gpr[RZ] = 0;
    for (std::uint32_t& value : state.Predicates) {
        value = (random() & 1) != 0 ? True : 0u;
    }
    state.Predicates[PT] = True;
    for (std::uint32_t& value : state.Flags) {
        value = (random() & 1) != 0 ? True : 0u;
    }
    return state;
}

std::string Describe(const State& expected, const State& actual) {
    std::ostringstream text;
    text << std::hex;
    for (std::size_t i = 0; i < expected.Gpr.size(); i++) {
        if (expected.Gpr[i] != actual.Gpr[i]) {
            text << " R" << std::dec << i << std::hex << " 0x" << actual.Gpr[i] << " (apart 0x" << expected.Gpr[i]
                 << ")";
        }
    }
    for (std::size_t i = 0; i < expected.Predicates.size(); i++) {
        if (expected.Predicates[i] != actual.Predicates[i]) {
            text << " P" << i << " " << (actual.Predicates[i] != 0) << " (apart " << (expected.Predicates[i] != 0)
                 << ")";
        }
    }
    if (expected.Memory != actual.Memory) {
        text << " memory:";
        for (std::uint64_t value : actual.Memory) {
            text << " 0x" << value;
        }
        text << " (apart";
        for (std::uint64_t value : expected.Memory) {
            text << " 0x" << value;
        }
        text << ")";
    }
    constexpr std::array<char, 4> flagNames = {'Z', 'N', 'C', 'V'};
    for (std::size_t i = 0; i < expected.Flags.size(); i++) {
        if (expected.Flags[i] != actual.Flags[i]) {
            text << " " << flagNames[i] << " " << (actual.Flags[i] != 0) << " (apart " << (expected.Flags[i] != 0)
                 << ")";
        }
    }
    return text.str();
}

TEST_F(AliasedOperandTest, EveryFormLeftOutHasAReasonAndNamesARealForm) {
    for (const auto& entry : LeftOut()) {
        const std::string_view emitter = entry.first;
        const bool inTable =
            std::any_of(Rows().begin(), Rows().end(), [&](const TableRow& row) { return row.Emitter == emitter; });
        EXPECT_TRUE(inTable) << emitter << " is left out but no row of the table uses it";
    }
    for (const TableRow& row : Rows()) {
        const auto reason = LeftOut().find(row.Emitter);
        const bool aliasable = !AliasesOf(Formats().at(row.Emitter)).empty();
        if (reason == LeftOut().end()) {
            EXPECT_TRUE(aliasable) << row.Emitter << " has no destination to put on a source: list it with a reason";
        } else if (reason->second == NoAlias) {
            EXPECT_FALSE(aliasable) << row.Emitter << " does read a register or predicate of the kind it writes";
        }
    }
}

TEST_F(AliasedOperandTest, DestinationOnASourceComputesWhatADistinctDestinationDoes) {
    std::mt19937_64 random(0x5EED0A11A5ull);
    for (const TableRow& row : Rows()) {
        if (LeftOut().count(row.Emitter) != 0) {
            continue;
        }
        const std::vector<Field>& fields = Formats().at(row.Emitter);
        const std::vector<Alias> aliases = AliasesOf(fields);
        int ran = 0;
        bool failed = false;
        std::string lastError;
        for (int sample = 0; sample < SamplesPerForm && !failed; sample++) {
            const std::uint64_t word = RandomWord(random, row, fields);
            const State base = RandomState(random);
            std::map<std::pair<std::int32_t, std::int32_t>, std::uint32_t> constants;
            for (const Field& field : fields) {
                if (field.Name == "CbufSlot") {
                    const auto slot = static_cast<std::int32_t>(FieldValue(word, field));
                    for (const Field& offsetField : fields) {
                        if (offsetField.Name == "CbufOffset") {
                            const auto offset = static_cast<std::int32_t>(FieldValue(word, offsetField));
                            constants[{slot, offset}] = static_cast<std::uint32_t>(random());
                            constants[{slot, offset + 1}] = static_cast<std::uint32_t>(random());
                        }
                    }
                }
            }
            bool sampleRan = false;
            for (const Alias& alias : aliases) {
                if (ReadsAsImmediate(word, fields, alias.Source)) {
                    continue;
                }
                const auto destination = static_cast<int>(FieldValue(word, alias.Destination));
                std::uint64_t apartWord = word;
                auto source = static_cast<int>(FieldValue(word, alias.Source));
                if (alias.Shift != 0) {
                    const bool destinationPair = IsPair(row.Emitter, fields, word, alias.Destination);
                    const bool sourcePair = IsPair(row.Emitter, fields, word, alias.Source);
                    if (destinationPair == sourcePair || destinationPair != (alias.Shift < 0)) {
                        continue;
                    }
                }
                if (alias.Shift < 0) {
                    // Pairs start at even registers: the 32-bit source moves to an odd one.
                    source += 1;
                    apartWord = SetField(word, alias.Source, static_cast<std::uint64_t>(source));
                }
                const int target = source + alias.Shift;
                // The destination starts as the register it is put on, so that a form that also
                // reads its destination reads the same in both runs; the aliased run then writes
                // that register where the other writes the destination's.
                State start = base;
                if (alias.Predicate) {
                    start.Predicates[destination] = start.Predicates[target];
                } else {
                    for (int k = 0; k < RegisterSpan; k++) {
                        start.Gpr[destination + k] = start.Gpr[target + k];
                    }
                }
                State apart;
                lastError = RunWord(apartWord, start, constants, apart);
                if (!lastError.empty()) {
                    continue;
                }
                const std::uint64_t aliasedWord =
                    SetField(apartWord, alias.Destination, static_cast<std::uint64_t>(target));
                State aliased;
                const std::string error = RunWord(aliasedWord, start, constants, aliased);
                ASSERT_EQ(error, "") << row.Emitter << std::hex << " 0x" << aliasedWord
                                     << " fails only with its destination on " << alias.Source.Name;
                if (alias.Predicate) {
                    std::swap(aliased.Predicates[destination], aliased.Predicates[target]);
                } else {
                    for (int k = 0; k < RegisterSpan; k++) {
                        std::swap(aliased.Gpr[destination + k], aliased.Gpr[target + k]);
                    }
                }
                sampleRan = true;
                if (aliased != apart) {
                    ADD_FAILURE() << row.Emitter << std::hex << " 0x" << aliasedWord << " (" << alias.Destination.Name
                                  << " on " << alias.Source.Name << std::showpos << std::dec << alias.Shift
                                  << std::noshowpos << std::hex << ", apart 0x" << apartWord
                                  << "):" << Describe(apart, aliased);
                    failed = true;
                    break;
                }
            }
            ran += sampleRan ? 1 : 0;
        }
        EXPECT_TRUE(failed || ran >= SamplesPerForm / 2)
            << row.Emitter << " " << row.Pattern << " ran too rarely on the test machine; last failure: " << lastError;
    }
}

} // namespace
} // namespace IntegerEmitTest
