/*
 * Steers particles by settings from an XML particle description, each held as a fixed value or as
 * an index into per-particle registers. Reserve hands out those indexes and so grows mSize, the
 * count the base class reports through GetSize. ValueOr is the matching read, from the particle's
 * registers or, without one, from the plugin. The plugin's own fields are shared by its particles,
 * so whatever differs between them has to live in registers.
 */
#ifndef KIVO_PARTICLE_PEX_PLUGIN_H
#define KIVO_PARTICLE_PEX_PLUGIN_H

#include "kivo-sim/particles/KIVOParticlePlugin.h"
#include "qx-util/streams/STLString.h"

#include <cstdint>

class TiXmlElement;

// A plugin whose gravity or radial particles follow a particle-description
// file: values that vary per particle are drawn at its start and kept in
// its registers, so every step after is plain arithmetic.
class KIVOParticlePexPlugin : public virtual KIVOParticlePlugin {
public:
	enum : int32_t {
		GRAVITY = 0,
	};

	KIVOParticlePexPlugin();
	~KIVOParticlePexPlugin() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOParticlePexPlugin"; }
	void InitParticle(float* particle, float* registers) override;
	void RenderParticle(float* particle, float* registers, AKUParticleSprite& sprite, float t0, float t1,
		float term) override;
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Reads the root's child elements (nothing without a root).
	void Parse(const char* fileName, const TiXmlElement* root);
	// Fills the plugin from the file when it parses; false when the file
	// cannot be read.
	bool Load(const char* fileName);

	uint32_t GetEmission() const { return mEmission; }
	float GetFrequency() const { return mFrequency; }
	float GetLifespanMin() const { return mLifespanMin; }
	float GetLifespanMax() const { return mLifespanMax; }
	// The reference points into the plugin: it must not outlive it.
	const STLString& GetTextureName() const { return mTextureName; }
	uint32_t GetBlendSource() const { return mBlendSource; }
	uint32_t GetBlendDestination() const { return mBlendDestination; }

private:
	// mRegister is -1 while the value has no register, because 0 is a valid index.
	struct Varied {
		float mValue = 0.0f;
		float mVariance = 0.0f;
		int32_t mRegister = -1;
	};

	// Returns the size before the increment: with mSize at 0 the first call gives 0 and leaves 1.
	int32_t Reserve() { return mSize++; }
	// With mRegister 2 this reads registers[2], the particle's register 6; with -1 it gives
	// mValue, and mVariance plays no part. The index is not checked against mSize.
	static float ValueOr(const float* registers, const Varied& varied) {
		return varied.mRegister >= 0 ? registers[varied.mRegister] : varied.mValue;
	}
	void ApplyKey(const char* key, const TiXmlElement& element, const STLString& directory);
	uint32_t BlendFactor(const char* key, const char* value, uint32_t current) const;
	void InitGravityParticle(float* particle, float* registers);
	void InitRadialParticle(float* particle, float* registers);
	void RenderGravityParticle(float* particle, float* registers);
	void RenderRadialParticle(float* particle, float* registers);

	// Lua calls these as plain functions, so they are static and must find their plugin through
	// the Lua state.
	static int _load(lua_State* L);
	static int _getBlendMode(lua_State* L);
	static int _getDuration(lua_State* L);
	static int _getEmission(lua_State* L);
	static int _getFrequency(lua_State* L);
	static int _getLifespan(lua_State* L);
	static int _getMaxParticles(lua_State* L);
	static int _getRect(lua_State* L);
	static int _getTextureName(lua_State* L);

	bool mFilled = false;
	uint32_t mMaxParticles = 0;
	int32_t mEmitterType = GRAVITY;
	Varied mLifespan;
	float mLifespanMin = 0.0f;
	float mLifespanMax = 0.0f;
	Varied mAngle;
	Varied mStartColor[4];
	Varied mFinishColor[4];
	Varied mStartSize;
	Varied mFinishSize;
	float mGravity[2] = {0.0f, 0.0f};
	Varied mMaxRadius;
	float mMinRadius = 0.0f;
	Varied mRadialAcceleration;
	Varied mTangentialAcceleration;
	Varied mRotationStart;
	Varied mRotationEnd;
	Varied mSpeed;
	Varied mRotatePerSecond; // no register of its own: see mRotatePerSecondRegister
	float mSourcePositionVariance[2] = {0.0f, 0.0f};
	float mDuration = 0.0f;
	uint32_t mBlendSource;
	uint32_t mBlendDestination;
	STLString mTextureName;
	// Bare indexes with no fixed value to fall back on, so -1 must not be used to read a register.
	int32_t mStartXRegister = -1;
	int32_t mStartYRegister = -1;
	int32_t mVelocityXRegister = -1;
	int32_t mVelocityYRegister = -1;
	int32_t mRotatePerSecondRegister = -1;
	int32_t mAngleNowRegister = -1;
	uint32_t mEmission = 0;
	float mFrequency = 0.0f;
};

#endif
