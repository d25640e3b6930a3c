/*
 * Checks with GoogleTest how an Accessor turns a JSON job and a block of code bytes into the
 * answers a shader translator asks for. The tests build small jobs inline, query the accessor and
 * compare both the answer and the side records it keeps: notes, queried slots and the binding
 * counter. Those records build up inside one accessor, so the order of calls within a test
 * matters. Missing values generally give a default, some with a note, while values of the wrong
 * kind or range throw. A bad "c1" throws from the constructor; the other bad values throw from the
 * query that reads them.
 */
#include "tool/Accessor.h"

#include "Common/Exception.h"

#include <gtest/gtest.h>

namespace {

using DromViruv::Accessor;
using DromViruv::Json;
using Shader::SamplerType;
using Shader::TextureFormat;

// Runs a callable and gives the exception as "Kind: Message", so a test can compare type and text
// in one string. An empty result means nothing was thrown, which is why some tests only check that
// the result is not empty. Exceptions outside Common::Exception pass through and fail the test in
// GoogleTest.
template <typename F> std::string Failure(F&& f) {
    try {
        f();
    } catch (const Common::Exception& e) {
        return e.Kind() + ": " + e.Message();
    }
    return "";
}

// Lets byte lists be written as plain ints; the cast keeps the low eight bits of each.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<std::uint8_t> bytes;
    for (int v : values) {
        bytes.push_back(static_cast<std::uint8_t>(v));
    }
    return bytes;
}

TEST(AccessorTest, TexSlotMapsHandlesIntoTheTextureTable) {
    struct Case {
        std::int32_t handle;
        std::int32_t cbuf;
        std::int32_t slot;
    };
    // Slot 0 sits at handle 0x5A and each slot takes two handle values, so 0x158 gives (0x158 -
    // 0x5A) / 2 = 127, the last slot, and 0x15A is already outside. Odd distances such as 0x5B
    // have no slot. High handle bits are ignored, as 0x405A shows. For the second value, -1, 2,
    // 0x10002 and -7 are accepted, while 0 and 3 give -1 even with a good handle.
    const Case cases[] = {
        {0x5A, -1, 0},  {0x5C, -1, 1},   {0x5B, -1, -1}, {0x5A, 2, 0},     {0x5A, 0x10002, 0},
        {0x5A, 3, -1},  {0x5A, 0, -1},   {0x5A, -7, 0},  {0x158, -1, 127}, {0x15A, -1, -1},
        {0x58, -1, -1}, {0x405A, -1, 0}, {-1, -1, -1},   {0, -1, -1},
    };
    for (const Case& c : cases) {
        // std::hex stays set on the stream, so both values print in hexadecimal and a negative one
        // shows as its two's complement pattern.
        EXPECT_EQ(Accessor::TexSlot(c.handle, c.cbuf), c.slot) << std::hex << c.handle << " " << c.cbuf;
    }
}

TEST(AccessorTest, SamplerTypesComeFromTexThenImgWithNotesForTheRest) {
    // The entries cover the shapes a slot can take: plain text, an object with "type", an object
    // without it, and null. Slot 3 and slot 9 exist only under "img", and slot 5 has a "tex" entry
    // with no type, so its answer has to come from "img".
    Json job = Json::parse(R"({"code": "x",
        "tex": {"0": "2darray", "1": "3d_depth", "2": {"type": "2dmsarray"}, "4": {"type": "cube_depth"},
                "5": {"other": 1}, "6": "2d_depth_depth", "7": "CUBE", "8": null},
        "img": {"3": "3d", "5": "1darray", "9": {"type": "buffer", "fmt": "R32Uint"}}})");
    Accessor accessor({}, job);
    // Inverts the slot mapping, so type(8) asks for handle 0x6A; -1 is one of the constant buffer
    // values the mapping accepts.
    auto type = [&](std::int32_t slot) { return accessor.QuerySamplerType(0x5A + slot * 2, -1); };
    EXPECT_EQ(type(0), SamplerType::Texture2D | SamplerType::Array);
    EXPECT_EQ(type(1), SamplerType::Texture3D);
    EXPECT_EQ(type(2), SamplerType::Texture2D | SamplerType::Multisample | SamplerType::Array);
    EXPECT_EQ(type(3), SamplerType::Texture3D);
    EXPECT_EQ(type(4), SamplerType::TextureCube);
    EXPECT_EQ(type(5), SamplerType::Texture1D | SamplerType::Array);
    EXPECT_EQ(type(6), SamplerType::Texture2D);
    // Type names are case-sensitive. "CUBE" is unknown text and falls back to 2D, but since a type
    // was given no note is written, as the empty notes check below confirms.
    EXPECT_EQ(type(7), SamplerType::Texture2D);
    EXPECT_EQ(type(9), SamplerType::TextureBuffer);
    EXPECT_TRUE(accessor.Notes().empty());
    // Slot 8 is null under "tex" and absent under "img", so this is the first query to leave a
    // note. The repeat of slot 1 after it must add neither a note nor a second slot entry.
    EXPECT_EQ(type(8), SamplerType::Texture2D);
    EXPECT_EQ(type(1), SamplerType::Texture3D);
    // Both handles map to slot -1. They still get the 2D fallback and a note, but -1 must not turn
    // up among the queried slots. Handles are printed as unsigned 32-bit hexadecimal, so -4
    // becomes FFFFFFFC.
    EXPECT_EQ(accessor.QuerySamplerType(0x5B, 0), SamplerType::Texture2D);
    EXPECT_EQ(accessor.QuerySamplerType(-4, 3), SamplerType::Texture2D);
    EXPECT_EQ(accessor.Notes(), (std::vector<std::string>{"贴图句柄 6A（常量段 -1，槽 8）无 PC 类型，按 2D",
                                                          "贴图句柄 5B（常量段 0，槽 -1）无 PC 类型，按 2D",
                                                          "贴图句柄 FFFFFFFC（常量段 3，槽 -1）无 PC 类型，按 2D"}));
    // The slots come back sorted and without duplicates, although 9 was asked before 8 and 1 was
    // asked twice. Types found under "img" still count as texture queries, so the image list stays
    // empty.
    EXPECT_EQ(accessor.QueriedTextureSlots(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_TRUE(accessor.QueriedImageSlots().empty());
}

TEST(AccessorTest, LibraryMessagesJoinTheNotesInOrderEachOnce) {
    // "00" is a single byte, so the four-byte reads at offset 4 below are out of range and write
    // the accessor's own note.
    Json job = Json::parse(R"({"c1": "00"})");
    Accessor accessor({}, job);
    accessor.Log("Shader instruction Ld is not supported.");
    accessor.ConstantBuffer1Read(4);
    accessor.Log("Shader instruction Ld is not supported.");
    accessor.Log("Invalid instruction at 0x000010 (0x0000000000000000).");
    accessor.ConstantBuffer1Read(4);
    // Repeats the first message after other notes have come in between, so comparing with just the
    // latest note would not be enough to drop it.
    accessor.Log("Shader instruction Ld is not supported.");
    // The accessor's own notes keep every occurrence, as they always did; repeated library
    // messages are kept once.
    EXPECT_EQ(
        accessor.Notes(),
        (std::vector<std::string>{"Shader instruction Ld is not supported.", "c1 读越界 +4（c1 长 1）",
                                  "Invalid instruction at 0x000010 (0x0000000000000000).", "c1 读越界 +4（c1 长 1）"}));
    // A second job starts with no notes and no memory of the first one's messages.
    Accessor next({}, job);
    next.Log("Shader instruction Ld is not supported.");
    EXPECT_EQ(next.Notes(), (std::vector<std::string>{"Shader instruction Ld is not supported."}));
}

TEST(AccessorTest, SamplerTypeTextMapping) {
    struct Case {
        const char* text;
        SamplerType type;
    };
    // A trailing "_depth" is removed before the lookup, which "2darray_depth" proves: without that
    // step the Array flag would be lost to the 2D fallback. "_depth" alone leaves no name and "1D"
    // has the wrong case, so both end at plain 2D.
    const Case cases[] = {
        {"1d", SamplerType::Texture1D},
        {"buffer", SamplerType::TextureBuffer},
        {"2d", SamplerType::Texture2D},
        {"3d", SamplerType::Texture3D},
        {"cube", SamplerType::TextureCube},
        {"2dms", SamplerType::Texture2D | SamplerType::Multisample},
        {"1darray", SamplerType::Texture1D | SamplerType::Array},
        {"2darray", SamplerType::Texture2D | SamplerType::Array},
        {"cubearray", SamplerType::TextureCube | SamplerType::Array},
        {"2dmsarray", SamplerType::Texture2D | SamplerType::Multisample | SamplerType::Array},
        {"2darray_depth", SamplerType::Texture2D | SamplerType::Array},
        {"2d_depth", SamplerType::Texture2D},
        {"_depth", SamplerType::Texture2D},
        {"1D", SamplerType::Texture2D},
        {"", SamplerType::Texture2D},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Accessor::SamplerTypeFromText(c.text), c.type) << c.text;
    }
}

TEST(AccessorTest, ImageFormatsFromImgFmt) {
    Json job = Json::parse(R"({"img": {"0": {"type": "2d", "fmt": "r32uint"}, "1": {"fmt": "NoSuchFormat"},
        "2": "2d", "3": {"type": "2d"}, "4": {"fmt": "11"}, "5": {"fmt": "99"}, "6": {"fmt": " R16Float "},
        "7": {"fmt": null}, "8": {"fmt": 11}}})");
    Accessor accessor({}, job);
    // Passes 2 as the constant buffer, another value that the slot mapping accepts.
    auto format = [&](std::int32_t slot) { return accessor.QueryTextureFormat(0x5A + slot * 2, 2); };
    // Format names ignore case, unlike the sampler type names. Surrounding spaces are dropped too,
    // as slot 6 shows, and a decimal string is taken as the enum's number: "11" gives R32Uint.
    EXPECT_EQ(format(0), TextureFormat::R32Uint);
    EXPECT_EQ(format(1), TextureFormat::R8G8B8A8Unorm);
    EXPECT_EQ(format(4), TextureFormat::R32Uint);
    // "99" names no format, so it takes the default. Like "NoSuchFormat" it adds no note, because
    // a format was given; notes are for slots whose "fmt" is absent or null.
    EXPECT_EQ(format(5), TextureFormat::R8G8B8A8Unorm);
    EXPECT_EQ(format(6), TextureFormat::R16Float);
    EXPECT_TRUE(accessor.Notes().empty());
    EXPECT_EQ(format(2), TextureFormat::R8G8B8A8Unorm);
    EXPECT_EQ(format(3), TextureFormat::R8G8B8A8Unorm);
    EXPECT_EQ(format(7), TextureFormat::R8G8B8A8Unorm);
    // Constant buffer 1 is not accepted, so the same handle that reached slot 0 above now maps to
    // -1 and gets the default with a note.
    EXPECT_EQ(accessor.QueryTextureFormat(0x5A, 1), TextureFormat::R8G8B8A8Unorm);
    EXPECT_EQ(accessor.Notes(), (std::vector<std::string>{"图像句柄 5E 槽 2 无 PC 格式，按 R8G8B8A8Unorm",
                                                          "图像句柄 60 槽 3 无 PC 格式，按 R8G8B8A8Unorm",
                                                          "图像句柄 68 槽 7 无 PC 格式，按 R8G8B8A8Unorm",
                                                          "图像句柄 5A 槽 -1 无 PC 格式，按 R8G8B8A8Unorm"}));
    EXPECT_EQ(Failure([&] { format(8); }),
              "JsonException: \"img\" entry \"8\" \"fmt\" must be a string, not a number.");
    // Slot 8 is listed although its query threw, so the slot is recorded before the format is
    // read. The -1 from the rejected constant buffer is left out.
    EXPECT_EQ(accessor.QueriedImageSlots(), (std::vector<std::int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST(AccessorTest, ConstantBuffer1ReadsLittleEndianWordsAndNotesOutOfRangeReads) {
    // Nine bytes, with mixed-case digits, so the last offset that still holds a full word is 5.
    Json job = Json::parse(R"({"c1": "00010203a0B0c0D0ff"})");
    Accessor accessor({}, job);
    EXPECT_EQ(accessor.ConstantBuffer1Read(0), 0x03020100u);
    EXPECT_EQ(accessor.ConstantBuffer1Read(4), 0xD0C0B0A0u);
    // Offsets need not be aligned: bytes 5 to 8 are B0 C0 D0 FF, which read as 0xFFD0C0B0.
    EXPECT_EQ(accessor.ConstantBuffer1Read(5), 0xFFD0C0B0u);
    // Offset 6 would need byte 9, one past the end. The whole word reads as 0 rather than being
    // filled from the three bytes that remain.
    EXPECT_EQ(accessor.ConstantBuffer1Read(6), 0u);
    EXPECT_EQ(accessor.ConstantBuffer1Read(-4), 0u);
    // Adding 4 to this offset does not fit in 32 signed bits, so the range check must not wrap
    // around and accept it.
    EXPECT_EQ(accessor.ConstantBuffer1Read(INT32_MAX), 0u);
    EXPECT_EQ(accessor.Notes(), (std::vector<std::string>{"c1 读越界 +6（c1 长 9）", "c1 读越界 +FFFFFFFC（c1 长 9）",
                                                          "c1 读越界 +7FFFFFFF（c1 长 9）"}));
    Accessor empty({}, Json::object());
    EXPECT_EQ(empty.ConstantBuffer1Read(0), 0u);
    EXPECT_EQ(empty.Notes(), std::vector<std::string>{"c1 读越界 +0（c1 长 0）"});
}

TEST(AccessorTest, MalformedC1FailsTheConstruction) {
    EXPECT_EQ(Failure([] { Accessor({}, Json::parse(R"({"c1": "abc"})")); }),
              "FormatException: \"c1\" has an odd number of hexadecimal digits (3).");
    // The reported character position counts from zero: "g" is character 1.
    EXPECT_EQ(Failure([] { Accessor({}, Json::parse(R"({"c1": "0g"})")); }),
              "FormatException: \"c1\" must be hexadecimal text; character 1 is not a hexadecimal digit.");
    // A leading space is not skipped. Only the exception kind is compared, as the text breaks both
    // the digit rule and the even-length rule.
    EXPECT_EQ(Failure([] { Accessor({}, Json::parse(R"({"c1": " 00"})")); }).substr(0, 16), "FormatException:");
    EXPECT_EQ(Failure([] { Accessor({}, Json::parse(R"({"c1": 12})")); }),
              "JsonException: \"c1\" must be a string, not a number.");
    // Null counts as no "c1" at all, so construction succeeds.
    EXPECT_EQ(Failure([] { Accessor({}, Json::parse(R"({"c1": null})")); }), "");
}

TEST(AccessorTest, GetCodeGivesLittleEndianWordsFromAnAddress) {
    std::vector<std::uint8_t> code = Bytes({1, 0, 0, 0, 0, 0, 0, 0x80, 2, 0, 0, 0, 0, 0, 0, 0, 3, 4, 5});
    Json job = Json::object();
    Accessor accessor(code, job);
    // Asks for 80 from a 19-byte block and still gets the two whole words present; the three bytes
    // left over are dropped. The calls below pass 0 and get as many words as fit, so the second
    // argument neither pads nor shortens the result here.
    auto all = accessor.GetCode(0, 80);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], 0x8000000000000001u);
    EXPECT_EQ(all[1], 2u);
    auto shifted = accessor.GetCode(1, 0);
    ASSERT_EQ(shifted.size(), 2u);
    // Bytes 1 to 8 end in 0x80 and 2, which land in the top two bytes of the little-endian word.
    EXPECT_EQ(shifted[0], 0x0280000000000000u);
    EXPECT_EQ(accessor.GetCode(16, 0).size(), 0u);
    // An address equal to the length is allowed and gives no words; 20 is the first one that
    // throws.
    EXPECT_EQ(accessor.GetCode(19, 0).size(), 0u);
    // The first result must still hold its words after the later calls.
    EXPECT_EQ(all[0], 0x8000000000000001u);
    EXPECT_EQ(Failure([&] { accessor.GetCode(20, 0); }),
              "ArgumentOutOfRangeException: The code address 0x14 lies beyond the end of the code (19 bytes).");
    // The low 32 bits of this address are zero, so cutting it to 32 bits would wrongly read from
    // the start.
    EXPECT_NE(Failure([&] { accessor.GetCode(0x100000000ull, 0); }), "");
}

TEST(AccessorTest, AnswersFromTheJobWithDefaults) {
    Json none = Json::object();
    Accessor defaults({}, none);
    EXPECT_EQ(defaults.QueryWorkgroupSize(0), 1);
    EXPECT_EQ(defaults.QueryWorkgroupSize(2), 1);
    EXPECT_EQ(defaults.QueryComputeSharedMemorySize(), 0);
    EXPECT_TRUE(defaults.QueryHostSupportsShaderFloat64());
    EXPECT_EQ(defaults.QueryHostGatherBiasPrecision(), 0);
    EXPECT_FALSE(defaults.QueryHostReducedPrecision());
    EXPECT_FALSE(defaults.QueryHasUnalignedStorageBuffer());
    EXPECT_EQ(defaults.QueryHostStorageBufferOffsetAlignment(), 16);
    EXPECT_EQ(defaults.QueryHostSubgroupSize(), 32);
    EXPECT_FALSE(defaults.QueryMotionPrevious());
    EXPECT_EQ(defaults.MotionPreviousAttribute(), -1);
    EXPECT_EQ(defaults.MotionPreviousBankMask(), 0);

    Json job = Json::parse(R"({"local": [8], "shared": 512, "softfloat64": true, "gather_bias": 2,
        "reduced": true, "sbuf_align": 64, "subgroup": 64, "mvprev": true})");
    Accessor accessor({}, job);
    EXPECT_EQ(accessor.QueryWorkgroupSize(0), 8);
    // "local" has one element here; dimensions past its end count as 1.
    EXPECT_EQ(accessor.QueryWorkgroupSize(1), 1);
    EXPECT_EQ(accessor.QueryWorkgroupSize(2), 1);
    EXPECT_EQ(accessor.QueryComputeSharedMemorySize(), 512);
    // The answer is the inverse of "softfloat64".
    EXPECT_FALSE(accessor.QueryHostSupportsShaderFloat64());
    EXPECT_EQ(accessor.QueryHostGatherBiasPrecision(), 2);
    EXPECT_TRUE(accessor.QueryHostReducedPrecision());
    // Depends on "sbuf_align" being present, not on its value: the lenient job below has the text
    // "x" there and still answers true, while asking for the alignment itself throws.
    EXPECT_TRUE(accessor.QueryHasUnalignedStorageBuffer());
    EXPECT_EQ(accessor.QueryHostStorageBufferOffsetAlignment(), 64);
    EXPECT_EQ(accessor.QueryHostSubgroupSize(), 64);
    EXPECT_TRUE(accessor.QueryMotionPrevious());
    // Until a result is stored the attribute reads -1 and the mask 0, as checked on the defaults
    // above.
    accessor.StoreMotionPreviousResult(5, 0x18);
    EXPECT_EQ(accessor.MotionPreviousAttribute(), 5);
    EXPECT_EQ(accessor.MotionPreviousBankMask(), 0x18);

    // The three flags read anything but true as false; the other values must have their kind.
    Json loose = Json::parse(R"({"softfloat64": "yes", "mvprev": 1, "local": 4, "sbuf_align": "x"})");
    Accessor lenient({}, loose);
    EXPECT_TRUE(lenient.QueryHostSupportsShaderFloat64());
    EXPECT_FALSE(lenient.QueryMotionPrevious());
    EXPECT_EQ(Failure([&] { lenient.QueryWorkgroupSize(0); }),
              "JsonException: \"local\" must be an array, not a number.");
    EXPECT_TRUE(lenient.QueryHasUnalignedStorageBuffer());
    EXPECT_EQ(Failure([&] { lenient.QueryHostStorageBufferOffsetAlignment(); }),
              "JsonException: \"sbuf_align\" must be a number, not a string.");
}

TEST(AccessorTest, BadValuesFailWhenAsked) {
    Json job = Json::parse(R"({"local": [8, 3.5, null], "shared": "big", "subgroup": 4294967296,
        "reduced": 1, "gather_bias": true})");
    Accessor accessor({}, job);
    // Elements are checked one at a time as they are asked for, so the bad second and third
    // elements do not disturb the first.
    EXPECT_EQ(accessor.QueryWorkgroupSize(0), 8);
    EXPECT_EQ(Failure([&] { accessor.QueryWorkgroupSize(1); }),
              "JsonException: \"local\" element 1 must be a whole number from -2147483648 to 2147483647; 3.5 is "
              "not.");
    EXPECT_EQ(Failure([&] { accessor.QueryWorkgroupSize(2); }),
              "JsonException: \"local\" element 2 must be a number, not null.");
    EXPECT_NE(Failure([&] { accessor.QueryComputeSharedMemorySize(); }), "");
    // 4294967296 is 2 to the power 32, too large for a 32-bit signed value.
    EXPECT_NE(Failure([&] { accessor.QueryHostSubgroupSize(); }), "");
    EXPECT_NE(Failure([&] { accessor.QueryHostReducedPrecision(); }), "");
    EXPECT_NE(Failure([&] { accessor.QueryHostGatherBiasPrecision(); }), "");
    // 256 is a power of two but above the limit of 128, so both halves of the rule are tested.
    for (const char* size : {"0", "-1", "3", "48", "256", "2147483647"}) {
        Json j = Json::parse(std::string(R"({"subgroup": )") + size + "}");
        Accessor a({}, j);
        EXPECT_EQ(Failure([&] { a.QueryHostSubgroupSize(); }),
                  std::string("ArgumentOutOfRangeException: \"subgroup\" must be a power of two from 1 to 128; ") +
                      size + " is not.");
    }
    for (std::int32_t size : {1, 2, 8, 128}) {
        Json j = Json{{"subgroup", size}};
        EXPECT_EQ(Accessor({}, j).QueryHostSubgroupSize(), size);
    }
    for (const char* align : {"0", "-16", "12", "3"}) {
        Json j = Json::parse(std::string(R"({"sbuf_align": )") + align + "}");
        Accessor a({}, j);
        EXPECT_EQ(Failure([&] { a.QueryHostStorageBufferOffsetAlignment(); }),
                  std::string("ArgumentException: \"sbuf_align\" must be a positive power of two; ") + align +
                      " is not.");
    }
}

TEST(AccessorTest, BindingsShareOneCounterFromOne) {
    Json job = Json::object();
    Accessor accessor({}, job);
    // The count of 4 is ignored for constant buffers, which take one binding. The three textures
    // then take 2 to 4, and the storage buffer still takes 5 with a count of 0. Each call returns
    // the first binding it reserved.
    EXPECT_EQ(accessor.ReserveConstantBufferBinding(4), Shader::SetBindingPair(0, 1));
    EXPECT_EQ(accessor.ReserveTextureBinding(3), Shader::SetBindingPair(0, 2));
    EXPECT_EQ(accessor.ReserveStorageBufferBinding(0), Shader::SetBindingPair(0, 5));
    EXPECT_EQ(accessor.ReserveImageBinding(1), Shader::SetBindingPair(0, 6));
    EXPECT_EQ(accessor.ReserveConstantBufferBinding(0), Shader::SetBindingPair(0, 7));
    EXPECT_NE(Failure([&] { accessor.ReserveTextureBinding(0); }), "");
    EXPECT_NE(Failure([&] { accessor.ReserveImageBinding(INT32_MAX); }), "");
    // Gets 8, directly after the 7 above, which proves that the two failed reservations did not
    // move the counter.
    EXPECT_EQ(accessor.ReserveImageBinding(1), Shader::SetBindingPair(0, 8));
}

TEST(AccessorTest, GraphicsStateFromTheJob) {
    Json none = Json::object();
    // The state is held by value, so it outlives the temporary Accessor.
    Shader::GpuGraphicsState defaults = Accessor({}, none).QueryGraphicsState();
    EXPECT_FALSE(defaults.EarlyFragmentTests);
    EXPECT_EQ(defaults.Topology, Shader::InputTopology::Triangles);
    EXPECT_EQ(defaults.PatchType, Shader::TessPatchType{1});
    EXPECT_EQ(defaults.Spacing, Shader::TessSpacing{0});
    EXPECT_EQ(defaults.PointSize, 1.0f);
    EXPECT_EQ(defaults.AlphaTestCompare, Shader::AlphaTestOp::Always);
    EXPECT_EQ(defaults.AlphaTestReference, 0.0f);
    EXPECT_TRUE(defaults.OriginUpperLeft);
    EXPECT_FALSE(defaults.YNegateEnabled);
    EXPECT_FALSE(defaults.DualSourceBlendEnable);
    for (auto type : defaults.AttributeTypes) {
        EXPECT_EQ(type, Shader::AttributeType::Float);
    }

    // 1056964608 is 0x3F000000, the bit pattern of the float 0.5; the reference is passed as raw
    // bits, not as a number to convert. Member names are parsed as integers, so " +31 " with its
    // spaces and sign means index 31. Null and the wrongly cased "SINT" both leave Float.
    Json job = Json::parse(R"({"early_fragment_tests": true, "alpha_test": 5, "alpha_ref_bits": 1056964608,
        "attr": {"0": "sint", " +31 ": "uint", "2": "float", "3": null, "4": "SINT"},
        "fout": {"7": "uint", "1": "sint"}})");
    Shader::GpuGraphicsState state = Accessor({}, job).QueryGraphicsState();
    EXPECT_TRUE(state.EarlyFragmentTests);
    EXPECT_EQ(state.AlphaTestCompare, Shader::AlphaTestOp::Greater);
    EXPECT_EQ(state.AlphaTestReference, 0.5f);
    EXPECT_EQ(state.AttributeTypes[0], Shader::AttributeType::Sint);
    EXPECT_EQ(state.AttributeTypes[31], Shader::AttributeType::Uint);
    EXPECT_EQ(state.AttributeTypes[2], Shader::AttributeType::Float);
    EXPECT_EQ(state.AttributeTypes[3], Shader::AttributeType::Float);
    EXPECT_EQ(state.AttributeTypes[4], Shader::AttributeType::Float);
    EXPECT_EQ(state.FragmentOutputTypes[7], Shader::AttributeType::Uint);
    EXPECT_EQ(state.FragmentOutputTypes[1], Shader::AttributeType::Sint);
    EXPECT_EQ(state.FragmentOutputTypes[0], Shader::AttributeType::Float);

    // Whole numbers outside the known comparisons fall back to Always instead of throwing; a
    // fraction such as 2.5 does throw, as the table below shows.
    for (const char* test : {"0", "9", "-1"}) {
        Json j = Json::parse(std::string(R"({"alpha_test": )") + test + "}");
        EXPECT_EQ(Accessor({}, j).QueryGraphicsState().AlphaTestCompare, Shader::AlphaTestOp::Always) << test;
    }
    struct Bad {
        const char* job;
        const char* failure;
    };
    // The two maps have different limits, 32 attributes and 8 fragment outputs, and each is tested
    // at its first index past the end. An index that parses but is out of range gives a different
    // exception kind from a name that is not a whole number.
    const Bad bad[] = {
        {R"({"attr": {"32": "sint"}})", "ArgumentOutOfRangeException: \"attr\" index 32 is outside 0 to 31."},
        {R"({"fout": {"8": "sint"}})", "ArgumentOutOfRangeException: \"fout\" index 8 is outside 0 to 7."},
        {R"({"attr": {"-1": "sint"}})", "ArgumentOutOfRangeException: \"attr\" index -1 is outside 0 to 31."},
        {R"({"attr": {"x": "sint"}})", "FormatException: \"attr\" member name \"x\" is not a decimal number."},
        {R"({"attr": {"1.5": "sint"}})", "FormatException: \"attr\" member name \"1.5\" is not a decimal number."},
        {R"({"attr": {"1": 2}})", "JsonException: \"attr\" entry \"1\" must be a string, not a number."},
        {R"({"alpha_test": 2.5})",
         "JsonException: \"alpha_test\" must be a whole number from -2147483648 to 2147483647; 2.5 is not."},
        {R"({"alpha_ref_bits": -1})",
         "JsonException: \"alpha_ref_bits\" must be a whole number from 0 to 4294967295; -1 is not."},
    };
    for (const Bad& b : bad) {
        Json j = Json::parse(b.job);
        // Construction sits outside Failure, so these jobs must be accepted here and throw only
        // once the state is asked for.
        Accessor a({}, j);
        EXPECT_EQ(Failure([&] { a.QueryGraphicsState(); }), b.failure) << b.job;
    }
}

} // namespace
