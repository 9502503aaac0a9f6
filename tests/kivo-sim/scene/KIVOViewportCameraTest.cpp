/*
 * Checks viewport and camera matrices by sending known points through them and comparing where
 * they land. The viewport test joins a projection with the normalized-to-window matrix, then
 * confirms that the inverse matrices bring points back. The camera tests build projections from a
 * viewport, and read view and billboard matrices from cameras made in script. Those cameras get a
 * node-graph update between their script settings and the matrix reads.
 */
#include "SceneTestFixtures.h"

#include "kivo-sim/scene/KIVOCamera.h"
#include "kivo-sim/scene/KIVOViewport.h"
#include "qx-util/maths/QXMetaMatrix4x4.h"

namespace {

class ViewTest : public SceneTest {};

// Project overwrites the point it is given, so the helper returns a local one. It includes the
// divide by w that the perspective checks rely on: without it a point at depth -10000 could not
// land at 1.
QXMetaVec3D<float> ViewThrough(const QXMetaMatrix4x4<float>& matrix, float x, float y, float z = 0.0f) {
	QXMetaVec3D<float> point(x, y, z);
	matrix.Project(point);
	return point;
}

void ExpectNear(const QXMetaVec3D<float>& actual, float x, float y, float z, const char* what) {
	EXPECT_NEAR(actual.x, x, 1e-4) << what;
	EXPECT_NEAR(actual.y, y, 1e-4) << what;
	EXPECT_NEAR(actual.z, z, 1e-4) << what;
}

} // namespace

TEST_F(ViewTest, TheViewportProjectsItsWorldRectangleOntoTheDeviceSquare) {
	KIVOViewport viewport;
	QXMetaMatrix4x4<float> projection;
	viewport.BuildProjection(projection);
	// a new viewport: one pixel, one world unit across it
	EXPECT_EQ(projection.m[0], 2.0f);
	EXPECT_EQ(projection.m[5], 2.0f);
	EXPECT_EQ(projection.m[10], -1.0f);

	struct Case {
		float scaleX, scaleY, rotation, offsetX, offsetY;
		float worldX, worldY;
		float windowX, windowY;  // where that world point lands on a 320 x 480 viewport at (10, 20)
	};
	// With no offset, world (0, 0) lands at the viewport's centre, (170, 260). Offsets count in
	// half-viewports: -1 moves it left by 160 to x 10, and +1 moves it up by 240 to y 20.
	const Case cases[] = {
		{320, 480, 0, 0, 0, 160, 240, 330, 20},     // y grows upward
		{320, -480, 0, 0, 0, 160, 240, 330, 500},   // a negative scale flips y
		{320, 0, 0, 0, 0, 0, 240, 170, 20},         // y follows x: 1 pixel per unit
		{0, 0, 0, 0, 0, -160, -240, 10, 500},       // no scale: pixels
		{320, -480, 0, -1, 1, 0, 0, 10, 20},        // origin at the top-left corner
		{320, -480, 0, -1, 1, 100, 50, 110, 70},    // and world units are pixels inside
		{320, 480, 90, 0, 0, 100, 0, 170, 360},     // turned 90: +x points down
	};
	viewport.Init(10, 20, 330, 500);
	for (const Case& test : cases) {
		viewport.SetScale(test.scaleX, test.scaleY);
		viewport.SetRotation(test.rotation);
		viewport.SetOffset(test.offsetX, test.offsetY);
		QXMetaMatrix4x4<float> toWindow;
		viewport.BuildProjection(projection);
		viewport.BuildNormalizedToWindow(toWindow);
		// Prepend makes the projection act first, so the product goes from world to device square
		// to window.
		toWindow.Prepend(projection);
		const QXMetaVec3D<float> window = ViewThrough(toWindow, test.worldX, test.worldY);
		EXPECT_NEAR(window.x, test.windowX, 1e-3) << test.scaleX << " " << test.scaleY << " " << test.rotation;
		EXPECT_NEAR(window.y, test.windowY, 1e-3) << test.scaleX << " " << test.scaleY << " " << test.rotation;

		// the inverse projection and the window-to-world matrix undo them
		QXMetaMatrix4x4<float> inverse;
		viewport.BuildInverseProjection(inverse);
		inverse.Prepend(projection);
		ExpectNear(ViewThrough(inverse, 3, -7, 2), 3, -7, 2, "inverse projection");
		QXMetaMatrix4x4<float> identity;
		identity.Ident();
		QXMetaMatrix4x4<float> windowToWorld;
		// With the identity passed in, just the viewport is undone: in the last row (170, 360)
		// must come back as (100, 0).
		viewport.BuildWindowToWorld(identity, windowToWorld);
		ExpectNear(ViewThrough(windowToWorld, test.windowX, test.windowY), test.worldX, test.worldY, 0, "window to world");
	}
}

TEST_F(ViewTest, ViewportSettersTakeTheirScriptForms) {
	ASSERT_EQ(mContext.Run(
		"v = KIVOViewport.new() v:setSize(10, 20, 330, 500)\n"
		"w = KIVOViewport.new() w:setSize(4, 5, 6)\n"
		// the size and scale checks hold even with type checking off
		"KIVOLogMgr.setTypeCheckLuaParams(false)\n"
		"w:setScale('a', 2) w:setSize('x', 2)\n"),
		0);
	KIVOViewport* four = GlobalObject<KIVOViewport>("v");
	EXPECT_EQ(four->xMin, 10.0f);
	EXPECT_EQ(four->yMax, 500.0f);
	// Here 4 and 5 are taken as width and height from a zero corner, and the 6 is ignored. The
	// refused setSize('x', 2) must leave both in place without failing the script.
	KIVOViewport* three = GlobalObject<KIVOViewport>("w");
	EXPECT_EQ(three->xMin, 0.0f);
	EXPECT_EQ(three->xMax, 4.0f);
	EXPECT_EQ(three->yMax, 5.0f);
}

TEST_F(ViewTest, CameraProjectionsFollowTheirSettings) {
	KIVOViewport square;
	square.Init(0, 0, 100, 100);
	square.SetScale(100, 100);
	KIVOCamera camera;
	QXMetaMatrix4x4<float> projection;
	camera.BuildProjection(square, projection);
	// The field of view is 60 degrees, so the scale is 1 / tan(30) = 1.7320508, equal on both axes
	// because the viewport is square.
	EXPECT_NEAR(projection.m[0], 1.7320508f, 1e-6);
	EXPECT_NEAR(projection.m[5], 1.7320508f, 1e-6);
	EXPECT_EQ(projection.m[11], -1.0f);
	// the near plane at depth -1, the far at +1
	EXPECT_NEAR(ViewThrough(projection, 0, 0, -1).z, -1.0f, 1e-4);
	EXPECT_NEAR(ViewThrough(projection, 0, 0, -10000).z, 1.0f, 1e-4);

	// orthographic with near 1 and far -1: z passes unchanged, and the rest
	// is the viewport's own projection
	KIVOViewport tall;
	tall.Init(0, 0, 320, 480);
	tall.SetScale(320, 480);
	camera.SetOrtho(true);
	camera.SetNearPlane(1);
	camera.SetFarPlane(-1);
	camera.BuildProjection(tall, projection);
	QXMetaMatrix4x4<float> own;
	tall.BuildProjection(own);
	// The usual orthographic terms give -2 / (far - near) = -2 / (-1 - 1) = 1, and an offset of 0
	// because near and far sum to 0.
	EXPECT_EQ(projection.m[10], 1.0f);
	EXPECT_EQ(projection.m[14], 0.0f);
	EXPECT_FLOAT_EQ(projection.m[0], own.m[0]);
	EXPECT_FLOAT_EQ(projection.m[5], own.m[5]);
}

TEST_F(ViewTest, TheCameraActsInverselyOnTheScene) {
	ASSERT_EQ(mContext.Run(
		"c = KIVOCamera.new() c:setLoc(100, 50)\n"
		"turned = KIVOCamera.new() turned:setRot(0, 0, 90) turned:setScl(2)\n"),
		0);
	UpdateNodes();
	QXMetaMatrix4x4<float> view;
	GlobalObject<KIVOCamera>("c")->BuildView(view);
	ExpectNear(ViewThrough(view, 100, 50), 0, 0, 0, "camera place at the view's centre");
	QXMetaMatrix4x4<float> billboard;
	GlobalObject<KIVOCamera>("turned")->BuildBillboard(billboard);
	// The billboard matrix applies the camera's own turn and scale, not their inverse: (1, 0)
	// doubles to (2, 0), then turns 90 degrees to (0, 2).
	ExpectNear(ViewThrough(billboard, 1, 0), 0, 2, 0, "billboard: turn and scale only");

	EXPECT_EQ(Eval("print(r(c:getHeading()), r(turned:getHeading()))"), "0 0 -1\t0 0 -1");
	// The focal length is half the width over the tangent of half the angle: 160 / tan(30) =
	// 277.128.
	EXPECT_EQ(Eval("print(r(c:getFocalLength(320)), c:getFieldOfView(), c:getNearPlane(), c:getFarPlane())"),
		"277.128\t60\t1\t10000");
	EXPECT_EQ(Eval("c:setFieldOfView() c:setNearPlane(5) c:setFarPlane() c:setOrtho()\n"
	               "print(c:getFieldOfView(), c:getNearPlane(), c:getFarPlane(), c:getClassName(), "
	               "KIVOCamera.ATTR_X_LOC == KIVOTransform.ATTR_X_LOC)"),
		"60\t5\t10000\tKIVOCamera\ttrue");
}
