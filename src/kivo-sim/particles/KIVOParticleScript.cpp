/*
 * Builds particle bytecode from Lua calls and hands it to the interpreter. Each instruction method
 * appends one entry to a list and fills its operands from 64-bit packed values, which packConst,
 * packReg and the class table's constants supply. Compile turns the list into bytes once and
 * decodes them; from then on Prepare picks the program suiting a system's register count and fits
 * the caller's batch to it, and Execute does the same for a batch of one. Until Compile has
 * succeeded, Prepare gives null and nothing runs.
 */
#include "kivo-sim/particles/KIVOParticleScript.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"

#include <cstring>

namespace {

using Bytecode = KIVOParticleBytecode;

uint32_t FloatBits(float value) {
	uint32_t bits;
	memcpy(&bits, &value, sizeof(bits));
	return bits;
}

// Reads one operand per format letter from the stack index on.
void ParseOperands(Bytecode::Instruction& instruction, KIVOLuaState& state, int index) {
	if (!instruction.mFormat) return;
	// Operand i sits at stack index + i, so from index 2 the third operand is read at 4.
	for (uint32_t i = 0; instruction.mFormat[i] && i < Bytecode::MAX_OPERANDS; ++i, ++index) {
		const char letter = instruction.mFormat[i];
		if (letter == 'I') {
			// A plain integer, not a packed value: four bytes and no type.
			instruction.mSize += 4;
			instruction.mParams[i] = state.ReadValue<uint32_t>(index, 0);
			instruction.mTypes[i] = 0;
			continue;
		}
		const uint64_t packed = state.ReadValue<uint64_t>(index, 0);
		// Undoes Pack: value in the low 32 bits, type above them. Only three bits of the type
		// count, so 9 would read as 1.
		const uint32_t type = static_cast<uint32_t>(packed >> 32) & 0x07u;
		const uint32_t low = static_cast<uint32_t>(packed);
		const uint8_t registerIndex = static_cast<uint8_t>(low & 0xFFu);
		// there are eleven sprite registers: any other reads 0 and takes no
		// write, settled here so the interpreter never looks
		const bool spriteRegister =
			type == Bytecode::PARAM_TYPE_SPRITE_REG && registerIndex < Bytecode::SPRITE_REGISTERS;
		// Types 2 to 7, bar the sprite type, all become the one particle type below. The index is
		// not checked against the particle's size here: Decode settles that.
		const bool particleRegister = type != Bytecode::PARAM_TYPE_SPRITE_REG && (type & 0x06u) != 0;
		if (letter == 'R') {
			// A destination takes two bytes even when it names no register.
			instruction.mSize += 2;
			if (spriteRegister || particleRegister) {
				instruction.mTypes[i] =
					spriteRegister ? Bytecode::PARAM_TYPE_SPRITE_REG : Bytecode::PARAM_TYPE_PARTICLE_REG;
				instruction.mParams[i] = registerIndex;
			} else {
				instruction.mTypes[i] = Bytecode::PARAM_TYPE_CONST; // no destination
				instruction.mParams[i] = 0;
			}
		} else if (letter == 'V') {
			// One byte, then one more for a register or four for a constant: a value takes 2 or 5
			// bytes.
			instruction.mSize += 1;
			if (spriteRegister || particleRegister) {
				instruction.mTypes[i] =
					spriteRegister ? Bytecode::PARAM_TYPE_SPRITE_REG : Bytecode::PARAM_TYPE_PARTICLE_REG;
				instruction.mParams[i] = registerIndex;
				instruction.mSize += 1;
			} else {
				instruction.mTypes[i] = Bytecode::PARAM_TYPE_CONST;
				instruction.mParams[i] = type == Bytecode::PARAM_TYPE_CONST ? low : 0; // 0.0f
				instruction.mSize += 4;
			}
		}
	}
}

} // namespace

KIVOParticleScript::KIVOParticleScript() {
	RTTIBase::SimpleRTTI<KIVOLuaObject>(this);
}

KIVOParticleScript::~KIVOParticleScript() {
}

KIVOLuaClass* KIVOParticleScript::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOParticleScript>::Get();
}

void KIVOParticleScript::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOParticleScript>::Get()->FinishRegistration();
}

KIVOParticleScript::Instruction& KIVOParticleScript::PushInstruction(uint32_t opcode, const char* format) {
	// In a std::list the returned reference stays valid while later instructions are pushed.
	mInstructions.emplace_back();
	Instruction& instruction = mInstructions.back();
	instruction.mOpcode = opcode;
	instruction.mFormat = format;
	return instruction;
}

const uint8_t* KIVOParticleScript::Compile() {
	// Later calls return what the first one left: instructions pushed since are not compiled.
	if (mCompiled) return GetBytecode();
	const bool compiled = mBytecode.Compile(mInstructions);
	mInstructions.clear();
	// Set on refusal too, so a refused script is neither tried nor logged again, and IsCompiled is
	// true for it.
	mCompiled = true;
	if (!compiled) {
		KIVOLogPrintf("KIVOParticleScript: refused to compile a script whose instructions do not fit their operands\n");
		return nullptr;
	}
	mProgram.Decode(mBytecode.GetBytes(), Bytecode::MAX_PARTICLE_REGISTERS);
	return GetBytecode();
}

void KIVOParticleScript::Execute(KIVOParticleSink& system, KIVOParticle& particle, float t0, float t1,
	KIVOParticleProgram::Batch& batch) {
	if (!particle.mData) return;
	const KIVOParticleProgram* program = Prepare(system, batch);
	if (!program) return;
	// Gathered and run at once, so the batch holds no waiting particle between calls.
	program->AddParticle(batch, 0, particle.mData, t0, t1);
	program->RunBatch(batch, 1, system);
}

const KIVOParticleProgram* KIVOParticleScript::Prepare(const KIVOParticleSink& system,
	KIVOParticleProgram::Batch& batch) {
	if (mProgram.IsEmpty()) return nullptr;
	const uint32_t size = system.GetParticleSize();
	const uint32_t count = size < Bytecode::MAX_PARTICLE_REGISTERS ? size : Bytecode::MAX_PARTICLE_REGISTERS;
	KIVOParticleProgram* program = &mProgram;
	// A script whose highest register is 5 uses 6: particles of 8 registers run mProgram,
	// particles of 4 the narrow one.
	if (count < mProgram.GetRegistersUsed()) {
		// registers past the particle's are settled when decoding, once for
		// each register count met
		if (mNarrowProgram.IsEmpty() || mNarrowCount != count) {
			// Only the last narrow count is kept, so systems of 4 and 5 registers taking turns
			// decode each time. Fit notices the new decode and refits the batch.
			mNarrowProgram.Decode(mBytecode.GetBytes(), count);
			mNarrowCount = count;
		}
		program = &mNarrowProgram;
	}
	program->Fit(batch);
	return program;
}

void KIVOParticleScript::FillClassTable(KIVOLuaState& state) {
	const luaL_Reg functions[] = {
		{"packConst", _packConst},
		{"packReg", _packReg},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
	const char* const particleNames[] = {"PARTICLE_X", "PARTICLE_Y", "PARTICLE_DX", "PARTICLE_DY"};
	// A name's place in the array is its register number, so the order must match the registers
	// KIVOParticleState moves: x, y, then their speeds.
	for (uint32_t i = 0; i < 4; ++i) {
		state.SetField(-1, particleNames[i], Pack(i, Bytecode::PARAM_TYPE_PARTICLE_REG));
	}
	const char* const spriteNames[Bytecode::SPRITE_REGISTERS] = {"SPRITE_X_LOC", "SPRITE_Y_LOC", "SPRITE_ROT",
		"SPRITE_X_SCL", "SPRITE_Y_SCL", "SPRITE_RED", "SPRITE_GREEN", "SPRITE_BLUE", "SPRITE_OPACITY", "SPRITE_GLOW",
		"SPRITE_IDX"};
	for (uint32_t i = 0; i < Bytecode::SPRITE_REGISTERS; ++i) {
		state.SetField(-1, spriteNames[i], Pack(i, Bytecode::PARAM_TYPE_SPRITE_REG));
	}
}

template <uint8_t OPCODE>
int KIVOParticleScript::_instruction(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleScript* self = KIVOLogMgr::LuaSetup<KIVOParticleScript>(state, "U");
	if (!self) return 0;
	// Stack index 1 is the script itself, so the operands start at 2.
	ParseOperands(self->PushInstruction(OPCODE, Bytecode::OpcodeFormat(OPCODE)), state, 2);
	return 0;
}

void KIVOParticleScript::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"add", _instruction<Bytecode::ADD>},
		{"angleVec", _instruction<Bytecode::ANGLE_VEC>},
		{"cos", _instruction<Bytecode::COS>},
		{"cycle", _instruction<Bytecode::CYCLE>},
		{"div", _instruction<Bytecode::DIV>},
		{"ease", _instruction<Bytecode::EASE>},
		{"easeDelta", _instruction<Bytecode::EASE_DELTA>},
		{"mul", _instruction<Bytecode::MUL>},
		{"norm", _instruction<Bytecode::NORM>},
		{"rand", _instruction<Bytecode::RAND>},
		{"randVec", _instruction<Bytecode::RAND_VEC>},
		{"set", _instruction<Bytecode::SET>},
		{"sin", _instruction<Bytecode::SIN>},
		{"sprite", _instruction<Bytecode::SPRITE>},
		{"sub", _instruction<Bytecode::SUB>},
		{"tan", _instruction<Bytecode::TAN>},
		{"time", _instruction<Bytecode::TIME>},
		{"vecAngle", _instruction<Bytecode::VEC_ANGLE>},
		{"wrap", _instruction<Bytecode::WRAP>},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOParticleScript::_packConst(lua_State* L) {
	KIVOLuaState state(L);
	const float value = state.ReadValue<float>(1, 0.0f);
	// With a three-bit type a packed value needs 35 bits at most, within the 53 a double holds
	// exactly.
	state.Push(Pack(FloatBits(value), Bytecode::PARAM_TYPE_CONST));
	return 1;
}

int KIVOParticleScript::_packReg(lua_State* L) {
	KIVOLuaState state(L);
	// user register n is register n + 3, counted in a byte: 253 wraps to 0
	const uint8_t n = static_cast<uint8_t>(QXSaturate<int64_t>(state.ReadValue<double>(1, 0.0)) & 0xFF);
	// packReg(1) gives register 4, the first past PARTICLE_DY; packReg(0) gives 3, PARTICLE_DY
	// itself.
	state.Push(Pack(static_cast<uint8_t>(n + 3), Bytecode::PARAM_TYPE_PARTICLE_REG));
	return 1;
}
