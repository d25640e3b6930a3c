/*
 * Checks how GlobalToStorageContext remembers which buffer address was stored at a memory location
 * and hands it back to a later lookup. Each case stores one to three addresses at one
 * shared-memory location through AddMemoryTargetCb, then asks for that location with
 * TryGetMemoryTargetCb. The stores merge into one answer: full while they agree, reduced to the
 * buffer when only the added values differ, and gone once two buffers met. The context collects
 * stores, so a case builds a new one.
 */
#include "Graphics.Shader/Translation/Optimizations/GlobalToStorageContext.h"

#include "Graphics.Shader/ShaderStage.h"
#include "Graphics.Shader/Translation/HelperFunctionManager.h"
#include "Graphics.Shader/Translation/ResourceManager.h"
#include "Graphics.Shader/Translation/ResourceReservations.h"
#include "TestKit/IrBuilder.h"

#include <gtest/gtest.h>

#include <vector>

using Shader::IR::Operand;
using Shader::Translation::Optimizations::GlobalToStorageContext;
using Shader::Translation::Optimizations::LsMemoryType;
using Shader::Translation::Optimizations::SearchResult;

namespace {

// A buffer address stored to memory: the base word of the buffer and what was added to it.
struct Stored {
    std::int32_t word;
    bool otherOffset;
    std::int32_t constOffset;
};

TEST(GlobalToStorageContextTest, AStoredLocationNamesItsBufferWhileOnlyOneBufferWasStoredThere) {
    enum class Expect { Offset, BufferOnly, Nothing };
    struct Case {
        const char* name;
        std::vector<Stored> stores;
        Expect expect;
    };
    // With {20, +4} and {20, +8} both stores agree on word 20 but not on the constant, so the
    // buffer survives and the offset is dropped. A store of word 24 loses the location for good:
    // storing word 20 again afterwards does not bring it back.
    const Case cases[] = {
        {"one address", {{20, false, 4}}, Expect::Offset},
        {"the same address twice", {{20, false, 4}, {20, false, 4}}, Expect::Offset},
        {"one buffer, two values added", {{20, false, 4}, {20, true, 4}}, Expect::BufferOnly},
        {"one buffer, two constants added", {{20, false, 4}, {20, false, 8}}, Expect::BufferOnly},
        {"two buffers", {{20, false, 4}, {24, false, 4}}, Expect::Nothing},
        {"two buffers, then the first again", {{20, false, 4}, {24, false, 4}, {20, false, 4}}, Expect::Nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::IrBuilder ir;
        Shader::Translation::ResourceManager resources{Shader::ShaderStage::Compute, ir.accessor,
                                                       Shader::Translation::ResourceReservations(false, false)};
        std::vector<Shader::IR::Function*> functions{nullptr};
        Shader::Translation::HelperFunctionManager hfm{functions, Shader::ShaderStage::Compute};
        GlobalToStorageContext gts(hfm, resources, ir.accessor, Shader::Translation::TargetLanguage::Spirv);

        Operand* location = ir.L();
        Operand* offset = ir.L();
        Operand* otherOffset = ir.L();
        for (const Stored& stored : c.stores) {
            const SearchResult result{stored.otherOffset ? otherOffset : offset, 0, stored.word, stored.constOffset};
            gts.AddMemoryTargetCb(LsMemoryType::Shared, location, 16, result.TargetWord(), result);
        }

        SearchResult found;
        const bool hit = gts.TryGetMemoryTargetCb(LsMemoryType::Shared, location, 16, found);
        ASSERT_EQ(hit, c.expect != Expect::Nothing);
        // The location is told apart by its memory and its constant offset too.
        EXPECT_FALSE(gts.TryGetMemoryTargetCb(LsMemoryType::Local, location, 16, found));
        EXPECT_FALSE(gts.TryGetMemoryTargetCb(LsMemoryType::Shared, location, 20, found));
        if (!hit) {
            continue;
        }
        // The two failed lookups above were given the same result object, so these checks also
        // need a miss to leave it as the hit filled it.
        EXPECT_EQ(found.SbCbSlot, 0);
        EXPECT_EQ(found.SbCbOffset, 20);
        if (c.expect == Expect::Offset) {
            EXPECT_EQ(found.Offset, offset);
            EXPECT_EQ(found.ConstOffset, 4);
        } else {
            // A null offset with constant 0 means that the buffer is known but the place inside it
            // is not.
            EXPECT_EQ(found.Offset, nullptr);
            EXPECT_EQ(found.ConstOffset, 0);
        }
    }
}

} // namespace
