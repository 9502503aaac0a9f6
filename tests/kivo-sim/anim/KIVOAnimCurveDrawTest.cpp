/*
 * Draws a two-key curve through the graphics device and checks the line strip it produces. The
 * fixture sets up the curve and the vertex format, and Draw pairs the recorded draw calls with the
 * vertices left in the device's stream, so both the counts and the positions can be compared.
 */
#include "kivo-sim/gfx/GfxTestFixtures.h"

#include "kivo-sim/anim/KIVOAnimCurve.h"
#include "kivo-sim/gfx/KIVOVertexFormatMgr.h"
#include "qx-gfx/qgl.h"
#include "qx-util/maths/QXEase.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// Mirrors the stream's bytes, which are copied straight into it, so the order and size of its
// fields must match the vertex format.
struct StripVertex {
	float x, y, z, w;
	uint32_t color;
};
static_assert(sizeof(StripVertex) == 20, "a line-strip vertex: position and packed colour");

class AnimCurveDrawTest : public GfxDeviceTest {
protected:
	void SetUp() override {
		GfxDeviceTest::SetUp();
		mCurve = std::make_unique<KIVOAnimCurve>();
		mCurve->ReserveKeys(2);
		// Linear from 0 at time 0 to 10 at time 1, so a vertex's y is ten times its x.
		mCurve->SetKey(0, 0.0f, QXEase::LINEAR, 1.0f);
		mCurve->SetSample(0, 0.0f);
		mCurve->SetKey(1, 1.0f, QXEase::LINEAR, 1.0f);
		mCurve->SetSample(1, 10.0f);
		Device().UseVertexPreset(KIVOVertexFormatMgr::XYZWC);
		Device().SetPenColor32(0xFF00FF00);
	}

	void TearDown() override {
		mCurve.reset();
		GfxDeviceTest::TearDown();
	}

	// Draws the curve; the vertex counts drawn, and the strip the stream held.
	std::vector<double> Draw(uint32_t resolution, std::vector<StripVertex>& strip) {
		// Must exist before the draw to see its calls.
		QGLCallRecorder recorder;
		mCurve->DrawCurve(resolution);
		std::vector<double> counts;
		for (const QGLCall& call : recorder.Of("qglDrawArrays")) {
			EXPECT_EQ(call.mArgs[0], QGL_LINE_STRIP);
			counts.push_back(call.mArgs[2]);
		}
		// the committed strip is drawn at once; its bytes stay in the stream
		strip.resize(counts.empty() ? 0 : static_cast<size_t>(counts.back()));
		memcpy(strip.data(), Device().GetStreamBuffer(), strip.size() * sizeof(StripVertex));
		return counts;
	}

	std::unique_ptr<KIVOAnimCurve> mCurve;
};

} // namespace

TEST_F(AnimCurveDrawTest, StripRunsFromZeroToTheLength) {
	std::vector<StripVertex> strip;
	// The resolution counts segments: 4 of them need 5 vertices, all in one draw call.
	EXPECT_EQ(Draw(4, strip), std::vector<double>({5}));
	const float times[] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
	for (size_t i = 0; i < strip.size(); ++i) {
		EXPECT_EQ(strip[i].x, times[i]);
		EXPECT_EQ(strip[i].y, times[i] * 10.0f);
		EXPECT_EQ(strip[i].z, 0.0f);
		EXPECT_EQ(strip[i].w, 1.0f);
		EXPECT_EQ(strip[i].color, Device().GetFinalColor32());
	}
	// resolution 0: only the vertex at the length
	EXPECT_EQ(Draw(0, strip), std::vector<double>({1}));
	EXPECT_EQ(strip[0].x, 1.0f);
	EXPECT_EQ(strip[0].y, 10.0f);
}

// A strip longer than the vertex stream is drawn coarser, still reaching the length.
TEST_F(AnimCurveDrawTest, ResolutionBeyondTheStreamIsReduced) {
	const uint32_t fits = Device().GetStreamSize() / sizeof(StripVertex);
	std::vector<StripVertex> strip;
	// One vertex more than this resolution would not fit in 32 bits; the count is still cut to
	// what the stream holds.
	EXPECT_EQ(Draw(0xFFFFFFFF, strip), std::vector<double>({static_cast<double>(fits)}));
	EXPECT_EQ(strip.front().x, 0.0f);
	// The reduced strip stays evenly spaced: fits vertices make fits - 1 segments.
	EXPECT_FLOAT_EQ(strip[fits / 2].x, static_cast<float>(fits / 2) / static_cast<float>(fits - 1));
	EXPECT_EQ(strip.back().x, 1.0f);
	EXPECT_EQ(strip.back().y, 10.0f);
	// The highest resolution that needs no reduction.
	EXPECT_EQ(Draw(fits - 1, strip), std::vector<double>({static_cast<double>(fits)}));
}
