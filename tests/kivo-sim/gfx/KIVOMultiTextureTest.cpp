#include "kivo-sim/gfx/GfxTestFixtures.h"

#include "kivo-sim/gfx/KIVOMultiTexture.h"
#include "kivo-sim/gfx/KIVOTexture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Script textures "a", "b" and "c" with CPU data, and a multi-texture "multi".
class KIVOMultiTextureTest : public GfxDeviceTest {
protected:
	void SetUp() override {
		GfxDeviceTest::SetUp();
		KIVOMultiTexture::RegisterLuaType();
		KIVOTexture::RegisterLuaType();
		ASSERT_EQ(mContext->Run("multi = KIVOMultiTexture.new()\n"
								"a, b, c = TestTexture.new(), TestTexture.new(), TestTexture.new()"),
			0);
		mMulti = GlobalObject<KIVOMultiTexture>("multi");
		ASSERT_NE(mMulti, nullptr);
		for (const char* name : {"a", "b", "c"}) {
			TestTexture* texture = GlobalObject<TestTexture>(name);
			ASSERT_NE(texture, nullptr);
			texture->LoadCPUSide();
			mTextures.push_back(texture);
		}
	}

	// The textures the device holds, unit by unit over the active units.
	std::vector<KIVOTextureBase*> Bound() {
		std::vector<KIVOTextureBase*> bound;
		for (uint32_t unit = 0; unit < Device().GetActiveTextureUnits(); ++unit) bound.push_back(Device().GetBoundTexture(unit));
		return bound;
	}

	KIVOMultiTexture* mMulti = nullptr;
	std::vector<KIVOTextureBase*> mTextures;
};

} // namespace

TEST_F(KIVOMultiTextureTest, BindingStopsAtTheFirstEmptySlotAndClearsTheUnitsAbove) {
	KIVOTextureBase* a = mTextures[0];
	KIVOTextureBase* b = mTextures[1];
	KIVOTextureBase* c = mTextures[2];
	Device().UnbindTexturesFrom(3);
	for (uint32_t unit = 0; unit < 3; ++unit) Device().BindTexture(unit, c);

	// slot 3 of 2 is no slot
	ASSERT_EQ(mContext->Run("multi:reserve(3) multi:setTexture(1, a) multi:setTexture(3, b) multi:setTexture(4, c) multi:setTexture(0, c)"), 0);
	EXPECT_TRUE(mMulti->ApplyGfxState());
	EXPECT_EQ(Bound(), (std::vector<KIVOTextureBase*> {a}));
	EXPECT_EQ(Device().GetBoundTexture(1), nullptr);
	EXPECT_EQ(Device().GetBoundTexture(2), nullptr);

	ASSERT_EQ(mContext->Run("multi:setTexture(2, c)"), 0);
	EXPECT_TRUE(Device().ApplyGfxState(mMulti));
	EXPECT_EQ(Bound(), (std::vector<KIVOTextureBase*> {a, c, b}));

	// reserve(0) empties it: binding clears every unit
	ASSERT_EQ(mContext->Run("multi:reserve(0)"), 0);
	EXPECT_EQ(mMulti->Size(), 0u);
	EXPECT_TRUE(mMulti->ApplyGfxState());
	EXPECT_EQ(Device().GetActiveTextureUnits(), 0u);
	for (uint32_t unit = 0; unit < 3; ++unit) EXPECT_EQ(Device().GetBoundTexture(unit), nullptr) << unit;
	EXPECT_TRUE(Device().BindMultiTexture(nullptr));
}

TEST_F(KIVOMultiTextureTest, MoreTexturesThanUnitsBindOnePerUnit) {
	const uint32_t units = Device().GetTextureUnitCount();
	ASSERT_GT(units, 1u);
	mMulti->Reserve(units + 2);
	for (uint32_t slot = 0; slot < units + 2; ++slot) mMulti->SetTexture(slot, mTextures[slot % 3]);
	EXPECT_TRUE(mMulti->ApplyGfxState());
	ASSERT_EQ(Device().GetActiveTextureUnits(), units);
	for (uint32_t unit = 0; unit < units; ++unit) EXPECT_EQ(Device().GetBoundTexture(unit), mTextures[unit % 3]) << unit;
}

// Each slot pins its texture: a texture in two slots stays held until both
// let it go, and the multi-texture's own end lets go of all.
TEST_F(KIVOMultiTextureTest, ATextureInTwoSlotsIsHeldUntilBothLetGo) {
	ASSERT_EQ(mContext->Run("held = setmetatable({ a = a }, { __mode = 'v' })\n"
							"multi:reserve(2) multi:setTexture(1, a) multi:setTexture(1, a) multi:setTexture(2, a) a = nil\n"
							"multi:setTexture(1) collectgarbage() collectgarbage() assert(held.a, 'held by slot 2')\n"
							"multi:setTexture(2, b) collectgarbage() collectgarbage() assert(not held.a, 'let go')\n"
							"held.b = b b = nil multi:reserve(1) collectgarbage() collectgarbage() assert(not held.b, 'reserve lets go')\n"
							"held.c = c c = nil multi:setTexture(1, held.c) multi = nil collectgarbage() collectgarbage()\n"
							"assert(not held.c, 'the multi-texture lets go at its end')"),
		0);
}

// A multi-texture given where a texture is taken stays itself; any other
// texture source still makes a texture.
TEST_F(KIVOMultiTextureTest, AffirmFromLuaHandsAMultiTextureBackAsItIs) {
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	lua_getglobal(state, "multi");
	EXPECT_EQ(KIVOTexture::AffirmFromLua(state, -1), static_cast<KIVOGfxState*>(mMulti));
	lua_getglobal(state, "a");
	EXPECT_EQ(KIVOTexture::AffirmFromLua(state, -1), static_cast<KIVOGfxState*>(mTextures[0]));
	state.Push(42.0);
	EXPECT_EQ(KIVOTexture::AffirmFromLua(state, -1), nullptr);
}

// Script misuse: wrong kinds, huge counts, methods on the class table.
TEST_F(KIVOMultiTextureTest, MisuseChangesNothing) {
	EXPECT_EQ(mContext->Run("multi:reserve(2) multi:setTexture(1, a) multi:reserve(2^40) multi:reserve(0 / 0) multi:reserve(-1)\n"
							"multi:setTexture(1, 'x') multi:setTexture(2^40, a) multi:setTexture(-1, a) multi:setTexture({}, a)\n"
							"pcall(multi.reserve, KIVOMultiTexture, 1) pcall(multi.setTexture, a, 1, a)\n"
							"getmetatable(multi).__gc(multi) multi:setTexture(1, a)"),
		0);
}
