#ifndef QX_QUATERNION_H
#define QX_QUATERNION_H

// Rotation as a quaternion: scalar part s first, then the vector part.
// Angles handed in and out are degrees.
class QXQuaternion {
public:
	float s;
	float x;
	float y;
	float z;

	void Init(float sValue, float xValue, float yValue, float zValue) {
		s = sValue;
		x = xValue;
		y = yValue;
		z = zValue;
	}

	void Ident() { Init(1.0f, 0.0f, 0.0f, 0.0f); }

	void Add(const QXQuaternion& q) {
		s += q.s;
		x += q.x;
		y += q.y;
		z += q.z;
	}

	void Sub(const QXQuaternion& q) {
		s -= q.s;
		x -= q.x;
		y -= q.y;
		z -= q.z;
	}

	QXQuaternion operator+(const QXQuaternion& q) const {
		QXQuaternion sum = *this;
		sum.Add(q);
		return sum;
	}

	void Scale(float f) {
		s *= f;
		x *= f;
		y *= f;
		z *= f;
	}

	float Dot(const QXQuaternion& q) const { return (s * q.s) + (x * q.x) + (y * q.y) + (z * q.z); }

	// Rotation by a1 about y, then a2 about z, then a3 about x.
	void SetEuler(float a1, float a2, float a3);
	void GetEulerDegrees(float& out1, float& out2, float& out3) const;

	// Takes the arc from q0 to q1 as given (no flip to the shorter one) and
	// does not renormalise: animation curves rely on both. Only opposite keys,
	// whose arc has no axis, give q0.
	void SphericalLerp(QXQuaternion q0, QXQuaternion q1, float t);
};

#endif
