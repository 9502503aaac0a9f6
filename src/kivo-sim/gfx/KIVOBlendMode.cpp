/*
 * Maps preset numbers to GL blend factors and compares modes by their three values.
 */
#include "kivo-sim/gfx/KIVOBlendMode.h"

void KIVOBlendMode::GetPresetFactors(uint32_t preset, uint32_t& sourceFactor, uint32_t& destFactor) {
	switch (preset) {
		// The source counts in full, so its colour should already be multiplied by its alpha.
		case BLEND_NORMAL:
			sourceFactor = QGL_ONE;
			destFactor = QGL_ONE_MINUS_SRC_ALPHA;
			break;
		case BLEND_ADD:
			sourceFactor = QGL_SRC_ALPHA;
			destFactor = QGL_ONE;
			break;
		case BLEND_MULTIPLY:
			sourceFactor = QGL_DST_COLOR;
			destFactor = QGL_ZERO;
			break;
		default:
			break;
	}
}

void KIVOBlendMode::SetPreset(uint32_t preset) {
	// An unknown preset keeps the current factors, yet the equation still returns to add.
	GetPresetFactors(preset, mSourceFactor, mDestFactor);
	mEquation = QGL_FUNC_ADD;
}

void KIVOBlendMode::SetFactors(uint32_t sourceFactor, uint32_t destFactor) {
	mSourceFactor = sourceFactor;
	mDestFactor = destFactor;
}

bool KIVOBlendMode::IsSame(const KIVOBlendMode& mode) const {
	return mEquation == mode.mEquation && mSourceFactor == mode.mSourceFactor && mDestFactor == mode.mDestFactor;
}
