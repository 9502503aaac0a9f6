/*
 * Reads a particle effect from an XML file and plays it on each particle. Load reads the text,
 * Parse walks the root's children, and ApplyKey stores each value and reserves a register for
 * those that vary per particle; Parse then derives the surge size, the interval and the lifespan
 * range. From then on InitParticle draws the varying values into the registers, and RenderParticle
 * moves the particle and fills its sprite by one of two motion models. The hooks rely on the
 * register layout Parse made and do nothing until it has finished.
 */
#include "kivo-sim/particles/KIVOParticlePexPlugin.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/particles/KIVOParticleSystem.h"
#include "qx-gfx/qgl.h"
#include "qx-util/maths/QXAngleMath.h"
#include "qx-util/maths/QXEase.h"
#include "qx-util/files/QXFileTools.h"
#include "qx-util/maths/QXFloat.h"
#include "qx-util/text/QXXmlDocument.h"

#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Kept in double because the heading it converts comes from a double atan2.
constexpr double RADIANS_TO_DEGREES = 57.29577951308232;

// GL blend factor values as files give them
constexpr uint32_t GL_ONE_VALUE = 0x0001;
// With a source factor of one this is the usual blend for premultiplied alpha.
constexpr uint32_t GL_ONE_MINUS_SRC_ALPHA_VALUE = 0x0303;
// the engine numbers of the eleven blend factors run from 0 to 10
constexpr uint32_t LAST_BLEND_FACTOR = 10;

// Reads the first attribute whatever its name, so the element must have one; Parse skips those
// without. Text that is no number reads as 0.
float FirstFloat(const TiXmlElement& element) {
	return static_cast<float>(atof(element.FirstAttribute()->Value()));
}

// Up to count values, attributes in document order; the rest are ignored.
void Floats(const TiXmlElement& element, float* values, uint32_t count) {
	// Order counts, not names: y before x would fill the values swapped. Values beyond the last
	// attribute keep what the caller put there.
	uint32_t i = 0;
	for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute && i < count;
		 attribute = attribute->Next(), ++i) {
		values[i] = static_cast<float>(atof(attribute->Value()));
	}
}

float Lerp(float start, float end, float t) {
	return QXEase::Blend(QXEase::LINEAR, start, end, t);
}

// Both ends may be negative, as angles, speeds and accelerations need: 10 with a variance of 30
// ranges from -20 to 40.
float RandAround(float value, float variance) {
	return QXFloat::Rand(value - variance, value + variance);
}

// For colours, sizes and the like, where a negative draw makes no sense. Only the low end is held:
// 2 with a variance of 5 ranges from 0 to 7.
float RandAroundPositive(float value, float variance) {
	const float low = value - variance;
	return QXFloat::Rand(low < 0.0f ? 0.0f : low, value + variance);
}

} // namespace

KIVOParticlePexPlugin::KIVOParticlePexPlugin() :
	mBlendSource(qglMapFromGLEnum(GL_ONE_VALUE)),
	mBlendDestination(qglMapFromGLEnum(GL_ONE_MINUS_SRC_ALPHA_VALUE)) {
	RTTIBase::SimpleRTTI<KIVOParticlePlugin>(this);
}

KIVOParticlePexPlugin::~KIVOParticlePexPlugin() {
}

KIVOLuaClass* KIVOParticlePexPlugin::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOParticlePexPlugin>::Get();
}

void KIVOParticlePexPlugin::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOParticlePexPlugin>::Get()->FinishRegistration();
}

// Turns a GL number from the file, such as 771 for one minus source alpha, into the engine's
// number. A refused value is logged and the current factor stays.
uint32_t KIVOParticlePexPlugin::BlendFactor(const char* key, const char* value, uint32_t current) const {
	const uint32_t glValue = static_cast<uint32_t>(atoi(value));
	const uint32_t factor = qglMapFromGLEnum(glValue);
	// The upper bound is needed as well, since the mapping may know GL values that are not blend
	// factors.
	if (factor == QGL_NO_ENUM || factor > LAST_BLEND_FACTOR) {
		KIVOLogPrintf("KIVOParticlePexPlugin: %s %s is no GL blend factor; kept the default\n", key, value);
		return current;
	}
	return factor;
}

void KIVOParticlePexPlugin::ApplyKey(const char* key, const TiXmlElement& element, const STLString& directory) {
	const char* text = element.FirstAttribute()->Value();
	// a variance that is not 0 keeps each particle's own draw in a register
	auto variance = [&](Varied& varied) {
		// With a variance of 0 no register is taken and every particle shares mValue, so registers
		// are spent only on what really varies.
		varied.mVariance = FirstFloat(element);
		if (varied.mVariance != 0.0f) varied.mRegister = Reserve();
	};
	auto colorVariance = [&](Varied* color) {
		// Starts from 0, so a channel the element leaves out does not vary. Each channel is judged
		// alone: a variance on alpha only costs one register, not four.
		float values[4] = {0.0f, 0.0f, 0.0f, 0.0f};
		Floats(element, values, 4);
		for (uint32_t i = 0; i < 4; ++i) {
			color[i].mVariance = values[i];
			if (values[i] != 0.0f) color[i].mRegister = Reserve();
		}
	};
	auto color = [&](Varied* color) {
		// Starts from the present colour, so a channel the element leaves out keeps its value.
		float values[4] = {color[0].mValue, color[1].mValue, color[2].mValue, color[3].mValue};
		Floats(element, values, 4);
		for (uint32_t i = 0; i < 4; ++i) color[i].mValue = values[i];
	};

	// Keys match exactly, capitals included, and unknown ones are passed over. Registers are
	// handed out in the order the file lists its variances. The rotatePerSecond variance asks for
	// none here, because the radial model always reserves a register for that rate.
	if (strcmp(key, "angle") == 0) mAngle.mValue = FirstFloat(element);
	else if (strcmp(key, "angleVariance") == 0) variance(mAngle);
	else if (strcmp(key, "blendFuncSource") == 0) mBlendSource = BlendFactor(key, text, mBlendSource);
	else if (strcmp(key, "blendFuncDestination") == 0) mBlendDestination = BlendFactor(key, text, mBlendDestination);
	else if (strcmp(key, "duration") == 0) mDuration = FirstFloat(element);
	else if (strcmp(key, "emitterType") == 0) mEmitterType = atoi(text);
	else if (strcmp(key, "finishColor") == 0) color(mFinishColor);
	else if (strcmp(key, "finishColorVariance") == 0) colorVariance(mFinishColor);
	else if (strcmp(key, "finishParticleSize") == 0) mFinishSize.mValue = FirstFloat(element);
	else if (strcmp(key, "FinishParticleSizeVariance") == 0) variance(mFinishSize);
	else if (strcmp(key, "gravity") == 0) Floats(element, mGravity, 2);
	else if (strcmp(key, "maxParticles") == 0) mMaxParticles = static_cast<uint32_t>(atoi(text));
	else if (strcmp(key, "maxRadius") == 0) mMaxRadius.mValue = FirstFloat(element);
	else if (strcmp(key, "maxRadiusVariance") == 0) variance(mMaxRadius);
	else if (strcmp(key, "minRadius") == 0) mMinRadius = FirstFloat(element);
	else if (strcmp(key, "particleLifeSpan") == 0) mLifespan.mValue = FirstFloat(element);
	else if (strcmp(key, "particleLifespanVariance") == 0) variance(mLifespan);
	else if (strcmp(key, "radialAcceleration") == 0) mRadialAcceleration.mValue = FirstFloat(element);
	else if (strcmp(key, "radialAccelVariance") == 0) variance(mRadialAcceleration);
	else if (strcmp(key, "rotatePerSecond") == 0) mRotatePerSecond.mValue = FirstFloat(element);
	else if (strcmp(key, "rotatePerSecondVariance") == 0) mRotatePerSecond.mVariance = FirstFloat(element);
	else if (strcmp(key, "rotationEnd") == 0) mRotationEnd.mValue = FirstFloat(element);
	else if (strcmp(key, "rotationEndVariance") == 0) variance(mRotationEnd);
	else if (strcmp(key, "rotationStart") == 0) mRotationStart.mValue = FirstFloat(element);
	else if (strcmp(key, "rotationStartVariance") == 0) variance(mRotationStart);
	else if (strcmp(key, "sourcePositionVariance") == 0) Floats(element, mSourcePositionVariance, 2);
	else if (strcmp(key, "speed") == 0) mSpeed.mValue = FirstFloat(element);
	else if (strcmp(key, "speedVariance") == 0) variance(mSpeed);
	else if (strcmp(key, "startColor") == 0) color(mStartColor);
	else if (strcmp(key, "startColorVariance") == 0) colorVariance(mStartColor);
	else if (strcmp(key, "startParticleSize") == 0) mStartSize.mValue = FirstFloat(element);
	else if (strcmp(key, "startParticleSizeVariance") == 0) variance(mStartSize);
	else if (strcmp(key, "tangentialAcceleration") == 0) mTangentialAcceleration.mValue = FirstFloat(element);
	else if (strcmp(key, "tangentialAccelVariance") == 0) variance(mTangentialAcceleration);
	else if (strcmp(key, "texture") == 0) mTextureName = directory + text;
}

void KIVOParticlePexPlugin::Parse(const char* fileName, const TiXmlElement* root) {
	// The plugin stays unfilled, so its hooks go on doing nothing.
	if (!root) return;
	// every root is read, whatever its name: files in use name it variously
	const STLString directory = QXFileTools::StripFileName(QXFileTools::GetAbsoluteFilePath(fileName).c_str());
	// Must come before the first Reserve, so that the layout is counted from the start.
	mSize = 0;
	for (const TiXmlElement* element = root->FirstChildElement(); element; element = element->NextSiblingElement()) {
		// The readers take the first attribute without a test, so an element without one has to be
		// skipped here.
		if (!element->FirstAttribute()) continue;
		ApplyKey(element->Value(), *element, directory);
	}
	mStartXRegister = Reserve();
	mStartYRegister = Reserve();
	// Chosen only after the loop, as the emitter type may stand anywhere in the file. The gravity
	// model keeps a velocity, the other an angle and its rate of turn, and each index is valid
	// only under its own model.
	if (mEmitterType == GRAVITY) {
		mVelocityXRegister = Reserve();
		mVelocityYRegister = Reserve();
	} else {
		mRotatePerSecondRegister = Reserve();
		mAngleNowRegister = Reserve();
	}

	// Seconds between single particles that keep the pool full: 100 particles living 2 seconds are
	// 50 a second, so 0.02.
	mFrequency = 1.0f / (static_cast<float>(mMaxParticles) / mLifespan.mValue);
	mEmission = 1;
	// Intervals under 0.05 seconds are lengthened by sending several particles at once. For 0.02
	// the surge is ceil(2.5) = 3.
	if (static_cast<double>(mFrequency) < 0.05) {
		// a file's count and lifespan can ask for more per surge than any
		// pool holds, or than 32 bits count (a lifespan of 0 asks infinitely many)
		double emission = std::ceil(0.05 / static_cast<double>(mFrequency));
		emission = std::max(0.0, std::min(emission, static_cast<double>(KIVOParticleSystem::MAX_PARTICLES)));
		// Converted only after the clamp, since turning an infinite or too large double into an
		// integer is undefined.
		mEmission = static_cast<uint32_t>(emission);
		// Scaled by the surge size so the rate holds: 3 particles every 0.06 seconds are still 50
		// a second.
		mFrequency = mFrequency * static_cast<float>(mEmission);
	}
	// no particles or no lifespan: nothing to emit, rather than surges of
	// four billion or at intervals that are not a number
	if (!(mMaxParticles > 0 && mLifespan.mValue > 0.0f) || !std::isfinite(mFrequency)) {
		mEmission = 0;
		mFrequency = 0.0f;
	}

	// A lifespan of 1 with a variance of 1.5 gives 0 to 2.5, as time cannot be negative.
	const float lifespanMin = mLifespan.mValue - mLifespan.mVariance;
	mLifespanMin = lifespanMin < 0.0f ? 0.0f : lifespanMin;
	mLifespanMax = mLifespan.mValue + mLifespan.mVariance;
	// Set last, so the hooks run only once every register index and derived value is in place.
	mFilled = true;
}

// False means that the file could not be read. XML that fails to parse is logged and still gives
// true, with a plugin that stays idle.
bool KIVOParticlePexPlugin::Load(const char* fileName) {
	std::string text;
	if (!QXXmlDocument::ReadFile(fileName, text)) return false;
	TiXmlDocument document;
	STLString error;
	if (QXXmlDocument::Parse(document, text.c_str(), error)) {
		Parse(fileName, document.RootElement());
	} else {
		KIVOLogPrintf("KIVOParticlePexPlugin: %s was not read: %s\n", fileName, error.c_str());
	}
	return true;
}

void KIVOParticlePexPlugin::InitParticle(float* particle, float* registers) {
	// a plugin that no file filled has no register layout to write
	if (!mFilled) return;
	// Only values that own a register are drawn; RenderParticle takes the shared value for the
	// rest. A drawn colour is held at 0 from below but may exceed 1.
	for (uint32_t i = 0; i < 4; ++i) {
		if (mStartColor[i].mRegister >= 0) {
			registers[mStartColor[i].mRegister] = RandAroundPositive(mStartColor[i].mValue, mStartColor[i].mVariance);
		}
		if (mFinishColor[i].mRegister >= 0) {
			registers[mFinishColor[i].mRegister] = RandAroundPositive(mFinishColor[i].mValue, mFinishColor[i].mVariance);
		}
	}
	if (mStartSize.mRegister >= 0) registers[mStartSize.mRegister] = RandAroundPositive(mStartSize.mValue, mStartSize.mVariance);
	if (mFinishSize.mRegister >= 0) {
		registers[mFinishSize.mRegister] = RandAroundPositive(mFinishSize.mValue, mFinishSize.mVariance);
	}
	// Rotations use the unclamped draw, since a negative angle is a valid one.
	if (mRotationStart.mRegister >= 0) {
		registers[mRotationStart.mRegister] = RandAround(mRotationStart.mValue, mRotationStart.mVariance);
	}
	if (mRotationEnd.mRegister >= 0) {
		registers[mRotationEnd.mRegister] = RandAround(mRotationEnd.mValue, mRotationEnd.mVariance);
	}
	// Any type other than GRAVITY runs the radial model, matching the choice Parse made when it
	// reserved registers.
	if (mEmitterType == GRAVITY) {
		InitGravityParticle(particle, registers);
	} else {
		InitRadialParticle(particle, registers);
	}
}

void KIVOParticlePexPlugin::InitGravityParticle(float* particle, float* registers) {
	float angle;
	// Without a variance the file's angle is added to the heading the particle was pushed with:
	// pushed along (0, 1), which is 90 degrees, an angle of 30 gives 120. With a variance the
	// angle is drawn around the file's value alone.
	if (mAngle.mRegister < 0) {
		const double heading = std::atan2(static_cast<double>(particle[3]), static_cast<double>(particle[2]));
		angle = static_cast<float>(heading * RADIANS_TO_DEGREES) + mAngle.mValue;
	} else {
		angle = mAngle.mValue + QXFloat::Rand(-mAngle.mVariance, mAngle.mVariance);
	}
	// Only a unit direction is left in dx and dy; the velocity that moves the particle is kept in
	// registers.
	particle[2] = QXAngleMath::Cosine(angle * QXAngleMath::kRadiansPerDegree);
	particle[3] = QXAngleMath::Sine(angle * QXAngleMath::kRadiansPerDegree);

	float speed = mSpeed.mValue;
	if (mSpeed.mRegister >= 0) {
		speed = RandAround(mSpeed.mValue, mSpeed.mVariance);
		registers[mSpeed.mRegister] = speed;
	}
	// Written for every particle, varied or not, because RenderParticle adds to these registers at
	// each step.
	registers[mVelocityXRegister] = particle[2] * speed;
	registers[mVelocityYRegister] = particle[3] * speed;

	// The place of birth is the centre the radial and tangential accelerations work around.
	registers[mStartXRegister] = particle[0];
	registers[mStartYRegister] = particle[1];

	if (mRadialAcceleration.mRegister >= 0) {
		registers[mRadialAcceleration.mRegister] =
			RandAround(mRadialAcceleration.mValue, mRadialAcceleration.mVariance);
	}
	if (mTangentialAcceleration.mRegister >= 0) {
		registers[mTangentialAcceleration.mRegister] =
			RandAround(mTangentialAcceleration.mValue, mTangentialAcceleration.mVariance);
	}
}

void KIVOParticlePexPlugin::InitRadialParticle(float* particle, float* registers) {
	// The register index only tells whether there is a variance; the drawn angle goes into the
	// register for the current angle below.
	const float angle = mAngle.mRegister < 0 ? mAngle.mValue : RandAround(mAngle.mValue, mAngle.mVariance);
	const float dx = QXAngleMath::Cosine(angle * QXAngleMath::kRadiansPerDegree);
	const float dy = QXAngleMath::Sine(angle * QXAngleMath::kRadiansPerDegree);

	// Stored even without a variance, as RenderParticle reads this register directly instead of
	// falling back to the shared value.
	registers[mRotatePerSecondRegister] = mRotatePerSecond.mVariance == 0.0f
		? mRotatePerSecond.mValue
		: RandAround(mRotatePerSecond.mValue, mRotatePerSecond.mVariance);

	// Saved before the particle is moved out by the radius, so that this stays the centre of the
	// circle.
	registers[mStartXRegister] = particle[0];
	registers[mStartYRegister] = particle[1];

	float radius = mMaxRadius.mValue;
	if (mMaxRadius.mRegister >= 0) {
		radius = RandAround(mMaxRadius.mValue, mMaxRadius.mVariance);
		registers[mMaxRadius.mRegister] = radius;
	}
	particle[0] += dx * radius;
	particle[1] += dy * radius;

	// Kept in degrees, to match the rate of turn added to it; it is converted only where sine and
	// cosine need it.
	registers[mAngleNowRegister] = angle;
}

// Moves the particle from t0 to t1, both fractions of its term, and fills the sprite for t1. The
// position builds on what earlier calls left in the registers, so each stretch of time must be
// played once and in order.
void KIVOParticlePexPlugin::RenderParticle(float* particle, float* registers, AKUParticleSprite& sprite, float t0,
	float t1, float term) {
	if (!mFilled) return;
	float* colors[4] = {&sprite.mRed, &sprite.mGreen, &sprite.mBlue, &sprite.mAlpha};
	for (uint32_t i = 0; i < 4; ++i) {
		*colors[i] = Lerp(ValueOr(registers, mStartColor[i]), ValueOr(registers, mFinishColor[i]), t1);
	}
	const float startSize = ValueOr(registers, mStartSize);
	const float finishSize = ValueOr(registers, mFinishSize);
	// Equal ends skip the blend and give exactly the stored size.
	const float size = startSize == finishSize ? startSize : Lerp(startSize, finishSize, t1);
	sprite.mXScl = size;
	sprite.mYScl = size;
	const float startRotation = ValueOr(registers, mRotationStart);
	const float endRotation = ValueOr(registers, mRotationEnd);
	sprite.mZRot = startRotation == endRotation ? startRotation : Lerp(startRotation, endRotation, t1);

	// Fractions become seconds: from 0.25 to 0.5 of a 2 second term is a step of 0.5.
	const float step = (t1 - t0) * term;
	if (mEmitterType == GRAVITY) {
		// Taken relative to the place of birth, which is added back once the particle has moved.
		float x = particle[0] - registers[mStartXRegister];
		float y = particle[1] - registers[mStartYRegister];
		float ax = 0.0f;
		float ay = 0.0f;
		// The variance is tested too, because a value of 0 with a variance still gives most
		// particles an acceleration.
		const bool radial = mRadialAcceleration.mValue != 0.0f || mRadialAcceleration.mVariance != 0.0f;
		const bool tangential = mTangentialAcceleration.mValue != 0.0f || mTangentialAcceleration.mVariance != 0.0f;
		if (radial || tangential) {
			const float length = QXAngleMath::SquareRoot((x * x) + (y * y));
			// A particle still at its place of birth has no direction outward. It gets 0 instead
			// of a division by zero, whose result would stay in the velocity for good.
			const float nx = length != 0.0f ? x / length : 0.0f;
			const float ny = length != 0.0f ? y / length : 0.0f;
			if (radial) {
				const float radialAcceleration = ValueOr(registers, mRadialAcceleration);
				ax += nx * radialAcceleration;
				ay += ny * radialAcceleration;
			}
			if (tangential) {
				const float tangentialAcceleration = ValueOr(registers, mTangentialAcceleration);
				// The outward direction turned by 90 degrees: (1, 0) becomes (0, 1).
				ax += -ny * tangentialAcceleration;
				ay += nx * tangentialAcceleration;
			}
		}
		// The velocity changes first and the move below uses the new one. From rest, a gravity of
		// -100 and a step of 0.1 give a velocity of -10 and a move of -1 in the same step;
		// swapping the two would change every path.
		registers[mVelocityXRegister] += (ax + mGravity[0]) * step;
		registers[mVelocityYRegister] += (ay + mGravity[1]) * step;
		x = x + (registers[mVelocityXRegister] * step) + registers[mStartXRegister];
		y = y + (registers[mVelocityYRegister] * step) + registers[mStartYRegister];
		particle[0] = x;
		particle[1] = y;
	} else {
		registers[mAngleNowRegister] += registers[mRotatePerSecondRegister] * step;
		// The radius runs from the particle's maximum to the shared minimum over the term: from
		// 100 to 20 it is 60 at half time.
		const float radius = Lerp(ValueOr(registers, mMaxRadius), mMinRadius, t1);
		const float angle = registers[mAngleNowRegister] * QXAngleMath::kRadiansPerDegree;
		// Worked out anew from centre, angle and radius, so rounding in the position does not
		// build up; only the angle is carried from step to step.
		particle[0] = registers[mStartXRegister] - (QXAngleMath::Cosine(angle) * radius);
		particle[1] = registers[mStartYRegister] - (QXAngleMath::Sine(angle) * radius);
	}
	// Copied after the move, so the sprite shows where the particle is at t1.
	sprite.mXLoc = particle[0];
	sprite.mYLoc = particle[1];
	sprite.mGfxID = 1;
}

// Loading needs no plugin to start from, so it goes into the class table; the getters go into the
// interface table.
void KIVOParticlePexPlugin::FillClassTable(KIVOLuaState& state) {
	KIVOParticlePlugin::FillClassTable(state);
	const luaL_Reg functions[] = {
		{"load", _load},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(functions);
}

void KIVOParticlePexPlugin::FillInterfaceTable(KIVOLuaState& state) {
	KIVOParticlePlugin::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"getBlendMode", _getBlendMode},
		{"getDuration", _getDuration},
		{"getEmission", _getEmission},
		{"getFrequency", _getFrequency},
		{"getLifespan", _getLifespan},
		{"getMaxParticles", _getMaxParticles},
		{"getRect", _getRect},
		{"getTextureName", _getTextureName},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

int KIVOParticlePexPlugin::_load(lua_State* L) {
	KIVOLuaState state(L);
	// The first argument is the file name, not a plugin, so the signature has no "U".
	if (!state.MatchSignature(1, "S", true)) {
		KIVOLogReport(L, KIVO_ParamTypeMismatch);
		return 0;
	}
	const char* fileName = state.ReadValue<const char*>(1, "");
	if (!KIVOLogMgr::VerifyFileExists(fileName, L)) return 0;
	// the userdata first (see PushNew): a plugin made apart could be lost
	// to an error raised while it is bound
	KIVOParticlePexPlugin* plugin = KIVOLuaObject::PushNew<KIVOParticlePexPlugin>(state);
	// PushNew left the plugin on the stack, and returning 1 hands it to the script. A file that
	// cannot be read gives the script no value.
	return plugin && plugin->Load(fileName) ? 1 : 0;
}

int KIVOParticlePexPlugin::_getBlendMode(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticlePexPlugin* self = KIVOLogMgr::LuaSetup<KIVOParticlePexPlugin>(state, "U");
	if (!self) return 0;
	// Source first, then destination, both as the engine's numbers and not as the GL values in the
	// file.
	state.Push(self->mBlendSource);
	state.Push(self->mBlendDestination);
	return 2;
}

int KIVOParticlePexPlugin::_getDuration(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticlePexPlugin* self = KIVOLogMgr::LuaSetup<KIVOParticlePexPlugin>(state, "U");
	if (!self) return 0;
	state.Push(self->mDuration);
	return 1;
}

int KIVOParticlePexPlugin::_getEmission(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticlePexPlugin* self = KIVOLogMgr::LuaSetup<KIVOParticlePexPlugin>(state, "U");
	if (!self) return 0;
	// Particles per surge, meant to be used with getFrequency: one without the other gives the
	// wrong rate. Both are 0 when the file's settings leave nothing to emit.
	state.Push(self->mEmission);
	return 1;
}

int KIVOParticlePexPlugin::_getFrequency(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticlePexPlugin* self = KIVOLogMgr::LuaSetup<KIVOParticlePexPlugin>(state, "U");
	if (!self) return 0;
	state.Push(self->mFrequency);
	return 1;
}

int KIVOParticlePexPlugin::_getLifespan(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticlePexPlugin* self = KIVOLogMgr::LuaSetup<KIVOParticlePexPlugin>(state, "U");
	if (!self) return 0;
	// The ends of the range only: this plugin draws no lifespan itself.
	state.Push(self->mLifespanMin);
	state.Push(self->mLifespanMax);
	return 2;
}

int KIVOParticlePexPlugin::_getMaxParticles(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticlePexPlugin* self = KIVOLogMgr::LuaSetup<KIVOParticlePexPlugin>(state, "U");
	if (!self) return 0;
	state.Push(self->mMaxParticles);
	return 1;
}

int KIVOParticlePexPlugin::_getRect(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticlePexPlugin* self = KIVOLogMgr::LuaSetup<KIVOParticlePexPlugin>(state, "U");
	if (!self) return 0;
	// The variance is a half width around the origin: 10 and 5 give the corners -10, -5 and 10, 5.
	state.Push(-self->mSourcePositionVariance[0]);
	state.Push(-self->mSourcePositionVariance[1]);
	state.Push(self->mSourcePositionVariance[0]);
	state.Push(self->mSourcePositionVariance[1]);
	return 4;
}

int KIVOParticlePexPlugin::_getTextureName(lua_State* L) {
	KIVOLuaState state(L);
	KIVOParticlePexPlugin* self = KIVOLogMgr::LuaSetup<KIVOParticlePexPlugin>(state, "U");
	if (!self) return 0;
	// The file's own text joined to the directory of the effect file, so a texture is named
	// relative to that file and not to the working directory.
	state.Push(self->mTextureName.c_str());
	return 1;
}
