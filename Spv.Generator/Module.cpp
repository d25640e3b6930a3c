/*
 * Builds a SPIR-V module in memory and turns it into bytes once. Each call makes a pooled
 * instruction and puts it in the list of its section, or hands it back for the caller to place.
 * Ids come from one counter, and types, constants and import sets that repeat share the id of the
 * first. Operands refer to other instructions by pointer, and ids are read only when `Generate`
 * writes the sections, so code may name a label that is placed later. `Generate` then resets the
 * pools, which ends the life of every instruction handed out and closes the module.
 */
#include "Spv.Generator/Module.h"

#include <algorithm>

#include "Common/Exception.h"
#include "Spv.Generator/LiteralString.h"
#include "Spv.Generator/WordWriter.h"

namespace Spv {

namespace {

// First word of a SPIR-V binary; a reader can tell the byte order of the rest from it.
constexpr std::uint32_t MagicNumber = 0x07230203u;
constexpr std::uint32_t GeneratorNumber = 0;
constexpr std::uint32_t Schema = 0;
// These two sizes apply only to pools the module creates for itself; a pool passed in by the
// caller comes with its own.
constexpr int PoolInitialSize = 1000;
constexpr int PoolChunkSize = 200;

// Packs the opcode into the low and the word count into the high 16 bits. OpCapability (17) with 2
// words gives 0x00020011. The count includes this first word, and a count above 0xFFFF would lose
// its upper bits in the shift, so the caller has to check it beforehand.
std::uint32_t FirstWord(Enums::Op opcode, std::uint32_t wordCount) {
    return (static_cast<std::uint32_t>(opcode) & 0xFFFFu) | (wordCount << 16);
}

} // namespace

// A null pool makes the module create and own one; each of the two is decided separately. Pools
// that are passed in are only borrowed: they must outlive the module, and because `Generate`
// resets them, two modules must not be under construction on the same pool at once.
Module::Module(std::uint32_t version, GeneratorPool<Instruction>* instructionPool,
               GeneratorPool<LiteralInteger>* literalPool)
    : instructionPool_(instructionPool), literalPool_(literalPool), version_(version) {
    if (instructionPool_ == nullptr) {
        ownInstructionPool_ = std::make_unique<GeneratorPool<Instruction>>(PoolInitialSize, PoolChunkSize);
        instructionPool_ = ownInstructionPool_.get();
    }
    if (literalPool_ == nullptr) {
        ownLiteralPool_ = std::make_unique<GeneratorPool<LiteralInteger>>(PoolInitialSize, PoolChunkSize);
        literalPool_ = ownLiteralPool_.get();
    }
}

// The one place where this code takes instructions from the pool, so the check for a written
// module covers every builder method. The new instruction is in no section list yet; unless a
// caller adds it to one, it is not written.
Instruction* Module::NewInstruction(Op opcode, std::uint32_t resultId, Instruction* resultType) {
    if (written_) {
        // The pools were reset by Generate: this object may already belong to the next module.
        throw Common::InvalidOperationException("The module was already written; start a new module.");
    }
    Instruction* instruction = instructionPool_->Allocate();
    // A pooled object may still carry the operands of its former use. `Set` empties the list but
    // keeps its grown array, so this has to run before the first `AddOperand`.
    instruction->Set(opcode, resultId, resultType);
    return instruction;
}

// `bound_` is the next unused id, and at the same time the id bound that the header needs, which
// is one above the highest id in use. With `bound_` at 7 the call returns 7 and leaves 8. The last
// id it can hand out is 0xFFFFFFFE.
std::uint32_t Module::NextId() {
    if (bound_ == Instruction::InvalidId) {
        // The next id would read as "no id".
        throw Common::InvalidOperationException("The module has run out of result ids.");
    }
    return bound_++;
}

// Copies the text into a string that the module keeps, so the caller's buffer may go away after
// the call, while operands can hold the returned pointer until the module is written.
const LiteralString* Module::NewString(std::string_view text) {
    return strings_.New<LiteralString>(std::string(text));
}

// Workhorse for function code. A result type decides whether the instruction gets an id: with null
// it has none and cannot be used as an operand. The order of the calls is the order in the binary.
// Since nothing is written before `Generate`, callers may go on adding operands to the returned
// instruction, which is how the builders with argument lists of variable length work.
Instruction* Module::AppendCode(Op opcode, Instruction* resultType, std::initializer_list<IOperand> operands) {
    std::uint32_t id = resultType != nullptr ? NextId() : Instruction::InvalidId;
    Instruction* instruction = NewInstruction(opcode, id, resultType);
    instruction->AddOperand(std::span<const IOperand>(operands.begin(), operands.size()));
    functionCode_.push_back(instruction);
    return instruction;
}

// Finishes an image instruction and appends it, so the instruction passed in must not be in the
// function code yet. When the mask is `ImageOperandsAbsent`, both the mask word and `operands` are
// left out, even if `operands` is not empty. Otherwise the mask comes first and its operands
// follow in the order given; SPIR-V expects them from the lowest mask bit to the highest, and
// nothing here sorts them.
Instruction* Module::AppendWithImageOperands(Instruction* instruction, Enums::ImageOperandsMask imageOperands,
                                             Args<IOperand> operands) {
    if (imageOperands != ImageOperandsAbsent) {
        instruction->AddOperand(IOperand(LiteralInteger::FromEnum(imageOperands)));
        instruction->AddOperand(operands.AsSpan());
    }
    functionCode_.push_back(instruction);
    return instruction;
}

// Makes a type whose operand count is fixed. The operands have to be complete before the
// declaration step, because that step looks for an equal type by content. The returned object is a
// new one even when the type exists already; it then merely carries the same id, so compare types
// by id and not by pointer.
Instruction* Module::NewType(Op opcode, std::initializer_list<IOperand> operands, bool forceIdAllocation) {
    Instruction* type = NewInstruction(opcode, Instruction::InvalidId, nullptr);
    type->AddOperand(std::span<const IOperand>(operands.begin(), operands.size()));
    AddTypeDeclaration(type, forceIdAllocation);
    return type;
}

// Calls a function of the GLSL.std.450 set. The first such call also declares the import, which
// uses up an id of its own; later calls find it by name.
Instruction* Module::GlslCall(Instruction* resultType, GLSLstd450 instruction,
                              std::initializer_list<IOperand> operands) {
    Instruction* set = AddExtInstImport("GLSL.std.450");
    LiteralInteger number = LiteralInteger::FromInt32(static_cast<std::int32_t>(instruction));
    return ExtInst(resultType, set, number, Args<IOperand>(operands));
}

// Module-level declarations.

void Module::AddCapability(Enums::Capability capability) {
    // Repeats are not filtered: two calls with the same capability write two instructions.
    capabilities_.push_back(capability);
}

// Only the text is stored. `Generate` builds the instruction words itself and checks there that
// the name fits into one instruction.
void Module::AddExtension(std::string_view extension) {
    extensions_.push_back(NewString(extension));
}

// Import sets are unique by name. Unlike types and constants, a second request returns the very
// same instruction, not another object with the same id, and it takes no new id.
Instruction* Module::AddExtInstImport(std::string_view name) {
    DeterministicStringKey key{std::string(name)};
    if (Instruction** found = extInstImports_.find(key)) {
        return *found;
    }
    Instruction* import = NewInstruction(Op::OpExtInstImport, Instruction::InvalidId, nullptr);
    import->AddOperand(IOperand(NewString(name)));
    import->SetResultId(NextId());
    extInstImports_.set(key, import);
    return import;
}

// Replaces whatever was set before; the last call before `Generate` counts, as the module has a
// single OpMemoryModel.
void Module::SetMemoryModel(Enums::AddressingModel addressingModel, Enums::MemoryModel memoryModel) {
    addressingModel_ = addressingModel;
    memoryModel_ = memoryModel;
}

// The operands follow the binary layout: execution model, function, name, then the interface
// variables. The instruction has no id itself, but the function and each interface variable must
// have theirs by the time of `Generate`, so a variable may be listed here before it is placed.
Instruction* Module::AddEntryPoint(Enums::ExecutionModel executionModel, Instruction* function, std::string_view name,
                                   Args<Instruction*> interfaces) {
    Instruction* entryPoint = NewInstruction(Op::OpEntryPoint, Instruction::InvalidId, nullptr);
    entryPoint->AddOperand(IOperand(LiteralInteger::FromEnum(executionModel)));
    entryPoint->AddOperand(IOperand(function));
    entryPoint->AddOperand(IOperand(NewString(name)));
    entryPoint->AddOperand(interfaces.AsSpan());
    entryPoints_.push_back(entryPoint);
    return entryPoint;
}

// Extra parameters, such as the three sizes of a local workgroup, follow the mode in the order
// given. The function should be one that is also named by an entry point.
Instruction* Module::AddExecutionMode(Instruction* function, Enums::ExecutionMode mode, Args<IOperand> parameters) {
    Instruction* executionMode = NewInstruction(Op::OpExecutionMode, Instruction::InvalidId, nullptr);
    executionMode->AddOperand(IOperand(function));
    executionMode->AddOperand(IOperand(LiteralInteger::FromEnum(mode)));
    executionMode->AddOperand(parameters.AsSpan());
    executionModes_.push_back(executionMode);
    return executionMode;
}

// Binding.

void Module::AddTypeDeclaration(Instruction* type, bool forceIdAllocation) {
    // Gives a type its id, reusing that of an equal type unless the caller forces a new one.
    // Forcing matters for types that look the same but must be decorated differently, such as two
    // structs with equal members: decorations attach to an id, so a shared id would give both
    // structs the same layout.
    TypeDeclarationKey key(type);
    if (!forceIdAllocation) {
        auto found = typeMap_.find(key);
        if (found != typeMap_.end()) {
            // The duplicate gets the id but does not go into `types_`, so the type is written
            // once. As an operand the duplicate works just as well, because only its id is
            // written.
            type->SetResultId(found->second->ResultId());
            return;
        }
    }
    // Taken after the lookup, so a hit costs no id. The types and constants this one refers to
    // were bound earlier and have lower ids, which the ordering in `Generate` relies on.
    type->SetResultId(NextId());
    // A forced declaration answers later lookups in place of the earlier equal one.
    typeMap_.insert_or_assign(key, type);
    types_.push_back(type);
}

// Same scheme as for types but without a way to force a new id. The constant must have all its
// operands before this call, since they are part of what is compared. On a hit it borrows the id
// of the first equal constant and is not listed for writing.
void Module::AddConstant(Instruction* constant) {
    ConstantKey key(constant);
    auto found = constantMap_.find(key);
    if (found != constantMap_.end()) {
        constant->SetResultId(found->second->ResultId());
        return;
    }
    constant->SetResultId(NextId());
    constantMap_.emplace(key, constant);
    constants_.push_back(constant);
}

// Places a label at the current end of the function code and starts a new block there. Only now
// does it get its id, yet branches made earlier are fine because they hold the pointer. Place each
// label once: a second call would change its id and list it twice.
void Module::AddLabel(Instruction* label) {
    label->SetResultId(NextId());
    functionCode_.push_back(label);
    currentLabel_ = label;
}

// The variable lands at the current end of the function code. SPIR-V wants the variables of a
// function at the start of its first block, so call this right after placing the first label,
// before any other code.
void Module::AddLocalVariable(Instruction* variable) {
    variable->SetResultId(NextId());
    functionCode_.push_back(variable);
}

// Global variables have a list of their own, which `Generate` merges with types and constants. The
// id given here is therefore also the variable's position: after its pointer type, which was bound
// before.
void Module::AddGlobalVariable(Instruction* variable) {
    variable->SetResultId(NextId());
    globalVariables_.push_back(variable);
}

// Places a function made by `Function`, which has had its id since then, so nothing is bound here.
// Its parameters, labels and code must follow in order, up to `FunctionEnd`.
void Module::AddFunction(Instruction* function) {
    functionCode_.push_back(function);
}

// Operands are the import set, the number of the function within that set, and then the arguments.
// The result type must not be null, because an id is taken without checking for one.
Instruction* Module::ExtInst(Instruction* resultType, Instruction* set, LiteralInteger instruction,
                             Args<IOperand> operands) {
    std::uint32_t id = NextId();
    Instruction* extInst = NewInstruction(Op::OpExtInst, id, resultType);
    extInst->AddOperand(IOperand(set));
    extInst->AddOperand(IOperand(instruction));
    extInst->AddOperand(operands.AsSpan());
    functionCode_.push_back(extInst);
    return extInst;
}

// Writing.

std::vector<std::uint8_t> Module::Generate() {
    // A second run would read instructions that the first run returned to the pools.
    if (written_) {
        throw Common::InvalidOperationException("The module was already written; start a new module.");
    }

    std::vector<std::uint8_t> output;
    // A guess that saves regrowing: 32 bytes for each instruction of function code and 1024 for
    // everything else, so 100 instructions reserve 4224 bytes. A larger module still works, as the
    // vector grows.
    output.reserve(32 * functionCode_.size() + 1024);
    WordWriter writer(output);

    // The header takes five words, in an order fixed by SPIR-V.
    writer.Write(MagicNumber);
    writer.Write(version_);
    writer.Write(GeneratorNumber);
    // No id may be handed out after this point, as it would not lie below the bound. The steps
    // below only read ids.
    writer.Write(bound_);
    writer.Write(Schema);

    for (Enums::Capability capability : capabilities_) {
        writer.Write(FirstWord(Op::OpCapability, 2));
        writer.Write(static_cast<std::uint32_t>(capability));
    }
    for (const LiteralString* extension : extensions_) {
        // One word for opcode and count plus the words of the text. "SPV_KHR_multiview" has 17
        // characters, so 17 / 4 + 1 = 5 words of text and 6 in all.
        std::uint32_t wordCount = 1 + extension->WordCount();
        // The count has only 16 bits in the first word. Throwing here, or in one of the
        // instruction writes below, comes before the pool reset, so the module does not count as
        // written.
        if (wordCount > 0xFFFF) {
            throw Common::InvalidOperationException("Extension name is too long for one instruction.");
        }
        writer.Write(FirstWord(Op::OpExtension, wordCount));
        writer.WriteString(extension->Text());
    }
    for (const auto& entry : extInstImports_) {
        entry.second->Write(writer);
    }
    // Written once in every module, between the imports and the entry points, where SPIR-V expects
    // it.
    writer.Write(FirstWord(Op::OpMemoryModel, 3));
    writer.Write(static_cast<std::uint32_t>(addressingModel_));
    writer.Write(static_cast<std::uint32_t>(memoryModel_));

    // The order of these four sections is prescribed by SPIR-V. They may name ids that are
    // declared only further down. The list holds pointers because a list of vectors would copy
    // each of them.
    for (const std::vector<Instruction*>* section : {&entryPoints_, &executionModes_, &debugNames_, &annotations_}) {
        for (const Instruction* instruction : *section) {
            instruction->Write(writer);
        }
    }

    // Types, global variables and constants reference each other in any order of creation; id
    // order is an order in which every one of them comes after what it names.
    std::vector<Instruction*> declarations;
    // The lists themselves are left alone; only this merged copy of the pointers gets sorted.
    declarations.reserve(types_.size() + globalVariables_.size() + constants_.size());
    declarations.insert(declarations.end(), types_.begin(), types_.end());
    declarations.insert(declarations.end(), globalVariables_.begin(), globalVariables_.end());
    declarations.insert(declarations.end(), constants_.begin(), constants_.end());
    // Take an int type with id 5, a constant 4 with id 6, and an array type with id 7 that uses
    // the constant as its length. Writing all types before all constants would put 7 ahead of 6,
    // whereas by id the array comes after its length.
    std::stable_sort(declarations.begin(), declarations.end(),
                     [](const Instruction* a, const Instruction* b) { return a->ResultId() < b->ResultId(); });
    for (const Instruction* declaration : declarations) {
        declaration->Write(writer);
    }

    // Function code keeps the order in which it was appended, since here the position carries the
    // meaning: each instruction belongs to the label and function placed before it.
    for (const Instruction* instruction : functionCode_) {
        instruction->Write(writer);
    }

    // Must stay behind the last write, as the loops above read pooled objects. From here on,
    // instruction pointers held by callers are stale, also when the pools belong to the caller.
    instructionPool_->Reset();
    literalPool_->Reset();
    written_ = true;
    return output;
}

// Debug names and annotations.

Instruction* Module::Name(Instruction* target, std::string_view name) {
    // The target's id is read at writing, so a label or variable can be named before it is placed.
    // If it never gets an id, `Generate` fails. Naming a type names its shared id, and with it
    // every equal type that was not forced.
    Instruction* instruction = NewInstruction(Op::OpName, Instruction::InvalidId, nullptr);
    instruction->AddOperand(IOperand(target));
    instruction->AddOperand(IOperand(NewString(name)));
    debugNames_.push_back(instruction);
    return instruction;
}

// `member` is the zero-based position in the struct, written as a literal and not as the id of a
// constant.
Instruction* Module::MemberName(Instruction* type, LiteralInteger member, std::string_view name) {
    Instruction* instruction = NewInstruction(Op::OpMemberName, Instruction::InvalidId, nullptr);
    instruction->AddOperand(IOperand(type));
    instruction->AddOperand(IOperand(member));
    instruction->AddOperand(IOperand(NewString(name)));
    debugNames_.push_back(instruction);
    return instruction;
}

// Decorations without parameters. The instruction is listed at once, and the overload with a
// parameter relies on getting it back to extend it.
Instruction* Module::Decorate(Instruction* target, Enums::Decoration decoration) {
    Instruction* instruction = NewInstruction(Op::OpDecorate, Instruction::InvalidId, nullptr);
    instruction->AddOperand(IOperand(target));
    instruction->AddOperand(IOperand(LiteralInteger::FromEnum(decoration)));
    annotations_.push_back(instruction);
    return instruction;
}

// The annotation list holds a pointer to the instruction, so the parameter added after listing is
// still written. A binding number or a built-in is passed this way.
Instruction* Module::Decorate(Instruction* target, Enums::Decoration decoration, IOperand parameter) {
    Instruction* instruction = Decorate(target, decoration);
    instruction->AddOperand(parameter);
    return instruction;
}

// Decorates one member of a struct and leaves the others alone. Because the struct's id may be
// shared with an equal struct, force a separate id when the layouts are to differ.
Instruction* Module::MemberDecorate(Instruction* structureType, LiteralInteger member, Enums::Decoration decoration) {
    Instruction* instruction = NewInstruction(Op::OpMemberDecorate, Instruction::InvalidId, nullptr);
    instruction->AddOperand(IOperand(structureType));
    instruction->AddOperand(IOperand(member));
    instruction->AddOperand(IOperand(LiteralInteger::FromEnum(decoration)));
    annotations_.push_back(instruction);
    return instruction;
}

// The parameter has to come last, behind the decoration it belongs to; a member offset is a
// typical one.
Instruction* Module::MemberDecorate(Instruction* structureType, LiteralInteger member, Enums::Decoration decoration,
                                    IOperand parameter) {
    Instruction* instruction = MemberDecorate(structureType, member, decoration);
    instruction->AddOperand(parameter);
    return instruction;
}

// Types.

Instruction* Module::TypeVoid(bool forceIdAllocation) {
    // There are no operands to tell two void types apart, so each call that does not force an id
    // ends up with the same one.
    return NewType(Op::OpTypeVoid, {}, forceIdAllocation);
}

Instruction* Module::TypeBool(bool forceIdAllocation) {
    return NewType(Op::OpTypeBool, {}, forceIdAllocation);
}

// Width and signedness are literals, and literals of different kinds are unequal even when their
// values agree: Int32 32 and UInt32 32 do not match. Stick to one kind for a given type, so that
// equal types are recognised.
Instruction* Module::TypeInt(LiteralInteger width, LiteralInteger signedness, bool forceIdAllocation) {
    return NewType(Op::OpTypeInt, {width, signedness}, forceIdAllocation);
}

Instruction* Module::TypeFloat(LiteralInteger width, bool forceIdAllocation) {
    return NewType(Op::OpTypeFloat, {width}, forceIdAllocation);
}

// The component count is a literal here, whereas `TypeArray` takes its length as a constant
// instruction.
Instruction* Module::TypeVector(Instruction* componentType, LiteralInteger componentCount, bool forceIdAllocation) {
    return NewType(Op::OpTypeVector, {componentType, componentCount}, forceIdAllocation);
}

// Operand order is that of OpTypeImage, with the two enumerations turned into Int32 literals. Its
// seven operands go beyond the three inline slots. Any difference, for instance in `sampled` or in
// the format, makes another type with another id.
Instruction* Module::TypeImage(Instruction* sampledType, Enums::Dim dim, LiteralInteger depth, LiteralInteger arrayed,
                               LiteralInteger multisampled, LiteralInteger sampled, Enums::ImageFormat imageFormat,
                               bool forceIdAllocation) {
    return NewType(Op::OpTypeImage,
                   {sampledType, LiteralInteger::FromEnum(dim), depth, arrayed, multisampled, sampled,
                    LiteralInteger::FromEnum(imageFormat)},
                   forceIdAllocation);
}

Instruction* Module::TypeSampler(bool forceIdAllocation) {
    return NewType(Op::OpTypeSampler, {}, forceIdAllocation);
}

// Wraps an image type together with a sampler; the sampling builders need a value of such a type,
// while fetches, reads and writes take the plain image.
Instruction* Module::TypeSampledImage(Instruction* imageType, bool forceIdAllocation) {
    return NewType(Op::OpTypeSampledImage, {imageType}, forceIdAllocation);
}

// `length` is a constant instruction and must be bound before this call. Its id is then lower than
// that of the array type, which puts it first in the binary.
Instruction* Module::TypeArray(Instruction* elementType, Instruction* length, bool forceIdAllocation) {
    return NewType(Op::OpTypeArray, {elementType, length}, forceIdAllocation);
}

// No length operand: the size is known only at run time. SPIR-V allows such an array only as the
// last member of a struct.
Instruction* Module::TypeRuntimeArray(Instruction* elementType, bool forceIdAllocation) {
    return NewType(Op::OpTypeRuntimeArray, {elementType}, forceIdAllocation);
}

// The member list has any length, which the fixed list of `NewType` cannot take, so the same steps
// are spelled out: operands first, then the declaration. An empty list gives a struct without
// members.
Instruction* Module::TypeStruct(bool forceIdAllocation, Args<Instruction*> memberTypes) {
    Instruction* type = NewInstruction(Op::OpTypeStruct, Instruction::InvalidId, nullptr);
    type->AddOperand(memberTypes.AsSpan());
    AddTypeDeclaration(type, forceIdAllocation);
    return type;
}

// The storage class is part of the type, so a pointer to float in one class and a pointer to float
// in another are two types. A variable must use the class of its pointer type.
Instruction* Module::TypePointer(Enums::StorageClass storageClass, Instruction* type, bool forceIdAllocation) {
    return NewType(Op::OpTypePointer, {LiteralInteger::FromEnum(storageClass), type}, forceIdAllocation);
}

// The return type comes first and is always present, the void type standing for no result; the
// parameter types follow in call order.
Instruction* Module::TypeFunction(Instruction* returnType, Args<Instruction*> parameterTypes, bool forceIdAllocation) {
    Instruction* type = NewInstruction(Op::OpTypeFunction, Instruction::InvalidId, nullptr);
    type->AddOperand(IOperand(returnType));
    type->AddOperand(parameterTypes.AsSpan());
    AddTypeDeclaration(type, forceIdAllocation);
    return type;
}

// Constants.

Instruction* Module::Constant(Instruction* resultType, LiteralInteger value) {
    // The literal brings its own word count: one for a float or a 32-bit integer, two for a
    // double. It has to suit the width of `resultType`, which is not checked here.
    Instruction* constant = NewInstruction(Op::OpConstant, Instruction::InvalidId, resultType);
    constant->AddOperand(IOperand(value));
    AddConstant(constant);
    return constant;
}

// The constituents must be constants that already have ids, one for each component or member of
// `resultType`. Equal composites share an id just like scalar constants.
Instruction* Module::ConstantComposite(Instruction* resultType, Args<Instruction*> constituents) {
    Instruction* constant = NewInstruction(Op::OpConstantComposite, Instruction::InvalidId, resultType);
    constant->AddOperand(constituents.AsSpan());
    AddConstant(constant);
    return constant;
}

// The value lies in the opcode, so there is no operand; `resultType` should be the bool type.
Instruction* Module::ConstantTrue(Instruction* resultType) {
    Instruction* constant = NewInstruction(Op::OpConstantTrue, Instruction::InvalidId, resultType);
    AddConstant(constant);
    return constant;
}

Instruction* Module::ConstantFalse(Instruction* resultType) {
    Instruction* constant = NewInstruction(Op::OpConstantFalse, Instruction::InvalidId, resultType);
    AddConstant(constant);
    return constant;
}

// Instructions the caller places.

Instruction* Module::Function(Instruction* resultType, Enums::FunctionControlMask functionControl,
                              Instruction* functionType) {
    // A function gets its id right here, unlike labels and variables, so calls and entry points
    // can refer to it at any time. It appears in the binary only after `AddFunction`. `resultType`
    // must be the return type named in `functionType`.
    std::uint32_t id = NextId();
    Instruction* function = NewInstruction(Op::OpFunction, id, resultType);
    function->AddOperand(IOperand(LiteralInteger::FromEnum(functionControl)));
    function->AddOperand(IOperand(functionType));
    return function;
}

Instruction* Module::Variable(Instruction* pointerType, Enums::StorageClass storageClass) {
    // A variable uses up an id here, but only the one it gets when placed is its own: until then
    // it stays unbound, so that a variable that is used but never placed fails the write instead
    // of naming an id that nothing defines.
    NextId();
    // Placing it with `AddLocalVariable` or `AddGlobalVariable` gives the real id. If the counter
    // stood at 20, the call above used up 20, and a variable placed straight away gets 21. The gap
    // is harmless, since ids need not be contiguous.
    Instruction* variable = NewInstruction(Op::OpVariable, Instruction::InvalidId, pointerType);
    variable->AddOperand(IOperand(LiteralInteger::FromEnum(storageClass)));
    return variable;
}

// Returned unbound, so that forward branches and merges can point at a block that does not exist
// yet. `AddLabel` must place it before `Generate`, or writing a reference to it fails for want of
// an id.
Instruction* Module::Label() {
    return NewInstruction(Op::OpLabel, Instruction::InvalidId, nullptr);
}

// Function code: memory, calls and composites.

Instruction* Module::FunctionParameter(Instruction* resultType) {
    // Call once for each parameter of the function type, in that order, after `AddFunction` and
    // before the first label.
    return AppendCode(Op::OpFunctionParameter, resultType, {});
}

// For a function that returns nothing, pass the void type and not null: OpFunctionCall has a
// result id in any case, and a null type would leave it out. The arguments follow the function's
// id in parameter order.
Instruction* Module::FunctionCall(Instruction* resultType, Instruction* function, Args<Instruction*> arguments) {
    Instruction* call = AppendCode(Op::OpFunctionCall, resultType, {function});
    call->AddOperand(arguments.AsSpan());
    return call;
}

Instruction* Module::Load(Instruction* resultType, Instruction* pointer) {
    return AppendCode(Op::OpLoad, resultType, {pointer});
}

// Has no result, hence the null type; the pointer comes before the value that is stored.
Instruction* Module::Store(Instruction* pointer, Instruction* object) {
    return AppendCode(Op::OpStore, nullptr, {pointer, object});
}

// Indexes are ids, in practice constants or computed values, and not literals as in
// `CompositeExtract`. `resultType` is a pointer to the selected part, in the storage class of
// `base`.
Instruction* Module::AccessChain(Instruction* resultType, Instruction* base, Instruction* index) {
    return AppendCode(Op::OpAccessChain, resultType, {base, index});
}

Instruction* Module::AccessChain(Instruction* resultType, Instruction* base, Instruction* index1, Instruction* index2) {
    return AppendCode(Op::OpAccessChain, resultType, {base, index1, index2});
}

Instruction* Module::AccessChain(Instruction* resultType, Instruction* base, Instruction* index1, Instruction* index2,
                                 Instruction* index3) {
    return AppendCode(Op::OpAccessChain, resultType, {base, index1, index2, index3});
}

// For chains of any depth. The chain is already in the function code when the indexes are added,
// and nothing reads it before `Generate`.
Instruction* Module::AccessChain(Instruction* resultType, Instruction* base, Args<Instruction*> indexes) {
    Instruction* chain = AppendCode(Op::OpAccessChain, resultType, {base});
    chain->AddOperand(indexes.AsSpan());
    return chain;
}

// For an index known only at run time; `CompositeExtract` needs its index fixed while the module
// is built.
Instruction* Module::VectorExtractDynamic(Instruction* resultType, Instruction* vector, Instruction* index) {
    return AppendCode(Op::OpVectorExtractDynamic, resultType, {vector, index});
}

// Component numbers run through both vectors in sequence: with two vectors of four, 0 to 3 pick
// from `vector1` and 4 to 7 from `vector2`. The result has as many components as there are
// numbers.
Instruction* Module::VectorShuffle(Instruction* resultType, Instruction* vector1, Instruction* vector2,
                                   Args<LiteralInteger> components) {
    Instruction* shuffle = AppendCode(Op::OpVectorShuffle, resultType, {vector1, vector2});
    shuffle->AddOperand(components.AsSpan());
    return shuffle;
}

// The constituents must fill `resultType` exactly; for a vector they may be scalars and smaller
// vectors mixed.
Instruction* Module::CompositeConstruct(Instruction* resultType, Args<Instruction*> constituents) {
    Instruction* composite = AppendCode(Op::OpCompositeConstruct, resultType, {});
    composite->AddOperand(constituents.AsSpan());
    return composite;
}

// Literal indexes lead from the outside inwards: 1, 2 means element 2 of member 1.
Instruction* Module::CompositeExtract(Instruction* resultType, Instruction* composite, Args<LiteralInteger> indexes) {
    Instruction* extract = AppendCode(Op::OpCompositeExtract, resultType, {composite});
    extract->AddOperand(indexes.AsSpan());
    return extract;
}

// Replaces `count` bits of `base`, starting at bit `offset`, by the low bits of `insert`.
// Inserting 0xAB into 0 at offset 8 with count 8 gives 0xAB00.
Instruction* Module::BitFieldInsert(Instruction* resultType, Instruction* base, Instruction* insert,
                                    Instruction* offset, Instruction* count) {
    return AppendCode(Op::OpBitFieldInsert, resultType, {base, insert, offset, count});
}

// Fills the upper bits with the field's top bit: offset 4 and count 4 on 0xF0 read the bits 1111
// and give -1.
Instruction* Module::BitFieldSExtract(Instruction* resultType, Instruction* base, Instruction* offset,
                                      Instruction* count) {
    return AppendCode(Op::OpBitFieldSExtract, resultType, {base, offset, count});
}

// Fills the upper bits with zeros, so the same field as in the signed form gives 15.
Instruction* Module::BitFieldUExtract(Instruction* resultType, Instruction* base, Instruction* offset,
                                      Instruction* count) {
    return AppendCode(Op::OpBitFieldUExtract, resultType, {base, offset, count});
}

// Yields `object1` when the condition is true. Both are plain values computed beforehand, so this
// does not skip any work the way a branch does.
Instruction* Module::Select(Instruction* resultType, Instruction* condition, Instruction* object1,
                            Instruction* object2) {
    return AppendCode(Op::OpSelect, resultType, {condition, object1, object2});
}

// `parents` alternates between a value and the label of the block it comes from. A phi must stand
// at the start of its block, so append it right after the label. For a loop, a value that is
// computed later can be added to the returned instruction afterwards.
Instruction* Module::Phi(Instruction* resultType, Args<Instruction*> parents) {
    Instruction* phi = AppendCode(Op::OpPhi, resultType, {});
    phi->AddOperand(parents.AsSpan());
    return phi;
}

// `value` comes before `comparator`: memory receives `value` if it held `comparator`. The result
// is the old content either way. `equal` and `unequal` are the memory semantics for the two
// outcomes, and like `memory` they are ids of constants.
Instruction* Module::AtomicCompareExchange(Instruction* resultType, Instruction* pointer, Instruction* memory,
                                           Instruction* equal, Instruction* unequal, Instruction* value,
                                           Instruction* comparator) {
    return AppendCode(Op::OpAtomicCompareExchange, resultType, {pointer, memory, equal, unequal, value, comparator});
}

// The result is the value before the increment. There is no value operand, as the step is one.
Instruction* Module::AtomicIIncrement(Instruction* resultType, Instruction* pointer, Instruction* memory,
                                      Instruction* semantics) {
    return AppendCode(Op::OpAtomicIIncrement, resultType, {pointer, memory, semantics});
}

Instruction* Module::AtomicIDecrement(Instruction* resultType, Instruction* pointer, Instruction* memory,
                                      Instruction* semantics) {
    return AppendCode(Op::OpAtomicIDecrement, resultType, {pointer, memory, semantics});
}

// Images.

Instruction* Module::SampledImage(Instruction* resultType, Instruction* image, Instruction* sampler) {
    // Pairs an image with a sampler for the sampling builders. SPIR-V requires the result to be
    // used in the block that makes it, so build it next to its use and do not keep it across
    // labels.
    return AppendCode(Op::OpSampledImage, resultType, {image, sampler});
}

// The way back from a combined image to the plain one, which fetches and size queries ask for.
Instruction* Module::Image(Instruction* resultType, Instruction* sampledImage) {
    return AppendCode(Op::OpImage, resultType, {sampledImage});
}

// Makes a pointer to one texel for the atomic builders. `image` is a pointer to the image and not
// a loaded image, and `sample` must be the constant 0 when the image is not multisampled.
Instruction* Module::ImageTexelPointer(Instruction* resultType, Instruction* image, Instruction* coordinate,
                                       Instruction* sample) {
    return AppendCode(Op::OpImageTexelPointer, resultType, {image, coordinate, sample});
}

// Built by hand and not through `AppendCode`, because `AppendWithImageOperands` does the
// appending; both together would put the instruction into the code twice.
Instruction* Module::ImageSampleImplicitLod(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate,
                                            Enums::ImageOperandsMask imageOperands, Args<IOperand> operands) {
    std::uint32_t id = NextId();
    Instruction* instruction = NewInstruction(Op::OpImageSampleImplicitLod, id, resultType);
    instruction->AddOperand(IOperand(sampledImage));
    instruction->AddOperand(IOperand(coordinate));
    return AppendWithImageOperands(instruction, imageOperands, operands);
}

// Cannot share `AppendWithImageOperands`, which drops the mask word when there are no image
// operands.
Instruction* Module::ImageSampleExplicitLod(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate,
                                            Enums::ImageOperandsMask imageOperands, Args<IOperand> operands) {
    std::uint32_t id = NextId();
    Instruction* instruction = NewInstruction(Op::OpImageSampleExplicitLod, id, resultType);
    instruction->AddOperand(IOperand(sampledImage));
    instruction->AddOperand(IOperand(coordinate));
    // The explicit forms require image operands, so the mask word is always there.
    instruction->AddOperand(IOperand(LiteralInteger::FromEnum(imageOperands)));
    // With an absent mask the word is still there, but operands passed along with it are ignored.
    if (imageOperands != ImageOperandsAbsent) {
        instruction->AddOperand(operands.AsSpan());
    }
    functionCode_.push_back(instruction);
    return instruction;
}

// The depth reference comes straight after the coordinate and before the mask. The result is the
// comparison outcome, a scalar and not a vector of four.
Instruction* Module::ImageSampleDrefImplicitLod(Instruction* resultType, Instruction* sampledImage,
                                                Instruction* coordinate, Instruction* depthReference,
                                                Enums::ImageOperandsMask imageOperands, Args<IOperand> operands) {
    std::uint32_t id = NextId();
    Instruction* instruction = NewInstruction(Op::OpImageSampleDrefImplicitLod, id, resultType);
    instruction->AddOperand(IOperand(sampledImage));
    instruction->AddOperand(IOperand(coordinate));
    instruction->AddOperand(IOperand(depthReference));
    return AppendWithImageOperands(instruction, imageOperands, operands);
}

// Combines the two variations: a depth reference after the coordinate, and a mask word that is
// written in every case.
Instruction* Module::ImageSampleDrefExplicitLod(Instruction* resultType, Instruction* sampledImage,
                                                Instruction* coordinate, Instruction* depthReference,
                                                Enums::ImageOperandsMask imageOperands, Args<IOperand> operands) {
    std::uint32_t id = NextId();
    Instruction* instruction = NewInstruction(Op::OpImageSampleDrefExplicitLod, id, resultType);
    instruction->AddOperand(IOperand(sampledImage));
    instruction->AddOperand(IOperand(coordinate));
    instruction->AddOperand(IOperand(depthReference));
    instruction->AddOperand(IOperand(LiteralInteger::FromEnum(imageOperands)));
    if (imageOperands != ImageOperandsAbsent) {
        instruction->AddOperand(operands.AsSpan());
    }
    functionCode_.push_back(instruction);
    return instruction;
}

// Reads one texel without a sampler, so it takes a plain image and integer coordinates. A level of
// detail, if needed, goes in through the image operands.
Instruction* Module::ImageFetch(Instruction* resultType, Instruction* image, Instruction* coordinate,
                                Enums::ImageOperandsMask imageOperands, Args<IOperand> operands) {
    std::uint32_t id = NextId();
    Instruction* instruction = NewInstruction(Op::OpImageFetch, id, resultType);
    instruction->AddOperand(IOperand(image));
    instruction->AddOperand(IOperand(coordinate));
    return AppendWithImageOperands(instruction, imageOperands, operands);
}

// Collects one component from the four texels that would be used for filtering. `component` is the
// id of a constant from 0 to 3 and comes before the mask.
Instruction* Module::ImageGather(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate,
                                 Instruction* component, Enums::ImageOperandsMask imageOperands,
                                 Args<IOperand> operands) {
    std::uint32_t id = NextId();
    Instruction* instruction = NewInstruction(Op::OpImageGather, id, resultType);
    instruction->AddOperand(IOperand(sampledImage));
    instruction->AddOperand(IOperand(coordinate));
    instruction->AddOperand(IOperand(component));
    return AppendWithImageOperands(instruction, imageOperands, operands);
}

// Compares each of the four texels with the depth reference, so that operand takes the place the
// component has in `ImageGather`.
Instruction* Module::ImageDrefGather(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate,
                                     Instruction* depthReference, Enums::ImageOperandsMask imageOperands,
                                     Args<IOperand> operands) {
    std::uint32_t id = NextId();
    Instruction* instruction = NewInstruction(Op::OpImageDrefGather, id, resultType);
    instruction->AddOperand(IOperand(sampledImage));
    instruction->AddOperand(IOperand(coordinate));
    instruction->AddOperand(IOperand(depthReference));
    return AppendWithImageOperands(instruction, imageOperands, operands);
}

// Other than in `ImageFetch`, the mask word is written whatever its value, and `operands` is added
// without looking at the mask. The two must agree: pass no operands with an absent mask.
Instruction* Module::ImageRead(Instruction* resultType, Instruction* image, Instruction* coordinate,
                               Enums::ImageOperandsMask imageOperands, Args<IOperand> operands) {
    Instruction* instruction =
        AppendCode(Op::OpImageRead, resultType, {image, coordinate, LiteralInteger::FromEnum(imageOperands)});
    instruction->AddOperand(operands.AsSpan());
    return instruction;
}

// Has no result. Mask and operands are treated as in `ImageRead`, behind the texel.
Instruction* Module::ImageWrite(Instruction* image, Instruction* coordinate, Instruction* texel,
                                Enums::ImageOperandsMask imageOperands, Args<IOperand> operands) {
    Instruction* instruction =
        AppendCode(Op::OpImageWrite, nullptr, {image, coordinate, texel, LiteralInteger::FromEnum(imageOperands)});
    instruction->AddOperand(operands.AsSpan());
    return instruction;
}

// For images with mip levels; `ImageQuerySize` is for those without, such as storage images, and
// has no level operand.
Instruction* Module::ImageQuerySizeLod(Instruction* resultType, Instruction* image, Instruction* levelOfDetail) {
    return AppendCode(Op::OpImageQuerySizeLod, resultType, {image, levelOfDetail});
}

Instruction* Module::ImageQuerySize(Instruction* resultType, Instruction* image) {
    return AppendCode(Op::OpImageQuerySize, resultType, {image});
}

// Needs the combined image and a coordinate, because the level depends on the sampler and on how
// the coordinate changes between neighbouring pixels.
Instruction* Module::ImageQueryLod(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate) {
    return AppendCode(Op::OpImageQueryLod, resultType, {sampledImage, coordinate});
}

Instruction* Module::ImageQueryLevels(Instruction* resultType, Instruction* image) {
    return AppendCode(Op::OpImageQueryLevels, resultType, {image});
}

Instruction* Module::ImageQuerySamples(Instruction* resultType, Instruction* image) {
    return AppendCode(Op::OpImageQuerySamples, resultType, {image});
}

// Control flow and barriers.

Instruction* Module::LoopMerge(Instruction* mergeBlock, Instruction* continueTarget,
                               Enums::LoopControlMask loopControl) {
    // Must be the second-to-last instruction of the loop's header block, so append the branch
    // right after it. Both labels may still be unplaced.
    return AppendCode(Op::OpLoopMerge, nullptr, {mergeBlock, continueTarget, LiteralInteger::FromEnum(loopControl)});
}

// Belongs directly before the `BranchConditional` or `Switch` that splits the flow. `mergeBlock`
// is where the paths meet again.
Instruction* Module::SelectionMerge(Instruction* mergeBlock, Enums::SelectionControlMask selectionControl) {
    return AppendCode(Op::OpSelectionMerge, nullptr, {mergeBlock, LiteralInteger::FromEnum(selectionControl)});
}

// Ends the current block; SPIR-V allows nothing more in it, so the next thing appended should be a
// label or the end of the function. `currentLabel_` stays as it is until a label is placed.
Instruction* Module::Branch(Instruction* targetLabel) {
    return AppendCode(Op::OpBranch, nullptr, {targetLabel});
}

// Weights are optional: either none, or two literals, the first for the true label.
Instruction* Module::BranchConditional(Instruction* condition, Instruction* trueLabel, Instruction* falseLabel,
                                       Args<LiteralInteger> branchWeights) {
    Instruction* branch = AppendCode(Op::OpBranchConditional, nullptr, {condition, trueLabel, falseLabel});
    branch->AddOperand(branchWeights.AsSpan());
    return branch;
}

// `targets` alternates between a case literal and its label, after the default label. Each literal
// must take as many words as the selector's type, or the reader would mistake half a literal for a
// label.
Instruction* Module::Switch(Instruction* selector, Instruction* defaultLabel, Args<IOperand> targets) {
    Instruction* instruction = AppendCode(Op::OpSwitch, nullptr, {selector, defaultLabel});
    instruction->AddOperand(targets.AsSpan());
    return instruction;
}

Instruction* Module::ReturnValue(Instruction* value) {
    return AppendCode(Op::OpReturnValue, nullptr, {value});
}

// Scopes and semantics are ids of constants, not literals. The invocations in `executionScope`
// wait for each other here, which `MemoryBarrier` does not make them do.
Instruction* Module::ControlBarrier(Instruction* executionScope, Instruction* memoryScope, Instruction* semantics) {
    return AppendCode(Op::OpControlBarrier, nullptr, {executionScope, memoryScope, semantics});
}

Instruction* Module::MemoryBarrier(Instruction* memoryScope, Instruction* semantics) {
    return AppendCode(Op::OpMemoryBarrier, nullptr, {memoryScope, semantics});
}

// Same-shaped instructions.

Instruction* Module::ConvertFToU(Instruction* resultType, Instruction* value) {
    // Drops the fraction, so 3.7 becomes 3. `resultType` sets the width and the number of
    // components; values that do not fit it give an undefined result.
    return AppendCode(Op::OpConvertFToU, resultType, {value});
}

Instruction* Module::ConvertFToS(Instruction* resultType, Instruction* value) {
    return AppendCode(Op::OpConvertFToS, resultType, {value});
}

Instruction* Module::ConvertSToF(Instruction* resultType, Instruction* value) {
    return AppendCode(Op::OpConvertSToF, resultType, {value});
}

Instruction* Module::ConvertUToF(Instruction* resultType, Instruction* value) {
    return AppendCode(Op::OpConvertUToF, resultType, {value});
}

// Changes only the width of a float, for example from 32 to 64 bits.
Instruction* Module::FConvert(Instruction* resultType, Instruction* value) {
    return AppendCode(Op::OpFConvert, resultType, {value});
}

// Keeps the bits and changes the type: 1.0 as a 32-bit float becomes 0x3F800000, where a
// conversion would give 1.
Instruction* Module::Bitcast(Instruction* resultType, Instruction* value) {
    return AppendCode(Op::OpBitcast, resultType, {value});
}

Instruction* Module::SNegate(Instruction* resultType, Instruction* value) {
    return AppendCode(Op::OpSNegate, resultType, {value});
}

Instruction* Module::FNegate(Instruction* resultType, Instruction* value) {
    return AppendCode(Op::OpFNegate, resultType, {value});
}

// Flips every bit of an integer; for a bool use `LogicalNot`.
Instruction* Module::Not(Instruction* resultType, Instruction* value) {
    return AppendCode(Op::OpNot, resultType, {value});
}

Instruction* Module::BitReverse(Instruction* resultType, Instruction* value) {
    return AppendCode(Op::OpBitReverse, resultType, {value});
}

Instruction* Module::BitCount(Instruction* resultType, Instruction* value) {
    return AppendCode(Op::OpBitCount, resultType, {value});
}

Instruction* Module::IsNan(Instruction* resultType, Instruction* value) {
    return AppendCode(Op::OpIsNan, resultType, {value});
}

Instruction* Module::LogicalNot(Instruction* resultType, Instruction* value) {
    return AppendCode(Op::OpLogicalNot, resultType, {value});
}

// How finely the derivative is taken is left to the implementation. The `Fine` variants ask for a
// value per pixel pair, at the price of an extra capability.
Instruction* Module::DPdx(Instruction* resultType, Instruction* value) {
    return AppendCode(Op::OpDPdx, resultType, {value});
}

Instruction* Module::DPdy(Instruction* resultType, Instruction* value) {
    return AppendCode(Op::OpDPdy, resultType, {value});
}

Instruction* Module::DPdxFine(Instruction* resultType, Instruction* value) {
    return AppendCode(Op::OpDPdxFine, resultType, {value});
}

Instruction* Module::DPdyFine(Instruction* resultType, Instruction* value) {
    return AppendCode(Op::OpDPdyFine, resultType, {value});
}

// Integers wrap around, so one opcode serves signed and unsigned operands. The same goes for
// `ISub` and `IMul`, while division and comparison need to know the sign.
Instruction* Module::IAdd(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpIAdd, resultType, {operand1, operand2});
}

Instruction* Module::FAdd(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpFAdd, resultType, {operand1, operand2});
}

Instruction* Module::ISub(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpISub, resultType, {operand1, operand2});
}

Instruction* Module::FSub(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpFSub, resultType, {operand1, operand2});
}

Instruction* Module::IMul(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpIMul, resultType, {operand1, operand2});
}

Instruction* Module::FMul(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpFMul, resultType, {operand1, operand2});
}

Instruction* Module::SDiv(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpSDiv, resultType, {operand1, operand2});
}

Instruction* Module::FDiv(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpFDiv, resultType, {operand1, operand2});
}

// The result takes the sign of `operand2`: -1 modulo 3 gives 2, not -1.
Instruction* Module::FMod(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpFMod, resultType, {operand1, operand2});
}

// `resultType` is a struct of two equal integers, the low half first and the high half second.
// 0xFFFFFFFF times 2 gives low 0xFFFFFFFE and high 1; read them with `CompositeExtract`.
Instruction* Module::UMulExtended(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpUMulExtended, resultType, {operand1, operand2});
}

// Differs from the unsigned form in the high half: 0xFFFFFFFF is -1 here, and times 2 it gives low
// 0xFFFFFFFE and high 0xFFFFFFFF.
Instruction* Module::SMulExtended(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpSMulExtended, resultType, {operand1, operand2});
}

// Shifts zeros in from the top: 0x80000000 by 4 gives 0x08000000, while the arithmetic shift
// repeats the sign bit and gives 0xF8000000. In both, a shift by the full width or more is
// undefined.
Instruction* Module::ShiftRightLogical(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpShiftRightLogical, resultType, {operand1, operand2});
}

Instruction* Module::ShiftRightArithmetic(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpShiftRightArithmetic, resultType, {operand1, operand2});
}

Instruction* Module::ShiftLeftLogical(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpShiftLeftLogical, resultType, {operand1, operand2});
}

Instruction* Module::BitwiseOr(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpBitwiseOr, resultType, {operand1, operand2});
}

Instruction* Module::BitwiseXor(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpBitwiseXor, resultType, {operand1, operand2});
}

Instruction* Module::BitwiseAnd(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpBitwiseAnd, resultType, {operand1, operand2});
}

// On bools this is an exclusive or. The logical builders take bools, and the bitwise ones above
// take integers.
Instruction* Module::LogicalNotEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpLogicalNotEqual, resultType, {operand1, operand2});
}

Instruction* Module::LogicalOr(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpLogicalOr, resultType, {operand1, operand2});
}

Instruction* Module::LogicalAnd(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpLogicalAnd, resultType, {operand1, operand2});
}

Instruction* Module::IEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpIEqual, resultType, {operand1, operand2});
}

Instruction* Module::INotEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpINotEqual, resultType, {operand1, operand2});
}

// The opcode and not the operand type decides how the bits are read: 0xFFFFFFFF is greater than 1
// here, but as the signed value -1 it is not.
Instruction* Module::UGreaterThan(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpUGreaterThan, resultType, {operand1, operand2});
}

Instruction* Module::SGreaterThan(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpSGreaterThan, resultType, {operand1, operand2});
}

Instruction* Module::UGreaterThanEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpUGreaterThanEqual, resultType, {operand1, operand2});
}

Instruction* Module::SGreaterThanEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpSGreaterThanEqual, resultType, {operand1, operand2});
}

Instruction* Module::ULessThan(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpULessThan, resultType, {operand1, operand2});
}

Instruction* Module::SLessThan(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpSLessThan, resultType, {operand1, operand2});
}

Instruction* Module::ULessThanEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpULessThanEqual, resultType, {operand1, operand2});
}

Instruction* Module::SLessThanEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpSLessThanEqual, resultType, {operand1, operand2});
}

// Ordered comparisons are false as soon as one operand is NaN. So `FOrdNotEqual` is false for NaN
// too, and negating `FOrdLessThan` is not the same as `FOrdGreaterThanEqual`.
Instruction* Module::FOrdEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpFOrdEqual, resultType, {operand1, operand2});
}

Instruction* Module::FOrdNotEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpFOrdNotEqual, resultType, {operand1, operand2});
}

Instruction* Module::FOrdLessThan(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpFOrdLessThan, resultType, {operand1, operand2});
}

Instruction* Module::FOrdGreaterThan(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpFOrdGreaterThan, resultType, {operand1, operand2});
}

Instruction* Module::FOrdLessThanEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpFOrdLessThanEqual, resultType, {operand1, operand2});
}

Instruction* Module::FOrdGreaterThanEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2) {
    return AppendCode(Op::OpFOrdGreaterThanEqual, resultType, {operand1, operand2});
}

// This and the atomics below put the value last and return what the memory held before the
// operation, not the new content.
Instruction* Module::AtomicExchange(Instruction* resultType, Instruction* pointer, Instruction* memory,
                                    Instruction* semantics, Instruction* value) {
    return AppendCode(Op::OpAtomicExchange, resultType, {pointer, memory, semantics, value});
}

Instruction* Module::AtomicIAdd(Instruction* resultType, Instruction* pointer, Instruction* memory,
                                Instruction* semantics, Instruction* value) {
    return AppendCode(Op::OpAtomicIAdd, resultType, {pointer, memory, semantics, value});
}

// Signed and unsigned minimum differ for values with the top bit set: between 0xFFFFFFFF and 1,
// this one keeps 0xFFFFFFFF, which is -1, and `AtomicUMin` keeps 1.
Instruction* Module::AtomicSMin(Instruction* resultType, Instruction* pointer, Instruction* memory,
                                Instruction* semantics, Instruction* value) {
    return AppendCode(Op::OpAtomicSMin, resultType, {pointer, memory, semantics, value});
}

Instruction* Module::AtomicUMin(Instruction* resultType, Instruction* pointer, Instruction* memory,
                                Instruction* semantics, Instruction* value) {
    return AppendCode(Op::OpAtomicUMin, resultType, {pointer, memory, semantics, value});
}

Instruction* Module::AtomicSMax(Instruction* resultType, Instruction* pointer, Instruction* memory,
                                Instruction* semantics, Instruction* value) {
    return AppendCode(Op::OpAtomicSMax, resultType, {pointer, memory, semantics, value});
}

Instruction* Module::AtomicUMax(Instruction* resultType, Instruction* pointer, Instruction* memory,
                                Instruction* semantics, Instruction* value) {
    return AppendCode(Op::OpAtomicUMax, resultType, {pointer, memory, semantics, value});
}

Instruction* Module::AtomicAnd(Instruction* resultType, Instruction* pointer, Instruction* memory,
                               Instruction* semantics, Instruction* value) {
    return AppendCode(Op::OpAtomicAnd, resultType, {pointer, memory, semantics, value});
}

Instruction* Module::AtomicOr(Instruction* resultType, Instruction* pointer, Instruction* memory,
                              Instruction* semantics, Instruction* value) {
    return AppendCode(Op::OpAtomicOr, resultType, {pointer, memory, semantics, value});
}

Instruction* Module::AtomicXor(Instruction* resultType, Instruction* pointer, Instruction* memory,
                               Instruction* semantics, Instruction* value) {
    return AppendCode(Op::OpAtomicXor, resultType, {pointer, memory, semantics, value});
}

// The group operations start with the scope, given as the id of a constant. Each of them needs its
// capability, which the caller declares through `AddCapability`.
Instruction* Module::GroupNonUniformAll(Instruction* resultType, Instruction* executionScope, Instruction* value) {
    return AppendCode(Op::OpGroupNonUniformAll, resultType, {executionScope, value});
}

Instruction* Module::GroupNonUniformAny(Instruction* resultType, Instruction* executionScope, Instruction* value) {
    return AppendCode(Op::OpGroupNonUniformAny, resultType, {executionScope, value});
}

Instruction* Module::GroupNonUniformAllEqual(Instruction* resultType, Instruction* executionScope, Instruction* value) {
    return AppendCode(Op::OpGroupNonUniformAllEqual, resultType, {executionScope, value});
}

// The result is a vector of four 32-bit words with one bit for each invocation, set where `value`
// is true.
Instruction* Module::GroupNonUniformBallot(Instruction* resultType, Instruction* executionScope, Instruction* value) {
    return AppendCode(Op::OpGroupNonUniformBallot, resultType, {executionScope, value});
}

// The four shuffles differ in how `invocation` selects the source. For invocation 5 and an operand
// of 1, this one reads from 1, the xor form from 4, the up form from 4 and the down form from 6.
Instruction* Module::GroupNonUniformShuffle(Instruction* resultType, Instruction* executionScope, Instruction* value,
                                            Instruction* invocation) {
    return AppendCode(Op::OpGroupNonUniformShuffle, resultType, {executionScope, value, invocation});
}

Instruction* Module::GroupNonUniformShuffleXor(Instruction* resultType, Instruction* executionScope, Instruction* value,
                                               Instruction* invocation) {
    return AppendCode(Op::OpGroupNonUniformShuffleXor, resultType, {executionScope, value, invocation});
}

Instruction* Module::GroupNonUniformShuffleUp(Instruction* resultType, Instruction* executionScope, Instruction* value,
                                              Instruction* invocation) {
    return AppendCode(Op::OpGroupNonUniformShuffleUp, resultType, {executionScope, value, invocation});
}

Instruction* Module::GroupNonUniformShuffleDown(Instruction* resultType, Instruction* executionScope,
                                                Instruction* value, Instruction* invocation) {
    return AppendCode(Op::OpGroupNonUniformShuffleDown, resultType, {executionScope, value, invocation});
}

// Ends the block of a function without a result; use `ReturnValue` where there is one.
// `FunctionEnd` is still needed after the last block.
Instruction* Module::Return() {
    return AppendCode(Op::OpReturn, nullptr, {});
}

Instruction* Module::Kill() {
    return AppendCode(Op::OpKill, nullptr, {});
}

// Ends a block that control never reaches, since each block needs a closing instruction even then.
Instruction* Module::Unreachable() {
    return AppendCode(Op::OpUnreachable, nullptr, {});
}

Instruction* Module::EmitVertex() {
    return AppendCode(Op::OpEmitVertex, nullptr, {});
}

Instruction* Module::EndPrimitive() {
    return AppendCode(Op::OpEndPrimitive, nullptr, {});
}

// `stream` is the id of a constant. The variants without it are for geometry shaders with a single
// output stream.
Instruction* Module::EmitStreamVertex(Instruction* stream) {
    return AppendCode(Op::OpEmitStreamVertex, nullptr, {stream});
}

Instruction* Module::EndStreamPrimitive(Instruction* stream) {
    return AppendCode(Op::OpEndStreamPrimitive, nullptr, {stream});
}

// Closes what `AddFunction` opened. Without it, the next function would start inside this one.
Instruction* Module::FunctionEnd() {
    return AppendCode(Op::OpFunctionEnd, nullptr, {});
}

// Pairs with `EndInvocationInterlockEXT` around the critical section. The capability, extension
// and execution mode it depends on are for the caller to add.
Instruction* Module::BeginInvocationInterlockEXT() {
    return AppendCode(Op::OpBeginInvocationInterlockEXT, nullptr, {});
}

Instruction* Module::EndInvocationInterlockEXT() {
    return AppendCode(Op::OpEndInvocationInterlockEXT, nullptr, {});
}

// Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
Instruction* Module::GlslRoundEven(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450RoundEven, {value});
}

// Cuts towards zero, so -1.5 gives -1, where `GlslFloor` gives -2.
Instruction* Module::GlslTrunc(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450Trunc, {value});
}

Instruction* Module::GlslFAbs(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450FAbs, {value});
}

Instruction* Module::GlslSAbs(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450SAbs, {value});
}

Instruction* Module::GlslFloor(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450Floor, {value});
}

Instruction* Module::GlslCeil(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450Ceil, {value});
}

Instruction* Module::GlslSin(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450Sin, {value});
}

Instruction* Module::GlslCos(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450Cos, {value});
}

Instruction* Module::GlslExp2(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450Exp2, {value});
}

Instruction* Module::GlslLog2(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450Log2, {value});
}

Instruction* Module::GlslSqrt(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450Sqrt, {value});
}

Instruction* Module::GlslInverseSqrt(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450InverseSqrt, {value});
}

// The first component goes into the low 16 bits: (1.0, 0.0) packs to 0x00003C00. Unpacking uses
// the same order.
Instruction* Module::GlslPackHalf2x16(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450PackHalf2x16, {value});
}

// Joins two 32-bit words to a double, the first being the low one.
Instruction* Module::GlslPackDouble2x32(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450PackDouble2x32, {value});
}

Instruction* Module::GlslUnpackHalf2x16(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450UnpackHalf2x16, {value});
}

Instruction* Module::GlslUnpackDouble2x32(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450UnpackDouble2x32, {value});
}

// Gives the position of the lowest set bit, 3 for 0x28, and -1 for zero.
Instruction* Module::GlslFindILsb(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450FindILsb, {value});
}

// For a negative number it looks for the highest zero bit, so -2 gives 0; both 0 and -1 give -1.
Instruction* Module::GlslFindSMsb(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450FindSMsb, {value});
}

Instruction* Module::GlslFindUMsb(Instruction* resultType, Instruction* value) {
    return GlslCall(resultType, GLSLstd450FindUMsb, {value});
}

// Which operand comes back when one is NaN is undefined; `GlslNMin` and `GlslNMax` return the
// other one.
Instruction* Module::GlslFMin(Instruction* resultType, Instruction* x, Instruction* y) {
    return GlslCall(resultType, GLSLstd450FMin, {x, y});
}

Instruction* Module::GlslUMin(Instruction* resultType, Instruction* x, Instruction* y) {
    return GlslCall(resultType, GLSLstd450UMin, {x, y});
}

Instruction* Module::GlslSMin(Instruction* resultType, Instruction* x, Instruction* y) {
    return GlslCall(resultType, GLSLstd450SMin, {x, y});
}

Instruction* Module::GlslFMax(Instruction* resultType, Instruction* x, Instruction* y) {
    return GlslCall(resultType, GLSLstd450FMax, {x, y});
}

Instruction* Module::GlslUMax(Instruction* resultType, Instruction* x, Instruction* y) {
    return GlslCall(resultType, GLSLstd450UMax, {x, y});
}

Instruction* Module::GlslSMax(Instruction* resultType, Instruction* x, Instruction* y) {
    return GlslCall(resultType, GLSLstd450SMax, {x, y});
}

Instruction* Module::GlslNMin(Instruction* resultType, Instruction* x, Instruction* y) {
    return GlslCall(resultType, GLSLstd450NMin, {x, y});
}

Instruction* Module::GlslNMax(Instruction* resultType, Instruction* x, Instruction* y) {
    return GlslCall(resultType, GLSLstd450NMax, {x, y});
}

// The result is undefined when `minValue` exceeds `maxValue`, so the caller has to keep them in
// order.
Instruction* Module::GlslFClamp(Instruction* resultType, Instruction* x, Instruction* minValue, Instruction* maxValue) {
    return GlslCall(resultType, GLSLstd450FClamp, {x, minValue, maxValue});
}

Instruction* Module::GlslUClamp(Instruction* resultType, Instruction* x, Instruction* minValue, Instruction* maxValue) {
    return GlslCall(resultType, GLSLstd450UClamp, {x, minValue, maxValue});
}

Instruction* Module::GlslSClamp(Instruction* resultType, Instruction* x, Instruction* minValue, Instruction* maxValue) {
    return GlslCall(resultType, GLSLstd450SClamp, {x, minValue, maxValue});
}

// Computes a * b + c; whether it is rounded once or twice is up to the implementation unless the
// result is decorated against contraction.
Instruction* Module::GlslFma(Instruction* resultType, Instruction* a, Instruction* b, Instruction* c) {
    return GlslCall(resultType, GLSLstd450Fma, {a, b, c});
}

} // namespace Spv
