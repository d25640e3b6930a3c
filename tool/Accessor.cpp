/*
 * Answers a shader translator's questions from one job: its code bytes and its JSON object. The
 * constructor prepares the code as 64-bit words and decodes "c1"; the queries then look up their
 * values on demand, with a default where the job has none. Malformed values throw, while gaps in
 * the texture, image and constant data are filled and recorded in notes_. The object also gathers
 * what the result needs later: the slots asked for, the notes, the motion result and the next free
 * binding number.
 */
#include "tool/Accessor.h"

#include "Common/Exception.h"
#include "Common/StringFormat.h"
#include "tool/JobReadLog.h"

#include <bit>
#include <charconv>

namespace DromViruv {

namespace {

using Common::StringFormat;

// Gives the digit's value from 0 to 15, or -1 for any other character; DecodeHex relies on the
// negative value to detect bad text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Two digits make one byte, the high half first: "1A2b" gives 0x1A, 0x2B. Empty text gives an
// empty buffer. The odd length is refused up front, so the loop always completes the last byte.
std::vector<std::uint8_t> DecodeHex(const std::string& text) {
    if (text.size() % 2 != 0) {
        throw Common::FormatException("\"c1\" has an odd number of hexadecimal digits (" +
                                      StringFormat::UDec(text.size()) + ").");
    }
    std::vector<std::uint8_t> bytes(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i++) {
        int digit = HexDigit(text[i]);
        if (digit < 0) {
            throw Common::FormatException("\"c1\" must be hexadecimal text; character " + StringFormat::UDec(i) +
                                          " is not a hexadecimal digit.");
        }
        // Runs twice per byte. For "1A" the zeroed byte first becomes 1, then 1 << 4 | 10, which
        // is 0x1A.
        bytes[i / 2] = static_cast<std::uint8_t>(bytes[i / 2] << 4 | digit);
    }
    return bytes;
}

// Reads eight bytes as a little-endian number whatever the host's byte order, and without needing
// p to be aligned: 01 02 followed by six zeros gives 0x0201. The caller must guarantee that all
// eight bytes exist.
std::uint64_t LoadWord(const std::uint8_t* p) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; i--) {
        value = value << 8 | p[i];
    }
    return value;
}

// start must not exceed the size, or the unsigned subtraction wraps to a huge count. Bytes at the
// end that do not fill a word are left out: 20 bytes give two words from start 0, dropping the
// last four, and two words from start 4, dropping none.
std::vector<std::uint64_t> Words(const std::vector<std::uint8_t>& bytes, std::size_t start) {
    std::vector<std::uint64_t> words((bytes.size() - start) / 8);
    for (std::size_t i = 0; i < words.size(); i++) {
        words[i] = LoadWord(bytes.data() + start + i * 8);
    }
    return words;
}

// Folds only the letters A to Z, so the outcome does not depend on the locale and other bytes must
// match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); i++) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

std::string_view TrimBlanks(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// A decimal integer with optional blanks around it and an optional sign; none when the text is
// not one or does not fit 32 bits.
std::optional<std::int32_t> ParseDecimal(std::string_view text) {
    text = TrimBlanks(text);
    // std::from_chars takes a minus but no plus, so the plus is removed by hand. Without the check
    // that follows, "+-5" would then be read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    std::int32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring the parse to end at the end of the text refuses "12x", which from_chars alone
    // would accept as 12. Numbers beyond 32 bits arrive here as an error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Bounds both the search by name and the numbers accepted by ParseTextureFormat, so it has to
// follow the library's enum, whose values are taken to run from 0 to 39.
constexpr std::int32_t TextureFormatCount = 40;
constexpr Shader::TextureFormat DefaultImageFormat = Shader::TextureFormat::R8G8B8A8Unorm;

} // namespace

// The words are built from code_, not from the parameter, which has been moved from by then.
// Without "c1" constantBuffer1_ stays empty, and reads from it give 0 with a note.
Accessor::Accessor(std::vector<std::uint8_t> code, const Json& job) : code_(std::move(code)), job_(job) {
    codeWords_ = Words(code_, 0);
    if (std::optional<std::string> c1 = JobValue::String(job_, "c1")) {
        constantBuffer1_ = DecodeHex(*c1);
    }
}

// Gives the words from address to the end of the code; the second argument, unnamed here, has no
// influence on the length. An address equal to the code size is allowed and gives an empty span.
// The spans point into this object's own vectors, so they must not outlive it.
std::span<const std::uint64_t> Accessor::GetCode(std::uint64_t address, std::int32_t) {
    // Also protects the steps below: with address within the size, the residue cannot exceed it in
    // Words, and address / 8 cannot exceed the number of words in subspan.
    if (address > code_.size()) {
        throw Common::ArgumentOutOfRangeException("The code address 0x" + StringFormat::Hex(address) +
                                                  " lies beyond the end of the code (" +
                                                  StringFormat::UDec(code_.size()) + " bytes).");
    }
    if (address % 8 == 0) {
        return std::span<const std::uint64_t>(codeWords_).subspan(static_cast<std::size_t>(address / 8));
    }
    // Only eight alignments exist: one word copy per residue serves every unaligned window, so
    // many unaligned targets cost no more than eight copies of the code.
    std::size_t residue = static_cast<std::size_t>(address % 8);
    std::vector<std::uint64_t>& shifted = unalignedWindows_[residue];
    // Built at the first request for this residue and then left alone, so spans handed out earlier
    // stay valid. With fewer than eight bytes after the residue the copy stays empty, and building
    // it again gives the same empty result.
    if (shifted.empty()) {
        shifted = Words(code_, residue);
    }
    // The division drops the residue, which the copy already contains. For address 12 the copy
    // starts at byte 4, and its word 1 covers bytes 12 to 19.
    return std::span<const std::uint64_t>(shifted).subspan(static_cast<std::size_t>(address / 8));
}

std::uint32_t Accessor::ConstantBuffer1Read(std::int32_t offset) {
    std::int64_t length = static_cast<std::int64_t>(constantBuffer1_.size());
    // The sum is made in 64 bits, since an offset near the top of the 32-bit range would overflow.
    // With 8 bytes of data the offsets 0 to 4 are readable; 5 would need a ninth byte.
    if (offset >= 0 && std::int64_t{offset} + 4 <= length) {
        const std::uint8_t* p = constantBuffer1_.data() + offset;
        return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
    }
    // Goes straight to notes_ and not through Log, so each failing read leaves its own note,
    // repeats included. A negative offset is shown as its unsigned 32-bit pattern.
    notes_.push_back("c1 读越界 +" + StringFormat::Hex(static_cast<std::uint32_t>(offset)) + "（c1 长 " +
                     StringFormat::Dec(length) + "）");
    return 0;
}

// Translates a texture handle into the slot number that names entries in the job, or -1 when the
// handle does not lie in that table. A negative cbufSlot skips the buffer check; otherwise its low
// 16 bits must be 2.
std::int32_t Accessor::TexSlot(std::int32_t handle, std::int32_t cbufSlot) {
    if (cbufSlot >= 0 && (cbufSlot & 0xFFFF) != 2) {
        return -1;
    }
    // The handle's low 14 bits are a word offset into the texture constant buffer, whose table
    // of 8-byte entries begins at byte 360.
    std::int32_t offset = (handle & 0x3FFF) * 4 - 360;
    // Handle 90 gives 90 * 4 - 360 = 0, slot 0; handle 92 gives 8, slot 1; handle 91 falls in the
    // middle of an entry and gives -1. The upper limit makes 127 the last slot.
    if (offset >= 0 && offset <= 1023 && offset % 8 == 0) {
        return offset / 8;
    }
    return -1;
}

// Finds the job's entry for a slot, filed under the slot's decimal number within the "tex" or
// "img" object. Null means that the table or the entry is missing; an entry of the wrong kind is
// reported as a fault and not taken for a missing one.
const Json* Accessor::Entry(std::string_view kind, std::int32_t slot) const {
    const Json* table = JobValue::Object(job_, kind);
    if (table == nullptr) {
        return nullptr;
    }
    std::string name = StringFormat::Dec(slot);
    const Json* entry = JobValue::Find(*table, name);
    if (entry != nullptr && !entry->is_string() && !entry->is_object()) {
        JobValue::FailKind(JobValue::Quote(kind) + " entry " + JobValue::Quote(name), "a string or an object", *entry);
    }
    return entry;
}

// Gives the type text of a slot from either form of entry: the plain string "2d" or an object such
// as {"type": "2d"}. An object without "type" counts as having no answer, so the caller can try
// elsewhere.
std::optional<std::string> Accessor::Get(std::string_view kind, std::int32_t slot) const {
    const Json* entry = Entry(kind, slot);
    if (entry == nullptr) {
        return std::nullopt;
    }
    if (entry->is_string()) {
        return entry->get<std::string>();
    }
    const Json* type = JobValue::Find(*entry, "type");
    if (type == nullptr) {
        return std::nullopt;
    }
    return JobValue::AsString(*type, JobValue::Quote(kind) + " entry " + JobValue::Quote(StringFormat::Dec(slot)) +
                                         " \"type\"");
}

// The comparison is exact, including case. A "_depth" ending is removed first, so "2darray_depth"
// gives the same type as "2darray". "2d" has no branch of its own: it reaches the final return
// together with texts that are not recognised.
Shader::SamplerType Accessor::SamplerTypeFromText(std::string_view text) {
    using Shader::SamplerType;
    constexpr std::string_view depth = "_depth";
    if (text.size() >= depth.size() && text.substr(text.size() - depth.size()) == depth) {
        text.remove_suffix(depth.size());
    }
    if (text == "1d") {
        return SamplerType::Texture1D;
    }
    if (text == "buffer") {
        return SamplerType::TextureBuffer;
    }
    if (text == "3d") {
        return SamplerType::Texture3D;
    }
    if (text == "cube") {
        return SamplerType::TextureCube;
    }
    if (text == "2dms") {
        return SamplerType::Texture2D | SamplerType::Multisample;
    }
    if (text == "1darray") {
        return SamplerType::Texture1D | SamplerType::Array;
    }
    if (text == "2darray") {
        return SamplerType::Texture2D | SamplerType::Array;
    }
    if (text == "cubearray") {
        return SamplerType::TextureCube | SamplerType::Array;
    }
    if (text == "2dmsarray") {
        return SamplerType::Texture2D | SamplerType::Multisample | SamplerType::Array;
    }
    return SamplerType::Texture2D;
}

Shader::SamplerType Accessor::QuerySamplerType(std::int32_t handle, std::int32_t cbufSlot) {
    std::int32_t slot = TexSlot(handle, cbufSlot);
    std::optional<std::string> text;
    if (slot >= 0) {
        // Recorded before the lookup, so the slot counts as queried even if the job has no type
        // for it. Handles without a slot are not recorded.
        texQueried_.insert(slot);
        text = Get("tex", slot);
        // A slot described only as an image still yields a type here, though it has been recorded
        // as a texture query.
        if (!text) {
            text = Get("img", slot);
        }
    }
    if (text) {
        return SamplerTypeFromText(*text);
    }
    notes_.push_back("贴图句柄 " + StringFormat::Hex(static_cast<std::uint32_t>(handle)) + "（常量段 " +
                     StringFormat::Dec(cbufSlot) + "，槽 " + StringFormat::Dec(slot) + "）无 PC 类型，按 2D");
    return Shader::SamplerType::Texture2D;
}

// Names are tried before numbers, ignoring case and outer blanks, so "r32uint" finds R32Uint. Of
// the numbers, "39" is accepted and "40" gives no format.
std::optional<Shader::TextureFormat> Accessor::ParseTextureFormat(std::string_view text) {
    text = TrimBlanks(text);
    for (std::int32_t value = 0; value < TextureFormatCount; value++) {
        auto format = static_cast<Shader::TextureFormat>(value);
        if (EqualsIgnoreCase(text, Shader::ToString(format))) {
            return format;
        }
    }
    // A number names the format by value; one that names no format is not taken, so the library
    // never sees a format outside its tables.
    if (std::optional<std::int32_t> value = ParseDecimal(text)) {
        if (*value >= 0 && *value < TextureFormatCount) {
            return static_cast<Shader::TextureFormat>(*value);
        }
    }
    return std::nullopt;
}

Shader::TextureFormat Accessor::QueryTextureFormat(std::int32_t handle, std::int32_t cbufSlot) {
    std::int32_t slot = TexSlot(handle, cbufSlot);
    if (slot >= 0) {
        imgQueried_.insert(slot);
        const Json* entry = Entry("img", slot);
        // A plain string entry carries only a type, so a format can come from an object alone. If
        // "fmt" is present but names no format, the default is returned at once; the note below is
        // for slots and entries that offer no "fmt".
        if (entry != nullptr && entry->is_object()) {
            if (const Json* fmt = JobValue::Find(*entry, "fmt")) {
                std::string text =
                    JobValue::AsString(*fmt, "\"img\" entry \"" + StringFormat::Dec(slot) + "\" \"fmt\"");
                return ParseTextureFormat(text).value_or(DefaultImageFormat);
            }
        }
    }
    notes_.push_back("图像句柄 " + StringFormat::Hex(static_cast<std::uint32_t>(handle)) + " 槽 " +
                     StringFormat::Dec(slot) + " 无 PC 格式，按 R8G8B8A8Unorm");
    return DefaultImageFormat;
}

std::int32_t Accessor::QueryComputeSharedMemorySize() {
    return JobValue::Int32(job_, "shared").value_or(0);
}

// Gives one dimension of the workgroup, with 1 for those the job leaves out: for [8, 8], index 2
// gives 1. The length is checked at each call, whichever index is asked for.
std::int32_t Accessor::Local(std::int32_t index) {
    const Json* local = JobValue::Array(job_, "local");
    // The hardware's workgroups have three dimensions; a fourth size cannot be carried out, and
    // answering without it would run a smaller group than the job asks.
    if (local != nullptr && local->size() > 3) {
        throw Common::ArgumentOutOfRangeException("\"local\" must have at most 3 elements (x, y and z); it has " +
                                                  StringFormat::UDec(local->size()) + ".");
    }
    if (local != nullptr && index >= 0 && static_cast<std::size_t>(index) < local->size()) {
        const Json& element = (*local)[static_cast<std::size_t>(index)];
        // The element is taken by index and not through a JobValue lookup, so the read has to be
        // logged here.
        JobReadLog::Element(*local, static_cast<std::size_t>(index), element);
        return JobValue::AsInt32(element, "\"local\" element " + StringFormat::Dec(index));
    }
    return 1;
}

// The job states the opposite of the question: a true "softfloat64" means that the host is to be
// treated as lacking 64-bit floats.
bool Accessor::QueryHostSupportsShaderFloat64() {
    return !JobValue::IsTrue(job_, "softfloat64");
}

std::int32_t Accessor::QueryHostGatherBiasPrecision() {
    return JobValue::Int32(job_, "gather_bias").value_or(0);
}

bool Accessor::QueryHostReducedPrecision() {
    return JobValue::Boolean(job_, "reduced").value_or(false);
}

// The mere presence of "sbuf_align" decides, whatever its value; even the default of 16, written
// out in the job, turns this on.
bool Accessor::QueryHasUnalignedStorageBuffer() {
    return JobValue::Find(job_, "sbuf_align") != nullptr;
}

std::int32_t Accessor::QueryHostStorageBufferOffsetAlignment() {
    std::optional<std::int32_t> alignment = JobValue::Int32(job_, "sbuf_align");
    if (!alignment) {
        return 16;
    }
    // The library rounds addresses down with address & -alignment, which only works for a
    // power of two.
    if (*alignment <= 0 || (*alignment & (*alignment - 1)) != 0) {
        throw Common::ArgumentException("\"sbuf_align\" must be a positive power of two; " +
                                        StringFormat::Dec(*alignment) + " is not.");
    }
    return *alignment;
}

std::int32_t Accessor::QueryHostSubgroupSize() {
    std::int32_t size = JobValue::Int32(job_, "subgroup").value_or(32);
    // The size becomes lane masks and shuffle bounds; hosts have power-of-two subgroups of 1 to 128.
    if (size < 1 || size > 128 || (size & (size - 1)) != 0) {
        throw Common::ArgumentOutOfRangeException("\"subgroup\" must be a power of two from 1 to 128; " +
                                                  StringFormat::Dec(size) + " is not.");
    }
    return size;
}

bool Accessor::QueryMotionPrevious() {
    return JobValue::IsTrue(job_, "mvprev");
}

// Hands out count consecutive binding numbers and returns the first: with nextBinding_ at 1, a
// request for 3 returns 1 and leaves 4 for the next caller. A count of 0 is refused, since the
// number returned would be given out again.
std::int32_t Accessor::AllocateBindings(std::int32_t count) {
    if (count < 1 || std::int64_t{nextBinding_} + count > INT32_MAX) {
        throw Common::ArgumentOutOfRangeException("Cannot hand out " + StringFormat::Dec(count) +
                                                  " binding numbers after binding " +
                                                  StringFormat::Dec(nextBinding_ - 1) + ".");
    }
    std::int32_t first = nextBinding_;
    nextBinding_ += count;
    return first;
}

void Accessor::Log(const std::string& message) {
    // A message repeats once per instruction or resource it concerns; one copy says it all.
    if (logged_.insert(message).second) {
        notes_.push_back(message);
    }
}

// Keeps one result only; a later call replaces the earlier one.
void Accessor::StoreMotionPreviousResult(std::int32_t attribute, std::int32_t bankMask) {
    mvprevAttribute_ = attribute;
    mvprevBankMask_ = bankMask;
}

// Builds a table of Count types from a job object whose member names are indices, such as {"3":
// "sint"}. Indices that are not mentioned stay Float, as does the whole table when the object is
// missing.
template <std::size_t Count>
std::array<Shader::AttributeType, Count> Accessor::AttributeTypes(std::string_view name) const {
    std::array<Shader::AttributeType, Count> types;
    types.fill(Shader::AttributeType::Float);
    const Json* table = JobValue::Object(job_, name);
    if (table == nullptr) {
        return types;
    }
    for (const auto& [member, value] : table->items()) {
        JobReadLog::Member(*table, member, &value);
        // ParseDecimal accepts signs and blanks, so "3" and "+3" address the same element; the one
        // visited last wins.
        std::optional<std::int32_t> index = ParseDecimal(member);
        if (!index) {
            throw Common::FormatException(JobValue::Quote(name) + " member name \"" + member +
                                          "\" is not a decimal number.");
        }
        // The negative case is tested first, because the cast would turn it into a large unsigned
        // number and the message should show the index as written.
        if (*index < 0 || static_cast<std::size_t>(*index) >= Count) {
            throw Common::ArgumentOutOfRangeException(JobValue::Quote(name) + " index " + StringFormat::Dec(*index) +
                                                      " is outside 0 to " + StringFormat::UDec(Count - 1) + ".");
        }
        Shader::AttributeType type = Shader::AttributeType::Float;
        // Null and any text other than "sint" or "uint" mean Float. A value that is neither null
        // nor a string is left to AsString to refuse.
        if (!value.is_null()) {
            std::string text = JobValue::AsString(value, JobValue::Quote(name) + " entry \"" + member + "\"");
            if (text == "sint") {
                type = Shader::AttributeType::Sint;
            } else if (text == "uint") {
                type = Shader::AttributeType::Uint;
            }
        }
        types[static_cast<std::size_t>(*index)] = type;
    }
    return types;
}

// Fills the library's graphics state from five job values: early fragment tests, the alpha test
// and its reference, and the attribute and fragment output types. The other arguments are the same
// for every job.
Shader::GpuGraphicsState Accessor::QueryGraphicsState() {
    bool earlyFragmentTests = JobValue::IsTrue(job_, "early_fragment_tests");
    std::int32_t alphaTest = JobValue::Int32(job_, "alpha_test").value_or(8);
    // Only 1 to 7 are cast to the enum. The default 8 and anything else outside that range, 0
    // included, become Always, so no undefined enum value gets through.
    auto alphaTestOp =
        alphaTest >= 1 && alphaTest <= 7 ? static_cast<Shader::AlphaTestOp>(alphaTest) : Shader::AlphaTestOp::Always;
    // The job carries the float's bit pattern, not its value, which keeps it exact: 1065353216 is
    // 0x3F800000 and becomes 1.0. An ordinary conversion would give about a thousand million
    // instead.
    float alphaReference = std::bit_cast<float>(JobValue::UInt32(job_, "alpha_ref_bits").value_or(0));
    std::array<Shader::AttributeType, 32> attributeTypes = AttributeTypes<32>("attr");
    std::array<Shader::AttributeType, 8> fragmentOutputTypes = AttributeTypes<8>("fout");
    return Shader::GpuGraphicsState(earlyFragmentTests, Shader::InputTopology::Triangles, false,
                                    Shader::TessPatchType{1}, Shader::TessSpacing{0}, false, false, false, false, false,
                                    1.0f, alphaTestOp, alphaReference, attributeTypes, false, fragmentOutputTypes,
                                    false, false, true, false);
}

} // namespace DromViruv
