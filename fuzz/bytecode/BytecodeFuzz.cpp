// Particle bytecode: the check that stands before the interpreter walks a
// buffer, then the buffer decoded and run for particles of a register count
// the first byte picks. A buffer the check passes must decode and run for
// any count without touching a register outside the particle, whose
// neighbours hold guard values.
#include "FuzzCheck.h"

#include "kivo-sim/particles/KIVOParticleBytecode.h"
#include "kivo-sim/particles/KIVOParticleProgram.h"
#include "kivo-sim/particles/ParticleTestFixtures.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size < 1) return 0;
	const uint32_t registers = 1 + data[0] % KIVOParticleBytecode::MAX_PARTICLE_REGISTERS;
	// a copy of its own size, so a read past the end is caught
	const std::vector<uint8_t> code(data + 1, data + size);
	if (!KIVOParticleBytecode::Verify(code.data(), code.size())) return 0;

	KIVOParticleProgram program;
	program.Decode(code.data(), registers);
	RecordingParticleSink first(registers);
	RecordingParticleSink second(registers);
	for (uint32_t i = 0; i < registers; ++i) {
		first.Registers()[i] = static_cast<float>(i) * 0.5f - 3.0f;
		second.Registers()[i] = static_cast<float>(i);
	}
	// as the particle states run it: as many particles at a time as the
	// program's width (one for a script that draws random numbers)
	program.Fit(first.mBatch);
	program.AddParticle(first.mBatch, 0, first.Registers(), 0.0f, 0.5f);
	if (program.mWidth == 1) program.RunBatch(first.mBatch, 1, first);
	const uint32_t lane = program.mWidth == 1 ? 0 : 1;
	program.AddParticle(first.mBatch, lane, second.Registers(), 0.25f, 1.0f);
	program.RunBatch(first.mBatch, lane + 1, first);
	if (!first.GuardsIntact() || !second.GuardsIntact()) {
		FuzzDisagree("the registers a checked script writes", "a write outside the particle",
			"none outside its " + std::to_string(registers) + " registers");
	}
	return 0;
}
