#ifndef KIVO_BLEND_MODE_H
#define KIVO_BLEND_MODE_H

#include "qx-gfx/qgl.h"

#include <cstdint>

// Blend equation and factors in the engine's GL numbering.
class KIVOBlendMode {
public:
	enum : uint32_t {
		BLEND_NORMAL = 0,
		BLEND_ADD = 1,
		BLEND_MULTIPLY = 2,
	};

	uint32_t mEquation = QGL_FUNC_ADD;
	uint32_t mSourceFactor = QGL_ONE;
	uint32_t mDestFactor = QGL_ONE_MINUS_SRC_ALPHA;

	// Leaves both factors as they were for an unknown preset.
	static void GetPresetFactors(uint32_t preset, uint32_t& sourceFactor, uint32_t& destFactor);

	void SetPreset(uint32_t preset);
	void SetFactors(uint32_t sourceFactor, uint32_t destFactor);
	void SetEquation(uint32_t equation) { mEquation = equation; }
	bool IsSame(const KIVOBlendMode& mode) const;
};

#endif
