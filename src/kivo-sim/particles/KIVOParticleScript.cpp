#include "kivo-sim/particles/KIVOParticleScript.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "qx-util/QXAngleMath.h"
#include "qx-util/QXEase.h"
#include "qx-util/QXFloat.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>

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

// The fixed rows of a batch: zero, discard, the ages before and after the
// step, the sprite registers; then the particle registers and constants in
// the order the script first names them.
constexpr uint32_t ROW_ZERO = 0;
constexpr uint32_t ROW_DISCARD = 1;
constexpr uint32_t ROW_T0 = KIVOParticleScript::ROW_T0;
constexpr uint32_t ROW_T1 = KIVOParticleScript::ROW_T1;
constexpr uint32_t ROW_SPRITE = ROW_T1 + 1;
constexpr uint32_t ROW_FREE = ROW_SPRITE + KIVOParticleScript::SPRITE_REGISTERS;
constexpr uint32_t NO_ROW = 0xFFFFFFFFu;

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
	// registers read before the script writes them come from the particle;
	// those it writes go back to it
	bool reads[MAX_PARTICLE_REGISTERS] = {};
	bool writes[MAX_PARTICLE_REGISTERS] = {};
	bool spriteWrites[SPRITE_REGISTERS] = {};
	uint32_t rowOf[MAX_PARTICLE_REGISTERS];
	std::fill(std::begin(rowOf), std::end(rowOf), NO_ROW);
	uint32_t nextRow = ROW_FREE;
	auto registerRow = [&rowOf, &nextRow](uint32_t index) {
		if (rowOf[index] == NO_ROW) rowOf[index] = nextRow++;
		return rowOf[index];
	};
	std::vector<std::pair<uint32_t, float>> constants;
	const uint8_t* cursor = mBytecode.data();
	bool drawing = false;
	bool draws = false;
	uint32_t earlySprites = 0;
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
			if (drawing) ++earlySprites;
			step.mOpcode = drawing ? uint32_t {SPRITE} : FIRST_SPRITE;
			// a sprite starts from x and y
			registersUsed = registersUsed > 2 ? registersUsed : 2;
			for (uint32_t i = 0; i < 2 && i < count; ++i) reads[i] = reads[i] || !writes[i];
			drawing = true;
			steps.push_back(step);
			continue;
		}
		draws = draws || opcode == RAND || opcode == RAND_VEC;
		step.mOpcode = opcode;
		// the particle register each operand names inside the particle, or
		// the sprite register past them
		uint32_t named[4] = {NO_ROW, NO_ROW, NO_ROW, NO_ROW};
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
					step.mRows[slot++] = ROW_DISCARD;
					continue;
				}
				float value;
				memcpy(&value, cursor, sizeof(value));
				cursor += sizeof(value);
				constants.emplace_back(nextRow, value);
				step.mRows[slot++] = nextRow++;
				continue;
			}
			const uint8_t index = *cursor++;
			if (type == PARAM_TYPE_SPRITE_REG) {
				spriteReadFirst = spriteReadFirst || !drawing;
				named[slot] = MAX_PARTICLE_REGISTERS + index;
				step.mRows[slot++] = ROW_SPRITE + index;
				continue;
			}
			registersUsed = registersUsed > index ? registersUsed : index + 1u;
			if (index < count) {
				named[slot] = index;
				step.mRows[slot++] = registerRow(index);
			} else {
				step.mRows[slot++] = destination ? ROW_DISCARD : ROW_ZERO;
			}
		}
		// these store into both destinations or neither
		if ((opcode == ANGLE_VEC || opcode == NORM) &&
			(step.mRows[0] == ROW_DISCARD || step.mRows[1] == ROW_DISCARD)) {
			step.mRows[0] = ROW_DISCARD;
			step.mRows[1] = ROW_DISCARD;
		}
		// the registers the step reads, then those it writes; easeDelta adds
		// to its destination
		slot = 0;
		for (const char* format = OPCODE_FORMATS[opcode]; *format; ++format) {
			if (*format == 'I') continue;
			const uint32_t index = named[slot++];
			const bool read = *format == 'V' || opcode == EASE_DELTA;
			if (index < MAX_PARTICLE_REGISTERS && read) reads[index] = reads[index] || !writes[index];
		}
		slot = 0;
		for (const char* format = OPCODE_FORMATS[opcode]; *format; ++format) {
			if (*format == 'I') continue;
			const uint32_t index = named[slot];
			const uint32_t row = step.mRows[slot++];
			if (index == NO_ROW || row == ROW_DISCARD || *format != 'R') continue;
			if (index < MAX_PARTICLE_REGISTERS) {
				writes[index] = true;
			} else {
				spriteWrites[index - MAX_PARTICLE_REGISTERS] = true;
			}
		}
		steps.push_back(step);
	}
	// a sprite read before the first starts from x and y too
	if (spriteReadFirst && registersUsed < 2) registersUsed = 2;
	mRegistersUsed = registersUsed;
	// sprites start from x and y, a particle without them from 0; one read
	// first starts before any register is written
	program.mSpriteX = ROW_ZERO;
	program.mSpriteY = ROW_ZERO;
	if (drawing || spriteReadFirst) {
		if (count > 0) program.mSpriteX = registerRow(0);
		if (count > 1) program.mSpriteY = registerRow(1);
		for (uint32_t i = 0; i < 2 && i < count; ++i) reads[i] = reads[i] || spriteReadFirst;
	}
	program.mGatherXY = count >= 2 && (reads[0] || reads[1]);
	program.mXOffset = (reads[0] ? rowOf[0] : ROW_DISCARD) * LANES;
	program.mYOffset = (count >= 2 && reads[1] ? rowOf[1] : ROW_DISCARD) * LANES;
	program.mReads.clear();
	program.mWrites.clear();
	for (uint32_t i = 0; i < count && i < MAX_PARTICLE_REGISTERS; ++i) {
		const bool gathered = program.mGatherXY && i < 2;
		if (reads[i] && !gathered) program.mReads.push_back({static_cast<uint8_t>(i), rowOf[i]});
		if (writes[i]) program.mWrites.push_back({static_cast<uint8_t>(i), rowOf[i]});
	}
	program.mRows.assign(static_cast<size_t>(nextRow) * LANES, 0.0f);
	for (const std::pair<uint32_t, float>& constant : constants) {
		float* row = &program.mRows[static_cast<size_t>(constant.first) * LANES];
		std::fill(row, row + LANES, constant.second);
	}
	// sprite registers the script never writes keep their start values: set
	// once here, not at every sprite
	program.mStartRows.clear();
	for (uint32_t r = 0; r < SPRITE_REGISTERS; ++r) {
		float* row = &program.mRows[static_cast<size_t>(ROW_SPRITE + r) * LANES];
		std::fill(row, row + LANES, SPRITE_START[r]);
		if (spriteWrites[r] && r != SPRITE_X_LOC && r != SPRITE_Y_LOC) program.mStartRows.push_back(ROW_SPRITE + r);
	}
	program.mFixedIndex = !spriteWrites[SPRITE_IDX];
	program.mIndex = QXFloat::ToInt(SPRITE_START[SPRITE_IDX]);
	program.mSpriteReadFirst = spriteReadFirst;
	program.mWidth = draws ? 1 : LANES;
	program.mEarlySprites = earlySprites;
	program.mEarly.assign(static_cast<size_t>(program.mWidth) * earlySprites, AKUParticleSprite {});
}

namespace {

float* Row(float* rows, uint32_t row) {
	return rows + (static_cast<size_t>(row) * KIVOParticleScript::LANES);
}

// The sprite registers of the first `count` particles as a new sprite has
// them: x and y from the particle, the rest from the start values.
void StartSprites(const KIVOParticleScript::Program& program, float* rows, uint32_t count) {
	const float* x = Row(rows, program.mSpriteX);
	std::copy(x, x + count, Row(rows, ROW_SPRITE + KIVOParticleScript::SPRITE_X_LOC));
	const float* y = Row(rows, program.mSpriteY);
	std::copy(y, y + count, Row(rows, ROW_SPRITE + KIVOParticleScript::SPRITE_Y_LOC));
	for (const uint32_t row : program.mStartRows) {
		float* sprite = Row(rows, row);
		std::fill(sprite, sprite + count, SPRITE_START[row - ROW_SPRITE]);
	}
}

// Four floats built in one register and stored at once.
typedef float FloatQuad __attribute__((vector_size(16)));

// Colours leave premultiplied by the opacity; glow takes alpha away without
// dimming them, so a glow of 1 adds. The first eight fields are stored four
// at a time: sprites go to a ring far larger than the cache, and a store a
// field holds up the batch waiting for the ring's lines.
inline void FillSprite(const KIVOParticleScript::Program& program, AKUParticleSprite& sprite, const float* rows,
	uint32_t lane) {
	const float* registers = rows + (ROW_SPRITE * KIVOParticleScript::LANES) + lane;
	auto at = [registers](uint32_t r) { return registers[r * KIVOParticleScript::LANES]; };
	const float opacity = at(KIVOParticleScript::SPRITE_OPACITY);
	const FloatQuad place = {at(KIVOParticleScript::SPRITE_X_LOC), at(KIVOParticleScript::SPRITE_Y_LOC),
		at(KIVOParticleScript::SPRITE_ROT), at(KIVOParticleScript::SPRITE_X_SCL)};
	const FloatQuad tint = {at(KIVOParticleScript::SPRITE_Y_SCL), at(KIVOParticleScript::SPRITE_RED) * opacity,
		at(KIVOParticleScript::SPRITE_GREEN) * opacity, at(KIVOParticleScript::SPRITE_BLUE) * opacity};
	static_assert(offsetof(AKUParticleSprite, mYScl) == sizeof(place) &&
			offsetof(AKUParticleSprite, mAlpha) == 2 * sizeof(place),
		"eight float fields lead the sprite");
	memcpy(&sprite.mXLoc, &place, sizeof(place));
	memcpy(&sprite.mYScl, &tint, sizeof(tint));
	sprite.mAlpha = opacity * (1.0f - at(KIVOParticleScript::SPRITE_GLOW));
	sprite.mGfxID = program.mFixedIndex ? program.mIndex : QXFloat::ToInt(at(KIVOParticleScript::SPRITE_IDX));
}

} // namespace

void KIVOParticleScript::Execute(KIVOParticleSink& system, KIVOParticle& particle, float t0, float t1) {
	if (!particle.mData) return;
	Program* program = Prepare(system);
	if (!program) return;
	AddParticle(*program, 0, particle.mData, t0, t1);
	RunBatch(*program, 1, system);
}

KIVOParticleScript::Program* KIVOParticleScript::Prepare(const KIVOParticleSink& system) {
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
	return &mNarrowProgram;
}

void KIVOParticleScript::RunBatch(Program& program, uint32_t lanes, KIVOParticleSink& system) {
	// a sink's callback may run this script for a particle of its own: in
	// the first lane, which has been used by then
	const uint32_t n = lanes;
	if (n == 0) return;
	float* const rows = program.mRows.data();
	float* const* const particles = program.mParticles;
	for (const RegisterRow& read : program.mReads) {
		float* row = Row(rows, read.mRow);
		for (uint32_t i = 0; i < n; ++i) row[i] = particles[i][read.mRegister];
	}
	if (program.mSpriteReadFirst) StartSprites(program, rows, n);
	const float* const t0 = Row(rows, ROW_T0);
	const float* const t1 = Row(rows, ROW_T1);

	// decoded from checked bytes: every row is inside the batch, every
	// opcode is known and the program closes with an end. Each instruction
	// runs over the whole batch, the particles in order.
	const Step* step = program.mSteps.data();
	uint32_t early = 0;
	for (;; ++step) {
		const uint32_t opcode = step->mOpcode;
		if (opcode == END || opcode == END_WITH_SPRITE) break;
		float* const d = Row(rows, step->mRows[0]);
		const float* const a = Row(rows, step->mRows[1]);
		const float* const b = Row(rows, step->mRows[2]);
		const float* const c = Row(rows, step->mRows[3]);
		const uint32_t mode = step->mMode;
		switch (opcode) {
			case ADD:
				for (uint32_t i = 0; i < n; ++i) d[i] = a[i] + b[i];
				break;
			case ANGLE_VEC: {
				float* const e = Row(rows, step->mRows[1]);
				for (uint32_t i = 0; i < n; ++i) {
					const float angle = b[i] * QXAngleMath::kRadiansPerDegree;
					d[i] = QXAngleMath::Cosine(angle);
					e[i] = QXAngleMath::Sine(angle);
				}
				break;
			}
			case COS:
				for (uint32_t i = 0; i < n; ++i) d[i] = static_cast<float>(std::cos(static_cast<double>(a[i])));
				break;
			case CYCLE:
				for (uint32_t i = 0; i < n; ++i) d[i] = Cycle(a[i], b[i], c[i]);
				break;
			case DIV:
				for (uint32_t i = 0; i < n; ++i) d[i] = a[i] / b[i];
				break;
			case EASE:
				for (uint32_t i = 0; i < n; ++i) d[i] = QXEase::Blend(mode, a[i], b[i], t1[i]);
				break;
			case EASE_DELTA:
				for (uint32_t i = 0; i < n; ++i) {
					const float from = a[i];
					const float to = b[i];
					d[i] += QXEase::Blend(mode, from, to, t1[i]) - QXEase::Blend(mode, from, to, t0[i]);
				}
				break;
			case MUL:
				for (uint32_t i = 0; i < n; ++i) d[i] = a[i] * b[i];
				break;
			case NORM: {
				float* const e = Row(rows, step->mRows[1]);
				for (uint32_t i = 0; i < n; ++i) {
					const float x = b[i];
					const float y = c[i];
					const float length = QXAngleMath::SquareRoot((x * x) + (y * y));
					d[i] = length != 0.0f ? x / length : 0.0f;
					e[i] = length != 0.0f ? y / length : 0.0f;
				}
				break;
			}
			case RAND:
				for (uint32_t i = 0; i < n; ++i) d[i] = QXFloat::Rand(a[i], b[i]);
				break;
			case RAND_VEC: {
				float* const e = Row(rows, step->mRows[1]);
				for (uint32_t i = 0; i < n; ++i) {
					const float from = b[i];
					const float to = c[i];
					const float angle = QXFloat::Rand() * 360.0f * QXAngleMath::kRadiansPerDegree;
					const float length = QXFloat::Rand(from, to);
					d[i] = QXAngleMath::Cosine(angle) * length;
					e[i] = -QXAngleMath::Sine(angle) * length;
				}
				break;
			}
			case SET:
				for (uint32_t i = 0; i < n; ++i) d[i] = a[i];
				break;
			case SIN:
				for (uint32_t i = 0; i < n; ++i) d[i] = static_cast<float>(std::sin(static_cast<double>(a[i])));
				break;
			case SPRITE: {
				const uint32_t count = program.mEarlySprites;
				for (uint32_t i = 0; i < n; ++i) FillSprite(program, program.mEarly[(i * count) + early], rows, i);
				++early;
				StartSprites(program, rows, n);
				break;
			}
			case FIRST_SPRITE:
				StartSprites(program, rows, n);
				break;
			case SUB:
				for (uint32_t i = 0; i < n; ++i) d[i] = a[i] - b[i];
				break;
			case TAN:
				for (uint32_t i = 0; i < n; ++i) d[i] = static_cast<float>(std::tan(static_cast<double>(a[i])));
				break;
			case TIME:
				for (uint32_t i = 0; i < n; ++i) d[i] = t1[i];
				break;
			case VEC_ANGLE:
				for (uint32_t i = 0; i < n; ++i) {
					d[i] = static_cast<float>(
						std::atan2(static_cast<double>(a[i]), static_cast<double>(b[i])) * RADIANS_TO_DEGREES);
				}
				break;
			case WRAP:
				for (uint32_t i = 0; i < n; ++i) d[i] = Wrap(a[i], b[i], c[i]);
				break;
		}
	}

	// registers go back before any sprite is handed on: nothing of the
	// particles is touched once the sink has them
	for (const RegisterRow& write : program.mWrites) {
		const float* row = Row(rows, write.mRow);
		for (uint32_t i = 0; i < n; ++i) particles[i][write.mRegister] = row[i];
	}
	if (step->mOpcode != END_WITH_SPRITE) return;
	// each particle's sprites together, in the order its script pushed them
	const uint32_t count = program.mEarlySprites;
	AKUParticleSprite* run = system.ReserveSpriteRun(n * (count + 1));
	if (run && count == 0) {
		for (uint32_t i = 0; i < n; ++i) FillSprite(program, run[i], rows, i);
		return;
	}
	if (run) {
		for (uint32_t i = 0; i < n; ++i) {
			for (uint32_t k = 0; k < count; ++k) *run++ = program.mEarly[(i * count) + k];
			FillSprite(program, *run++, rows, i);
		}
		return;
	}
	for (uint32_t i = 0; i < n; ++i) {
		for (uint32_t k = 0; k < count; ++k) system.PushSprite(program.mEarly[(i * count) + k]);
		AKUParticleSprite* sprite = system.ReserveSprite();
		if (!sprite) continue;
		FillSprite(program, *sprite, rows, i);
		system.OnSpriteFilled(*sprite);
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
