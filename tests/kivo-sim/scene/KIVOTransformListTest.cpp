/*
 * Checks the transform list that supplies a shader's matrix palette. One fixture needs only the
 * scene and covers slot numbering, resizing and reference counts; the other has a graphics device,
 * so that a real shader can receive the matrices. Scripts create the objects as Lua globals and
 * GlobalObject hands the same objects to the C++ checks. The palette test rebuilds the transforms
 * and binds the shader before it applies the list.
 */
#include "SceneTestFixtures.h"

#include "kivo-sim/gfx/GfxTestFixtures.h"
#include "kivo-sim/gfx/KIVOShader.h"
#include "kivo-sim/gfx/KIVOShaderMgr.h"
#include "kivo-sim/scene/KIVOTransform.h"
#include "kivo-sim/scene/KIVOTransformList.h"

#include <GLES2/gl2.h>

namespace {

class TransformListTest : public SceneTest {};

class TransformListShaderTest : public GfxDeviceTest {
protected:
	void SetUp() override {
		GfxDeviceTest::SetUp();
		KIVOShaderMgr::Affirm();
		// Registering the types is what lets the test's script create them by name.
		KIVOShader::RegisterLuaType();
		KIVOTransform::RegisterLuaType();
		KIVOTransformList::RegisterLuaType();
	}
};

} // namespace

TEST_F(TransformListTest, SlotsHoldTransformsFromOne) {
	// The list offers neither attributes nor listeners nor an update event, so all of these
	// lookups give nil.
	EXPECT_EQ(Eval("list = KIVOTransformList.new()\n"
	               "print(list:getTransform(1), list.setAttr, list.getListener, KIVOTransformList.EVENT_UPDATE)"),
		"nil\tnil\tnil\tnil");
	// Without the second argument the reserved slots start empty; slots 0 and 4 are out of range
	// and also read as nil.
	EXPECT_EQ(Eval("list:reserve(3)\n"
	               "print(list:getTransform(1), list:getTransform(3), list:getTransform(4), list:getTransform(0))"),
		"nil\tnil\tnil\tnil");
	// With true, each slot gets a new transform of its own, not one shared by all three.
	EXPECT_EQ(Eval("list:reserve(3, true)\n"
	               "local a, b, c = list:getTransform(1), list:getTransform(2), list:getTransform(3)\n"
	               "print(a:getClassName(), a ~= b and b ~= c and a ~= c)"),
		"KIVOTransform\ttrue");
	// a slot past the end, or a value that is no transform
	EXPECT_EQ(Eval("local t = KIVOTransform.new() list:setTransform(4, t) list:setTransform(1, t)\n"
	               "list:setTransform(2, KIVOColor.new())\n"
	               "print(list:getTransform(1) == t, list:getTransform(2), list:getTransform(4))"),
		"true\tnil\tnil");
	// Setting slot 4 did not grow the list. Slot 2 held a transform from the reserve, so the
	// colour emptied it rather than being ignored.
	EXPECT_EQ(GlobalObject<KIVOTransformList>("list")->Size(), 3u);
	// a count no palette could use is refused before anything is allocated
	ASSERT_EQ(mContext.Run("list:reserve(1e12) list:reserve(2^32 - 1)"), 0);
	// Both counts leave the size at 3; the second is the largest 32-bit value.
	EXPECT_EQ(GlobalObject<KIVOTransformList>("list")->Size(), 3u);
}

TEST_F(TransformListTest, EverySlotPinsItsTransformOnceUntilItLetsGo) {
	ASSERT_EQ(mContext.Run("t = KIVOTransform.new() list = KIVOTransformList.new() list:reserve(3)"), 0);
	KIVOTransform* transform = GlobalObject<KIVOTransform>("t");
	// Taken as a baseline, since the script's own hold on t may count too. The checks below
	// compare against it.
	const uint32_t unpinned = transform->RefCount();
	ASSERT_EQ(mContext.Run("list:setTransform(1, t) list:setTransform(1, t)"), 0);
	// Setting the same transform again in the same slot must not add a second reference.
	EXPECT_EQ(transform->RefCount(), unpinned + 1);
	ASSERT_EQ(mContext.Run("list:setTransform(2, t)"), 0);
	EXPECT_EQ(transform->RefCount(), unpinned + 2);
	ASSERT_EQ(mContext.Run("list:setTransform(1, nil)"), 0);
	EXPECT_EQ(transform->RefCount(), unpinned + 1);
	// reserve lets go of the slots it drops
	ASSERT_EQ(mContext.Run("list:setTransform(1, t) list:reserve(1)"), 0);
	// Slots 1 and 2 both held t, and both references are gone: reserve(1) empties even the slot
	// that remains.
	EXPECT_EQ(transform->RefCount(), unpinned);

	// so does the list's end; a listed transform no script holds lives while listed
	ASSERT_EQ(mContext.Run(
		"held = setmetatable({}, {__mode = 'v'})\n"
		"list:reserve(2, true) held[1] = list:getTransform(1)\n"
		"list:setTransform(2, t) collectgarbage() collectgarbage()\n"),
		0);
	// The weak table does not keep its value alive, so only slot 1 can have carried this transform
	// through the collections.
	EXPECT_EQ(Eval("print(held[1] ~= nil)"), "true");
	EXPECT_EQ(transform->RefCount(), unpinned + 1);
	// Repeated because the list has to be finalised before the transform it pinned can be
	// collected in turn.
	ASSERT_EQ(mContext.Run("list = nil collectgarbage() collectgarbage() collectgarbage()"), 0);
	EXPECT_EQ(Eval("print(held[1])"), "nil");
	EXPECT_EQ(transform->RefCount(), unpinned);
}

TEST_F(TransformListShaderTest, ListedWorldMatricesReachThePalette) {
	ASSERT_EQ(mContext->Run(
		"shader = KIVOShader.new() shader:reserveUniforms(2)\n"
		"shader:declareUniform(1, 'palette', KIVOShader.UNIFORM_WORLD_MATRIX_ARRAY, 4)\n"
		"shader:declareUniform(2, 'count', KIVOShader.UNIFORM_WORLD_MATRIX_ARRAY_COUNT)\n"
		"shader:load([[\n"
		"  uniform mat4 palette [ 4 ]; uniform int count; attribute vec4 position;\n"
		"  void main () { gl_Position = position * palette [ 1 ] * float ( count ); }\n"
		"]], [[ void main () { gl_FragColor = vec4 ( 1.0 ); } ]])\n"
		"shader:setVertexAttribute(1, 'position')\n"
		"a = KIVOTransform.new() a:setLoc(3, 0) b = KIVOTransform.new() b:setLoc(7, 8)\n"
		"list = KIVOTransformList.new() list:reserve(2) list:setTransform(1, a) list:setTransform(2, b)\n"),
		0);
	// setLoc changes only the fields, and no node update runs here. Without the rebuild the
	// palette would receive matrices that lack the new locations.
	GlobalObject<KIVOTransform>("a")->RebuildLocalToWorld();
	GlobalObject<KIVOTransform>("b")->RebuildLocalToWorld();
	KIVOShader* shader = GlobalObject<KIVOShader>("shader");
	Device().BindShader(shader);
	ASSERT_EQ(shader->GetState(), KIVOGfxResource::STATE_READY);

	// Started after the bind, so uniforms sent while binding are not counted.
	QGLCallRecorder recorder;
	Device().ApplySkeleton(GlobalObject<KIVOTransformList>("list"));
	// two listed matrices of the four declared, and the count 2
	const std::vector<QGLCall> palettes = recorder.Of("qglUniformMatrix4fv");
	ASSERT_EQ(palettes.size(), 1u);
	// The second argument of the matrix call is the number of matrices; in qglUniform1i below it
	// is the value itself.
	EXPECT_EQ(palettes[0].mArgs[1], 2.0);
	const std::vector<QGLCall> counts = recorder.Of("qglUniform1i");
	ASSERT_EQ(counts.size(), 1u);
	EXPECT_EQ(counts[0].mArgs[1], 2.0);
	float matrix[16] = {};
	// GLSL counts from 0, so palette[1] is list slot 2, transform b. Matrices are stored by
	// column, which puts its x and y location, 7 and 8, at elements 12 and 13.
	glGetUniformfv(shader->GetProgram(), glGetUniformLocation(shader->GetProgram(), "palette[1]"), matrix);
	EXPECT_EQ(matrix[12], 7.0f);
	EXPECT_EQ(matrix[13], 8.0f);

	// no list: the palette sends nothing and the count is 0
	recorder.Clear();
	Device().ApplySkeleton(nullptr);
	EXPECT_EQ(recorder.Count("qglUniformMatrix4fv"), 0u);
	ASSERT_EQ(recorder.Of("qglUniform1i").size(), 1u);
	EXPECT_EQ(recorder.Of("qglUniform1i")[0].mArgs[1], 0.0);
	Device().BindShader(nullptr);
}
