/*
 * Holds four float channels and combines them one by one. Add and MultiplyBy change the object
 * itself, while operator* and ScaleAlpha return a new colour. Sums may pass 1 and stay there until
 * ToPackedRGBA saturates them.
 */
#ifndef QX_COLOR_VEC_H
#define QX_COLOR_VEC_H

#include <cstdint>

// Floating-point RGBA colour for blending and animation. Components are
// nominally 0 to 1 but never clamped here.
class QXColorVec {
public:
	float r;
	float g;
	float b;
	float a;

	// Leaves the channels uninitialised; assign or unpack a colour before reading them.
	QXColorVec() {}
	QXColorVec(float red, float green, float blue, float alpha) : r(red), g(green), b(blue), a(alpha) {}

	void Assign(float red, float green, float blue, float alpha) {
		r = red;
		g = green;
		b = blue;
		a = alpha;
	}

	void Add(const QXColorVec& color) {
		r += color.r;
		g += color.g;
		b += color.b;
		a += color.a;
	}

	void MultiplyBy(const QXColorVec& color) {
		r *= color.r;
		g *= color.g;
		b *= color.b;
		a *= color.a;
	}

	QXColorVec operator*(const QXColorVec& color) const {
		QXColorVec product = *this;
		product.MultiplyBy(color);
		return product;
	}

	QXColorVec ScaleAlpha(float factor) const { return QXColorVec(r, g, b, a * factor); }

	uint32_t ToPackedRGBA() const;
	void FromPackedRGBA(uint32_t packed);
};

#endif
