// Generated from the operand enumeration tables; InstFormatTests checks the values and names.
#include "Graphics.Shader/Decoders/InstEnums.h"

#include "Common/StringFormat.h"

namespace Shader::Decoders {

// Scans the table in order and returns the first match, so gaps and unsorted entries are fine, and
// with a duplicated value the earlier name wins. The returned string owns its text. An empty table
// skips the loop and goes straight to the number.
std::string EnumText(std::span<const EnumMember> members, std::int64_t value) {
    for (const EnumMember& member : members) {
        if (member.Value == value) {
            return member.Name;
        }
    }
    // Operand fields are cast to their enumerations unchecked, so an unnamed value is expected
    // input here: AtomOp 9 comes back as "9".
    return Common::StringFormat::Dec(value);
}

namespace {

// Each table repeats the numbers of its enumeration in the header by hand, so the two must change
// together; an enumerator missing here prints as a number. ATOM's operation field has four bits,
// which leaves 9 and 11 to 15 without a name.
constexpr EnumMember AtomOpMembers[] = {
    {0, "Add"}, {1, "Min"}, {2, "Max"}, {3, "Inc"},  {4, "Dec"},
    {5, "And"}, {6, "Or"},  {7, "Xor"}, {8, "Exch"}, {10, "Safeadd"},
};

// Not the numbering of the ATOMS size code: there 3 means S64, while here 3 is F32FtzRn and S64 is
// 5, so that code must not be cast to AtomSize to print it.
constexpr EnumMember AtomSizeMembers[] = {
    {0, "U32"}, {1, "S32"}, {2, "U64"}, {3, "F32FtzRn"}, {4, "F16x2FtzRn"}, {5, "S64"},
};

constexpr EnumMember BarOpMembers[] = {
    {0, "Sync"}, {1, "Arv"}, {2, "Red"}, {3, "Scan"}, {4, "SyncAll"},
};

constexpr EnumMember DstFmtMembers[] = {
    {1, "F16"},
    {2, "F32"},
    {3, "F64"},
};

// Names all sixteen values of a four-bit field, so a decoded comparison does not fall back to a
// number. Codes 9 to 14 are codes 1 to 6 plus 8, as Lt is 1 and Ltu is 9.
constexpr EnumMember FCompMembers[] = {
    {0, "F"},   {1, "Lt"},  {2, "Eq"},   {3, "Le"},   {4, "Gt"},   {5, "Ne"},   {6, "Ge"},   {7, "Num"},
    {8, "Nan"}, {9, "Ltu"}, {10, "Equ"}, {11, "Leu"}, {12, "Gtu"}, {13, "Neu"}, {14, "Geu"}, {15, "T"},
};

constexpr EnumMember HalfSelectMembers[] = {
    {0, "B32"},
    {1, "H0"},
    {2, "H1"},
};

constexpr EnumMember HalfSwizzleMembers[] = {
    {0, "F16"},
    {1, "F32"},
    {2, "H0H0"},
    {3, "H1H1"},
};

// Agrees with FComp from 0 to 6 only: 7 is T here but Num there, so the two tables cannot be
// shared.
constexpr EnumMember ICompMembers[] = {
    {0, "F"}, {1, "Lt"}, {2, "Eq"}, {3, "Le"}, {4, "Gt"}, {5, "Ne"}, {6, "Ge"}, {7, "T"},
};

// The signed formats are the unsigned ones plus 4, as U16 is 1 and S16 is 5; 0 and 4 have no name.
constexpr EnumMember IDstFmtMembers[] = {
    {1, "U16"}, {2, "U32"}, {3, "U64"}, {5, "S16"}, {6, "S32"}, {7, "S64"},
};

constexpr EnumMember ISrcDstFmtMembers[] = {
    {0, "U8"}, {1, "U16"}, {2, "U32"}, {4, "S8"}, {5, "S16"}, {6, "S32"},
};

constexpr EnumMember LsSize2Members[] = {
    {0, "U8"}, {1, "S8"}, {2, "U16"}, {3, "S16"}, {4, "B32"}, {5, "B64"}, {6, "B128"},
};

constexpr EnumMember MufuOpMembers[] = {
    {0, "Cos"}, {1, "Sin"}, {2, "Ex2"}, {3, "Lg2"}, {4, "Rcp"}, {5, "Rsq"}, {6, "Rcp64h"}, {7, "Rsq64h"}, {8, "Sqrt"},
};

constexpr EnumMember MultiplyScaleMembers[] = {
    {0, "NoScale"}, {1, "D2"}, {2, "D4"}, {3, "D8"}, {4, "M8"}, {5, "M4"}, {6, "M2"},
};

constexpr EnumMember OFmtMembers[] = {
    {0, "F16"},
    {1, "F32"},
    {2, "MrgH0"},
    {3, "MrgH1"},
};

constexpr EnumMember OutTypeMembers[] = {
    {1, "Emit"},
    {2, "Cut"},
    {3, "EmitThenCut"},
};

// The leading underscore stays in the printed text, so TexDim::_2d gives "_2d".
constexpr EnumMember TexDimMembers[] = {
    {0, "_1d"}, {1, "Array1d"}, {2, "_2d"}, {3, "Array2d"}, {4, "_3d"}, {5, "Array3d"}, {6, "Cube"}, {7, "ArrayCube"},
};

// The values are sparse, so they cannot serve as indexes into the array; the lookup has to compare
// Value.
constexpr EnumMember TexQueryMembers[] = {
    {1, "TexHeaderDimension"}, {2, "TexHeaderTextureType"}, {5, "TexHeaderSamplerPos"},    {16, "TexSamplerFilter"},
    {18, "TexSamplerLod"},     {20, "TexSamplerWrap"},      {22, "TexSamplerBorderColor"},
};

constexpr EnumMember VoteModeMembers[] = {
    {0, "All"},
    {1, "Any"},
    {2, "Eq"},
};

// Differs from XmadCop2 only by Cbcc, so 4 prints as a name here and as "4" there.
constexpr EnumMember XmadCopMembers[] = {
    {0, "Cfull"}, {1, "Clo"}, {2, "Chi"}, {3, "Csfu"}, {4, "Cbcc"},
};

constexpr EnumMember XmadCop2Members[] = {
    {0, "Cfull"},
    {1, "Clo"},
    {2, "Chi"},
    {3, "Csfu"},
};

} // namespace

// The overload is picked by the enumeration type, which ties each type to its own table. The cast
// widens from 32 bits, so unnamed values reach the lookup unchanged.
std::string ToString(AtomOp value) {
    return EnumText(AtomOpMembers, static_cast<std::int64_t>(value));
}

std::string ToString(AtomSize value) {
    return EnumText(AtomSizeMembers, static_cast<std::int64_t>(value));
}

std::string ToString(BarOp value) {
    return EnumText(BarOpMembers, static_cast<std::int64_t>(value));
}

std::string ToString(DstFmt value) {
    return EnumText(DstFmtMembers, static_cast<std::int64_t>(value));
}

std::string ToString(FComp value) {
    return EnumText(FCompMembers, static_cast<std::int64_t>(value));
}

std::string ToString(HalfSelect value) {
    return EnumText(HalfSelectMembers, static_cast<std::int64_t>(value));
}

std::string ToString(HalfSwizzle value) {
    return EnumText(HalfSwizzleMembers, static_cast<std::int64_t>(value));
}

std::string ToString(IComp value) {
    return EnumText(ICompMembers, static_cast<std::int64_t>(value));
}

std::string ToString(IDstFmt value) {
    return EnumText(IDstFmtMembers, static_cast<std::int64_t>(value));
}

std::string ToString(ISrcDstFmt value) {
    return EnumText(ISrcDstFmtMembers, static_cast<std::int64_t>(value));
}

std::string ToString(LsSize2 value) {
    return EnumText(LsSize2Members, static_cast<std::int64_t>(value));
}

std::string ToString(MufuOp value) {
    return EnumText(MufuOpMembers, static_cast<std::int64_t>(value));
}

std::string ToString(MultiplyScale value) {
    return EnumText(MultiplyScaleMembers, static_cast<std::int64_t>(value));
}

std::string ToString(OFmt value) {
    return EnumText(OFmtMembers, static_cast<std::int64_t>(value));
}

std::string ToString(OutType value) {
    return EnumText(OutTypeMembers, static_cast<std::int64_t>(value));
}

std::string ToString(TexDim value) {
    return EnumText(TexDimMembers, static_cast<std::int64_t>(value));
}

std::string ToString(TexQuery value) {
    return EnumText(TexQueryMembers, static_cast<std::int64_t>(value));
}

std::string ToString(VoteMode value) {
    return EnumText(VoteModeMembers, static_cast<std::int64_t>(value));
}

std::string ToString(XmadCop value) {
    return EnumText(XmadCopMembers, static_cast<std::int64_t>(value));
}

std::string ToString(XmadCop2 value) {
    return EnumText(XmadCop2Members, static_cast<std::int64_t>(value));
}

// These enumerations gained member names after their texts were settled; messages keep printing
// their numbers.
std::string ToString(BoolOp value) {
    // The braces make an empty span, so BoolOp::Xor prints "2".
    return EnumText({}, static_cast<std::int64_t>(value));
}

// Ccc::T prints "15", although FComp::T with the same number prints "T".
std::string ToString(Ccc value) {
    return EnumText({}, static_cast<std::int64_t>(value));
}

std::string ToString(IntegerRound value) {
    return EnumText({}, static_cast<std::int64_t>(value));
}

// ISrcFmt::S32 prints "6", while ISrcDstFmt::S32, also 6, prints its name.
std::string ToString(ISrcFmt value) {
    return EnumText({}, static_cast<std::int64_t>(value));
}

std::string ToString(VectorSelect value) {
    return EnumText({}, static_cast<std::int64_t>(value));
}

} // namespace Shader::Decoders
