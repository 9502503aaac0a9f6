/*
 * Draws a rectangle cut into rows and columns, sharing out the world scale between fixed and
 * stretchable spans. Scripts reserve the spans and then fill in their shares; both steps mark the
 * cached sums stale, and UpdateParams rebuilds them before the next layout. DrawItemAt takes the
 * stretch out of the world transform, DrawStretch puts it back into the cell positions span by
 * span, and the world transform is then restored.
 */
#include "kivo-sim/decks/KIVOStretchPatch2D.h"

#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/decks/KIVOQuadBrush.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "qx-util/maths/QXMetaMatrix4x4.h"

#include <cmath>

namespace {

// A stretch that can be divided out of the world transform and back in.
bool Divisible(float stretch) {
	// The last test turns away values whose reciprocal overflows a float, such as 1e-40.
	return std::isfinite(stretch) && stretch != 0 && std::isfinite(1 / stretch);
}

bool Finite(const QXMetaRect<float>& rect) {
	return std::isfinite(rect.xMin) && std::isfinite(rect.xMax) && std::isfinite(rect.yMin) &&
		std::isfinite(rect.yMax);
}

// How much the fixed and the stretchable spans of one axis grow.
struct SpanFactors {
	float mFixed;
	float mStretch;
};

// size is the axis length before the world scale and stretched the length after it; fix and flex
// are the summed shares of the two kinds of span.
SpanFactors Factors(float size, float stretched, float fix, float flex) {
	// Shrinking scales every span alike, and so does growing with nothing
	// stretchable: the patch covers its rect either way.
	if (stretched <= size || flex == 0) {
		// Size 100 stretched to 50 gives 0.5 for both. The division relies on DrawItemAt having
		// turned away a width or height of 0.
		const float factor = stretched / size;
		return {factor, factor};
	}
	// Fixed spans keep their size and the stretchable ones fill the remainder. With size 100,
	// stretched 200 and both sums 0.5, the factor is (200 - 50) / 50 = 3, so the spans total 50
	// and 150.
	return {1, (stretched - (size * fix)) / (size * flex)};
}

float SpanSize(float size, const KIVOStretchPatchSpan& span, const SpanFactors& factors) {
	return size * span.mPercent * (span.mCanStretch ? factors.mStretch : factors.mFixed);
}

// Shares are fractions, 0.25 for a quarter of the axis. The sums are taken as they come, not
// normalised to 1.
void SumShares(const QXLeanArray<KIVOStretchPatchSpan>& spans, float& fix, float& flex) {
	fix = 0;
	flex = 0;
	for (uint32_t i = 0; i < spans.Size(); ++i) {
		const KIVOStretchPatchSpan& span = spans.Elem(i);
		(span.mCanStretch ? flex : fix) += span.mPercent;
	}
}

} // namespace

KIVOStretchPatch2D::KIVOStretchPatch2D() {
	SimpleRTTI<KIVODeck>(this);
	SetContentMask(1);
}

KIVOStretchPatch2D::~KIVOStretchPatch2D() {
	mRows.Clear();
	mCols.Clear();
	mUVRects.Clear();
}

KIVOLuaClass* KIVOStretchPatch2D::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOStretchPatch2D>::Get();
}

void KIVOStretchPatch2D::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOStretchPatch2D>::Get()->FinishRegistration();
}

void KIVOStretchPatch2D::FillInterfaceTable(KIVOLuaState& state) {
	KIVODeck::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"reserveColumns", _reserveColumns},
		{"reserveRows", _reserveRows},
		{"reserveUVRects", _reserveUVRects},
		{"setColumn", _setColumn},
		{"setRect", _setRect},
		{"setRow", _setRow},
		{"setUVRect", _setUVRect},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

bool KIVOStretchPatch2D::ReserveRows(uint32_t count) {
	// Raised whether or not the allocation succeeds; a needless rebuild costs only a pass over the
	// spans.
	mNeedsUpdate = true;
	return AllocItems(mRows, count);
}

bool KIVOStretchPatch2D::ReserveColumns(uint32_t count) {
	mNeedsUpdate = true;
	return AllocItems(mCols, count);
}

bool KIVOStretchPatch2D::ReserveUVRects(uint32_t count) {
	if (!AllocItems(mUVRects, count)) return false;
	// the whole texture, v running down
	for (uint32_t i = 0; i < count; ++i) mUVRects.Elem(i).Init(0, 1, 1, 0);
	return true;
}

void KIVOStretchPatch2D::SetRect(const QXMetaRect<float>& rect) {
	// The cached sums hold shares, not lengths, so a new rect leaves them valid.
	mRect = rect;
	InvalidateBounds();
}

QXBox KIVOStretchPatch2D::ComputeItemBounds(uint32_t) {
	return FlatBox(mRect);
}

void KIVOStretchPatch2D::UpdateParams() {
	// Whatever changes mRows or mCols must set this flag, or the layout keeps using the old sums.
	if (!mNeedsUpdate) return;
	SumShares(mCols, mXFix, mXFlex);
	SumShares(mRows, mYFix, mYFlex);
	mNeedsUpdate = false;
}

void KIVOStretchPatch2D::DrawItemAt(uint32_t item, float, float, float, float, float, float) {
	// The offset and scale a grid passes do not apply: the patch always lies
	// on its rect, stretched by the world transform alone.
	KIVOGfxDevice& device = KIVOQuadBrush::BeginDeckQuads();
	// Without rows or columns there is no cell to draw, and a zero width or height would become a
	// divisor in Factors.
	if (!mRows.Size() || !mCols.Size() || mRect.Width() == 0 || mRect.Height() == 0) return;

	// A copy, so that the exact matrix can be loaded again after drawing.
	const QXMetaMatrix4x4<float> world = device.GetVertexTransformMatrix(KIVOGfxDevice::WORLD_TRANSFORM);
	const QXMetaVec3D<float> stretch = world.GetStretch();
	// a patch squashed flat has no cell size to keep
	if (!Divisible(stretch.x) || !Divisible(stretch.y)) return;

	// The layout multiplies the stretch back into the positions, so only the
	// split between fixed and stretchable spans changes with the scale. A z
	// squashed to 0 stays: every cell lies at z 0.
	QXMetaMatrix4x4<float> unstretched;
	unstretched.Scale(1 / stretch.x, 1 / stretch.y, Divisible(stretch.z) ? 1 / stretch.z : 1);
	// The inverse scale comes before the world transform, so the stretch is removed along the
	// patch's own axes even when the prop is rotated. With an x stretch of 2, the device works at
	// half its x scale while DrawStretch lays the patch out twice as wide.
	unstretched.Append(world);
	device.SetVertexTransform(KIVOGfxDevice::WORLD_TRANSFORM, unstretched);
	UpdateParams();
	DrawStretch(item, stretch.x, stretch.y);
	// Otherwise whatever is drawn next under this world transform would lose its scale.
	device.SetVertexTransform(KIVOGfxDevice::WORLD_TRANSFORM, world);
}

void KIVOStretchPatch2D::DrawStretch(uint32_t item, float xStretch, float yStretch) {
	QXMetaRect<float> uvRect;
	uvRect.Init(0, 1, 1, 0);
	// Without reserved UV rects the item number plays no part.
	if (mUVRects.Size()) uvRect = mUVRects.Elem(WrapItem(item, mUVRects.Size()));

	const float width = mRect.Width();
	const float height = mRect.Height();
	const SpanFactors colFactors = Factors(width, width * xStretch, mXFix, mXFlex);
	const SpanFactors rowFactors = Factors(height, height * yStretch, mYFix, mYFlex);
	const float uSize = uvRect.xMax - uvRect.xMin;
	// Signed: the default rect gives 0 - 1 = -1, so v runs from 1 at the bottom edge to 0 at the
	// top.
	const float vSize = uvRect.yMax - uvRect.yMin;

	// rows from the bottom up, taking the UV rect from its yMin side
	float y = mRect.yMin * yStretch;
	float v = uvRect.yMin;
	KIVOQuadBrush brush;
	for (uint32_t row = 0; row < mRows.Size(); ++row) {
		const KIVOStretchPatchSpan& rowSpan = mRows.Elem(row);
		const float rowHeight = SpanSize(height, rowSpan, rowFactors);
		const float rowV = rowSpan.mPercent * vSize;
		// The rect's origin is scaled as well, so the patch lands where the full world transform
		// would have put it.
		float x = mRect.xMin * xStretch;
		float u = uvRect.xMin;
		for (uint32_t col = 0; col < mCols.Size(); ++col) {
			const KIVOStretchPatchSpan& colSpan = mCols.Elem(col);
			const float colWidth = SpanSize(width, colSpan, colFactors);
			// UVs advance by the plain share, without the stretch factor: a stretched column
			// spreads the same slice of texture over more space.
			const float colU = colSpan.mPercent * uSize;
			QXMetaRect<float> cell;
			cell.Init(x, y, x + colWidth, y + rowHeight);
			QXMetaRect<float> cellUV;
			cellUV.Init(u, v, u + colU, v + rowV);
			// shares or rects past what a float holds give no vertex at all
			if (Finite(cell) && Finite(cellUV)) {
				brush.SetRect(cell.xMin, cell.yMin, cell.xMax, cell.yMax);
				brush.SetUVRect(cellUV.xMin, cellUV.yMin, cellUV.xMax, cellUV.yMax);
				brush.Draw();
			}
			x += colWidth;
			u += colU;
		}
		y += rowHeight;
		v += rowV;
	}
}

bool KIVOStretchPatch2D::SetSpan(KIVOLuaState& state, QXLeanArray<KIVOStretchPatchSpan>& spans) {
	// Number 1 becomes index 0, while 0 wraps to 4294967295, which the check below has to refuse.
	const uint32_t index = state.ReadValue<uint32_t>(2, 1) - 1;
	if (!KIVOLogMgr::VerifyIndex(index, spans.Size(), state)) return false;
	KIVOStretchPatchSpan& span = spans.Elem(index);
	span.mPercent = state.ReadValue<float>(3, 0);
	span.mCanStretch = state.ReadValue<bool>(4, false);
	mNeedsUpdate = true;
	return true;
}

int KIVOStretchPatch2D::_reserveColumns(lua_State* L) {
	KIVOLuaState state(L);
	KIVOStretchPatch2D* self = KIVOLogMgr::LuaSetup<KIVOStretchPatch2D>(state, "UN");
	if (self) self->ReserveColumns(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOStretchPatch2D::_reserveRows(lua_State* L) {
	KIVOLuaState state(L);
	KIVOStretchPatch2D* self = KIVOLogMgr::LuaSetup<KIVOStretchPatch2D>(state, "UN");
	if (self) self->ReserveRows(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOStretchPatch2D::_reserveUVRects(lua_State* L) {
	KIVOLuaState state(L);
	KIVOStretchPatch2D* self = KIVOLogMgr::LuaSetup<KIVOStretchPatch2D>(state, "UN");
	if (self) self->ReserveUVRects(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOStretchPatch2D::_setColumn(lua_State* L) {
	KIVOLuaState state(L);
	KIVOStretchPatch2D* self = KIVOLogMgr::LuaSetup<KIVOStretchPatch2D>(state, "UNNB");
	if (self) self->SetSpan(state, self->mCols);
	return 0;
}

int KIVOStretchPatch2D::_setRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOStretchPatch2D* self = KIVOLogMgr::LuaSetup<KIVOStretchPatch2D>(state, "UNNNN");
	if (self) self->SetRect(state.GetRect<float>(2));
	return 0;
}

int KIVOStretchPatch2D::_setRow(lua_State* L) {
	KIVOLuaState state(L);
	KIVOStretchPatch2D* self = KIVOLogMgr::LuaSetup<KIVOStretchPatch2D>(state, "UNNB");
	if (self) self->SetSpan(state, self->mRows);
	return 0;
}

int KIVOStretchPatch2D::_setUVRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOStretchPatch2D* self = KIVOLogMgr::LuaSetup<KIVOStretchPatch2D>(state, "UNNNNN");
	if (!self) return 0;
	const uint32_t index = state.ReadValue<uint32_t>(2, 1) - 1;
	if (!KIVOLogMgr::VerifyIndex(index, self->mUVRects.Size(), state)) return 0;
	// UV rects affect neither the cached sums nor the deck box, so nothing is marked stale.
	self->mUVRects.Elem(index) = state.GetRect<float>(3);
	return 0;
}
