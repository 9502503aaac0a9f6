/*
 * Builds the byte layout of a vertex one attribute at a time and hands it to GL as vertex
 * attribute arrays. The script declare methods fix the role, and for some the component count,
 * then call DeclareAttribute, which appends to the list and grows the vertex size. Declaration
 * order must therefore match the order of the bytes in the buffer. Bind, Unbind and ComputeBounds
 * only read the layout.
 */
#include "kivo-sim/gfx/KIVOVertexFormat.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "qx-gfx/qgl.h"

#include <cstring>

namespace {

// Script locations are 1-based; a location of 0 or less wraps like the
// unsigned index it becomes and names no attribute GL will ever have.
uint32_t ReadLocation(KIVOLuaState& state, int index) {
	return state.ReadValue<uint32_t>(index, 1) - 1;
}

float ReadFloat(const uint8_t* at) {
	float value;
	// Copied rather than cast, since a coordinate can start at an address not aligned for a float,
	// for example after an attribute of three bytes.
	memcpy(&value, at, sizeof(value));
	return value;
}

} // namespace

KIVOVertexFormat::KIVOVertexFormat() {
	SimpleRTTI<KIVOLuaObject>(this);
	// 0 is a valid attribute position, so a role without an attribute needs its own marker.
	for (uint32_t& role : mRoles) role = NO_ATTRIBUTE;
}

KIVOVertexFormat::~KIVOVertexFormat() {
	// Find can return null here, and then there is no device left to tell.
	if (KIVOGfxDevice* device = KIVOGfxDevice::Find()) device->ForgetVertexFormat(this);
}

KIVOLuaClass* KIVOVertexFormat::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOVertexFormat>::Get();
}

void KIVOVertexFormat::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOVertexFormat>::Get();
}

void KIVOVertexFormat::FillClassTable(KIVOLuaState& state) {
	// Scripts pass these as the type argument of the declare methods; they are the types
	// GetComponentSize has a size for.
	state.SetField(-1, "GL_BYTE", static_cast<uint32_t>(QGL_BYTE));
	state.SetField(-1, "GL_FLOAT", static_cast<uint32_t>(QGL_FLOAT));
	state.SetField(-1, "GL_SHORT", static_cast<uint32_t>(QGL_SHORT));
	state.SetField(-1, "GL_UNSIGNED_BYTE", static_cast<uint32_t>(QGL_UNSIGNED_BYTE));
	state.SetField(-1, "GL_UNSIGNED_SHORT", static_cast<uint32_t>(QGL_UNSIGNED_SHORT));
}

void KIVOVertexFormat::FillInterfaceTable(KIVOLuaState& state) {
	const luaL_Reg methods[] = {
		{"declareAttribute", _declareAttribute},
		{"declareColor", _declareColor},
		{"declareCoord", _declareCoord},
		{"declareNormal", _declareNormal},
		{"declareUV", _declareUV},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// The vertex size before the addition is the new attribute's offset, so it grows only after the
// entry is stored. Three floats followed by four unsigned bytes get offsets 0 and 12 in a 16-byte
// vertex. A role declared twice points to the later attribute, while the earlier one keeps its
// bytes in the layout.
void KIVOVertexFormat::DeclareAttribute(uint32_t index, uint32_t type, uint32_t size, uint32_t role, bool normalized) {
	mAttributes.Resize(mAttributeCount + 1);
	mAttributes.Data()[mAttributeCount] = KIVOVertexAttribute {index, size, type, normalized, mVertexSize};
	if (role < TOTAL_ROLES) mRoles[role] = mAttributeCount;
	++mAttributeCount;
	mVertexSize += GetComponentSize(size, type);
}

uint32_t KIVOVertexFormat::GetComponentSize(uint32_t size, uint32_t type) {
	switch (type) {
		case QGL_BYTE:
		case QGL_UNSIGNED_BYTE:
			return size;
		case QGL_SHORT:
		case QGL_UNSIGNED_SHORT:
			return size * 2;
		case QGL_FLOAT:
			return size * 4;
		default:
			// An unknown type adds no bytes, so the next attribute starts at the same offset.
			return 0;
	}
}

void KIVOVertexFormat::Bind(const void* buffer) const {
	if (!KIVOGfxDevice::Get()->IsProgrammable()) return;
	const uint8_t* base = static_cast<const uint8_t*>(buffer);
	for (uint32_t i = 0; i < mAttributeCount; ++i) {
		const KIVOVertexAttribute& attribute = GetAttribute(i);
		// with no buffer the offsets themselves go to GL, as offsets into the
		// bound array buffer
		const void* pointer = base ? static_cast<const void*>(base + attribute.mOffset)
		                           : reinterpret_cast<const void*>(static_cast<uintptr_t>(attribute.mOffset));
		// GL keeps the stride and pointer given here, so attributes declared later take effect
		// only at the next Bind.
		qglVertexAttribPointer(attribute.mIndex, static_cast<int>(attribute.mSize), attribute.mType, attribute.mNormalized,
			static_cast<int>(mVertexSize), pointer);
		qglEnableVertexAttribArray(attribute.mIndex);
	}
}

void KIVOVertexFormat::Unbind() const {
	if (!KIVOGfxDevice::Get()->IsProgrammable()) return;
	// GL leaves an array enabled until told otherwise, and a later draw would still read through
	// its old pointer.
	for (uint32_t i = 0; i < mAttributeCount; ++i) qglDisableVertexAttribArray(GetAttribute(i).mIndex);
}

bool KIVOVertexFormat::ComputeBounds(const void* buffer, size_t size, QXBox& box) const {
	// Trailing bytes short of a vertex are dropped: 100 bytes of 28-byte vertices count as 3. The
	// test for 0 avoids a division by zero.
	const size_t count = mVertexSize ? size / mVertexSize : 0;
	// The early returns leave the box as the caller set it, which is why KIVOVertexBuffer::Bless
	// zeroes its bounds first.
	if (!count || !buffer) return false;

	const uint32_t coordIndex = mRoles[ROLE_COORD];
	if (coordIndex == NO_ATTRIBUTE) return false;
	const KIVOVertexAttribute& coord = GetAttribute(coordIndex);
	if (coord.mType != QGL_FLOAT || coord.mSize < 2) return false;
	// a coordinate that lies past the vertex (a format padded by unknown
	// types) would be read outside the buffer
	const uint32_t coordBytes = coord.mSize >= 3 ? 12 : 8;
	if (static_cast<uint64_t>(coord.mOffset) + coordBytes > mVertexSize) return false;

	const uint8_t* vertex = static_cast<const uint8_t*>(buffer) + coord.mOffset;
	for (size_t i = 0; i < count; ++i, vertex += mVertexSize) {
		QXMetaVec3D<float> point;
		// Two-component coordinates lie at z 0; a fourth component is not read.
		point.Init(ReadFloat(vertex), ReadFloat(vertex + 4), coord.mSize >= 3 ? ReadFloat(vertex + 8) : 0.0f);
		if (i == 0) {
			// The first vertex replaces the box, so the caller's earlier value does not count
			// towards the bounds.
			box.Init(point);
			box.Inflate(1e-7f);
		} else {
			box.Grow(point);
		}
	}
	return true;
}

int KIVOVertexFormat::_declareAttribute(lua_State* L) {
	KIVOLuaState state(L);
	KIVOVertexFormat* self = KIVOLogMgr::LuaSetup<KIVOVertexFormat>(state, "UNNN");
	if (!self) return 0;
	// With no role recorded, ComputeBounds does not take this attribute for the coordinate.
	self->DeclareAttribute(ReadLocation(state, 2), state.ReadValue<uint32_t>(3, 0), state.ReadValue<uint32_t>(4, 0), NO_ATTRIBUTE,
		state.ReadValue<bool>(5, false));
	return 0;
}

int KIVOVertexFormat::_declareColor(lua_State* L) {
	KIVOLuaState state(L);
	KIVOVertexFormat* self = KIVOLogMgr::LuaSetup<KIVOVertexFormat>(state, "UNN");
	if (!self) return 0;
	// Four components, normalized, so an unsigned byte of 255 reaches the shader as 1.0.
	self->DeclareAttribute(ReadLocation(state, 2), state.ReadValue<uint32_t>(3, 0), 4, ROLE_COLOR, true);
	return 0;
}

int KIVOVertexFormat::_declareCoord(lua_State* L) {
	KIVOLuaState state(L);
	KIVOVertexFormat* self = KIVOLogMgr::LuaSetup<KIVOVertexFormat>(state, "UNNN");
	if (!self) return 0;
	self->DeclareAttribute(ReadLocation(state, 2), state.ReadValue<uint32_t>(3, 0), state.ReadValue<uint32_t>(4, 0), ROLE_COORD, false);
	return 0;
}

int KIVOVertexFormat::_declareNormal(lua_State* L) {
	KIVOLuaState state(L);
	KIVOVertexFormat* self = KIVOLogMgr::LuaSetup<KIVOVertexFormat>(state, "UNN");
	if (!self) return 0;
	// Three components, not normalized: a GL_BYTE of 127 reaches the shader as 127.0.
	self->DeclareAttribute(ReadLocation(state, 2), state.ReadValue<uint32_t>(3, 0), 3, ROLE_NORMAL, false);
	return 0;
}

int KIVOVertexFormat::_declareUV(lua_State* L) {
	KIVOLuaState state(L);
	KIVOVertexFormat* self = KIVOLogMgr::LuaSetup<KIVOVertexFormat>(state, "UNNN");
	if (!self) return 0;
	self->DeclareAttribute(ReadLocation(state, 2), state.ReadValue<uint32_t>(3, 0), state.ReadValue<uint32_t>(4, 0), ROLE_TEX_COORD, false);
	return 0;
}
