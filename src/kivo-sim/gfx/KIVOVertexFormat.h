#ifndef KIVO_VERTEX_FORMAT_H
#define KIVO_VERTEX_FORMAT_H

#include "kivo-core/KIVOLuaObject.h"
#include "qx-util/maths/QXBox.h"
#include "qx-util/containers/QXLeanArray.h"

#include <cstddef>
#include <cstdint>

// One generic vertex attribute of a format.
struct KIVOVertexAttribute {
	uint32_t mIndex;  // GL attribute location, 0-based
	uint32_t mSize;   // components
	uint32_t mType;   // component type, engine GL numbering
	bool mNormalized;
	uint32_t mOffset; // bytes from the start of the vertex
};

// The byte layout of one vertex: attributes in declaration order, packed
// one after the other, and which attribute plays which role.
class KIVOVertexFormat : public virtual KIVOLuaObject {
public:
	enum : uint32_t {
		ROLE_COLOR = 0,
		ROLE_NORMAL = 1,
		ROLE_TEX_COORD = 2,
		ROLE_COORD = 3,
		TOTAL_ROLES = 4,
	};

	static const uint32_t NO_ATTRIBUTE = 0xFFFFFFFF;

	KIVOVertexFormat();
	~KIVOVertexFormat() override;

	KIVOLuaClass* GetLuaClass() override;
	const char* TypeName() const override { return "KIVOVertexFormat"; }
	void FillClassTable(KIVOLuaState& state) override;
	void FillInterfaceTable(KIVOLuaState& state) override;
	static void RegisterLuaType();

	// Nothing is checked: repeated locations and unknown types (0 bytes) are taken.
	void DeclareAttribute(uint32_t index, uint32_t type, uint32_t size, uint32_t role, bool normalized);
	static uint32_t GetComponentSize(uint32_t size, uint32_t type);
	uint32_t GetVertexSize() const { return mVertexSize; }
	uint32_t GetAttributeCount() const { return mAttributeCount; }
	const KIVOVertexAttribute& GetAttribute(uint32_t i) const { return mAttributes.Data()[i]; }
	// Position in the attribute list of the role's attribute, or NO_ATTRIBUTE.
	uint32_t GetRoleAttribute(uint32_t role) const { return role < TOTAL_ROLES ? mRoles[role] : NO_ATTRIBUTE; }

	// Makes the attributes the current GL vertex arrays over buffer (null:
	// offsets into the bound GL array buffer). Only on a programmable context.
	void Bind(const void* buffer) const;
	void Unbind() const;
	// Bounds of the float coordinates in size bytes of vertices; false when
	// there is no whole vertex or no usable coordinate.
	bool ComputeBounds(const void* buffer, size_t size, QXBox& box) const;

private:
	static int _declareAttribute(lua_State* L);
	static int _declareColor(lua_State* L);
	static int _declareCoord(lua_State* L);
	static int _declareNormal(lua_State* L);
	static int _declareUV(lua_State* L);

	QXLeanArray<KIVOVertexAttribute> mAttributes;
	uint32_t mAttributeCount = 0;
	uint32_t mVertexSize = 0;
	uint32_t mRoles[TOTAL_ROLES];
};

#endif
