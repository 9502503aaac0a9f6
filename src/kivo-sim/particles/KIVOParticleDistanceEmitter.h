/*
 * Declares an emitter driven by movement instead of time. Its state is the last emission point and
 * the interval to the next one, both kept between node updates, so leftover travel carries over.
 */
#ifndef KIVO_PARTICLE_DISTANCE_EMITTER_H
#define KIVO_PARTICLE_DISTANCE_EMITTER_H

#include "kivo-sim/particles/KIVOParticleEmitter.h"

// An emitter that surges at random intervals of the straight-line distance
// it moves from its last emission point.
class KIVOParticleDistanceEmitter : public KIVOParticleEmitter {
public:
	KIVOParticleDistanceEmitter();
	~KIVOParticleDistanceEmitter() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOParticleDistanceEmitter"; }
	void FillInterfaceTable(KIVOLuaState& state) override;
	void OnNodeUpdate() override;
	void OnStep(float step) override;
	static void RegisterLuaType();

	void SetDistance(float minimum, float maximum);
	// Takes effect at the next node update, which then measures nothing.
	void Reset() { mReset = true; }
	const QXMetaVec3D<float>& GetLastEmission() const { return mLastEmission; }

private:
	float RandomDistance() const;
	void Surge(const QXMetaVec3D<float>& direction, const QXMetaVec3D<float>& worldLoc);

	static int _reset(lua_State* L);
	static int _setDistance(lua_State* L);

	bool mReset = true;
	QXMetaVec3D<float> mLastEmission {0.0f, 0.0f, 0.0f};
	float mMinDistance = 0.0f;
	float mMaxDistance = 0.0f;
	// Drawn ahead of the travel it is compared with; at 0 or less nothing surges until a reset
	// draws again.
	float mNextDistance = 0.0f;
};

#endif
