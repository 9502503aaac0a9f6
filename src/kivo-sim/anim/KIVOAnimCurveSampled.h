#ifndef KIVO_ANIM_CURVE_SAMPLED_H
#define KIVO_ANIM_CURVE_SAMPLED_H

#include "kivo-sim/anim/KIVOAnimCurveBase.h"
#include "qx-util/maths/QXEase.h"
#include "qx-util/maths/QXMetaVec3D.h"
#include "qx-util/maths/QXQuaternion.h"

// The arithmetic a curve needs of its value type: the zero value, the way
// from one sample to the next at an eased fraction, and component-wise
// differences and sums.
template <typename T>
struct KIVOAnimValue;

template <>
struct KIVOAnimValue<float> {
	static float Zero() { return 0.0f; }
	static float Blend(float from, float to, float s) { return from + ((to - from) * s); }
	static float Difference(float a, float b) { return a - b; }
	static float AddScaled(float value, float delta, float factor) { return value + (delta * factor); }
};

// Differences and sums of the types with component-wise Sub, Add and Scale.
template <typename T>
struct KIVOAnimComponentValue {
	static T Difference(T a, const T& b) {
		a.Sub(b);
		return a;
	}
	static T AddScaled(T value, T delta, float factor) {
		delta.Scale(factor);
		value.Add(delta);
		return value;
	}
};

template <>
struct KIVOAnimValue<QXMetaVec3D<float> > : KIVOAnimComponentValue<QXMetaVec3D<float> > {
	typedef QXMetaVec3D<float> Vec;
	static Vec Zero() { return Vec(0.0f, 0.0f, 0.0f); }
	static Vec Blend(const Vec& from, const Vec& to, float s) {
		return Vec(KIVOAnimValue<float>::Blend(from.x, to.x, s), KIVOAnimValue<float>::Blend(from.y, to.y, s),
			KIVOAnimValue<float>::Blend(from.z, to.z, s));
	}
};

// Rotations take the arc between samples; sums and differences stay plain
// four-component arithmetic, as cycles of APPEND add them.
template <>
struct KIVOAnimValue<QXQuaternion> : KIVOAnimComponentValue<QXQuaternion> {
	static QXQuaternion Zero() {
		QXQuaternion zero;
		zero.Init(0.0f, 0.0f, 0.0f, 0.0f);
		return zero;
	}
	static QXQuaternion Blend(const QXQuaternion& from, const QXQuaternion& to, float s) {
		QXQuaternion result;
		result.SphericalLerp(from, to, s);
		return result;
	}
};

// What the scalar, vector and quaternion curves share: one sample of T per
// key, the value attribute, and evaluation at a span.
template <typename T>
class KIVOAnimCurveSampled : public virtual KIVOAnimCurveBase {
public:
	typedef KIVOAnimValue<T> Ops;

	~KIVOAnimCurveSampled() override { mSamples.Clear(); }

	using KIVOAnimCurveBase::GetValue;

	// The zero value without keys.
	T GetValue(float time) const {
		if (!mKeys.Size()) return Ops::Zero();
		return GetValue(GetSpan(time));
	}

	T GetValue(const KIVOAnimSpan& span) const {
		T value = mSamples.Elem(span.mKeyID);
		if (span.mTime > 0.0f) {
			const KIVOAnimKey& key = mKeys.Elem(span.mKeyID);
			const float s = QXEase::ShapeWeighted(key.mMode, span.mTime, key.mWeight);
			value = Ops::Blend(value, mSamples.Elem(span.mKeyID + 1), s);
		}
		if (span.mCycle != 0.0f) value = Ops::AddScaled(value, GetCurveDelta(), span.mCycle);
		return value;
	}

	// The zero value past the keys.
	T GetSample(uint32_t index) const { return index < mKeys.Size() ? mSamples.Elem(index) : Ops::Zero(); }

	// The last sample minus the first; zero with fewer than two keys.
	T GetCurveDelta() const {
		const uint32_t count = mKeys.Size();
		if (count < 2) return Ops::Zero();
		return Ops::Difference(mSamples.Elem(count - 1), mSamples.Elem(0));
	}

	const T& GetCurrentValue() const { return mValue; }

	void OnNodeUpdate() override { mValue = GetValue(mTime); }

protected:
	KIVOAnimCurveSampled() : mValue(Ops::Zero()) {}

	void StoreSample(uint32_t index, const T& value) {
		if (index < mKeys.Size()) mSamples.Elem(index) = value;
	}

	void ApplyAttrToValue(KIVOAttrOp& attrOp, uint32_t op) override {
		mValue = attrOp.Apply<T>(mValue, op, ATTR_READ_WRITE);
	}

	void SampleDelta(KIVOAttrOp& attrOp, const KIVOAnimSpan& span0, const KIVOAnimSpan& span1) const override {
		attrOp.SetValue<T>(Ops::Difference(GetValue(span1), GetValue(span0)));
	}

	void SampleValue(KIVOAttrOp& attrOp, const KIVOAnimSpan& span) const override { attrOp.SetValue<T>(GetValue(span)); }

	void SampleZero(KIVOAttrOp& attrOp) const override { attrOp.SetValue<T>(Ops::Zero()); }

	bool ReserveSamples(uint32_t count) override {
		QXLeanArray<T> samples;
		if (!samples.Init(count)) return false;
		// never set samples read as zero, not as whatever the heap held
		samples.Fill(Ops::Zero());
		mSamples.Swap(samples);
		return true;
	}

	QXLeanArray<T> mSamples;
	T mValue;
};

#endif
