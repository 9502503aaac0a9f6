#ifndef DECK_FIXTURES_H
#define DECK_FIXTURES_H

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-core/KIVOLuaRuntime.h"
#include "kivo-sim/decks/KIVODeck.h"
#include "kivo-sim/decks/KIVOQuadBrush.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "qx-util/maths/QXMetaMatrix4x4.h"

#include <vector>

// One DrawItemAt call of a TestDeck: the item number it got, the element the
// wrap rule picked, the offsets and scales, and the device's world transform
// at that moment (identity without a device).
struct DrawnItem {
	uint32_t mItem = 0;
	uint32_t mElement = 0;
	float mXOff = 0;
	float mYOff = 0;
	float mZOff = 0;
	float mXScale = 0;
	float mYScale = 0;
	float mZScale = 0;
	QXMetaMatrix4x4<float> mWorld;
};

// A deck kind for tests: its items are boxes given by the test, it records
// every item it is asked to draw and counts whole-deck bounds computations.
// With mDrawsQuads it also writes each item's XY rectangle as a quad (UVs
// 0..1, top-left first), scaled and offset as asked, the way quad decks do.
class TestDeck : public KIVODeck {
public:
	TestDeck() {
		SimpleRTTI<KIVODeck>(this);
		SetContentMask(1);
	}
	KIVOLuaClass* GetLuaClass() override { return KIVOLuaFactoryClass<TestDeck>::Get(); }
	const char* TypeName() const override { return "TestDeck"; }

	// Appends an item spanning the rectangle in XY and 0 in z.
	void AddItem(float xMin, float yMin, float xMax, float yMax) {
		QXBox box;
		box.Init(xMin, yMax, xMax, yMin, 0, 0);
		mItems.push_back(box);
		InvalidateBounds();
	}
	void SetItem(size_t element, float xMin, float yMin, float xMax, float yMax) {
		mItems.at(element).Init(xMin, yMax, xMax, yMin, 0, 0);
		InvalidateBounds();
	}
	void SetDefaultShaderID(uint32_t shaderID) { mDefaultShaderID = shaderID; }

	std::vector<QXBox> mItems;
	std::vector<DrawnItem> mDrawn;
	int mDeckBoundsComputed = 0;
	bool mDrawsQuads = false;

protected:
	QXBox ComputeDeckBounds() override {
		++mDeckBoundsComputed;
		QXBox bounds;
		bounds.Init(0, 0, 0, 0, 0, 0);
		for (size_t i = 0; i < mItems.size(); ++i) {
			if (i == 0) {
				bounds = mItems[i];
			} else {
				bounds.Grow(mItems[i]);
			}
		}
		return bounds;
	}

	QXBox ComputeItemBounds(uint32_t item) override {
		QXBox box;
		box.Init(0, 0, 0, 0, 0, 0);
		if (mItems.empty()) return box;
		return mItems[WrapItem(item, static_cast<uint32_t>(mItems.size()))];
	}

	void DrawItemAt(uint32_t item, float xOff, float yOff, float zOff, float xScale, float yScale,
		float zScale) override {
		DrawnItem drawn;
		drawn.mItem = item;
		drawn.mElement = WrapItem(item, static_cast<uint32_t>(mItems.size()));
		drawn.mXOff = xOff;
		drawn.mYOff = yOff;
		drawn.mZOff = zOff;
		drawn.mXScale = xScale;
		drawn.mYScale = yScale;
		drawn.mZScale = zScale;
		drawn.mWorld.Ident();
		KIVOGfxDevice* device = KIVOGfxDevice::Find();
		if (device) drawn.mWorld = device->GetVertexTransformMatrix(KIVOGfxDevice::WORLD_TRANSFORM);
		mDrawn.push_back(drawn);
		if (!mDrawsQuads || !device || mItems.empty()) return;

		const QXBox& box = mItems[drawn.mElement];
		KIVOQuadBrush brush;
		brush.SetRect(box.min.x, box.min.y, box.max.x, box.max.y);
		brush.SetUVRect(0, 1, 1, 0);
		KIVOQuadBrush::BeginQuads(*device);
		device->SetVertexStageRange(KIVOGfxDevice::STAGE_MODEL, KIVOGfxDevice::STAGE_CLIP);
		device->SetUVStageRange(0, 1);
		brush.Draw(xOff, yOff, zOff, xScale, yScale);
	}
};

// A new object of class T, owned by the script global of the name.
template <typename T>
T* NewGlobalObject(const char* name) {
	T* object = new T();
	KIVOScopedLuaState state = KIVOLuaRuntime::Get()->ScopedState();
	object->PushToLua(state);
	lua_setglobal(state, name);
	return object;
}

#endif
