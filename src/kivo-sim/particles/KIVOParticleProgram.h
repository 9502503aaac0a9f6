#ifndef KIVO_PARTICLE_PROGRAM_H
#define KIVO_PARTICLE_PROGRAM_H

#include "kivo-sim/particles/KIVOParticle.h"
#include "kivo-sim/particles/KIVOParticleBytecode.h"

#include <cstdint>
#include <vector>

// A particle script's checked bytecode decoded for the interpreter, which
// runs it over batches of particles each step. The program is only read
// while it runs: the lanes a batch runs in are the caller's.
class KIVOParticleProgram {
public:
	// Particles a batch runs together: each instruction goes over all of
	// them before the next, so its dispatch is paid once a batch.
	static constexpr uint32_t LANES = 64;
	// The rows of a batch holding each particle's age over its term before
	// and after the step.
	static constexpr uint32_t ROW_T0 = 2;
	static constexpr uint32_t ROW_T1 = 3;

	// One instruction of the checked bytecode as the interpreter runs it: its
	// operands decoded to rows of the batch (destinations first, then
	// values, in the order of the format).
	struct Step {
		uint32_t mOpcode;
		uint32_t mRows[4];
		uint32_t mMode; // the ease mode
	};

	// A particle register and the row of the batch that holds it.
	struct RegisterRow {
		uint8_t mRegister;
		uint32_t mRow;
	};

	// The lanes of a batch: one row of LANES floats for each particle
	// register the script uses, sprite register, constant, the ages and the
	// zero and discard rows; the sprites each particle pushes before its
	// last, kept until the batch ends so the ring takes each particle's
	// sprites together; and the particles gathered. Fitted to the program
	// it last ran.
	struct Batch {
		std::vector<float> mRows;
		std::vector<AKUParticleSprite> mEarly;
		float* mParticles[LANES] = {};
		const KIVOParticleProgram* mProgram = nullptr;
		uint32_t mDecodes = 0;

		// Fitted afresh at the next run: for an owner whose script changed,
		// whose new program may stand where the old one stood.
		void Forget() { mProgram = nullptr; }
	};

	// Decodes checked bytecode for particles of `count` registers: those at
	// or past it read the zero row and write the discard row.
	void Decode(const uint8_t* bytecode, uint32_t count);
	// Makes the batch one this program runs in, unless it is already.
	void Fit(Batch& batch) const {
		if (batch.mProgram != this || batch.mDecodes != mDecodes) Refit(batch);
	}
	bool IsEmpty() const { return mSteps.empty(); }
	// One past the highest particle register the script reads or writes
	// (x and y included when it draws), whatever the count decoded for.
	uint32_t GetRegistersUsed() const { return mRegistersUsed; }

	// The particles of a batch are added one lane after the other, up to
	// its width, and the batch run, its particles in the order of their
	// lanes. Inline: a call a particle costs as much as the rest of its
	// gathering. x and y are read before anything is stored, so the values
	// the caller just stored are taken as they are, not loaded back from
	// the store.
	void AddParticle(Batch& batch, uint32_t lane, float* registers, float t0, float t1) const {
		float* const rows = batch.mRows.data();
		if (mGatherXY) {
			const float x = registers[0];
			const float y = registers[1];
			rows[mXOffset + lane] = x;
			rows[mYOffset + lane] = y;
		}
		rows[(ROW_T0 * LANES) + lane] = t0;
		rows[(ROW_T1 * LANES) + lane] = t1;
		batch.mParticles[lane] = registers;
	}
	// Sprites go to the system.
	void RunBatch(Batch& batch, uint32_t lanes, KIVOParticleSink& system) const;

	// The arithmetic of the two looping instructions, shared with tests.
	static float Cycle(float a, float b, float c);
	static float Wrap(float a, float b, float c);

	// The decoded bytecode. Only the registers read and written pass
	// between the particles and their rows.
	std::vector<Step> mSteps;
	std::vector<RegisterRow> mReads;
	std::vector<RegisterRow> mWrites;
	// the rows of a batch as it is fitted: the constants and the sprite
	// registers' start values, 0 elsewhere
	std::vector<float> mRowStarts;
	// the rows a sprite starts its x and y from
	uint32_t mSpriteX = 0;
	uint32_t mSpriteY = 0;
	// the sprite registers a sprite start sets, past x and y: those the
	// script writes; the rest keep their start values
	std::vector<uint32_t> mStartRows;
	// the deck index of every sprite when the script never sets it
	bool mFixedIndex = false;
	int32_t mIndex = 0;
	// whether a sprite register is read before the first sprite starts
	bool mSpriteReadFirst = false;
	// sprites a particle pushes before its last
	uint32_t mEarlySprites = 0;
	// 1 for a script drawing random numbers: its draws stay in the order
	// of the particles' steps, between whatever else draws
	uint32_t mWidth = LANES;
	// x and y, which most scripts read, are gathered as each particle is
	// added, into their rows or the discard row (the offsets of those
	// rows); the other registers read as the batch runs
	bool mGatherXY = false;
	uint32_t mXOffset = 0;
	uint32_t mYOffset = 0;
	uint32_t mRegistersUsed = 0;
	// counts the decodes, so a batch fitted to an earlier one is told
	uint32_t mDecodes = 0;

private:
	void Refit(Batch& batch) const;
};

#endif
