#include "kivo-sim/particles/KIVOParticleBytecode.h"

#include <cstring>

namespace {

// Indexed by opcode, so the rows must keep the order of the opcode enum.
const char* const OPCODE_FORMATS[KIVOParticleBytecode::TOTAL_OPCODES] = {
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

} // namespace

const char* KIVOParticleBytecode::OpcodeFormat(uint32_t opcode) {
	return opcode < TOTAL_OPCODES ? OPCODE_FORMATS[opcode] : nullptr;
}

void KIVOParticleBytecode::Instruction::Write(uint8_t*& cursor) const {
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
					// Copied bytewise because the cursor need not be aligned for a 32-bit store.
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

// Must follow Write case by case: "RVV" with one register and one constant value is 1 + 2 + 2 + 5
// = 10 bytes.
size_t KIVOParticleBytecode::Instruction::WrittenSize() const {
	size_t size = 1;
	if (!mFormat) return size;
	for (uint32_t i = 0; mFormat[i] && i < MAX_OPERANDS; ++i) {
		switch (mFormat[i]) {
			case 'R': size += 2; break;
			case 'V': size += mTypes[i] == PARAM_TYPE_CONST ? 5 : 2; break;
			case 'I': size += 4; break;
		}
	}
	return size;
}

bool KIVOParticleBytecode::Compile(const std::list<Instruction>& instructions) {
	size_t declared = 1;
	size_t written = 1;
	for (const Instruction& instruction : instructions) {
		declared += instruction.mSize;
		written += instruction.WrittenSize();
	}
	// Sized from what Write will really write, not from mSize, so a wrong mSize cannot send the
	// cursor past the end.
	mBytes.assign(written, END);
	uint8_t* cursor = mBytes.data();
	for (const Instruction& instruction : instructions) instruction.Write(cursor);
	*cursor++ = END;
	// the interpreter trusts what it walks: a buffer that is not exactly
	// what the instructions declared, or that it could misread, never runs
	if (declared != written || !Verify(mBytes.data(), mBytes.size())) {
		mBytes.clear();
		return false;
	}
	return true;
}

bool KIVOParticleBytecode::Verify(const uint8_t* bytes, size_t size) {
	if (!bytes) return false;
	size_t cursor = 0;
	while (cursor < size) {
		const uint8_t opcode = bytes[cursor++];
		// An end byte with more bytes behind it is refused.
		if (opcode == END) return cursor == size;
		const char* format = OpcodeFormat(opcode);
		if (!format) return false;
		for (; *format; ++format) {
			if (*format == 'I') {
				// The cursor never passes size, so this subtraction cannot wrap.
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
