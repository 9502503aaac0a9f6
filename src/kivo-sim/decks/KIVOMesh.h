#ifndef KIVO_MESH_H
#define KIVO_MESH_H

#include "kivo-core/KIVOLuaSharedPtr.h"
#include "kivo-sim/decks/KIVODeck.h"
#include "kivo-sim/gfx/KIVOIndexBuffer.h"
#include "kivo-sim/gfx/KIVOVertexBuffer.h"

#include <cstdint>

// The deck for arbitrary geometry: the whole vertex buffer drawn where it
// lies on the GPU as one batch of one primitive kind, in vertex order or
// through 16-bit indices, transformed by the shader. Every item draws the
// same mesh.
class KIVOMesh : public KIVODeck {
public:
	KIVOMesh();
	~KIVOMesh() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOMesh"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	void SetIndexBuffer(KIVOIndexBuffer* buffer);
	void SetVertexBuffer(KIVOVertexBuffer* buffer);
	void SetPrimType(uint32_t type);
	uint32_t GetPrimType() const { return mPrimType; }

	// Whether the number names one of the seven GL primitives.
	static bool IsPrimType(uint32_t type);

protected:
	QXBox ComputeDeckBounds() override { return ComputeItemBounds(0); }
	QXBox ComputeItemBounds(uint32_t item) override;
	void DrawItemAt(uint32_t item, float xOff, float yOff, float zOff, float xScale, float yScale,
		float zScale) override;

private:
	void DrawIndexed(uint32_t vertexCount);
	bool IndicesFit(uint32_t vertexCount);

	static int _setIndexBuffer(lua_State* L);
	static int _setPenWidth(lua_State* L);
	static int _setPointSize(lua_State* L);
	static int _setPrimType(lua_State* L);
	static int _setVertexBuffer(lua_State* L);

	KIVOLuaSharedPtr<KIVOIndexBuffer> mIndexBuffer;
	KIVOLuaSharedPtr<KIVOVertexBuffer> mVertexBuffer;
	uint32_t mPrimType;
	float mPenWidth = 1;
	float mPointSize = 1;
	// each fault is told once until the setter behind it is called again
	bool mToldPrimType = false;
	bool mToldIndices = false;
};

#endif
