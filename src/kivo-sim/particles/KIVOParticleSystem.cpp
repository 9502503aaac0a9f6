/*
 * Runs a pool of particles through their states and draws the sprites they leave in a ring. A
 * pooled particle waits on the free list or sits in the active queue, both linked through mNext:
 * PushParticle moves it into the queue, and OnStep rebuilds the queue run by run, freeing what has
 * ended. mSpriteTop counts sprites since the last reset and may run past the ring's size, so slots
 * are found modulo the capacity. Between BeginWalk and EndWalk sprite bounds are only queued,
 * since taking them may run a script. A push needs a reserved pool and a state in slot 0; stored
 * sprites need a deck and a ring.
 */
#include "kivo-sim/particles/KIVOParticleSystem.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/decks/KIVODeck.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/particles/KIVOParticleState.h"
#include "qx-util/maths/QXAngleMath.h"

#include <new>

KIVOParticleSystem::KIVOParticleSystem() {
	BeginRTTI<KIVOParticleSystem>(this);
	ExtendRTTI<KIVOProp>(this);
	ExtendRTTI<KIVOAction>(this);
	EndRTTI();
	// a sprite's own deck index picks the item
	SetIndex(0);
	mParticleBounds.Init(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
}

KIVOParticleSystem::~KIVOParticleSystem() {
	ClearActiveList();
	ClearStates();
}

KIVOLuaClass* KIVOParticleSystem::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOParticleSystem>::Get();
}

void KIVOParticleSystem::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOParticleSystem>::Get()->FinishRegistration();
}

// Relies on EndParticle leaving mNext alone, as the loop reads it afterwards. The particles are
// not put on the free list here: ReserveParticles relinks the whole pool after this call.
void KIVOParticleSystem::ClearActiveList() {
	for (KIVOParticle* particle = mHead; particle; particle = particle->mNext) KIVOParticleState::EndParticle(*particle);
	mHead = nullptr;
	mTail = nullptr;
}

// Checks and allocates before it touches anything, so a refusal or a failed allocation leaves the
// running particles as they were. On success every active particle is ended and the whole pool is
// free.
bool KIVOParticleSystem::ReserveParticles(uint32_t count, uint32_t userRegisters) {
	// Tested before the addition below, which a huge count would otherwise wrap round in 32 bits.
	if (userRegisters > MAX_USER_REGISTERS) {
		KIVOLogPrintf("KIVOParticleSystem: refused %u user registers: a particle has at most %u\n", userRegisters,
			MAX_USER_REGISTERS);
		return false;
	}
	// Registers 0 to 3 hold position and velocity, and the user registers follow. With 2 user
	// registers a particle takes 6 floats, so particle 3 starts at float 18 of mParticleData.
	const size_t particleSize = userRegisters + 4;
	// Widened before the multiplication, since count times the size of one particle can pass 32
	// bits.
	const size_t bytes = static_cast<size_t>(count) * (sizeof(KIVOParticle) + particleSize * sizeof(float));
	if (bytes > MAX_PARTICLE_BYTES) {
		KIVOLogPrintf("KIVOParticleSystem: refused %u particles of %zu registers: too much storage\n", count,
			particleSize);
		return false;
	}
	std::vector<KIVOParticle> pool;
	std::vector<float> data;
	try {
		pool.resize(count);
		data.assign(static_cast<size_t>(count) * particleSize, 0.0f);
	} catch (const std::bad_alloc&) {
		KIVOLogPrintf("KIVOParticleSystem: could not allocate %u particles\n", count);
		return false;
	}

	// Must come before the swaps: the active particles live in the old pool, which is released
	// when this method returns.
	ClearActiveList();
	mFree = nullptr;
	mParticleSize = static_cast<uint32_t>(particleSize);
	mParticlePool.swap(pool);
	mParticleData.swap(data);
	// pushed at the head one by one: the last particle is handed out first
	for (size_t i = 0; i < mParticlePool.size(); ++i) {
		KIVOParticle& particle = mParticlePool[i];
		// These pointers hold only while neither vector reallocates, so both are replaced
		// together, here and nowhere else.
		particle.mData = mParticleData.data() + (i * particleSize);
		particle.mNext = mFree;
		mFree = &particle;
	}
	return true;
}

void KIVOParticleSystem::ReserveSprites(uint32_t capacity) {
	// slots the draw may read before new sprites come hold deck index 0,
	// which draws nothing
	mSprites.assign(capacity, AKUParticleSprite {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0});
	// The assignment may move the storage, so mRing is set again, and the inline slots stay closed
	// until the next OpenRing.
	mRing = mSprites.data();
	CloseRing();
}

void KIVOParticleSystem::ClearStates() {
	std::vector<KIVOParticleState*> states;
	// The table is emptied before the first unpin, so whatever an unpin sets off finds no slots
	// instead of states already let go.
	states.swap(mStates);
	for (KIVOParticleState* state : states) {
		if (state) UnpinObject(state);
	}
}

void KIVOParticleSystem::ReserveStates(uint32_t count) {
	ClearStates();
	mStates.assign(count, nullptr);
}

KIVOParticleState* KIVOParticleSystem::GetState(uint32_t index) {
	return index < mStates.size() ? mStates[index] : nullptr;
}

void KIVOParticleSystem::SetState(uint32_t index, KIVOParticleState* state) {
	if (index >= mStates.size()) return;
	KIVOParticleState* previous = mStates[index];
	if (previous == state) return;
	// The new state is pinned before the old one is let go, and the slot is already updated when
	// the unpin runs. Setting the same state again returns above and leaves the pin as it is.
	PinObject(state);
	mStates[index] = state;
	UnpinObject(previous);
}

// Appends at the tail, which keeps the head the longest queued particle, the one PushParticle
// reuses when none is free. Overwrites mNext, so a caller walking a list must read the link first.
void KIVOParticleSystem::EnqueueParticle(KIVOParticle& particle) {
	particle.mNext = nullptr;
	if (mTail) {
		mTail->mNext = &particle;
	} else {
		mHead = &particle;
	}
	mTail = &particle;
}

// Takes a free particle, or the head of the queue when the pool is used up and not capped. Returns
// false when capped and full, when slot 0 has no state, or when both lists are empty, as with a
// pool of zero.
bool KIVOParticleSystem::PushParticle(float x, float y, float dx, float dy) {
	if (!mFree && mCapParticles) return false;
	// Looked up before a particle is taken, so that a refusal leaves both lists untouched.
	KIVOParticleState* state = GetState(0);
	if (!state) return false;

	KIVOParticle* particle = mFree;
	if (particle) {
		mFree = particle->mNext;
	} else if (mHead) {
		// the oldest makes way
		particle = mHead;
		mHead = particle->mNext;
		if (!mHead) mTail = nullptr;
	}
	if (!particle) return false;

	float* registers = particle->mData;
	registers[0] = x;
	registers[1] = y;
	registers[2] = dx;
	registers[3] = dy;
	// A reused particle still carries its last life's user registers, and StartParticle keeps
	// registers, so they are cleared here.
	for (uint32_t i = 4; i < mParticleSize; ++i) registers[i] = 0.0f;

	BeginWalk();
	OpenRing();
	// The particle is in neither list while its state starts it, and joins the queue only
	// afterwards. EndWalk comes last, when the lists are whole again, because it may call into a
	// script.
	state->StartParticle(*this, *particle);
	CloseRing();
	EnqueueParticle(*particle);
	EndWalk();
	return true;
}

void KIVOParticleSystem::OnStep(float step) {
	// Sprites last one step: the count and bounds start again even if no particle is active, so an
	// idle system draws nothing left over from the step before.
	mSpriteTop = 0;
	mParticleBounds.Init(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
	if (!mHead) return;

	// The queue is detached and built anew during the walk. For A, B and C in one state, with C's
	// term over, StepParticles returns C and sets before to B: A and B are spliced in as one
	// piece, then C is queued if it has a next state or freed if not.
	KIVOParticle* particle = mHead;
	mHead = nullptr;
	mTail = nullptr;
	BeginWalk();
	OpenRing();
	while (particle) {
		// a run of particles in one state: all but its last keep the state
		// and stay linked in order, the last may have moved on or ended
		KIVOParticle* last = particle;
		KIVOParticle* before = nullptr;
		if (particle->mState) last = particle->mState->StepParticles(*this, *particle, step, before);
		// Read before the relinking below, which overwrites the link of the last particle.
		KIVOParticle* next = last->mNext;
		if (before) {
			if (mTail) {
				mTail->mNext = particle;
			} else {
				mHead = particle;
			}
			mTail = before;
			// Cuts the run off from its last particle, which is queued or freed by itself just
			// below.
			before->mNext = nullptr;
		}
		if (last->mState) {
			EnqueueParticle(*last);
		} else {
			last->mNext = mFree;
			mFree = last;
		}
		particle = next;
	}
	CloseRing();
	EndWalk();
	// With bounds off, ComputeModelBounds answers global whatever the sprites do, so no update is
	// needed.
	if (mReportSprites && mSpriteTop != 0) ScheduleUpdate();
}

void KIVOParticleSystem::EndWalk() {
	// Only the outermost walk takes the bounds. The count is already zero during the callbacks
	// below, so a push from one of them begins and ends a walk of its own.
	if (--mWalks != 0 || mPendingBounds.empty()) return;
	// The walk's own sprites, taken out: a push from a bounds callback walks
	// and folds its sprites as it ends, nested as calls nest, so a callback
	// that pushes for ever meets the script's call depth, not an endless loop.
	std::vector<PendingBounds> pending;
	pending.swap(mPendingBounds);
	// a callback may drop the last reference to the system
	AddRef();
	for (const PendingBounds& sprite : pending) {
		GrowBounds(sprite.mGfxID, sprite.mXLoc, sprite.mYLoc, sprite.mXScl, sprite.mYScl, sprite.mFirst);
	}
	// the storage is kept for the next walk unless a nested one kept its own
	pending.clear();
	if (mPendingBounds.empty()) mPendingBounds.swap(pending);
	DropRef();
}

void KIVOParticleSystem::OpenRing() {
	mRing = mSprites.data();
	// Without a deck no slot is open, in line with ReserveSpriteSlot, which then refuses too.
	mOpenSlots = GetDeck() ? GetSpriteCapacity() : 0;
}

// Hands out the next slot, overwriting the oldest sprite once the ring is full unless sprites are
// capped. With a capacity of 4 and a count of 6 it gives slot 2 and the count becomes 7; capped,
// it gives null from a count of 4 on.
AKUParticleSprite* KIVOParticleSystem::ReserveSpriteSlot() {
	const uint32_t capacity = GetSpriteCapacity();
	if (capacity == 0 || !GetDeck()) return nullptr;
	if (mSpriteTop >= capacity && mCapSprites) return nullptr;
	return &mSprites[mSpriteTop++ % capacity];
}

void KIVOParticleSystem::SpriteFilled(const AKUParticleSprite& sprite) {
	// The slot has been counted by now, so 1 marks the first sprite since the reset.
	const bool first = mSpriteTop == 1;
	if (mWalks == 0) {
		GrowBounds(sprite.mGfxID, sprite.mXLoc, sprite.mYLoc, sprite.mXScl, sprite.mYScl, first);
		return;
	}
	try {
		mPendingBounds.push_back(
			PendingBounds {sprite.mGfxID, sprite.mXLoc, sprite.mYLoc, sprite.mXScl, sprite.mYScl, first});
	} catch (const std::bad_alloc&) {
		KIVOLogPrintf("KIVOParticleSystem: out of memory: a sprite is left out of the bounds\n");
	}
}

void KIVOParticleSystem::GrowBounds(int32_t gfxID, float xLoc, float yLoc, float xScl, float yScl, bool first) {
	// the deck may have gone while bounds waited
	KIVODeck* deck = GetDeck();
	if (!deck) return;
	QXBox box = deck->GetBounds(static_cast<uint32_t>(gfxID), GetRemapper());
	// The zero z scale keeps the deck's depth out of the reach measured next.
	box.Scale(QXMetaVec3D<float>(xScl, yScl, 0.0f));
	// The sprite's rotation is not passed in, so its box becomes a cube about its own origin with
	// room to turn. Half sides of 10 and 5 give a reach of 14, past the 11.2 or so that a corner
	// can swing to. This has to precede the offset, or the distance from the system's origin would
	// count as size.
	const float reach = box.GetMaxAbsCoord() * 1.4f;
	box.Init(-reach, reach, reach, -reach, -reach, reach);
	box.Offset(QXMetaVec3D<float>(xLoc, yLoc, 0.0f));
	// The first box replaces the reset one, a point at the origin that would otherwise always be
	// part of the bounds.
	if (first) {
		mParticleBounds = box;
	} else {
		mParticleBounds.Grow(box);
	}
}

// The sprite stored last, or null after a reset. With a capacity of 4 and a count of 6 it is slot
// 1.
AKUParticleSprite* KIVOParticleSystem::GetTopSprite() {
	const uint32_t capacity = GetSpriteCapacity();
	if (mSpriteTop == 0 || capacity == 0) return nullptr;
	return &mSprites[(mSpriteTop - 1) % capacity];
}

uint32_t KIVOParticleSystem::ComputeModelBounds(QXBox& bounds) {
	if (!mReportSprites) return BOUNDS_GLOBAL;
	bounds = mParticleBounds;
	return BOUNDS_OK;
}

void KIVOParticleSystem::Draw(int32_t) {
	KIVODeck* deck = GetDeck();
	if (!IsVisible() || !deck) return;
	const uint32_t capacity = GetSpriteCapacity();
	if (capacity == 0) return;

	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	// deck, shader and texture state, pen colour, cull, depth, blend,
	// scissor and the UV transform
	LoadGfxState();

	uint32_t count = mSpriteTop;
	uint32_t first = 0;
	// Once the ring has wrapped, the oldest sprite is in the slot to be written next. With a
	// capacity of 4 and a count of 6 the order is 2, 3, 0, 1, so newer sprites are still drawn
	// after older ones.
	if (mSpriteTop > capacity) {
		first = mSpriteTop % capacity;
		count = capacity;
	}
	for (uint32_t i = 0; i < count; ++i) {
		const AKUParticleSprite& sprite = mSprites[(first + i) % capacity];
		device->SetPenRGBA(sprite.mRed, sprite.mGreen, sprite.mBlue, sprite.mAlpha);
		QXMetaAffine3D<float> spriteMtx;
		spriteMtx.ScRoTr(sprite.mXScl, sprite.mYScl, 1.0f, 0.0f, 0.0f, sprite.mZRot * QXAngleMath::kRadiansPerDegree, sprite.mXLoc,
			sprite.mYLoc, 0.0f);
		QXMetaAffine3D<float> drawMtx = GetLocalToWorld();
		// The sprite's own scale, turn and place apply first, in the system's space, and the
		// system's transform after them.
		drawMtx.Prepend(spriteMtx);
		device->SetVertexTransform(KIVOGfxDevice::WORLD_TRANSFORM, drawMtx);
		deck->Draw(GetIndex() + static_cast<uint32_t>(sprite.mGfxID), GetRemapper());
	}
}

void KIVOParticleSystem::FillClassTable(KIVOLuaState& state) {
	KIVOProp::FillClassTable(state);
	KIVOAction::FillClassTable(state);
}

void KIVOParticleSystem::FillInterfaceTable(KIVOLuaState& state) {
	KIVOProp::FillInterfaceTable(state);
	KIVOAction::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"capParticles", _capParticles},
		{"capSprites", _capSprites},
		{"clearSprites", _clearSprites},
		{"getState", _getState},
		{"isIdle", _isIdle},
		{"pushParticle", _pushParticle},
		{"pushSprite", _pushSprite},
		{"reserveParticles", _reserveParticles},
		{"reserveSprites", _reserveSprites},
		{"reserveStates", _reserveStates},
		{"setComputeBounds", _setComputeBounds},
		{"setSpriteColor", _setSpriteColor},
		{"setSpriteDeckIdx", _setSpriteDeckIdx},
		{"setState", _setState},
		{"surge", _surge},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// Called without an argument it turns the cap on.
int KIVOParticleSystem::_capParticles(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleSystem* self = KIVOLogMgr::LuaSetup<KIVOParticleSystem>(state, "U");
	if (!self) return 0;
	self->SetCapParticles(state.ReadValue<bool>(2, true));
	return 0;
}

int KIVOParticleSystem::_capSprites(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleSystem* self = KIVOLogMgr::LuaSetup<KIVOParticleSystem>(state, "U");
	if (!self) return 0;
	self->SetCapSprites(state.ReadValue<bool>(2, true));
	return 0;
}

int KIVOParticleSystem::_clearSprites(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleSystem* self = KIVOLogMgr::LuaSetup<KIVOParticleSystem>(state, "U");
	if (!self) return 0;
	self->ClearSprites();
	return 0;
}

int KIVOParticleSystem::_getState(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleSystem* self = KIVOLogMgr::LuaSetup<KIVOParticleSystem>(state, "UN");
	if (!self) return 0;
	// 1-based: 0 and below name no slot
	const uint32_t index = state.ReadValue<uint32_t>(2, 1);
	KIVOParticleState* found = index > 0 ? self->GetState(index - 1) : nullptr;
	if (!found) return 0;
	state.Push(static_cast<KIVOLuaObject*>(found));
	return 1;
}

int KIVOParticleSystem::_isIdle(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleSystem* self = KIVOLogMgr::LuaSetup<KIVOParticleSystem>(state, "U");
	if (!self) return 0;
	state.Push(self->IsIdle());
	return 1;
}

int KIVOParticleSystem::_pushParticle(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleSystem* self = KIVOLogMgr::LuaSetup<KIVOParticleSystem>(state, "U");
	if (!self) return 0;
	state.Push(self->PushParticle(state.ReadValue<float>(2, 0.0f), state.ReadValue<float>(3, 0.0f),
		state.ReadValue<float>(4, 0.0f), state.ReadValue<float>(5, 0.0f)));
	return 1;
}

// Stores a white sprite showing deck item 1; setSpriteColor and setSpriteDeckIdx then alter it as
// the top sprite. Rotation is in degrees, which Draw converts. The script gets false when no slot
// was to be had.
int KIVOParticleSystem::_pushSprite(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleSystem* self = KIVOLogMgr::LuaSetup<KIVOParticleSystem>(state, "UNN");
	if (!self) return 0;
	AKUParticleSprite sprite;
	sprite.mXLoc = state.ReadValue<float>(2, 0.0f);
	sprite.mYLoc = state.ReadValue<float>(3, 0.0f);
	sprite.mZRot = state.ReadValue<float>(4, 0.0f);
	sprite.mXScl = state.ReadValue<float>(5, 1.0f);
	sprite.mYScl = state.ReadValue<float>(6, 1.0f);
	sprite.mRed = 1.0f;
	sprite.mGreen = 1.0f;
	sprite.mBlue = 1.0f;
	sprite.mAlpha = 1.0f;
	sprite.mGfxID = 1;
	const bool stored = self->PushSprite(sprite);
	if (stored) self->ScheduleUpdate();
	state.Push(stored);
	return 1;
}

// A refusal reaches the log only; the script gets no result.
int KIVOParticleSystem::_reserveParticles(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleSystem* self = KIVOLogMgr::LuaSetup<KIVOParticleSystem>(state, "UN");
	if (!self) return 0;
	self->ReserveParticles(state.ReadValue<uint32_t>(2, 0), state.ReadValue<uint32_t>(3, 0));
	return 0;
}

int KIVOParticleSystem::_reserveSprites(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleSystem* self = KIVOLogMgr::LuaSetup<KIVOParticleSystem>(state, "UN");
	if (!self) return 0;
	const uint32_t capacity = state.ReadValue<uint32_t>(2, 0);
	// a ring is as costly as a pool: the same budget
	if (static_cast<size_t>(capacity) * sizeof(AKUParticleSprite) > MAX_PARTICLE_BYTES) {
		KIVOLogPrintf("KIVOParticleSystem: refused a ring of %u sprites: too much storage\n", capacity);
		return 0;
	}
	self->ReserveSprites(capacity);
	return 0;
}

int KIVOParticleSystem::_reserveStates(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleSystem* self = KIVOLogMgr::LuaSetup<KIVOParticleSystem>(state, "UN");
	if (!self) return 0;
	const uint32_t count = state.ReadValue<uint32_t>(2, 0);
	if (static_cast<size_t>(count) * sizeof(KIVOParticleState*) > MAX_PARTICLE_BYTES) {
		KIVOLogPrintf("KIVOParticleSystem: refused a table of %u states: too much storage\n", count);
		return 0;
	}
	self->ReserveStates(count);
	return 0;
}

int KIVOParticleSystem::_setComputeBounds(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleSystem* self = KIVOLogMgr::LuaSetup<KIVOParticleSystem>(state, "U");
	if (!self) return 0;
	self->SetComputeBounds(state.ReadValue<bool>(2, false));
	return 0;
}

int KIVOParticleSystem::_setSpriteColor(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleSystem* self = KIVOLogMgr::LuaSetup<KIVOParticleSystem>(state, "UNNNN");
	if (!self) return 0;
	AKUParticleSprite* sprite = self->GetTopSprite();
	if (!sprite) return 0;
	sprite->mRed = state.ReadValue<float>(2, 1.0f);
	sprite->mGreen = state.ReadValue<float>(3, 1.0f);
	sprite->mBlue = state.ReadValue<float>(4, 1.0f);
	sprite->mAlpha = state.ReadValue<float>(5, 1.0f);
	return 0;
}

int KIVOParticleSystem::_setSpriteDeckIdx(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleSystem* self = KIVOLogMgr::LuaSetup<KIVOParticleSystem>(state, "UN");
	if (!self) return 0;
	AKUParticleSprite* sprite = self->GetTopSprite();
	if (!sprite) return 0;
	// A missing index keeps the one the sprite has.
	sprite->mGfxID = state.ReadValue<int32_t>(2, sprite->mGfxID);
	return 0;
}

int KIVOParticleSystem::_setState(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleSystem* self = KIVOLogMgr::LuaSetup<KIVOParticleSystem>(state, "UNU");
	if (!self) return 0;
	const uint32_t index = state.ReadValue<uint32_t>(2, 0);
	// Scripts count slots from 1, so 1 sets slot 0, the state new particles start in, and 0 is
	// ignored.
	if (index == 0) return 0;
	self->SetState(index - 1, state.GetLuaObject<KIVOParticleState>(3, true));
	return 0;
}

int KIVOParticleSystem::_surge(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticleSystem* self = KIVOLogMgr::LuaSetup<KIVOParticleSystem>(state, "UN");
	if (!self) return 0;
	const uint32_t count = state.ReadValue<uint32_t>(2, 1);
	const float x = state.ReadValue<float>(3, 0.0f);
	const float y = state.ReadValue<float>(4, 0.0f);
	const float dx = state.ReadValue<float>(5, 0.0f);
	const float dy = state.ReadValue<float>(6, 0.0f);
	// a refused push is refused again until a script changes the system
	for (uint32_t i = 0; i < self->SurgeLimit(count); ++i) {
		if (!self->PushParticle(x, y, dx, dy)) break;
	}
	return 0;
}
