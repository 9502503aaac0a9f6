/*
 * Holds the GLSL text of the engine's own programs and turns a shader ID into a configured
 * KIVOShader. A request from BindShader or a script's getShader goes to GetShader, which returns
 * the object in mShaders or makes it, pins it and gives it its sources, attribute locations and,
 * for the mesh program, its uniforms. Compiling waits until the shader is bound. The IDs index
 * both kBuiltIns and mShaders, so the enum and the table must keep the same order.
 */
#include "kivo-sim/gfx/KIVOShaderMgr.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOShader.h"
#include "qx-base/QXAssert.h"

namespace {

// Every stage gets the precision prelude first, so LOWP and MEDP stand for
// lowp and mediump. The first four programs take positions already in clip
// space (the device transforms on the CPU); the mesh program transforms on
// the GPU. None declares "sampler" as a uniform: all sample texture unit 0.

const char* const kDeck2DVertex =
	"attribute vec4 position;\n"
	"attribute vec2 uv;\n"
	"attribute vec4 color;\n"
	"varying LOWP vec4 colorVarying;\n"
	"varying MEDP vec2 uvVarying;\n"
	"void main () {\n"
	"	gl_Position = position;\n"
	"	uvVarying = uv;\n"
	"	colorVarying = color;\n"
	"}\n";

// Serves both the deck and the mesh program, so its two varyings must match those written by
// kDeck2DVertex and kMeshVertex.
const char* const kDeck2DFragment =
	"varying LOWP vec4 colorVarying;\n"
	"varying MEDP vec2 uvVarying;\n"
	"uniform sampler2D sampler;\n"
	"void main () {\n"
	"	gl_FragColor = texture2D ( sampler, uvVarying ) * colorVarying;\n"
	"}\n";

const char* const kDeck2DTexOnlyVertex =
	"attribute vec4 position;\n"
	"attribute vec2 uv;\n"
	"attribute vec4 color;\n"
	"varying MEDP vec2 uvVarying;\n"
	"void main () {\n"
	"	gl_Position = position;\n"
	"	uvVarying = uv;\n"
	"}\n";

// The texel goes out unchanged, so a vertex colour has no effect with this program.
const char* const kDeck2DTexOnlyFragment =
	"varying MEDP vec2 uvVarying;\n"
	"uniform sampler2D sampler;\n"
	"void main () {\n"
	"	gl_FragColor = texture2D ( sampler, uvVarying );\n"
	"}\n";

// glyph coverage masks the vertex colour; the texture's colour is not used
const char* const kFontFragment =
	"varying LOWP vec4 colorVarying;\n"
	"varying MEDP vec2 uvVarying;\n"
	"uniform sampler2D sampler;\n"
	"void main () {\n"
	"	float alpha = texture2D ( sampler, uvVarying ).w;\n"
	"	gl_FragColor [ 0 ] = colorVarying [ 0 ] * alpha;\n"
	"	gl_FragColor [ 1 ] = colorVarying [ 1 ] * alpha;\n"
	"	gl_FragColor [ 2 ] = colorVarying [ 2 ] * alpha;\n"
	"	gl_FragColor [ 3 ] = colorVarying [ 3 ] * alpha;\n"
	"}\n";

// With no uv attribute, the colour moves up to location 1; the mHasUV flag in the table has to
// agree.
const char* const kLineVertex =
	"attribute vec4 position;\n"
	"attribute vec4 color;\n"
	"varying LOWP vec4 colorVarying;\n"
	"void main () {\n"
	"	gl_Position = position;\n"
	"	colorVarying = color;\n"
	"}\n";

const char* const kLineFragment =
	"varying LOWP vec4 colorVarying;\n"
	"void main () {\n"
	"	gl_FragColor = colorVarying;\n"
	"}\n";

// "transform" arrives transposed, so the position multiplies it from the left
const char* const kMeshVertex =
	"uniform mat4 transform;\n"
	"uniform vec4 ucolor;\n"
	"attribute vec4 position;\n"
	"attribute vec2 uv;\n"
	"attribute vec4 color;\n"
	"varying LOWP vec4 colorVarying;\n"
	"varying MEDP vec2 uvVarying;\n"
	"void main () {\n"
	"	gl_Position = position * transform;\n"
	"	uvVarying = uv;\n"
	"	colorVarying = color * ucolor;\n"
	"}\n";

struct BuiltInShader {
	const char* mVertex;
	const char* mFragment;
	// Picks the attribute layout in GetShader: position 0, uv 1, color 2 when true; position 0,
	// color 1 when false.
	bool mHasUV;
};

// Indexed by shader ID. Row 2, FONT_SHADER, pairs the deck vertex stage with the font fragment
// stage; row 4, MESH_SHADER, reuses the deck fragment stage.
const BuiltInShader kBuiltIns[KIVOShaderMgr::TOTAL_SHADERS] = {
	{kDeck2DVertex, kDeck2DFragment, true},
	{kDeck2DTexOnlyVertex, kDeck2DTexOnlyFragment, true},
	{kDeck2DVertex, kFontFragment, true},
	{kLineVertex, kLineFragment, false},
	{kMeshVertex, kDeck2DFragment, true},
};

} // namespace

KIVOShaderMgr::KIVOShaderMgr() {
	SimpleRTTI<KIVOLuaObject>(this);
}

KIVOShaderMgr::~KIVOShaderMgr() {
	// Undoes the pin GetShader took. A program nobody requested still has a null slot, which is
	// handed to UnpinObject as well.
	for (KIVOShader*& shader : mShaders) {
		UnpinObject(shader);
		shader = nullptr;
	}
}

KIVOLuaClass* KIVOShaderMgr::GetLuaClass() {
	return KIVOLuaSingletonClass<KIVOShaderMgr>::Get();
}

void KIVOShaderMgr::RegisterLuaType() {
	KIVOLuaSingletonClass<KIVOShaderMgr>::Get()->FinishRegistration();
}

void KIVOShaderMgr::FillClassTable(KIVOLuaState& state) {
	state.SetField(-1, "DECK2D_SHADER", static_cast<uint32_t>(DECK2D_SHADER));
	state.SetField(-1, "DECK2D_TEX_ONLY_SHADER", static_cast<uint32_t>(DECK2D_TEX_ONLY_SHADER));
	state.SetField(-1, "FONT_SHADER", static_cast<uint32_t>(FONT_SHADER));
	state.SetField(-1, "LINE_SHADER", static_cast<uint32_t>(LINE_SHADER));
	state.SetField(-1, "MESH_SHADER", static_cast<uint32_t>(MESH_SHADER));
	const luaL_Reg functions[] = {
		{"getShader", _getShader},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

KIVOShader& KIVOShaderMgr::GetShader(uint32_t shaderID) {
	QX_ASSERT(shaderID < TOTAL_SHADERS);
	if (mShaders[shaderID]) return *mShaders[shaderID];

	// The slot is filled only after PinObject has returned, so a failed pin leaves it null and the
	// next request starts over.
	KIVOShader* shader = MakeHeld<KIVOShader>([this, shaderID](KIVOShader* made) {
		PinObject(made);
		mShaders[shaderID] = made;
	});

	const BuiltInShader& builtIn = kBuiltIns[shaderID];
	shader->SetSource(builtIn.mVertex, builtIn.mFragment);
	// the locations of the device's vertex formats
	shader->SetVertexAttribute(0, "position");
	if (builtIn.mHasUV) {
		shader->SetVertexAttribute(1, "uv");
		shader->SetVertexAttribute(2, "color");
	} else {
		shader->SetVertexAttribute(1, "color");
	}
	// The two slots must be reserved before they are declared. The names have to match the
	// uniforms in kMeshVertex.
	if (shaderID == MESH_SHADER) {
		shader->ReserveUniforms(2);
		shader->DeclareUniform(0, "transform", KIVOShaderUniform::UNIFORM_WORLD_VIEW_PROJ);
		shader->DeclareUniform(1, "ucolor", KIVOShaderUniform::UNIFORM_PEN_COLOR);
	}
	return *shader;
}

void KIVOShaderMgr::BindShader(uint32_t shaderID) {
	KIVOGfxDevice* device = KIVOGfxDevice::Get();
	if (!device->IsProgrammable()) return;
	device->BindShader(&GetShader(shaderID));
}

int KIVOShaderMgr::_getShader(lua_State* L) {
	KIVOLuaState state(L);
	// A missing argument reads as 0xFFFFFFFF, fails the range test and gives the script no result,
	// as ID 5 does.
	const uint32_t shaderID = state.ReadValue<uint32_t>(1, 0xFFFFFFFF);
	if (shaderID >= TOTAL_SHADERS) return 0;
	// The script gets the very object the engine draws with, so changes made through it show in
	// the engine's drawing.
	state.Push(static_cast<KIVOLuaObject*>(&Get()->GetShader(shaderID)));
	return 1;
}
