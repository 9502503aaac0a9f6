#ifndef QX_META_RECT_H
#define QX_META_RECT_H

#include "qx-util/maths/QXMetaVec2D.h"
#include "qx-util/maths/QXMetaVec3D.h"
#include "qx-util/maths/QXSaturate.h"

#include <type_traits>

// Axis-aligned rectangle. Memory order is xMin, xMax, yMin, yMax while Init
// takes (x0, y0, x1, y1). Nothing reorders the values except Bless, so a
// rectangle may be flipped; the fitting operations expect a blessed one.
template <typename TYPE>
class QXMetaRect {
public:
	TYPE xMin;
	TYPE xMax;
	TYPE yMin;
	TYPE yMax;

	void Init(TYPE x0, TYPE y0, TYPE x1, TYPE y1) {
		xMin = x0;
		yMin = y0;
		xMax = x1;
		yMax = y1;
	}

	void Init(const QXMetaVec2D<TYPE>& point) { InitPoint(point.x, point.y); }
	void Init(const QXMetaVec3D<TYPE>& point) { InitPoint(point.x, point.y); }

	void Grow(const QXMetaRect& rect) {
		xMin = (rect.xMin < xMin) ? rect.xMin : xMin;
		xMax = (rect.xMax > xMax) ? rect.xMax : xMax;
		yMin = (rect.yMin < yMin) ? rect.yMin : yMin;
		yMax = (rect.yMax > yMax) ? rect.yMax : yMax;
	}

	void Grow(const QXMetaVec2D<TYPE>& point) { GrowPoint(point.x, point.y); }
	void Grow(const QXMetaVec3D<TYPE>& point) { GrowPoint(point.x, point.y); }

	void Bless() {
		if (xMin > xMax) Swap(xMin, xMax);
		if (yMin > yMax) Swap(yMin, yMax);
	}

	bool IsXFlipped() const { return xMax < xMin; }
	bool IsYFlipped() const { return yMax < yMin; }

	TYPE Width() const { return Magnitude(xMax - xMin); }
	TYPE Height() const { return Magnitude(yMax - yMin); }

	TYPE Aspect() const {
		TYPE height = Height();
		return (height != 0) ? Width() / height : 0;
	}

	TYPE Area() const { return Width() * Height(); }

	void Offset(TYPE dx, TYPE dy) {
		xMin += dx;
		xMax += dx;
		yMin += dy;
		yMax += dy;
	}

	void Scale(TYPE sx, TYPE sy) {
		xMin *= sx;
		xMax *= sx;
		yMin *= sy;
		yMax *= sy;
	}

	void Inflate(TYPE d) {
		xMin -= d;
		yMin -= d;
		xMax += d;
		yMax += d;
	}

	// Edges count as inside.
	bool Contains(const QXMetaVec2D<TYPE>& point) const {
		return (point.x >= xMin) && (point.x <= xMax) && (point.y >= yMin) && (point.y <= yMax);
	}

	void GetCenter(QXMetaVec3D<TYPE>& center) const {
		center.x = xMin + ((xMax - xMin) / 2);
		center.y = yMin + ((yMax - yMin) / 2);
		center.z = 0;
	}

	// Touching rectangles overlap.
	bool Overlap(const QXMetaRect& rect) const {
		if ((rect.xMax < xMin) || (xMax < rect.xMin)) return false;
		if ((rect.yMax < yMin) || (yMax < rect.yMin)) return false;
		return true;
	}

	// Touching rectangles intersect with a zero width or height; out is only
	// written when they intersect.
	bool Intersect(const QXMetaRect& rect, QXMetaRect& out) const {
		TYPE left = (xMin > rect.xMin) ? xMin : rect.xMin;
		TYPE right = (xMax < rect.xMax) ? xMax : rect.xMax;
		if (right < left) return false;
		TYPE top = (yMin > rect.yMin) ? yMin : rect.yMin;
		TYPE bottom = (yMax < rect.yMax) ? yMax : rect.yMax;
		if (bottom < top) return false;
		out.xMin = left;
		out.xMax = right;
		out.yMin = top;
		out.yMax = bottom;
		return true;
	}

	// Clamps each of the other rectangle's values into this one, lower bound first.
	void Clip(QXMetaRect& rect) const {
		rect.xMin = ClampInto(rect.xMin, xMin, xMax);
		rect.xMax = ClampInto(rect.xMax, xMin, xMax);
		rect.yMin = ClampInto(rect.yMin, yMin, yMax);
		rect.yMax = ClampInto(rect.yMax, yMin, yMax);
	}

	// Moves rect inside this rectangle without resizing it; a rect larger than
	// this one on an axis is centred on it instead.
	void Constrain(QXMetaRect& rect) const {
		ConstrainAxis(xMin, xMax, rect.xMin, rect.xMax);
		ConstrainAxis(yMin, yMax, rect.yMin, rect.yMax);
	}

	// Fits rect into this rectangle, shrinking it where it does not fit but
	// keeping its aspect.
	void ConstrainWithAspect(QXMetaRect& rect) const {
		TYPE boundsWidth = Width();
		TYPE boundsHeight = Height();
		if ((boundsWidth == 0) || (boundsHeight == 0)) {
			rect.Init(0, 0, 0, 0);
			return;
		}
		if ((boundsWidth >= rect.Width()) && (boundsHeight >= rect.Height())) {
			Constrain(rect);
			return;
		}
		Ratio aspect = rect.AspectRatio();
		TYPE oldXMin = rect.xMin;
		TYPE oldYMin = rect.yMin;
		TYPE oldWidth = rect.Width();
		TYPE oldHeight = rect.Height();
		if (aspect >= (static_cast<Ratio>(boundsWidth) / boundsHeight)) {
			rect.xMin = xMin;
			rect.xMax = xMax;
			TYPE newHeight = FromRatio(boundsWidth / aspect);
			rect.yMin = oldYMin + (oldHeight * 0.5f) - (newHeight * 0.5f);
			rect.yMax = rect.yMin + newHeight;
			ShiftInto(yMin, yMax, rect.yMin, rect.yMax);
		} else {
			rect.yMin = yMin;
			rect.yMax = yMax;
			TYPE newWidth = FromRatio(boundsHeight * aspect);
			rect.xMin = oldXMin + (oldWidth * 0.5f) - (newWidth * 0.5f);
			rect.xMax = rect.xMin + newWidth;
			ShiftInto(xMin, xMax, rect.xMin, rect.xMax);
		}
	}

	// Replaces rect by the smallest rectangle of its aspect that covers this
	// one, centred on it.
	void FitOutside(QXMetaRect& rect) const {
		Ratio aspect = rect.AspectRatio();
		TYPE width = Width();
		TYPE height = Height();
		// one side is the bounds' own, the other follows from the aspect
		bool keepHeight;
		if ((width == 0) || (height == 0)) {
			if (width > 0) {
				keepHeight = false;
			} else if (height > 0) {
				keepHeight = true;
			} else {
				rect.Init(0, 0, 0, 0);
				return;
			}
		} else {
			keepHeight = aspect >= (static_cast<Ratio>(width) / height);
		}
		TYPE fitWidth = keepHeight ? FromRatio(height * aspect) : width;
		TYPE fitHeight = keepHeight ? height : FromRatio(width / aspect);
		rect.xMin = xMin + (width * 0.5f) - (fitWidth * 0.5f);
		rect.yMin = yMin + (height * 0.5f) - (fitHeight * 0.5f);
		rect.xMax = rect.xMin + fitWidth;
		rect.yMax = rect.yMin + fitHeight;
	}

	// The two points where the line through point along direction crosses the
	// border. A line through a corner may report that corner twice.
	bool GetIntersection(const QXMetaVec2D<TYPE>& point, const QXMetaVec2D<TYPE>& direction,
		QXMetaVec2D<TYPE>& out1, QXMetaVec2D<TYPE>& out2) const {

		if ((direction.x == 0) && (direction.y == 0)) return false;

		if (direction.y == 0) {
			if ((point.y < yMin) || (point.y > yMax)) return false;
			out1.Init(xMin, point.y);
			out2.Init(xMax, point.y);
			return true;
		}

		if (direction.x == 0) {
			if ((point.x < xMin) || (point.x > xMax)) return false;
			out1.Init(point.x, yMin);
			out2.Init(point.x, yMax);
			return true;
		}

		QXMetaVec2D<TYPE> hits[3];
		int total = 0;

		TYPE slope = direction.y / direction.x;
		TYPE yAtLeft = point.y + ((xMin - point.x) * slope);
		if ((yAtLeft >= yMin) && (yAtLeft <= yMax)) hits[total++].Init(xMin, yAtLeft);
		TYPE yAtRight = point.y + ((xMax - point.x) * slope);
		if ((yAtRight >= yMin) && (yAtRight <= yMax)) hits[total++].Init(xMax, yAtRight);

		if (total < 2) {
			TYPE inverseSlope = direction.x / direction.y;
			TYPE xAtTop = point.x + ((yMin - point.y) * inverseSlope);
			if ((xAtTop >= xMin) && (xAtTop <= xMax)) hits[total++].Init(xAtTop, yMin);
			TYPE xAtBottom = point.x + ((yMax - point.y) * inverseSlope);
			if ((xAtBottom >= xMin) && (xAtBottom <= xMax)) hits[total++].Init(xAtBottom, yMax);
		}

		if (total < 2) return false;
		out1 = hits[0];
		out2 = hits[1];
		return true;
	}

private:
	static TYPE Magnitude(TYPE value) { return (value < 0) ? -value : value; }

	static void Swap(TYPE& a, TYPE& b) {
		TYPE held = a;
		a = b;
		b = held;
	}

	// Aspects of integer rectangles are taken in double: integer division would
	// make every rectangle narrower than tall an aspect of 0, and then a divisor.
	using Ratio = typename std::conditional<std::is_floating_point<TYPE>::value, TYPE, double>::type;

	Ratio AspectRatio() const {
		TYPE height = Height();
		return (height != 0) ? static_cast<Ratio>(Width()) / height : 0;
	}

	// A template of no height or width has aspect 0: its fitted side is
	// unbounded, which an integer holds as its largest value.
	static TYPE FromRatio(Ratio value) {
		if constexpr (std::is_floating_point<TYPE>::value) {
			return value;
		} else {
			return QXSaturate<TYPE>(value);
		}
	}

	static TYPE ClampInto(TYPE value, TYPE lo, TYPE hi) {
		if (value < lo) value = lo;
		if (value > hi) value = hi;
		return value;
	}

	void InitPoint(TYPE x, TYPE y) {
		xMin = xMax = x;
		yMin = yMax = y;
	}

	void GrowPoint(TYPE x, TYPE y) {
		if (xMin > x) {
			xMin = x;
		} else if (x > xMax) {
			xMax = x;
		}
		if (yMin > y) {
			yMin = y;
		} else if (y > yMax) {
			yMax = y;
		}
	}

	static void ConstrainAxis(TYPE boundsMin, TYPE boundsMax, TYPE& rectMin, TYPE& rectMax) {
		TYPE boundsSize = Magnitude(boundsMax - boundsMin);
		TYPE rectSize = Magnitude(rectMax - rectMin);
		if (boundsSize <= rectSize) {
			TYPE center = boundsMin + (boundsSize * 0.5f);
			rectMin = center - (rectSize * 0.5f);
			rectMax = center + (rectSize * 0.5f);
		} else if (boundsMin > rectMin) {
			rectMin = boundsMin;
			rectMax = boundsMin + rectSize;
		} else if (rectMax > boundsMax) {
			rectMin = boundsMax - rectSize;
			rectMax = boundsMax;
		}
	}

	// Moves a span that pokes out of the bounds back in at the side it left.
	static void ShiftInto(TYPE boundsMin, TYPE boundsMax, TYPE& spanMin, TYPE& spanMax) {
		TYPE size = spanMax - spanMin;
		if (spanMin < boundsMin) {
			spanMin = boundsMin;
			spanMax = boundsMin + size;
		} else if (spanMax > boundsMax) {
			spanMax = boundsMax;
			spanMin = boundsMax - size;
		}
	}
};

#endif
