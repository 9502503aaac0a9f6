#ifndef KIVO_PARTICLE_SCRIPT_H
#define KIVO_PARTICLE_SCRIPT_H

#include "kivo-core/KIVOLuaObject.h"
#include "kivo-sim/particles/KIVOParticle.h"
#include "kivo-sim/particles/KIVOParticleBytecode.h"
#include "kivo-sim/particles/KIVOParticleProgram.h"

#include <cstddef>
#include <cstdint>
#include <list>

// A particle program built from Lua one instruction per call, compiled once
// into a byte buffer, decoded for the interpreter, which runs it over batches
// of particles each step.
// A particle program built from Lua one instruction per call, compiled once
// into a byte buffer, decoded for the interpreter, which runs it over batches
// of particles each step.
class KIVOParticleScript : public virtual KIVOLuaObject {
public:
	using Instruction = KIVOParticleBytecode::Instruction;

	KIVOParticleScript();
	~KIVOParticleScript() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOParticleScript"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	static uint64_t Pack(uint32_t value, uint32_t type) {
		return static_cast<uint64_t>(value) + (static_cast<uint64_t>(type) << 32);
	}

	Instruction& PushInstruction(uint32_t opcode, const char* format);
	// The bytecode, compiled the first time. A buffer that fails the check
	// is refused (logged) and the script then has none: null.
	const uint8_t* Compile();
	bool IsCompiled() const { return mCompiled; }
	size_t GetBytecodeSize() const { return mBytecode.GetSize(); }
	const uint8_t* GetBytecode() const { return mBytecode.GetBytes(); }
	size_t GetInstructionCount() const { return mInstructions.size(); }

	// Runs the bytecode on one particle, in the caller's batch; t0 and t1
	// are its age over its term before and after the step. Sprites go to
	// the system.
	void Execute(KIVOParticleSink& system, KIVOParticle& particle, float t0, float t1,
		KIVOParticleProgram::Batch& batch);
	// Execute split for a run of particles of one system: the program for
	// its register count, settled once (null when there is none), with the
	// caller's batch fitted to it; the program then gathers and runs the
	// batches in it.
	const KIVOParticleProgram* Prepare(const KIVOParticleSink& system, KIVOParticleProgram::Batch& batch);

private:
	static int _packConst(lua_State* L);
	static int _packReg(lua_State* L);
	template <uint8_t OPCODE>
	static int _instruction(lua_State* L);

	std::list<Instruction> mInstructions;
	KIVOParticleBytecode mBytecode;
	bool mCompiled = false;

	// The decoded bytecode, for any particle with more registers than the
	// script uses; and the last one decoded for a particle with fewer.
	KIVOParticleProgram mProgram;
	KIVOParticleProgram mNarrowProgram;
	uint32_t mNarrowCount = 0;
};

#endif
