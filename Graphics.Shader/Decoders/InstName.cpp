// Written once and kept by hand, the enumeration in InstName.h and its names in InstName.cpp;
// InstTableTests checks the numbers and names.
#include "Graphics.Shader/Decoders/InstName.h"

#include "Graphics.Shader/Decoders/InstEnums.h"

namespace Shader::Decoders {

namespace {

// Pairs each instruction number with its display text, in ascending order from 0 to 180 with no
// gap or repeat. The numbers are plain literals rather than InstName enumerators, so the compiler
// cannot notice when the two drift apart: inserting an enumerator in the middle of the enumeration
// shifts the later values, and this table would then give those instructions their neighbours'
// names. Change both in the same edit. Shf, Shf_2, Shf_3 and Shf_4 are separate entries, 121 to
// 124, so the suffix is part of the text and keeps the four apart in output. Being constexpr, the
// table is ready before any dynamic initialization runs.
constexpr EnumMember InstNameMembers[] = {
    {0, "Invalid"},       {1, "Al2p"},       {2, "Ald"},          {3, "Ast"},          {4, "Atom"},
    {5, "AtomCas"},       {6, "Atoms"},      {7, "AtomsCas"},     {8, "B2r"},          {9, "Bar"},
    {10, "Bfe"},          {11, "Bfi"},       {12, "Bpt"},         {13, "Bra"},         {14, "Brk"},
    {15, "Brx"},          {16, "Cal"},       {17, "Cctl"},        {18, "Cctll"},       {19, "Cctlt"},
    {20, "Cont"},         {21, "Cset"},      {22, "Csetp"},       {23, "Cs2r"},        {24, "Dadd"},
    {25, "Depbar"},       {26, "Dfma"},      {27, "Dmnmx"},       {28, "Dmul"},        {29, "Dset"},
    {30, "Dsetp"},        {31, "Exit"},      {32, "F2f"},         {33, "F2i"},         {34, "Fadd"},
    {35, "Fadd32i"},      {36, "Fchk"},      {37, "Fcmp"},        {38, "Ffma"},        {39, "Ffma32i"},
    {40, "Flo"},          {41, "Fmnmx"},     {42, "Fmul"},        {43, "Fmul32i"},     {44, "Fset"},
    {45, "Fsetp"},        {46, "Fswzadd"},   {47, "Getcrsptr"},   {48, "Getlmembase"}, {49, "Hadd2"},
    {50, "Hadd232i"},     {51, "Hfma2"},     {52, "Hmul2"},       {53, "Hmul232i"},    {54, "Hset2"},
    {55, "Hsetp2"},       {56, "I2f"},       {57, "I2i"},         {58, "Iadd"},        {59, "Iadd32i"},
    {60, "Iadd3"},        {61, "Icmp"},      {62, "Ide"},         {63, "Idp"},         {64, "Imad"},
    {65, "Imad32i"},      {66, "Imadsp"},    {67, "Imnmx"},       {68, "Imul"},        {69, "Imul32i"},
    {70, "Ipa"},          {71, "Isberd"},    {72, "Iscadd"},      {73, "Iscadd32i"},   {74, "Iset"},
    {75, "Isetp"},        {76, "Jcal"},      {77, "Jmp"},         {78, "Jmx"},         {79, "Kil"},
    {80, "Ld"},           {81, "Ldc"},       {82, "Ldg"},         {83, "Ldl"},         {84, "Lds"},
    {85, "Lea"},          {86, "LeaHi"},     {87, "Lepc"},        {88, "Longjmp"},     {89, "Lop"},
    {90, "Lop3"},         {91, "Lop32i"},    {92, "Membar"},      {93, "Mov"},         {94, "Mov32i"},
    {95, "Mufu"},         {96, "Nop"},       {97, "Out"},         {98, "P2r"},         {99, "Pbk"},
    {100, "Pcnt"},        {101, "Pexit"},    {102, "Pixld"},      {103, "Plongjmp"},   {104, "Popc"},
    {105, "Pret"},        {106, "Prmt"},     {107, "Pset"},       {108, "Psetp"},      {109, "R2b"},
    {110, "R2p"},         {111, "Ram"},      {112, "Red"},        {113, "Ret"},        {114, "Rro"},
    {115, "Rtt"},         {116, "S2r"},      {117, "Sam"},        {118, "Sel"},        {119, "Setcrsptr"},
    {120, "Setlmembase"}, {121, "Shf"},      {122, "Shf_2"},      {123, "Shf_3"},      {124, "Shf_4"},
    {125, "Shfl"},        {126, "Shl"},      {127, "Shr"},        {128, "Ssy"},        {129, "St"},
    {130, "Stg"},         {131, "Stl"},      {132, "Stp"},        {133, "Sts"},        {134, "SuatomB"},
    {135, "Suatom"},      {136, "SuatomB2"}, {137, "SuatomCasB"}, {138, "SuatomCas"},  {139, "SuldDB"},
    {140, "SuldD"},       {141, "SuldB"},    {142, "Suld"},       {143, "SuredB"},     {144, "Sured"},
    {145, "SustDB"},      {146, "SustD"},    {147, "SustB"},      {148, "Sust"},       {149, "Sync"},
    {150, "Tex"},         {151, "TexB"},     {152, "Texs"},       {153, "TexsF16"},    {154, "Tld"},
    {155, "TldB"},        {156, "Tlds"},     {157, "TldsF16"},    {158, "Tld4"},       {159, "Tld4B"},
    {160, "Tld4s"},       {161, "Tld4sF16"}, {162, "Tmml"},       {163, "TmmlB"},      {164, "Txa"},
    {165, "Txd"},         {166, "TxdB"},     {167, "Txq"},        {168, "TxqB"},       {169, "Vabsdiff"},
    {170, "Vabsdiff4"},   {171, "Vadd"},     {172, "Vmad"},       {173, "Vmnmx"},      {174, "Vote"},
    {175, "Votevtg"},     {176, "Vset"},     {177, "Vsetp"},      {178, "Vshl"},       {179, "Vshr"},
    {180, "Xmad"},
};

} // namespace

// Turns an instruction name into text by handing its number and the table above to the shared
// EnumText helper; for example, the value 67 belongs to the entry "Imnmx". The result is a
// std::string returned by value, so the caller owns it and may keep or change it without touching
// the table.
std::string ToString(InstName value) {
    // The cast passes the enumerator as a plain 64-bit number, the form in which the helper takes
    // a value to compare with the table's numbers. No range check happens here: a value outside
    // 0..180 has no entry and goes on unchanged, so the text for it is EnumText's decision.
    return EnumText(InstNameMembers, static_cast<std::int64_t>(value));
}

} // namespace Shader::Decoders
