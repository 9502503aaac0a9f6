#ifndef KIVO_PARTICLE_EMITTER_H
#define KIVO_PARTICLE_EMITTER_H

#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-sim/actions/KIVOAction.h"
#include "kivo-sim/scene/KIVOTransform.h"
#include "qx-util/maths/QXMetaRect.h"
#include "qx-util/maths/QXMetaVec3D.h"

#include <cstdint>

class KIVOParticleSystem;

// Releases particles into a system in surges, each particle at a random
// place of its shape with a random velocity, both through its transform.
class KIVOParticleEmitter : public KIVOTransform, public KIVOAction {
public:
	enum : uint32_t {
		POINT,
		CIRCLE,
		RECT,
	};

	KIVOParticleEmitter();
	~KIVOParticleEmitter() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOParticleEmitter"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	void OnNodeUpdate() override;
	bool IsDone() override { return false; }

	// Added to the pending count, pushed at the emitter's next node update.
	void QueueSurge(uint32_t count);
	uint32_t GetPendingSurge() const { return mPendingSurge; }
	uint32_t RandomEmissionCount() const;
	static QXMetaVec3D<float> RandomVector(float minAngle, float maxAngle, float minLength, float maxLength);
	void RandomParticle(QXMetaVec3D<float>& offset, QXMetaVec3D<float>& direction) const;

	void SetSystem(KIVOParticleSystem* system);
	KIVOParticleSystem* GetSystem() { return mSystem.Get(); }
	void SetRect(const QXMetaRect<float>& rect) { mRect = rect; }
	void SetShapeID(uint32_t shape) { mShape = shape; }
	void SetAngle(float minimum, float maximum);
	void SetEmission(uint32_t minimum, uint32_t maximum);
	void SetMagnitude(float minimum, float maximum);
	void SetRadius(float minimum, float maximum);

protected:
	// Pushes the pending surge around the emitter's place and clears it.
	void EmitPendingSurge();

	KIVOLuaSharedPtr<KIVOParticleSystem> mSystem;

private:
	static int _setAngle(lua_State* L);
	static int _setEmission(lua_State* L);
	static int _setMagnitude(lua_State* L);
	static int _setRadius(lua_State* L);
	static int _setRect(lua_State* L);
	static int _setSystem(lua_State* L);
	static int _surge(lua_State* L);

	uint32_t mShape = POINT;
	QXMetaRect<float> mRect {};
	float mMinRadius = 0.0f;
	float mMaxRadius = 0.0f;
	uint32_t mMinEmission = 1;
	uint32_t mMaxEmission = 1;
	float mMinAngle = 0.0f;
	float mMaxAngle = 360.0f;
	float mMinMagnitude = 0.0f;
	float mMaxMagnitude = 1.0f;
	uint32_t mPendingSurge = 0;
};

#endif
