#ifndef KIVO_PARTICLE_FORCE_H
#define KIVO_PARTICLE_FORCE_H

#include "kivo-sim/scene/KIVOTransform.h"

#include <cstdint>

// A transform that pushes the particles of every state it was added to: its
// shape gives the push at a particle's place, its type how the push acts.
class KIVOParticleForce : public KIVOTransform {
public:
	enum : uint32_t {
		ATTRACTOR,
		BASIN,
		LINEAR,
		RADIAL,
	};

	enum : uint32_t {
		FORCE,
		GRAVITY,
		OFFSET,
	};

	KIVOParticleForce();
	~KIVOParticleForce() override {}

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOParticleForce"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	void OnNodeUpdate() override;
	static void RegisterLuaType();

	// Adds this force's share for a particle at loc to acceleration or offset.
	void Accumulate(const QXMetaVec3D<float>& loc, float mass, QXMetaVec3D<float>& acceleration,
		QXMetaVec3D<float>& offset) const;

	// Fields only: the caller schedules the node when the shape changes.
	void InitAttractor(float radius, float pull);
	void InitBasin(float radius, float pull);
	void InitLinear(float x, float y);
	void InitRadial(float magnitude);
	void SetType(uint32_t type) { mType = type; }

private:
	static int _initAttractor(lua_State* L);
	static int _initBasin(lua_State* L);
	static int _initLinear(lua_State* L);
	static int _initRadial(lua_State* L);
	static int _setType(lua_State* L);

	uint32_t mShape = LINEAR;
	uint32_t mType = GRAVITY;
	QXMetaVec3D<float> mVec {0.0f, 0.0f, 0.0f};
	QXMetaVec3D<float> mWorldVec {0.0f, 0.0f, 0.0f};
	float mRadius = 0.0f;
	float mPull = 0.0f;
};

#endif
