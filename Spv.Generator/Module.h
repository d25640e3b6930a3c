#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Common/Arena.h"
#include "Common/InsertionOrderedMap.h"
#include "Spv.Generator/Args.h"
#include "Spv.Generator/ConstantKey.h"
#include "Spv.Generator/DeterministicStringKey.h"
#include "Spv.Generator/GeneratorPool.h"
#include "Spv.Generator/IOperand.h"
#include "Spv.Generator/Instruction.h"
#include "Spv.Generator/LiteralInteger.h"
#include "Spv.Generator/SpirvEnums.h"
#include "Spv.Generator/TypeDeclarationKey.h"

namespace Spv {

// One SPIR-V module under construction: its sections, the ids handed out so far, the
// deduplicated types and constants, and one emit operation per SPIR-V instruction the code
// generator needs (named after the instruction without "Op").
//
// Every instruction comes from the instruction pool and is valid until the module is written:
// `Generate` resets the pools, after which the next module built on them reuses the same objects.
// The pools must therefore outlive the module and must not serve two modules at once.
class Module {
public:
    // The mask value that means "no image operands at all" (no mask word is written either,
    // except by the explicit-LOD forms, which always write it).
    static constexpr Enums::ImageOperandsMask ImageOperandsAbsent = static_cast<Enums::ImageOperandsMask>(0x7FFFFFFFu);

    // A null pool is replaced by one the module makes (and owns) itself.
    explicit Module(std::uint32_t version, GeneratorPool<Instruction>* instructionPool = nullptr,
                    GeneratorPool<LiteralInteger>* literalPool = nullptr);
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    ~Module() = default;

    std::uint32_t Version() const { return version_; }
    // The next id to hand out; one past the largest id handed out so far.
    std::uint32_t Bound() const { return bound_; }

    // Module-level declarations.
    void AddCapability(Enums::Capability capability);
    void AddExtension(std::string_view extension);
    // The OpExtInstImport of the set, made (and given the next id) the first time it is asked for.
    Instruction* AddExtInstImport(std::string_view name);
    void SetMemoryModel(Enums::AddressingModel addressingModel, Enums::MemoryModel memoryModel);
    Instruction* AddEntryPoint(Enums::ExecutionModel executionModel, Instruction* function, std::string_view name,
                               Args<Instruction*> interfaces);
    Instruction* AddExecutionMode(Instruction* function, Enums::ExecutionMode mode, Args<IOperand> parameters = {});

    // Binding: these decide the ids of types, constants, labels and variables.
    // Gives the type its own id, or, unless forced, the id of an equal type declared before.
    void AddTypeDeclaration(Instruction* type, bool forceIdAllocation);
    // Gives the constant its own id, or the id of an equal constant declared before.
    void AddConstant(Instruction* constant);
    // Each places the instruction here and gives it a new id, whatever id it held.
    void AddLabel(Instruction* label);
    // The label placed last: the block that code appended now goes to.
    Instruction* CurrentLabel() const { return currentLabel_; }
    void AddLocalVariable(Instruction* variable);
    void AddGlobalVariable(Instruction* variable);
    // Places an OpFunction (made by `Function`, already holding its id) in the function code.
    void AddFunction(Instruction* function);

    Instruction* ExtInst(Instruction* resultType, Instruction* set, LiteralInteger instruction,
                         Args<IOperand> operands);

    // The module as a SPIR-V binary (little-endian words). Called once, last: it resets the pools,
    // so nothing of the module may be used afterwards. Fails with InvalidOperationException when an
    // instruction names one that never got an id; the pools are then left as they are.
    std::vector<std::uint8_t> Generate();

    // Debug names and annotations.
    Instruction* Name(Instruction* target, std::string_view name);
    Instruction* MemberName(Instruction* type, LiteralInteger member, std::string_view name);
    Instruction* Decorate(Instruction* target, Enums::Decoration decoration);
    Instruction* Decorate(Instruction* target, Enums::Decoration decoration, IOperand parameter);
    Instruction* MemberDecorate(Instruction* structureType, LiteralInteger member, Enums::Decoration decoration);
    Instruction* MemberDecorate(Instruction* structureType, LiteralInteger member, Enums::Decoration decoration,
                                IOperand parameter);

    // Types. The returned instruction may be a second object that carries the id of an equal type.
    Instruction* TypeVoid(bool forceIdAllocation = false);
    Instruction* TypeBool(bool forceIdAllocation = false);
    Instruction* TypeInt(LiteralInteger width, LiteralInteger signedness, bool forceIdAllocation = false);
    Instruction* TypeFloat(LiteralInteger width, bool forceIdAllocation = false);
    Instruction* TypeVector(Instruction* componentType, LiteralInteger componentCount, bool forceIdAllocation = false);
    Instruction* TypeImage(Instruction* sampledType, Enums::Dim dim, LiteralInteger depth, LiteralInteger arrayed,
                           LiteralInteger multisampled, LiteralInteger sampled, Enums::ImageFormat imageFormat,
                           bool forceIdAllocation = false);
    Instruction* TypeSampler(bool forceIdAllocation = false);
    Instruction* TypeSampledImage(Instruction* imageType, bool forceIdAllocation = false);
    Instruction* TypeArray(Instruction* elementType, Instruction* length, bool forceIdAllocation = false);
    Instruction* TypeRuntimeArray(Instruction* elementType, bool forceIdAllocation = false);
    Instruction* TypeStruct(bool forceIdAllocation, Args<Instruction*> memberTypes);
    Instruction* TypePointer(Enums::StorageClass storageClass, Instruction* type, bool forceIdAllocation = false);
    Instruction* TypeFunction(Instruction* returnType, Args<Instruction*> parameterTypes,
                              bool forceIdAllocation = false);

    // Constants. The returned instruction may be a second object that carries the id of an equal
    // constant. An OpConstant has one or two value words as its literal has.
    Instruction* Constant(Instruction* resultType, LiteralInteger value);
    Instruction* ConstantComposite(Instruction* resultType, Args<Instruction*> constituents);
    Instruction* ConstantTrue(Instruction* resultType);
    Instruction* ConstantFalse(Instruction* resultType);

    // Instructions the caller places: `AddFunction`, `AddLocalVariable` / `AddGlobalVariable`,
    // `AddLabel`. A variable uses up one id here and gets its own when placed; until then it has none.
    Instruction* Function(Instruction* resultType, Enums::FunctionControlMask functionControl,
                          Instruction* functionType);
    Instruction* Variable(Instruction* pointerType, Enums::StorageClass storageClass);
    Instruction* Label();

    // Function code: memory, calls and composites.
    Instruction* FunctionParameter(Instruction* resultType);
    Instruction* FunctionCall(Instruction* resultType, Instruction* function, Args<Instruction*> arguments);
    Instruction* Load(Instruction* resultType, Instruction* pointer);
    Instruction* Store(Instruction* pointer, Instruction* object);
    Instruction* AccessChain(Instruction* resultType, Instruction* base, Instruction* index);
    Instruction* AccessChain(Instruction* resultType, Instruction* base, Instruction* index1, Instruction* index2);
    Instruction* AccessChain(Instruction* resultType, Instruction* base, Instruction* index1, Instruction* index2,
                             Instruction* index3);
    Instruction* AccessChain(Instruction* resultType, Instruction* base, Args<Instruction*> indexes);
    Instruction* VectorExtractDynamic(Instruction* resultType, Instruction* vector, Instruction* index);
    Instruction* VectorShuffle(Instruction* resultType, Instruction* vector1, Instruction* vector2,
                               Args<LiteralInteger> components);
    Instruction* CompositeConstruct(Instruction* resultType, Args<Instruction*> constituents);
    Instruction* CompositeExtract(Instruction* resultType, Instruction* composite, Args<LiteralInteger> indexes);
    Instruction* BitFieldInsert(Instruction* resultType, Instruction* base, Instruction* insert, Instruction* offset,
                                Instruction* count);
    Instruction* BitFieldSExtract(Instruction* resultType, Instruction* base, Instruction* offset, Instruction* count);
    Instruction* BitFieldUExtract(Instruction* resultType, Instruction* base, Instruction* offset, Instruction* count);
    Instruction* Select(Instruction* resultType, Instruction* condition, Instruction* object1, Instruction* object2);
    // (value, parent block) pairs, in order.
    Instruction* Phi(Instruction* resultType, Args<Instruction*> parents);
    Instruction* AtomicCompareExchange(Instruction* resultType, Instruction* pointer, Instruction* memory,
                                       Instruction* equal, Instruction* unequal, Instruction* value,
                                       Instruction* comparator);
    Instruction* AtomicIIncrement(Instruction* resultType, Instruction* pointer, Instruction* memory,
                                  Instruction* semantics);
    Instruction* AtomicIDecrement(Instruction* resultType, Instruction* pointer, Instruction* memory,
                                  Instruction* semantics);

    // Images. With `ImageOperandsAbsent` as the mask neither the mask nor any image operand is
    // written (the explicit-LOD forms still write the mask word).
    Instruction* SampledImage(Instruction* resultType, Instruction* image, Instruction* sampler);
    Instruction* Image(Instruction* resultType, Instruction* sampledImage);
    Instruction* ImageTexelPointer(Instruction* resultType, Instruction* image, Instruction* coordinate,
                                   Instruction* sample);
    Instruction* ImageSampleImplicitLod(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate,
                                        Enums::ImageOperandsMask imageOperands = ImageOperandsAbsent,
                                        Args<IOperand> operands = {});
    Instruction* ImageSampleExplicitLod(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate,
                                        Enums::ImageOperandsMask imageOperands, Args<IOperand> operands = {});
    Instruction* ImageSampleDrefImplicitLod(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate,
                                            Instruction* depthReference,
                                            Enums::ImageOperandsMask imageOperands = ImageOperandsAbsent,
                                            Args<IOperand> operands = {});
    Instruction* ImageSampleDrefExplicitLod(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate,
                                            Instruction* depthReference, Enums::ImageOperandsMask imageOperands,
                                            Args<IOperand> operands = {});
    Instruction* ImageFetch(Instruction* resultType, Instruction* image, Instruction* coordinate,
                            Enums::ImageOperandsMask imageOperands = ImageOperandsAbsent, Args<IOperand> operands = {});
    Instruction* ImageGather(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate,
                             Instruction* component, Enums::ImageOperandsMask imageOperands = ImageOperandsAbsent,
                             Args<IOperand> operands = {});
    Instruction* ImageDrefGather(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate,
                                 Instruction* depthReference,
                                 Enums::ImageOperandsMask imageOperands = ImageOperandsAbsent,
                                 Args<IOperand> operands = {});
    Instruction* ImageRead(Instruction* resultType, Instruction* image, Instruction* coordinate,
                           Enums::ImageOperandsMask imageOperands, Args<IOperand> operands = {});
    Instruction* ImageWrite(Instruction* image, Instruction* coordinate, Instruction* texel,
                            Enums::ImageOperandsMask imageOperands, Args<IOperand> operands = {});
    Instruction* ImageQuerySizeLod(Instruction* resultType, Instruction* image, Instruction* levelOfDetail);
    Instruction* ImageQuerySize(Instruction* resultType, Instruction* image);
    Instruction* ImageQueryLod(Instruction* resultType, Instruction* sampledImage, Instruction* coordinate);
    Instruction* ImageQueryLevels(Instruction* resultType, Instruction* image);
    Instruction* ImageQuerySamples(Instruction* resultType, Instruction* image);

    // Control flow and barriers.
    Instruction* LoopMerge(Instruction* mergeBlock, Instruction* continueTarget, Enums::LoopControlMask loopControl);
    Instruction* SelectionMerge(Instruction* mergeBlock, Enums::SelectionControlMask selectionControl);
    Instruction* Branch(Instruction* targetLabel);
    Instruction* BranchConditional(Instruction* condition, Instruction* trueLabel, Instruction* falseLabel,
                                   Args<LiteralInteger> branchWeights = {});
    // The targets are pairs of a literal of the selector's width and a label.
    Instruction* Switch(Instruction* selector, Instruction* defaultLabel, Args<IOperand> targets);
    Instruction* ReturnValue(Instruction* value);
    Instruction* ControlBarrier(Instruction* executionScope, Instruction* memoryScope, Instruction* semantics);
    Instruction* MemoryBarrier(Instruction* memoryScope, Instruction* semantics);

    // Arithmetic, logic, conversion and comparison with one operand.
    Instruction* ConvertFToU(Instruction* resultType, Instruction* value);
    Instruction* ConvertFToS(Instruction* resultType, Instruction* value);
    Instruction* ConvertSToF(Instruction* resultType, Instruction* value);
    Instruction* ConvertUToF(Instruction* resultType, Instruction* value);
    Instruction* FConvert(Instruction* resultType, Instruction* value);
    Instruction* Bitcast(Instruction* resultType, Instruction* value);
    Instruction* SNegate(Instruction* resultType, Instruction* value);
    Instruction* FNegate(Instruction* resultType, Instruction* value);
    Instruction* Not(Instruction* resultType, Instruction* value);
    Instruction* BitReverse(Instruction* resultType, Instruction* value);
    Instruction* BitCount(Instruction* resultType, Instruction* value);
    Instruction* IsNan(Instruction* resultType, Instruction* value);
    Instruction* LogicalNot(Instruction* resultType, Instruction* value);
    Instruction* DPdx(Instruction* resultType, Instruction* value);
    Instruction* DPdy(Instruction* resultType, Instruction* value);
    Instruction* DPdxFine(Instruction* resultType, Instruction* value);
    Instruction* DPdyFine(Instruction* resultType, Instruction* value);

    // ... and with two operands.
    Instruction* IAdd(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* FAdd(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* ISub(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* FSub(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* IMul(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* FMul(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* SDiv(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* FDiv(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* FMod(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* UMulExtended(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* SMulExtended(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* ShiftRightLogical(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* ShiftRightArithmetic(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* ShiftLeftLogical(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* BitwiseOr(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* BitwiseXor(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* BitwiseAnd(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* LogicalNotEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* LogicalOr(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* LogicalAnd(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* IEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* INotEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* UGreaterThan(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* SGreaterThan(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* UGreaterThanEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* SGreaterThanEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* ULessThan(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* SLessThan(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* ULessThanEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* SLessThanEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* FOrdEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* FOrdNotEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* FOrdLessThan(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* FOrdGreaterThan(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* FOrdLessThanEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2);
    Instruction* FOrdGreaterThanEqual(Instruction* resultType, Instruction* operand1, Instruction* operand2);

    // Atomics on a pointer: memory scope and semantics are constants.
    Instruction* AtomicExchange(Instruction* resultType, Instruction* pointer, Instruction* memory,
                                Instruction* semantics, Instruction* value);
    Instruction* AtomicIAdd(Instruction* resultType, Instruction* pointer, Instruction* memory, Instruction* semantics,
                            Instruction* value);
    Instruction* AtomicSMin(Instruction* resultType, Instruction* pointer, Instruction* memory, Instruction* semantics,
                            Instruction* value);
    Instruction* AtomicUMin(Instruction* resultType, Instruction* pointer, Instruction* memory, Instruction* semantics,
                            Instruction* value);
    Instruction* AtomicSMax(Instruction* resultType, Instruction* pointer, Instruction* memory, Instruction* semantics,
                            Instruction* value);
    Instruction* AtomicUMax(Instruction* resultType, Instruction* pointer, Instruction* memory, Instruction* semantics,
                            Instruction* value);
    Instruction* AtomicAnd(Instruction* resultType, Instruction* pointer, Instruction* memory, Instruction* semantics,
                           Instruction* value);
    Instruction* AtomicOr(Instruction* resultType, Instruction* pointer, Instruction* memory, Instruction* semantics,
                          Instruction* value);
    Instruction* AtomicXor(Instruction* resultType, Instruction* pointer, Instruction* memory, Instruction* semantics,
                           Instruction* value);

    // Subgroup operations.
    Instruction* GroupNonUniformAll(Instruction* resultType, Instruction* executionScope, Instruction* value);
    Instruction* GroupNonUniformAny(Instruction* resultType, Instruction* executionScope, Instruction* value);
    Instruction* GroupNonUniformAllEqual(Instruction* resultType, Instruction* executionScope, Instruction* value);
    Instruction* GroupNonUniformBallot(Instruction* resultType, Instruction* executionScope, Instruction* value);
    Instruction* GroupNonUniformShuffle(Instruction* resultType, Instruction* executionScope, Instruction* value,
                                        Instruction* invocation);
    Instruction* GroupNonUniformShuffleXor(Instruction* resultType, Instruction* executionScope, Instruction* value,
                                           Instruction* invocation);
    Instruction* GroupNonUniformShuffleUp(Instruction* resultType, Instruction* executionScope, Instruction* value,
                                          Instruction* invocation);
    Instruction* GroupNonUniformShuffleDown(Instruction* resultType, Instruction* executionScope, Instruction* value,
                                            Instruction* invocation);

    // Instructions without operands or result.
    Instruction* Return();
    Instruction* Kill();
    Instruction* Unreachable();
    Instruction* EmitVertex();
    Instruction* EndPrimitive();
    Instruction* EmitStreamVertex(Instruction* stream);
    Instruction* EndStreamPrimitive(Instruction* stream);
    Instruction* FunctionEnd();
    Instruction* BeginInvocationInterlockEXT();
    Instruction* EndInvocationInterlockEXT();

    // GLSL.std.450 instructions; the first one imports the set.
    Instruction* GlslRoundEven(Instruction* resultType, Instruction* value);
    Instruction* GlslTrunc(Instruction* resultType, Instruction* value);
    Instruction* GlslFAbs(Instruction* resultType, Instruction* value);
    Instruction* GlslSAbs(Instruction* resultType, Instruction* value);
    Instruction* GlslFloor(Instruction* resultType, Instruction* value);
    Instruction* GlslCeil(Instruction* resultType, Instruction* value);
    Instruction* GlslSin(Instruction* resultType, Instruction* value);
    Instruction* GlslCos(Instruction* resultType, Instruction* value);
    Instruction* GlslExp2(Instruction* resultType, Instruction* value);
    Instruction* GlslLog2(Instruction* resultType, Instruction* value);
    Instruction* GlslSqrt(Instruction* resultType, Instruction* value);
    Instruction* GlslInverseSqrt(Instruction* resultType, Instruction* value);
    Instruction* GlslPackHalf2x16(Instruction* resultType, Instruction* value);
    Instruction* GlslPackDouble2x32(Instruction* resultType, Instruction* value);
    Instruction* GlslUnpackHalf2x16(Instruction* resultType, Instruction* value);
    Instruction* GlslUnpackDouble2x32(Instruction* resultType, Instruction* value);
    Instruction* GlslFindILsb(Instruction* resultType, Instruction* value);
    Instruction* GlslFindSMsb(Instruction* resultType, Instruction* value);
    Instruction* GlslFindUMsb(Instruction* resultType, Instruction* value);
    Instruction* GlslFMin(Instruction* resultType, Instruction* x, Instruction* y);
    Instruction* GlslUMin(Instruction* resultType, Instruction* x, Instruction* y);
    Instruction* GlslSMin(Instruction* resultType, Instruction* x, Instruction* y);
    Instruction* GlslFMax(Instruction* resultType, Instruction* x, Instruction* y);
    Instruction* GlslUMax(Instruction* resultType, Instruction* x, Instruction* y);
    Instruction* GlslSMax(Instruction* resultType, Instruction* x, Instruction* y);
    Instruction* GlslNMin(Instruction* resultType, Instruction* x, Instruction* y);
    Instruction* GlslNMax(Instruction* resultType, Instruction* x, Instruction* y);
    Instruction* GlslFClamp(Instruction* resultType, Instruction* x, Instruction* minValue, Instruction* maxValue);
    Instruction* GlslUClamp(Instruction* resultType, Instruction* x, Instruction* minValue, Instruction* maxValue);
    Instruction* GlslSClamp(Instruction* resultType, Instruction* x, Instruction* minValue, Instruction* maxValue);
    Instruction* GlslFma(Instruction* resultType, Instruction* a, Instruction* b, Instruction* c);

protected:
    GeneratorPool<Instruction>& InstructionPool() { return *instructionPool_; }
    GeneratorPool<LiteralInteger>& LiteralPool() { return *literalPool_; }

private:
    using Op = Enums::Op;

    // A pooled instruction made new; fails once the module has been written.
    Instruction* NewInstruction(Op opcode, std::uint32_t resultId, Instruction* resultType);
    std::uint32_t NextId();
    // An instruction with a new id (when it has a result type) appended to the function code.
    Instruction* AppendCode(Op opcode, Instruction* resultType, std::initializer_list<IOperand> operands);
    Instruction* AppendWithImageOperands(Instruction* instruction, Enums::ImageOperandsMask imageOperands,
                                         Args<IOperand> operands);
    Instruction* NewType(Op opcode, std::initializer_list<IOperand> operands, bool forceIdAllocation);
    Instruction* GlslCall(Instruction* resultType, GLSLstd450 instruction, std::initializer_list<IOperand> operands);
    const LiteralString* NewString(std::string_view text);

    std::unique_ptr<GeneratorPool<Instruction>> ownInstructionPool_;
    std::unique_ptr<GeneratorPool<LiteralInteger>> ownLiteralPool_;
    GeneratorPool<Instruction>* instructionPool_;
    GeneratorPool<LiteralInteger>* literalPool_;
    // Owns the string literals (and the extension names) of the module.
    Common::Arena strings_;

    std::vector<Enums::Capability> capabilities_;
    std::vector<const LiteralString*> extensions_;
    Common::InsertionOrderedMap<DeterministicStringKey, Instruction*, DeterministicStringKey::Hash> extInstImports_;
    std::vector<Instruction*> entryPoints_;
    std::vector<Instruction*> executionModes_;
    std::vector<Instruction*> debugNames_;
    std::vector<Instruction*> annotations_;
    // Lookups only; the declarations are written from the lists.
    std::unordered_map<TypeDeclarationKey, Instruction*, TypeDeclarationKey::Hash> typeMap_;
    std::vector<Instruction*> types_;
    std::vector<Instruction*> globalVariables_;
    std::unordered_map<ConstantKey, Instruction*, ConstantKey::Hash> constantMap_;
    std::vector<Instruction*> constants_;
    std::vector<Instruction*> functionCode_;
    Instruction* currentLabel_ = nullptr;

    std::uint32_t version_;
    std::uint32_t bound_ = 1;
    Enums::AddressingModel addressingModel_ = Enums::AddressingModel::Logical;
    Enums::MemoryModel memoryModel_ = Enums::MemoryModel::Simple;
    bool written_ = false;
};

} // namespace Spv
