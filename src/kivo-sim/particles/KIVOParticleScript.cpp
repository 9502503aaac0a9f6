#include "kivo-sim/particles/KIVOParticleScript.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "qx-util/QXAngleMath.h"
#include "qx-util/QXEase.h"
#include "qx-util/QXFloat.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float DEGREES_TO_RADIANS = 0.017453292f;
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

// What the interpreter works on for one particle: its registers (those at
// or past its count read 0 and take no writes) and the scratch sprite.
struct Machine {
	float* mRegisters;
	uint32_t mCount;
	float mSprite[KIVOParticleScript::SPRITE_REGISTERS];
	bool mBuildingSprite;

	// Verified bytecode holds only the three operand types, and sprite
	// register indices below eleven.
	float* Destination(const uint8_t*& cursor) {
		const uint8_t type = cursor[0];
		const uint8_t index = cursor[1];
		cursor += 2;
		if (type == KIVOParticleScript::PARAM_TYPE_SPRITE_REG) return &mSprite[index];
		if (type == KIVOParticleScript::PARAM_TYPE_PARTICLE_REG && index < mCount) return &mRegisters[index];
		return nullptr;
	}

	float Value(const uint8_t*& cursor) const {
		const uint8_t type = *cursor++;
		if (type == KIVOParticleScript::PARAM_TYPE_CONST) {
			float value;
			memcpy(&value, cursor, sizeof(value));
			cursor += sizeof(value);
			return value;
		}
		const uint8_t index = *cursor++;
		if (type == KIVOParticleScript::PARAM_TYPE_SPRITE_REG) return mSprite[index];
		return index < mCount ? mRegisters[index] : 0.0f;
	}

	// r = op(a) and r = op(a, b), the operands decoded in order
	template <typename OP>
	void Unary(const uint8_t*& cursor, OP op) {
		float* r = Destination(cursor);
		const float a = Value(cursor);
		if (r) *r = op(a);
	}

	template <typename OP>
	void Binary(const uint8_t*& cursor, OP op) {
		float* r = Destination(cursor);
		const float a = Value(cursor);
		const float b = Value(cursor);
		if (r) *r = op(a, b);
	}

	static uint32_t Integer(const uint8_t*& cursor) {
		uint32_t value;
		memcpy(&value, cursor, sizeof(value));
		cursor += sizeof(value);
		return value;
	}

	void ResetSprite() {
		mSprite[KIVOParticleScript::SPRITE_X_LOC] = mCount > 0 ? mRegisters[0] : 0.0f;
		mSprite[KIVOParticleScript::SPRITE_Y_LOC] = mCount > 1 ? mRegisters[1] : 0.0f;
		mSprite[KIVOParticleScript::SPRITE_ROT] = 0.0f;
		mSprite[KIVOParticleScript::SPRITE_X_SCL] = 1.0f;
		mSprite[KIVOParticleScript::SPRITE_Y_SCL] = 1.0f;
		mSprite[KIVOParticleScript::SPRITE_RED] = 1.0f;
		mSprite[KIVOParticleScript::SPRITE_GREEN] = 1.0f;
		mSprite[KIVOParticleScript::SPRITE_BLUE] = 1.0f;
		mSprite[KIVOParticleScript::SPRITE_OPACITY] = 1.0f;
		mSprite[KIVOParticleScript::SPRITE_GLOW] = 0.0f;
		mSprite[KIVOParticleScript::SPRITE_IDX] = 1.0f;
	}

	// Colours leave premultiplied by the opacity; glow takes alpha away
	// without dimming them, so a glow of 1 adds.
	void PushSprite(KIVOParticleSink& system) const {
		AKUParticleSprite* sprite = system.ReserveSprite();
		if (!sprite) return;
		const float opacity = mSprite[KIVOParticleScript::SPRITE_OPACITY];
		sprite->mXLoc = mSprite[KIVOParticleScript::SPRITE_X_LOC];
		sprite->mYLoc = mSprite[KIVOParticleScript::SPRITE_Y_LOC];
		sprite->mZRot = mSprite[KIVOParticleScript::SPRITE_ROT];
		sprite->mXScl = mSprite[KIVOParticleScript::SPRITE_X_SCL];
		sprite->mYScl = mSprite[KIVOParticleScript::SPRITE_Y_SCL];
		sprite->mRed = mSprite[KIVOParticleScript::SPRITE_RED] * opacity;
		sprite->mGreen = mSprite[KIVOParticleScript::SPRITE_GREEN] * opacity;
		sprite->mBlue = mSprite[KIVOParticleScript::SPRITE_BLUE] * opacity;
		sprite->mAlpha = opacity * (1.0f - mSprite[KIVOParticleScript::SPRITE_GLOW]);
		sprite->mGfxID = QXFloat::ToInt(mSprite[KIVOParticleScript::SPRITE_IDX]);
		system.OnSpriteFilled(*sprite);
	}
};

void Store(float* destination, float value) {
	if (destination) *destination = value;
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
	}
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

void KIVOParticleScript::Execute(KIVOParticleSink& system, KIVOParticle& particle, float t0, float t1) const {
	if (mBytecode.empty() || !particle.mData) return;

	Machine machine;
	machine.mRegisters = particle.mData;
	const uint32_t count = system.GetParticleSize();
	machine.mCount = count < MAX_PARTICLE_REGISTERS ? count : MAX_PARTICLE_REGISTERS;
	machine.mBuildingSprite = false;
	machine.ResetSprite();

	const uint8_t* cursor = mBytecode.data();
	for (;;) {
		const uint8_t opcode = *cursor++;
		switch (opcode) {
			case END:
				if (machine.mBuildingSprite) machine.PushSprite(system);
				return;
			case ADD:
				machine.Binary(cursor, [](float a, float b) { return a + b; });
				break;
			case ANGLE_VEC: {
				float* r1 = machine.Destination(cursor);
				float* r2 = machine.Destination(cursor);
				const float a = machine.Value(cursor) * DEGREES_TO_RADIANS;
				if (r1 && r2) {
					*r1 = QXAngleMath::Cosine(a);
					*r2 = QXAngleMath::Sine(a);
				}
				break;
			}
			case COS:
				machine.Unary(cursor, [](float a) { return static_cast<float>(std::cos(static_cast<double>(a))); });
				break;
			case CYCLE: {
				float* r = machine.Destination(cursor);
				const float a = machine.Value(cursor);
				const float b = machine.Value(cursor);
				const float c = machine.Value(cursor);
				Store(r, Cycle(a, b, c));
				break;
			}
			case DIV:
				machine.Binary(cursor, [](float a, float b) { return a / b; });
				break;
			case EASE: {
				float* r = machine.Destination(cursor);
				const float a = machine.Value(cursor);
				const float b = machine.Value(cursor);
				const uint32_t mode = Machine::Integer(cursor);
				Store(r, QXEase::Blend(mode, a, b, t1));
				break;
			}
			case EASE_DELTA: {
				float* r = machine.Destination(cursor);
				const float a = machine.Value(cursor);
				const float b = machine.Value(cursor);
				const uint32_t mode = Machine::Integer(cursor);
				if (r) *r += QXEase::Blend(mode, a, b, t1) - QXEase::Blend(mode, a, b, t0);
				break;
			}
			case MUL:
				machine.Binary(cursor, [](float a, float b) { return a * b; });
				break;
			case NORM: {
				float* r1 = machine.Destination(cursor);
				float* r2 = machine.Destination(cursor);
				const float a = machine.Value(cursor);
				const float b = machine.Value(cursor);
				if (r1 && r2) {
					const float length = QXAngleMath::SquareRoot((a * a) + (b * b));
					*r1 = length != 0.0f ? a / length : 0.0f;
					*r2 = length != 0.0f ? b / length : 0.0f;
				}
				break;
			}
			case RAND:
				machine.Binary(cursor, [](float a, float b) { return QXFloat::Rand(a, b); });
				break;
			case RAND_VEC: {
				float* r1 = machine.Destination(cursor);
				float* r2 = machine.Destination(cursor);
				const float a = machine.Value(cursor);
				const float b = machine.Value(cursor);
				const float angle = QXFloat::Rand() * 360.0f * DEGREES_TO_RADIANS;
				const float length = QXFloat::Rand(a, b);
				Store(r1, QXAngleMath::Cosine(angle) * length);
				Store(r2, -QXAngleMath::Sine(angle) * length);
				break;
			}
			case SET:
				machine.Unary(cursor, [](float a) { return a; });
				break;
			case SIN:
				machine.Unary(cursor, [](float a) { return static_cast<float>(std::sin(static_cast<double>(a))); });
				break;
			case SPRITE:
				if (machine.mBuildingSprite) machine.PushSprite(system);
				machine.ResetSprite();
				machine.mBuildingSprite = true;
				break;
			case SUB:
				machine.Binary(cursor, [](float a, float b) { return a - b; });
				break;
			case TAN:
				machine.Unary(cursor, [](float a) { return static_cast<float>(std::tan(static_cast<double>(a))); });
				break;
			case TIME:
				Store(machine.Destination(cursor), t1);
				break;
			case VEC_ANGLE:
				machine.Binary(cursor, [](float a, float b) { return static_cast<float>(std::atan2(static_cast<double>(a), static_cast<double>(b)) * RADIANS_TO_DEGREES); });
				break;
			case WRAP: {
				float* r = machine.Destination(cursor);
				const float a = machine.Value(cursor);
				const float b = machine.Value(cursor);
				const float c = machine.Value(cursor);
				Store(r, Wrap(a, b, c));
				break;
			}
			default:
				// verified bytecode holds no other opcode
				return;
		}
	}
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
