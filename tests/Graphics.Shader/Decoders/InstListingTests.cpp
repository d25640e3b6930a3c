/*
 * Checks the instruction table against disassembler listings kept as test data. For each listed
 * instruction, the text is turned into an expected InstName by NameFromListing, the word is looked
 * up with InstTable::GetOp, and the two names must agree. The expectation comes from the text
 * alone, so a wrong pattern in the table cannot hide itself. Lower limits on the number of
 * listings and of checked words keep the test from passing on missing or skipped data.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Graphics.Shader/Decoders/InstTable.h"

using namespace Shader::Decoders;

namespace {

// The listings come from an independent disassembler. Its mnemonics mostly name the instruction
// directly; a few are shared by several instructions and are told apart by their operands.
InstName NameFromListing(const std::vector<std::string>& tokens) {
    // The token list must not be empty, and any guard predicate must already be gone, since the
    // first token is taken as the mnemonic.
    const std::string& mnemonic = tokens[0];
    auto hasOperand = [&](const std::string& prefix) {
        for (size_t i = 1; i < tokens.size(); i++) {
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. Operands carry more text after the bracket, which rules out comparing whole
            // tokens.
            if (tokens[i].rfind(prefix, 0) == 0) {
                return true;
            }
        }
        return false;
    };
    // A constant buffer operand has its slot number between the letter and the bracket, as in
    // c3[0x10], so a fixed prefix cannot find it. The cast is needed because isdigit is undefined
    // for negative char values.
    auto hasConstantBufferOperand = [&] {
        for (size_t i = 1; i < tokens.size(); i++) {
            const std::string& t = tokens[i];
            if (t.size() > 2 && t[0] == 'c' && std::isdigit(static_cast<unsigned char>(t[1])) &&
                t.find('[') != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    // The operand's memory space picks the instruction, and a load that names none of the four
    // spaces is taken as Ld. The map further down has no entry for ld or st, so both must be
    // settled before it is reached.
    if (mnemonic == "ld") {
        if (hasOperand("l["))
            return InstName::Ldl;
        if (hasOperand("s["))
            return InstName::Lds;
        if (hasOperand("a["))
            return InstName::Ald;
        if (hasConstantBufferOperand())
            return InstName::Ldc;
        return InstName::Ld;
    }
    if (mnemonic == "st") {
        if (hasOperand("l["))
            return InstName::Stl;
        if (hasOperand("s["))
            return InstName::Sts;
        if (hasOperand("a["))
            return InstName::Ast;
        return InstName::St;
    }
    // The listing writes this form as two tokens, lea and hi. A plain lea falls through to the
    // map.
    if (mnemonic == "lea" && tokens.size() > 1 && tokens[1] == "hi") {
        return InstName::LeaHi;
    }
    // Token 1 is the destination and token 2 the source. A source of $r1 fails the last test and
    // reaches the map as Mov, and so does an immediate or constant buffer source, which does not
    // start with a dollar sign.
    if (mnemonic == "mov" && tokens.size() > 2 && tokens[2][0] == '$' && tokens[2].rfind("$r", 0) != 0) {
        return InstName::S2r; // a move from a special register such as $tidx
    }
    // Holds mnemonics that settle the instruction without their operands, with lea and mov
    // arriving here after their special forms were taken out above. Being static, it is built
    // once, on the first call.
    static const std::map<std::string, InstName> direct = {
        {"atom", InstName::Atom},
        {"atoms", InstName::Atoms},
        {"bar", InstName::Bar},
        {"bfe", InstName::Bfe},
        {"bfi", InstName::Bfi},
        {"bra", InstName::Bra},
        {"brk", InstName::Brk},
        {"brx", InstName::Brx},
        {"cal", InstName::Cal},
        {"cset", InstName::Cset},
        {"csetp", InstName::Csetp},
        {"dadd", InstName::Dadd},
        {"dfma", InstName::Dfma},
        {"dmul", InstName::Dmul},
        {"exit", InstName::Exit},
        {"f2f", InstName::F2f},
        {"f2i", InstName::F2i},
        {"fadd", InstName::Fadd},
        {"fadd32i", InstName::Fadd32i},
        {"ffma", InstName::Ffma},
        {"ffma32i", InstName::Ffma32i},
        {"hadd2", InstName::Hadd2},
        {"hadd2_32i", InstName::Hadd232i},
        {"flo", InstName::Flo},
        {"fmnmx", InstName::Fmnmx},
        {"fmul", InstName::Fmul},
        {"fmul32i", InstName::Fmul32i},
        {"fset", InstName::Fset},
        {"fsetp", InstName::Fsetp},
        {"i2f", InstName::I2f},
        {"i2i", InstName::I2i},
        {"iadd", InstName::Iadd},
        {"iadd3", InstName::Iadd3},
        {"iadd32i", InstName::Iadd32i},
        {"imad", InstName::Imad},
        {"imnmx", InstName::Imnmx},
        {"imul", InstName::Imul},
        {"imul32i", InstName::Imul32i},
        {"ipa", InstName::Ipa},
        {"iscadd", InstName::Iscadd},
        {"isetp", InstName::Isetp},
        {"kil", InstName::Kil},
        {"ldg", InstName::Ldg},
        {"lea", InstName::Lea},
        {"lop", InstName::Lop},
        {"lop3", InstName::Lop3},
        {"lop32i", InstName::Lop32i},
        {"mov", InstName::Mov},
        {"mov32i", InstName::Mov32i},
        {"mufu", InstName::Mufu},
        {"nop", InstName::Nop},
        {"out", InstName::Out},
        {"p2r", InstName::P2r},
        {"pbk", InstName::Pbk},
        {"popc", InstName::Popc},
        {"psetp", InstName::Psetp},
        {"r2p", InstName::R2p},
        {"red", InstName::Red},
        {"ret", InstName::Ret},
        {"rro", InstName::Rro},
        {"sel", InstName::Sel},
        {"shf", InstName::Shf},
        {"shfl", InstName::Shfl},
        {"shl", InstName::Shl},
        {"shr", InstName::Shr},
        {"ssy", InstName::Ssy},
        {"stg", InstName::Stg},
        {"suld", InstName::Suld},
        {"sust", InstName::Sust},
        {"sync", InstName::Sync},
        {"texs", InstName::Texs},
        {"tld4", InstName::Tld4},
        {"txq", InstName::Txq},
        {"vote", InstName::Vote},
        {"xmad", InstName::Xmad},
    };
    auto found = direct.find(mnemonic);
    if (found != direct.end()) {
        return found->second;
    }
    // A fatal assertion cannot be used in a function that returns a value, so the failure is
    // recorded and Invalid returned. The caller then carries on with the remaining lines, and a
    // listing with a new mnemonic needs an entry in the map.
    ADD_FAILURE() << "no mapping for listed mnemonic '" << mnemonic << "'";
    return InstName::Invalid;
}

TEST(InstListingTests, EveryListedWordDecodesToTheInstructionItsTextNames) {
    std::filesystem::path folder = std::filesystem::path(MORVANE_TEST_DATA) / "maxwell";
    std::vector<std::filesystem::path> listings;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".lst") {
            listings.push_back(entry.path());
        }
    }
    // An empty folder would otherwise let the test pass without decoding anything. The number is a
    // lower limit, so more listings can be added freely.
    ASSERT_GE(listings.size(), 23u);

    int checked = 0;
    for (const auto& path : listings) {
        std::ifstream file(path);
        ASSERT_TRUE(file) << path;
        std::string line;
        while (std::getline(file, line)) {
            std::istringstream in(line);
            std::string addressText, wordText;
            // A line with fewer than two fields, such as a blank one, holds no instruction word
            // and is skipped.
            if (!(in >> addressText >> wordText)) {
                continue;
            }
            std::vector<std::string> tokens;
            for (std::string token; in >> token;) {
                tokens.push_back(token);
            }
            ASSERT_FALSE(tokens.empty()) << line;
            // These words carry scheduling control rather than an instruction, so they have no
            // name to compare and do not count as checked.
            if (tokens[0] == "sched") {
                continue;
            }
            // Both columns are hexadecimal with or without a 0x prefix. Text that does not start
            // with a number makes stoull throw, which ends the test as a failure.
            std::uint64_t address = std::stoull(addressText, nullptr, 16);
            std::uint64_t word = std::stoull(wordText, nullptr, 16);
            // A guard predicate ("$p0", "not $p0") comes before the mnemonic.
            size_t first = 0;
            // Stops at the first token that is neither a negation nor a predicate, so "not $p0
            // bra" loses two tokens while predicates listed after the mnemonic stay as operands.
            while (first < tokens.size() && (tokens[first] == "not" || tokens[first].rfind("$p", 0) == 0)) {
                first++;
            }
            tokens.erase(tokens.begin(), tokens.begin() + static_cast<std::ptrdiff_t>(first));
            ASSERT_FALSE(tokens.empty()) << line;

            // Every listing names every word now, the half-precision encodings of later chips too.
            ASSERT_NE(tokens[0], "???") << path.filename() << ": " << line;
            InstName expected = NameFromListing(tokens);
            InstOp op = InstTable::GetOp(address, word);
            // Comparing the printed names makes a mismatch show two instruction names instead of
            // two numbers.
            EXPECT_EQ(ToString(op.Name), ToString(expected)) << path.filename() << ": " << line;
            EXPECT_NE(op.Emitter, nullptr) << line;
            EXPECT_EQ(op.Address, address);
            checked++;
        }
    }
    // Guards against listings that exist but hold few usable lines, which the file count above
    // would not notice.
    EXPECT_GT(checked, 500);
}

} // namespace
