#ifndef KIVO_PARTICLE_SYSTEM_H
#define KIVO_PARTICLE_SYSTEM_H

#include "kivo-sim/actions/KIVOAction.h"
#include "kivo-sim/particles/KIVOParticle.h"
#include "kivo-sim/scene/KIVOProp.h"
#include "qx-util/maths/QXBox.h"

#include <cstdint>
#include <vector>

class KIVOParticleState;

// Where particles live and what draws them: a prop drawing one deck item per
// sprite of its ring, and an action stepping its particles by their states.
class KIVOParticleSystem : public KIVOProp, public KIVOAction, public KIVOParticleSink {
public:
	static constexpr uint32_t MAX_USER_REGISTERS = 252;
	// Pool and registers together: a count past this is refused, not tried.
	static constexpr size_t MAX_PARTICLE_BYTES = size_t(1) << 30;
	// The largest pool a system takes: particles without user registers.
	static constexpr uint32_t MAX_PARTICLES =
		static_cast<uint32_t>(MAX_PARTICLE_BYTES / (sizeof(KIVOParticle) + 4 * sizeof(float)));

	KIVOParticleSystem();
	~KIVOParticleSystem() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOParticleSystem"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	uint32_t ComputeModelBounds(QXBox& bounds) override;
	void Draw(int32_t subPrimID) override;
	void OnStep(float step) override;
	bool IsDone() override { return false; }
	static void RegisterLuaType();

	bool PushParticle(float x, float y, float dx, float dy);

	// False (logged, nothing changed) past 252 user registers or when the
	// storage would not fit.
	bool ReserveParticles(uint32_t count, uint32_t userRegisters);
	void ReserveSprites(uint32_t capacity);
	void ReserveStates(uint32_t count);
	void ClearStates();
	KIVOParticleState* GetState(uint32_t index);
	void SetState(uint32_t index, KIVOParticleState* state);
	AKUParticleSprite* GetTopSprite();
	void EnqueueParticle(KIVOParticle& particle);
	// Ends every active particle (their states let go) and empties the lists.
	void ClearActiveList();

	bool IsIdle() const { return mHead == nullptr; }
	// The most pushes of one surge that count: past the pool's size a push
	// only replaces a particle the same surge started.
	uint32_t SurgeLimit(uint32_t count) const {
		return count < mParticlePool.size() ? count : static_cast<uint32_t>(mParticlePool.size());
	}
	uint32_t GetSpriteTop() const { return mSpriteTop; }
	const AKUParticleSprite& GetSprite(uint32_t slot) const { return mSprites[slot]; }
	uint32_t GetSpriteCapacity() const { return static_cast<uint32_t>(mSprites.size()); }
	void SetCapParticles(bool cap) { mCapParticles = cap; }
	void SetCapSprites(bool cap) { mCapSprites = cap; }
	// Sprites pushed while bounds are off are not in the bounds until the
	// next step's.
	void SetComputeBounds(bool compute) { mReportSprites = compute; }
	const QXBox& GetParticleBounds() const { return mParticleBounds; }
	void ClearSprites() { mSpriteTop = 0; }

protected:
	AKUParticleSprite* ReserveSpriteSlot() override;
	// Grows the bounds by the sprite while bounds are computed.
	void SpriteFilled(const AKUParticleSprite& sprite) override;

private:
	// The ring's slots are handed out inline only while the system steps or
	// starts particles: a deck or ring changed in between is seen.
	void OpenRing();
	void CloseRing() { mOpenSlots = 0; }
	// A deck's bounds may come from a script, which may change or drop the
	// system: sprites pushed while particles are walked wait here, and their
	// bounds are taken once the walk has put the lists back together.
	struct PendingBounds {
		int32_t mGfxID;
		float mXLoc;
		float mYLoc;
		float mXScl;
		float mYScl;
		bool mFirst; // the first sprite since the reset: it starts the bounds
	};
	void BeginWalk() { ++mWalks; }
	void EndWalk();
	void GrowBounds(int32_t gfxID, float xLoc, float yLoc, float xScl, float yScl, bool first);

	static int _capParticles(lua_State* L);
	static int _capSprites(lua_State* L);
	static int _clearSprites(lua_State* L);
	static int _getState(lua_State* L);
	static int _isIdle(lua_State* L);
	static int _pushParticle(lua_State* L);
	static int _pushSprite(lua_State* L);
	static int _reserveParticles(lua_State* L);
	static int _reserveSprites(lua_State* L);
	static int _reserveStates(lua_State* L);
	static int _setComputeBounds(lua_State* L);
	static int _setSpriteColor(lua_State* L);
	static int _setSpriteDeckIdx(lua_State* L);
	static int _setState(lua_State* L);
	static int _surge(lua_State* L);

	std::vector<KIVOParticleState*> mStates; // each non-null entry pinned
	std::vector<KIVOParticle> mParticlePool;
	std::vector<float> mParticleData;
	bool mCapParticles = false;
	bool mCapSprites = false;
	KIVOParticle* mHead = nullptr;
	KIVOParticle* mTail = nullptr;
	KIVOParticle* mFree = nullptr;
	std::vector<AKUParticleSprite> mSprites;
	QXBox mParticleBounds;
	std::vector<PendingBounds> mPendingBounds;
	uint32_t mWalks = 0;
};

#endif
