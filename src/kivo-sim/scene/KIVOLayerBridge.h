#ifndef KIVO_LAYER_BRIDGE_H
#define KIVO_LAYER_BRIDGE_H

#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-sim/scene/KIVOTransform.h"

class KIVOLayer;

// A transform tied to a source transform, the layer that shows it and a
// second layer. It updates whenever any of the three does; its update only
// checks that all three are set and leaves its own matrices as they are.
class KIVOLayerBridge : public KIVOTransform {
public:
	KIVOLayerBridge();
	~KIVOLayerBridge() override;

	void OnNodeUpdate() override;
	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOLayerBridge"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Points the bridge at its three objects; a missing one changes nothing.
	void Init(KIVOTransformBase* sourceTransform, KIVOLayer* sourceLayer, KIVOLayer* destLayer);

	KIVOTransformBase* GetSourceTransform() { return mSourceTransform; }
	KIVOLayer* GetSourceLayer() { return mSourceLayer; }
	KIVOLayer* GetDestLayer() { return mDestLayer; }

private:
	static int _init(lua_State* L);

	KIVOLuaSharedPtr<KIVOTransformBase> mSourceTransform;
	KIVOLuaSharedPtr<KIVOLayer> mSourceLayer;
	KIVOLuaSharedPtr<KIVOLayer> mDestLayer;
};

#endif
