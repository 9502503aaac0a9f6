#include "kivo-sim/particles/KIVOParticleScript.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "qx-util/QXAngleMath.h"
#include "qx-util/QXEase.h"
#include "qx-util/QXFloat.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr double RADIANS_TO_DEGREES = 57.29577951308232;

const char* const OPCODE_FORMATS[KIVOParticleScript::TOTAL_OPCODES] = {
	"",     // end
	"RVV",  // add
	"RRV",  // angleVec
	"RV",   // cos
	"RVVV", // cycle
	"RVV",  // div
	"RVVI", // ease
	"RVVI", // easeDelta
	"RVV",  // mul
	"RRVV", // norm
	"RVV",  // rand
	"RRVV", // randVec
	"RV",   // set
	"RV",   // sin
	"",     // sprite
	"RVV",  // sub
	"RV",   // tan
	"R",    // time
	"RVV",  // vecAngle
	"RVVV", // wrap
};

uint32_t FloatBits(float value) {
	uint32_t bits;
	memcpy(&bits, &value, sizeof(bits));
	return bits;
}

// The frame: particle registers, sprite registers, the zero and discard
// slots, then the script's constants.
constexpr uint32_t FRAME_SPRITE = KIVOParticleScript::MAX_PARTICLE_REGISTERS;
constexpr uint32_t FRAME_ZERO = FRAME_SPRITE + KIVOParticleScript::SPRITE_REGISTERS;
constexpr uint32_t FRAME_DISCARD = FRAME_ZERO + 1;
constexpr uint32_t FRAME_CONSTANTS = FRAME_DISCARD + 1;

// Decoded opcodes past the bytecode's own: whether a sprite is under way is
// known from the instructions before, so it is settled when decoding.
constexpr uint32_t FIRST_SPRITE = KIVOParticleScript::TOTAL_OPCODES;
constexpr uint32_t END_WITH_SPRITE = FIRST_SPRITE + 1;

const float SPRITE_START[KIVOParticleScript::SPRITE_REGISTERS] = {
	0.0f, 0.0f, // x and y: the particle's
	0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f,
};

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

const char* KIVOParticleScript::OpcodeFormat(uint32_t opcode) {
	return opcode < TOTAL_OPCODES ? OPCODE_FORMATS[opcode] : nullptr;
}

void KIVOParticleScript::Instruction::Parse(KIVOLuaState& state, int index) {
	if (!mFormat) return;
	for (uint32_t i = 0; mFormat[i] && i < MAX_OPERANDS; ++i, ++index) {
		const char letter = mFormat[i];
		if (letter == 'I') {
			mSize += 4;
			mParams[i] = state.ReadValue<uint32_t>(index, 0);
			mTypes[i] = 0;
			continue;
		}
		const uint64_t packed = state.ReadValue<uint64_t>(index, 0);
		const uint32_t type = static_cast<uint32_t>(packed >> 32) & 0x07u;
		const uint32_t low = static_cast<uint32_t>(packed);
		const uint8_t registerIndex = static_cast<uint8_t>(low & 0xFFu);
		// there are eleven sprite registers: any other reads 0 and takes no
		// write, settled here so the interpreter never looks
		const bool spriteRegister = type == PARAM_TYPE_SPRITE_REG && registerIndex < SPRITE_REGISTERS;
		const bool particleRegister = type != PARAM_TYPE_SPRITE_REG && (type & 0x06u) != 0;
		if (letter == 'R') {
			mSize += 2;
			if (spriteRegister || particleRegister) {
				mTypes[i] = spriteRegister ? PARAM_TYPE_SPRITE_REG : PARAM_TYPE_PARTICLE_REG;
				mParams[i] = registerIndex;
			} else {
				mTypes[i] = PARAM_TYPE_CONST; // no destination
				mParams[i] = 0;
			}
		} else if (letter == 'V') {
			mSize += 1;
			if (spriteRegister || particleRegister) {
				mTypes[i] = spriteRegister ? PARAM_TYPE_SPRITE_REG : PARAM_TYPE_PARTICLE_REG;
				mParams[i] = registerIndex;
				mSize += 1;
			} else {
				mTypes[i] = PARAM_TYPE_CONST;
				mParams[i] = type == PARAM_TYPE_CONST ? low : 0; // 0.0f
				mSize += 4;
			}
		}
	}
}

void KIVOParticleScript::Instruction::Write(uint8_t*& cursor) const {
	*cursor++ = static_cast<uint8_t>(mOpcode);
	if (!mFormat) return;
	for (uint32_t i = 0; mFormat[i] && i < MAX_OPERANDS; ++i) {
		switch (mFormat[i]) {
			case 'R':
				*cursor++ = mTypes[i];
				*cursor++ = static_cast<uint8_t>(mParams[i]);
				break;
			case 'V':
				*cursor++ = mTypes[i];
				if (mTypes[i] == PARAM_TYPE_CONST) {
					memcpy(cursor, &mParams[i], 4);
					cursor += 4;
				} else {
					*cursor++ = static_cast<uint8_t>(mParams[i]);
				}
				break;
			case 'I':
				memcpy(cursor, &mParams[i], 4);
				cursor += 4;
				break;
		}
	}
}

KIVOParticleScript::Instruction& KIVOParticleScript::PushInstruction(uint32_t opcode, const char* format) {
	mInstructions.emplace_back();
	Instruction& instruction = mInstructions.back();
	instruction.mOpcode = opcode;
	instruction.mFormat = format;
	return instruction;
}

namespace {

// The bytes an instruction writes, from its format and operand types.
size_t WrittenSize(const KIVOParticleScript::Instruction& instruction) {
	size_t size = 1;
	if (!instruction.mFormat) return size;
	for (uint32_t i = 0; instruction.mFormat[i] && i < KIVOParticleScript::MAX_OPERANDS; ++i) {
		switch (instruction.mFormat[i]) {
			case 'R': size += 2; break;
			case 'V': size += instruction.mTypes[i] == KIVOParticleScript::PARAM_TYPE_CONST ? 5 : 2; break;
			case 'I': size += 4; break;
		}
	}
	return size;
}

} // namespace

const uint8_t* KIVOParticleScript::Compile() {
	if (mCompiled) return GetBytecode();
	size_t declared = 1;
	size_t written = 1;
	for (const Instruction& instruction : mInstructions) {
		declared += instruction.mSize;
		written += WrittenSize(instruction);
	}
	mBytecode.assign(written, END);
	uint8_t* cursor = mBytecode.data();
	for (const Instruction& instruction : mInstructions) instruction.Write(cursor);
	*cursor++ = END;
	mInstructions.clear();
	mCompiled = true;
	// the interpreter trusts what it walks: a buffer that is not exactly
	// what the instructions declared, or that it could misread, never runs
	if (declared != written || !VerifyBytecode(mBytecode.data(), mBytecode.size())) {
		KIVOLogPrintf("KIVOParticleScript: refused to compile a script whose instructions do not fit their operands\n");
		mBytecode.clear();
		return nullptr;
	}
	Decode(mProgram, MAX_PARTICLE_REGISTERS);
	return GetBytecode();
}

bool KIVOParticleScript::VerifyBytecode(const uint8_t* bytes, size_t size) {
	if (!bytes) return false;
	size_t cursor = 0;
	while (cursor < size) {
		const uint8_t opcode = bytes[cursor++];
		if (opcode == END) return cursor == size;
		const char* format = OpcodeFormat(opcode);
		if (!format) return false;
		for (; *format; ++format) {
			if (*format == 'I') {
				if (size - cursor < 4) return false;
				cursor += 4;
				continue;
			}
			if (cursor >= size) return false;
			const uint8_t type = bytes[cursor++];
			const bool constant = type == PARAM_TYPE_CONST;
			if (!constant && type != PARAM_TYPE_PARTICLE_REG && type != PARAM_TYPE_SPRITE_REG) return false;
			const size_t operandBytes = (*format == 'V' && constant) ? 4 : 1;
			if (size - cursor < operandBytes) return false;
			if (type == PARAM_TYPE_SPRITE_REG && bytes[cursor] >= SPRITE_REGISTERS) return false;
			cursor += operandBytes;
		}
	}
	return false;
}

float KIVOParticleScript::Cycle(float a, float b, float c) {
	const float length = QXFloat::Abs(c - b);
	// a span of no length has one place; an infinite ratio none to count from
	if (!(length > 0.0f)) return b;
	const float t = (a - b) / length;
	if (!std::isfinite(t)) return b;
	float f;
	if (QXFloat::Abs(t) < 16777216.0f) {
		const int32_t k = static_cast<int32_t>(std::floor(t));
		f = t - static_cast<float>(k);
		if (k & 1) f = 1.0f - f;
	} else {
		// past 2^24 every float is a whole number: only its parity is left
		f = std::fmod(static_cast<double>(t), 2.0) != 0.0 ? 1.0f : 0.0f;
	}
	return b + (f * length);
}

float KIVOParticleScript::Wrap(float a, float b, float c) {
	const float range = c - b;
	if (!(range > 0.0f)) return b;
	// repeated steps keep ordinary values exact as they always were; values
	// far outside, where a step no longer moves them, take a remainder
	for (int steps = 0; steps < 64; ++steps) {
		if (a < b) {
			a += range;
		} else if (a >= c) {
			a -= range;
		} else {
			return a;
		}
	}
	if (!std::isfinite(a)) return b;
	double offset = std::fmod(static_cast<double>(a) - b, static_cast<double>(range));
	if (offset < 0.0) offset += range;
	const float wrapped = b + static_cast<float>(offset);
	return (wrapped >= b && wrapped < c) ? wrapped : b;
}

void KIVOParticleScript::Decode(Program& program, uint32_t count) {
	std::vector<Step>& steps = program.mSteps;
	steps.clear();
	bool reads[MAX_PARTICLE_REGISTERS] = {};
	bool writes[MAX_PARTICLE_REGISTERS] = {};
	const uint8_t* cursor = mBytecode.data();
	uint32_t nextConstant = FRAME_CONSTANTS;
	bool drawing = false;
	uint32_t registersUsed = 0;
	bool spriteReadFirst = false;
	for (;;) {
		Step step {};
		const uint8_t opcode = *cursor++;
		if (opcode == END) {
			step.mOpcode = drawing ? END_WITH_SPRITE : uint32_t {END};
			steps.push_back(step);
			break;
		}
		if (opcode == SPRITE) {
			step.mOpcode = drawing ? uint32_t {SPRITE} : FIRST_SPRITE;
			// a sprite starts from x and y
			registersUsed = registersUsed > 2 ? registersUsed : 2;
			drawing = true;
			steps.push_back(step);
			continue;
		}
		step.mOpcode = opcode;
		uint32_t slot = 0;
		for (const char* format = OPCODE_FORMATS[opcode]; *format; ++format) {
			if (*format == 'I') {
				memcpy(&step.mMode, cursor, sizeof(step.mMode));
				cursor += sizeof(step.mMode);
				continue;
			}
			const bool destination = *format == 'R';
			const uint8_t type = *cursor++;
			if (type == PARAM_TYPE_CONST) {
				if (destination) {
					++cursor;
					step.mSlots[slot++] = FRAME_DISCARD;
					continue;
				}
				if (mFrame.size() <= nextConstant) mFrame.resize(nextConstant + 1, 0.0f);
				memcpy(&mFrame[nextConstant], cursor, sizeof(float));
				cursor += sizeof(float);
				step.mSlots[slot++] = nextConstant++;
				continue;
			}
			const uint8_t index = *cursor++;
			if (type == PARAM_TYPE_SPRITE_REG) {
				spriteReadFirst = spriteReadFirst || !drawing;
				step.mSlots[slot++] = FRAME_SPRITE + index;
				continue;
			}
			registersUsed = registersUsed > index ? registersUsed : index + 1u;
			if (index < count) {
				step.mSlots[slot++] = index;
			} else {
				step.mSlots[slot++] = destination ? FRAME_DISCARD : FRAME_ZERO;
			}
		}
		// these store into both destinations or neither
		if ((opcode == ANGLE_VEC || opcode == NORM) &&
			(step.mSlots[0] == FRAME_DISCARD || step.mSlots[1] == FRAME_DISCARD)) {
			step.mSlots[0] = FRAME_DISCARD;
			step.mSlots[1] = FRAME_DISCARD;
		}
		// the particle registers the step reads and writes; easeDelta adds to
		// its destination
		slot = 0;
		for (const char* format = OPCODE_FORMATS[opcode]; *format; ++format) {
			if (*format == 'I') continue;
			const uint32_t target = step.mSlots[slot++];
			if (target >= FRAME_SPRITE) continue;
			const bool destination = *format == 'R';
			reads[target] = reads[target] || !destination || opcode == EASE_DELTA;
			writes[target] = writes[target] || destination;
		}
		steps.push_back(step);
	}
	if (mFrame.size() < nextConstant) mFrame.resize(nextConstant, 0.0f);
	// a sprite read before the first starts from x and y too
	if (spriteReadFirst && registersUsed < 2) registersUsed = 2;
	mRegistersUsed = registersUsed;
	// sprites start from x and y
	for (uint32_t i = 0; i < 2 && i < count; ++i) reads[i] = reads[i] || drawing || spriteReadFirst;
	program.mReads.clear();
	program.mWrites.clear();
	for (uint32_t i = 0; i < count && i < MAX_PARTICLE_REGISTERS; ++i) {
		if (reads[i]) program.mReads.push_back(static_cast<uint8_t>(i));
		if (writes[i]) program.mWrites.push_back(static_cast<uint8_t>(i));
	}
	mSpriteReadFirst = spriteReadFirst;
}

inline void KIVOParticleScript::StartSprite() {
	float* sprite = &mFrame[FRAME_SPRITE];
	memcpy(sprite, SPRITE_START, sizeof(SPRITE_START));
	sprite[SPRITE_X_LOC] = mFrame[0];
	sprite[SPRITE_Y_LOC] = mFrame[1];
}

// Colours leave premultiplied by the opacity; glow takes alpha away without
// dimming them, so a glow of 1 adds.
inline void KIVOParticleScript::PushSprite(KIVOParticleSink& system) {
	AKUParticleSprite* sprite = system.ReserveSprite();
	if (!sprite) return;
	const float* registers = &mFrame[FRAME_SPRITE];
	const float opacity = registers[SPRITE_OPACITY];
	// field by field: the instructions just stored these one float at a
	// time, and a wider load would wait for every one of those stores
	sprite->mXLoc = registers[SPRITE_X_LOC];
	sprite->mYLoc = registers[SPRITE_Y_LOC];
	sprite->mZRot = registers[SPRITE_ROT];
	sprite->mXScl = registers[SPRITE_X_SCL];
	sprite->mYScl = registers[SPRITE_Y_SCL];
	sprite->mRed = registers[SPRITE_RED] * opacity;
	sprite->mGreen = registers[SPRITE_GREEN] * opacity;
	sprite->mBlue = registers[SPRITE_BLUE] * opacity;
	sprite->mAlpha = opacity * (1.0f - registers[SPRITE_GLOW]);
	sprite->mGfxID = QXFloat::ToInt(registers[SPRITE_IDX]);
	system.OnSpriteFilled(*sprite);
}

void KIVOParticleScript::Execute(KIVOParticleSink& system, KIVOParticle& particle, float t0, float t1) {
	if (!particle.mData) return;
	const Program* program = Prepare(system);
	if (program) Run(*program, system, particle, t0, t1);
}

const KIVOParticleScript::Program* KIVOParticleScript::Prepare(const KIVOParticleSink& system) {
	if (mProgram.mSteps.empty()) return nullptr;
	const uint32_t size = system.GetParticleSize();
	const uint32_t count = size < MAX_PARTICLE_REGISTERS ? size : MAX_PARTICLE_REGISTERS;
	if (count >= mRegistersUsed) return &mProgram;
	// registers past the particle's are settled when decoding, once for
	// each register count met
	if (mNarrowProgram.mSteps.empty() || mNarrowCount != count) {
		Decode(mNarrowProgram, count);
		mNarrowCount = count;
	}
	// a sprite's x and y past the particle's registers start at 0; the
	// narrow program never writes them
	for (uint32_t i = count; i < mRegistersUsed; ++i) mFrame[i] = 0.0f;
	return &mNarrowProgram;
}

void KIVOParticleScript::Run(const Program& program, KIVOParticleSink& system, KIVOParticle& particle, float t0,
	float t1) {
	float* const registers = particle.mData;
	float* const f = mFrame.data();
	for (const uint8_t index : program.mReads) f[index] = registers[index];
	if (mSpriteReadFirst) StartSprite();

	// decoded from checked bytes: every slot is inside the frame, every
	// opcode has its handler and the program closes with an end. Each
	// handler goes straight to the next one's: one jump an instruction, and
	// one place a jump is predicted from for each kind of instruction.
	static const void* const handlers[] = {&&onEnd, &&onAdd, &&onAngleVec, &&onCos, &&onCycle, &&onDiv, &&onEase,
		&&onEaseDelta, &&onMul, &&onNorm, &&onRand, &&onRandVec, &&onSet, &&onSin, &&onSprite, &&onSub, &&onTan,
		&&onTime, &&onVecAngle, &&onWrap, &&onFirstSprite, &&onEndWithSprite};
	static_assert(sizeof(handlers) / sizeof(handlers[0]) == END_WITH_SPRITE + 1, "a handler for each opcode");
	const Step* step = program.mSteps.data();
	const uint32_t* s = step->mSlots;
	goto* handlers[step->mOpcode];

onEndWithSprite:
	PushSprite(system);
onEnd:
	for (const uint8_t index : program.mWrites) registers[index] = f[index];
	return;
onAdd:
	f[s[0]] = f[s[1]] + f[s[2]];
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
onAngleVec: {
	const float a = f[s[2]] * QXAngleMath::kRadiansPerDegree;
	f[s[0]] = QXAngleMath::Cosine(a);
	f[s[1]] = QXAngleMath::Sine(a);
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
}
onCos:
	f[s[0]] = static_cast<float>(std::cos(static_cast<double>(f[s[1]])));
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
onCycle:
	f[s[0]] = Cycle(f[s[1]], f[s[2]], f[s[3]]);
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
onDiv:
	f[s[0]] = f[s[1]] / f[s[2]];
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
onEase:
	f[s[0]] = QXEase::Blend(step->mMode, f[s[1]], f[s[2]], t1);
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
onEaseDelta: {
	const float a = f[s[1]];
	const float b = f[s[2]];
	f[s[0]] += QXEase::Blend(step->mMode, a, b, t1) - QXEase::Blend(step->mMode, a, b, t0);
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
}
onMul:
	f[s[0]] = f[s[1]] * f[s[2]];
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
onNorm: {
	const float a = f[s[2]];
	const float b = f[s[3]];
	const float length = QXAngleMath::SquareRoot((a * a) + (b * b));
	f[s[0]] = length != 0.0f ? a / length : 0.0f;
	f[s[1]] = length != 0.0f ? b / length : 0.0f;
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
}
onRand:
	f[s[0]] = QXFloat::Rand(f[s[1]], f[s[2]]);
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
onRandVec: {
	const float a = f[s[2]];
	const float b = f[s[3]];
	const float angle = QXFloat::Rand() * 360.0f * QXAngleMath::kRadiansPerDegree;
	const float length = QXFloat::Rand(a, b);
	f[s[0]] = QXAngleMath::Cosine(angle) * length;
	f[s[1]] = -QXAngleMath::Sine(angle) * length;
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
}
onSet:
	f[s[0]] = f[s[1]];
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
onSin:
	f[s[0]] = static_cast<float>(std::sin(static_cast<double>(f[s[1]])));
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
onFirstSprite:
	StartSprite();
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
onSprite:
	PushSprite(system);
	StartSprite();
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
onSub:
	f[s[0]] = f[s[1]] - f[s[2]];
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
onTan:
	f[s[0]] = static_cast<float>(std::tan(static_cast<double>(f[s[1]])));
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
onTime:
	f[s[0]] = t1;
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
onVecAngle:
	f[s[0]] = static_cast<float>(
		std::atan2(static_cast<double>(f[s[1]]), static_cast<double>(f[s[2]])) * RADIANS_TO_DEGREES);
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
onWrap:
	f[s[0]] = Wrap(f[s[1]], f[s[2]], f[s[3]]);
	s = (++step)->mSlots;
	goto* handlers[step->mOpcode];
}

void KIVOParticleScript::FillClassTable(KIVOLuaState& state) {
	const luaL_Reg functions[] = {
		{"packConst", _packConst},
		{"packReg", _packReg},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
	const char* const particleNames[] = {"PARTICLE_X", "PARTICLE_Y", "PARTICLE_DX", "PARTICLE_DY"};
	for (uint32_t i = 0; i < 4; ++i) state.SetField(-1, particleNames[i], Pack(i, PARAM_TYPE_PARTICLE_REG));
	const char* const spriteNames[SPRITE_REGISTERS] = {"SPRITE_X_LOC", "SPRITE_Y_LOC", "SPRITE_ROT", "SPRITE_X_SCL",
		"SPRITE_Y_SCL", "SPRITE_RED", "SPRITE_GREEN", "SPRITE_BLUE", "SPRITE_OPACITY", "SPRITE_GLOW", "SPRITE_IDX"};
	for (uint32_t i = 0; i < SPRITE_REGISTERS; ++i) state.SetField(-1, spriteNames[i], Pack(i, PARAM_TYPE_SPRITE_REG));
}

template <uint8_t OPCODE>
int KIVOParticleScript::_instruction(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleScript* self = KIVOLogMgr::LuaSetup<KIVOParticleScript>(state, "U");
	if (!self) return 0;
	self->PushInstruction(OPCODE, OPCODE_FORMATS[OPCODE]).Parse(state, 2);
	return 0;
}

void KIVOParticleScript::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"add", _instruction<ADD>},
		{"angleVec", _instruction<ANGLE_VEC>},
		{"cos", _instruction<COS>},
		{"cycle", _instruction<CYCLE>},
		{"div", _instruction<DIV>},
		{"ease", _instruction<EASE>},
		{"easeDelta", _instruction<EASE_DELTA>},
		{"mul", _instruction<MUL>},
		{"norm", _instruction<NORM>},
		{"rand", _instruction<RAND>},
		{"randVec", _instruction<RAND_VEC>},
		{"set", _instruction<SET>},
		{"sin", _instruction<SIN>},
		{"sprite", _instruction<SPRITE>},
		{"sub", _instruction<SUB>},
		{"tan", _instruction<TAN>},
		{"time", _instruction<TIME>},
		{"vecAngle", _instruction<VEC_ANGLE>},
		{"wrap", _instruction<WRAP>},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOParticleScript::_packConst(lua_State* L) {
	KIVOLuaState state(L);
	const float value = state.ReadValue<float>(1, 0.0f);
	state.Push(Pack(FloatBits(value), PARAM_TYPE_CONST));
	return 1;
}

int KIVOParticleScript::_packReg(lua_State* L) {
	KIVOLuaState state(L);
	// user register n is register n + 3, counted in a byte: 253 wraps to 0
	const uint8_t n = static_cast<uint8_t>(QXSaturate<int64_t>(state.ReadValue<double>(1, 0.0)) & 0xFF);
	state.Push(Pack(static_cast<uint8_t>(n + 3), PARAM_TYPE_PARTICLE_REG));
	return 1;
}
