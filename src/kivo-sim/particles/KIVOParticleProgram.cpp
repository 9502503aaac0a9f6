#include "kivo-sim/particles/KIVOParticleProgram.h"

#include "qx-util/maths/QXAngleMath.h"
#include "qx-util/maths/QXEase.h"
#include "qx-util/maths/QXFloat.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <iterator>
#include <utility>

namespace {

using Bytecode = KIVOParticleBytecode;

constexpr double RADIANS_TO_DEGREES = 57.29577951308232;

// The fixed rows of a batch: zero, discard, the ages before and after the
// step, the sprite registers; then the particle registers and constants in
// the order the script first names them.
constexpr uint32_t ROW_ZERO = 0;
constexpr uint32_t ROW_DISCARD = 1;
constexpr uint32_t ROW_T0 = KIVOParticleProgram::ROW_T0;
constexpr uint32_t ROW_T1 = KIVOParticleProgram::ROW_T1;
constexpr uint32_t ROW_SPRITE = ROW_T1 + 1;
constexpr uint32_t ROW_FREE = ROW_SPRITE + Bytecode::SPRITE_REGISTERS;
constexpr uint32_t NO_ROW = 0xFFFFFFFFu;

// Decoded opcodes past the bytecode's own: whether a sprite is under way is
// known from the instructions before, so it is settled when decoding.
constexpr uint32_t FIRST_SPRITE = Bytecode::TOTAL_OPCODES;
constexpr uint32_t END_WITH_SPRITE = FIRST_SPRITE + 1;

const float SPRITE_START[Bytecode::SPRITE_REGISTERS] = {
	0.0f, 0.0f, // x and y: the particle's
	0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 1.0f,
};

} // namespace

float KIVOParticleProgram::Cycle(float a, float b, float c) {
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

float KIVOParticleProgram::Wrap(float a, float b, float c) {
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

void KIVOParticleProgram::Decode(const uint8_t* bytecode, uint32_t count) {
	std::vector<Step>& steps = mSteps;
	steps.clear();
	// registers read before the script writes them come from the particle;
	// those it writes go back to it
	bool reads[Bytecode::MAX_PARTICLE_REGISTERS] = {};
	bool writes[Bytecode::MAX_PARTICLE_REGISTERS] = {};
	bool spriteWrites[Bytecode::SPRITE_REGISTERS] = {};
	uint32_t rowOf[Bytecode::MAX_PARTICLE_REGISTERS];
	std::fill(std::begin(rowOf), std::end(rowOf), NO_ROW);
	uint32_t nextRow = ROW_FREE;
	auto registerRow = [&rowOf, &nextRow](uint32_t index) {
		if (rowOf[index] == NO_ROW) rowOf[index] = nextRow++;
		return rowOf[index];
	};
	std::vector<std::pair<uint32_t, float>> constants;
	const uint8_t* cursor = bytecode;
	bool drawing = false;
	bool draws = false;
	uint32_t earlySprites = 0;
	uint32_t registersUsed = 0;
	bool spriteReadFirst = false;
	for (;;) {
		Step step {};
		const uint8_t opcode = *cursor++;
		if (opcode == Bytecode::END) {
			step.mOpcode = drawing ? END_WITH_SPRITE : uint32_t {Bytecode::END};
			steps.push_back(step);
			break;
		}
		if (opcode == Bytecode::SPRITE) {
			if (drawing) ++earlySprites;
			step.mOpcode = drawing ? uint32_t {Bytecode::SPRITE} : FIRST_SPRITE;
			// a sprite starts from x and y
			registersUsed = registersUsed > 2 ? registersUsed : 2;
			for (uint32_t i = 0; i < 2 && i < count; ++i) reads[i] = reads[i] || !writes[i];
			drawing = true;
			steps.push_back(step);
			continue;
		}
		draws = draws || opcode == Bytecode::RAND || opcode == Bytecode::RAND_VEC;
		step.mOpcode = opcode;
		// the particle register each operand names inside the particle, or
		// the sprite register past them
		uint32_t named[4] = {NO_ROW, NO_ROW, NO_ROW, NO_ROW};
		uint32_t slot = 0;
		for (const char* format = Bytecode::OpcodeFormat(opcode); *format; ++format) {
			if (*format == 'I') {
				memcpy(&step.mMode, cursor, sizeof(step.mMode));
				cursor += sizeof(step.mMode);
				continue;
			}
			const bool destination = *format == 'R';
			const uint8_t type = *cursor++;
			if (type == Bytecode::PARAM_TYPE_CONST) {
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
			if (type == Bytecode::PARAM_TYPE_SPRITE_REG) {
				spriteReadFirst = spriteReadFirst || !drawing;
				named[slot] = Bytecode::MAX_PARTICLE_REGISTERS + index;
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
		if ((opcode == Bytecode::ANGLE_VEC || opcode == Bytecode::NORM) &&
			(step.mRows[0] == ROW_DISCARD || step.mRows[1] == ROW_DISCARD)) {
			step.mRows[0] = ROW_DISCARD;
			step.mRows[1] = ROW_DISCARD;
		}
		// the registers the step reads, then those it writes; easeDelta adds
		// to its destination
		slot = 0;
		for (const char* format = Bytecode::OpcodeFormat(opcode); *format; ++format) {
			if (*format == 'I') continue;
			const uint32_t index = named[slot++];
			const bool read = *format == 'V' || opcode == Bytecode::EASE_DELTA;
			if (index < Bytecode::MAX_PARTICLE_REGISTERS && read) reads[index] = reads[index] || !writes[index];
		}
		slot = 0;
		for (const char* format = Bytecode::OpcodeFormat(opcode); *format; ++format) {
			if (*format == 'I') continue;
			const uint32_t index = named[slot];
			const uint32_t row = step.mRows[slot++];
			if (index == NO_ROW || row == ROW_DISCARD || *format != 'R') continue;
			if (index < Bytecode::MAX_PARTICLE_REGISTERS) {
				writes[index] = true;
			} else {
				spriteWrites[index - Bytecode::MAX_PARTICLE_REGISTERS] = true;
			}
		}
		steps.push_back(step);
	}
	// a sprite read before the first starts from x and y too
	if (spriteReadFirst && registersUsed < 2) registersUsed = 2;
	mRegistersUsed = registersUsed;
	// sprites start from x and y, a particle without them from 0; one read
	// first starts before any register is written
	mSpriteX = ROW_ZERO;
	mSpriteY = ROW_ZERO;
	if (drawing || spriteReadFirst) {
		if (count > 0) mSpriteX = registerRow(0);
		if (count > 1) mSpriteY = registerRow(1);
		for (uint32_t i = 0; i < 2 && i < count; ++i) reads[i] = reads[i] || spriteReadFirst;
	}
	mGatherXY = count >= 2 && (reads[0] || reads[1]);
	mXOffset = (reads[0] ? rowOf[0] : ROW_DISCARD) * LANES;
	mYOffset = (count >= 2 && reads[1] ? rowOf[1] : ROW_DISCARD) * LANES;
	mReads.clear();
	mWrites.clear();
	for (uint32_t i = 0; i < count && i < Bytecode::MAX_PARTICLE_REGISTERS; ++i) {
		const bool gathered = mGatherXY && i < 2;
		if (reads[i] && !gathered) mReads.push_back({static_cast<uint8_t>(i), rowOf[i]});
		if (writes[i]) mWrites.push_back({static_cast<uint8_t>(i), rowOf[i]});
	}
	mRowStarts.assign(static_cast<size_t>(nextRow) * LANES, 0.0f);
	for (const std::pair<uint32_t, float>& constant : constants) {
		float* row = &mRowStarts[static_cast<size_t>(constant.first) * LANES];
		std::fill(row, row + LANES, constant.second);
	}
	// sprite registers the script never writes keep their start values: set
	// once here, not at every sprite
	mStartRows.clear();
	for (uint32_t r = 0; r < Bytecode::SPRITE_REGISTERS; ++r) {
		float* row = &mRowStarts[static_cast<size_t>(ROW_SPRITE + r) * LANES];
		std::fill(row, row + LANES, SPRITE_START[r]);
		const bool place = r == Bytecode::SPRITE_X_LOC || r == Bytecode::SPRITE_Y_LOC;
		if (spriteWrites[r] && !place) mStartRows.push_back(ROW_SPRITE + r);
	}
	mFixedIndex = !spriteWrites[Bytecode::SPRITE_IDX];
	mIndex = QXFloat::ToInt(SPRITE_START[Bytecode::SPRITE_IDX]);
	mSpriteReadFirst = spriteReadFirst;
	mWidth = draws ? 1 : LANES;
	mEarlySprites = earlySprites;
	++mDecodes;
}

void KIVOParticleProgram::Refit(Batch& batch) const {
	batch.mRows = mRowStarts;
	batch.mEarly.assign(static_cast<size_t>(mWidth) * mEarlySprites, AKUParticleSprite {});
	batch.mProgram = this;
	batch.mDecodes = mDecodes;
}

namespace {

float* Row(float* rows, uint32_t row) {
	return rows + (static_cast<size_t>(row) * KIVOParticleProgram::LANES);
}

// The sprite registers of the first `count` particles as a new sprite has
// them: x and y from the particle, the rest from the start values.
void StartSprites(const KIVOParticleProgram& program, float* rows, uint32_t count) {
	const float* x = Row(rows, program.mSpriteX);
	std::copy(x, x + count, Row(rows, ROW_SPRITE + Bytecode::SPRITE_X_LOC));
	const float* y = Row(rows, program.mSpriteY);
	std::copy(y, y + count, Row(rows, ROW_SPRITE + Bytecode::SPRITE_Y_LOC));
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
inline void FillSprite(const KIVOParticleProgram& program, AKUParticleSprite& sprite, const float* rows,
	uint32_t lane) {
	const float* registers = rows + (ROW_SPRITE * KIVOParticleProgram::LANES) + lane;
	auto at = [registers](uint32_t r) { return registers[r * KIVOParticleProgram::LANES]; };
	const float opacity = at(Bytecode::SPRITE_OPACITY);
	const FloatQuad place = {at(Bytecode::SPRITE_X_LOC), at(Bytecode::SPRITE_Y_LOC),
		at(Bytecode::SPRITE_ROT), at(Bytecode::SPRITE_X_SCL)};
	const FloatQuad tint = {at(Bytecode::SPRITE_Y_SCL), at(Bytecode::SPRITE_RED) * opacity,
		at(Bytecode::SPRITE_GREEN) * opacity, at(Bytecode::SPRITE_BLUE) * opacity};
	static_assert(offsetof(AKUParticleSprite, mYScl) == sizeof(place) &&
			offsetof(AKUParticleSprite, mAlpha) == 2 * sizeof(place),
		"eight float fields lead the sprite");
	memcpy(&sprite.mXLoc, &place, sizeof(place));
	memcpy(&sprite.mYScl, &tint, sizeof(tint));
	sprite.mAlpha = opacity * (1.0f - at(Bytecode::SPRITE_GLOW));
	sprite.mGfxID = program.mFixedIndex ? program.mIndex : QXFloat::ToInt(at(Bytecode::SPRITE_IDX));
}

} // namespace

void KIVOParticleProgram::RunBatch(Batch& batch, uint32_t lanes, KIVOParticleSink& system) const {
	// a sink's callback may run this script again for a particle of its
	// own, in a batch of its caller's: should that be this one, in the first
	// lane, which has been used by then
	const uint32_t n = lanes;
	if (n == 0) return;
	float* const rows = batch.mRows.data();
	float* const* const particles = batch.mParticles;
	for (const RegisterRow& read : mReads) {
		float* row = Row(rows, read.mRow);
		for (uint32_t i = 0; i < n; ++i) row[i] = particles[i][read.mRegister];
	}
	if (mSpriteReadFirst) StartSprites(*this, rows, n);
	const float* const t0 = Row(rows, ROW_T0);
	const float* const t1 = Row(rows, ROW_T1);

	// decoded from checked bytes: every row is inside the batch, every
	// opcode is known and the program closes with an end. Each instruction
	// runs over the whole batch, the particles in order.
	const Step* step = mSteps.data();
	uint32_t early = 0;
	for (;; ++step) {
		const uint32_t opcode = step->mOpcode;
		if (opcode == Bytecode::END || opcode == END_WITH_SPRITE) break;
		float* const d = Row(rows, step->mRows[0]);
		const float* const a = Row(rows, step->mRows[1]);
		const float* const b = Row(rows, step->mRows[2]);
		const float* const c = Row(rows, step->mRows[3]);
		const uint32_t mode = step->mMode;
		switch (opcode) {
			case Bytecode::ADD:
				for (uint32_t i = 0; i < n; ++i) d[i] = a[i] + b[i];
				break;
			case Bytecode::ANGLE_VEC: {
				float* const e = Row(rows, step->mRows[1]);
				for (uint32_t i = 0; i < n; ++i) {
					const float angle = b[i] * QXAngleMath::kRadiansPerDegree;
					d[i] = QXAngleMath::Cosine(angle);
					e[i] = QXAngleMath::Sine(angle);
				}
				break;
			}
			case Bytecode::COS:
				for (uint32_t i = 0; i < n; ++i) d[i] = static_cast<float>(std::cos(static_cast<double>(a[i])));
				break;
			case Bytecode::CYCLE:
				for (uint32_t i = 0; i < n; ++i) d[i] = Cycle(a[i], b[i], c[i]);
				break;
			case Bytecode::DIV:
				for (uint32_t i = 0; i < n; ++i) d[i] = a[i] / b[i];
				break;
			case Bytecode::EASE:
				for (uint32_t i = 0; i < n; ++i) d[i] = QXEase::Blend(mode, a[i], b[i], t1[i]);
				break;
			case Bytecode::EASE_DELTA:
				for (uint32_t i = 0; i < n; ++i) {
					const float from = a[i];
					const float to = b[i];
					d[i] += QXEase::Blend(mode, from, to, t1[i]) - QXEase::Blend(mode, from, to, t0[i]);
				}
				break;
			case Bytecode::MUL:
				for (uint32_t i = 0; i < n; ++i) d[i] = a[i] * b[i];
				break;
			case Bytecode::NORM: {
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
			case Bytecode::RAND:
				for (uint32_t i = 0; i < n; ++i) d[i] = QXFloat::Rand(a[i], b[i]);
				break;
			case Bytecode::RAND_VEC: {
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
			case Bytecode::SET:
				for (uint32_t i = 0; i < n; ++i) d[i] = a[i];
				break;
			case Bytecode::SIN:
				for (uint32_t i = 0; i < n; ++i) d[i] = static_cast<float>(std::sin(static_cast<double>(a[i])));
				break;
			case Bytecode::SPRITE: {
				const uint32_t count = mEarlySprites;
				for (uint32_t i = 0; i < n; ++i) FillSprite(*this, batch.mEarly[(i * count) + early], rows, i);
				++early;
				StartSprites(*this, rows, n);
				break;
			}
			case FIRST_SPRITE:
				StartSprites(*this, rows, n);
				break;
			case Bytecode::SUB:
				for (uint32_t i = 0; i < n; ++i) d[i] = a[i] - b[i];
				break;
			case Bytecode::TAN:
				for (uint32_t i = 0; i < n; ++i) d[i] = static_cast<float>(std::tan(static_cast<double>(a[i])));
				break;
			case Bytecode::TIME:
				for (uint32_t i = 0; i < n; ++i) d[i] = t1[i];
				break;
			case Bytecode::VEC_ANGLE:
				for (uint32_t i = 0; i < n; ++i) {
					d[i] = static_cast<float>(
						std::atan2(static_cast<double>(a[i]), static_cast<double>(b[i])) * RADIANS_TO_DEGREES);
				}
				break;
			case Bytecode::WRAP:
				for (uint32_t i = 0; i < n; ++i) d[i] = Wrap(a[i], b[i], c[i]);
				break;
		}
	}

	// registers go back before any sprite is handed on: nothing of the
	// particles is touched once the sink has them
	for (const RegisterRow& write : mWrites) {
		const float* row = Row(rows, write.mRow);
		for (uint32_t i = 0; i < n; ++i) particles[i][write.mRegister] = row[i];
	}
	if (step->mOpcode != END_WITH_SPRITE) return;
	// each particle's sprites together, in the order its script pushed them
	const uint32_t count = mEarlySprites;
	AKUParticleSprite* run = system.ReserveSpriteRun(n * (count + 1));
	if (run && count == 0) {
		for (uint32_t i = 0; i < n; ++i) FillSprite(*this, run[i], rows, i);
		return;
	}
	if (run) {
		for (uint32_t i = 0; i < n; ++i) {
			for (uint32_t k = 0; k < count; ++k) *run++ = batch.mEarly[(i * count) + k];
			FillSprite(*this, *run++, rows, i);
		}
		return;
	}
	for (uint32_t i = 0; i < n; ++i) {
		for (uint32_t k = 0; k < count; ++k) system.PushSprite(batch.mEarly[(i * count) + k]);
		AKUParticleSprite* sprite = system.ReserveSprite();
		if (!sprite) continue;
		FillSprite(*this, *sprite, rows, i);
		system.OnSpriteFilled(*sprite);
	}
}
