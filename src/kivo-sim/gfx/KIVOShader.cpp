/*
 * Builds a GL program from a vertex and a fragment source and keeps a table of uniform slots whose
 * values reach GL lazily. Scripts reserve slots, declare what each one holds and load the sources;
 * the build step then compiles, links and finds the slot locations. Values come in through
 * attributes or the three Update methods and mark a slot dirty when they change. Bind sends dirty
 * slots while the program is current: Update calls do so at once if a program exists, attribute
 * writes wait for a later Bind.
 */
#include "kivo-sim/gfx/KIVOShader.h"

#include "kivo-core/KIVOLogMgr.h"
#include "kivo-core/KIVOLuaClass.h"
#include "kivo-sim/gfx/KIVOGfxDevice.h"
#include "kivo-sim/gfx/KIVOMatrixList.h"
#include "qx-gfx/qgl.h"
#include "qx-util/color/QXColorVec.h"
#include "qx-util/maths/QXSaturate.h"
#include "qx-vfs/qx_functions.h"

#include <cstring>

namespace {

// Sources may say LOWP and MEDP; the first line of a source continues the
// prelude's last line.
const char* const kPrelude = "#define LOWP lowp\n #define MEDP mediump\n precision mediump int; precision mediump float;";
// Ends in a newline, so a fragment source starts on its own line. A vertex source follows the
// single space below on the prelude's last line, so it cannot open with a # directive.
const char* const kFragmentPrecision = "precision mediump int;\n precision mediump float;\n";
const char* const kVertexPrecision = " ";

const size_t kMatrixFloats = 16;

// A range test, which holds only while the matrix types stay one unbroken run in the enum.
bool IsMatrixType(uint32_t type) {
	return type >= KIVOShaderUniform::UNIFORM_TRANSFORM && type <= KIVOShaderUniform::UNIFORM_WORLD_VIEW_PROJ_INVERSE;
}

// A 4x4 matrix goes to GL transposed: shaders multiply the position from the left.
void WriteTransposed(const QXMetaMatrix4x4<float>& matrix, float* out) {
	// For i = 0 and j = 3, out[3] takes m[12]; the mirrored element out[12] takes m[3].
	for (int i = 0; i < 4; ++i) {
		for (int j = 0; j < 4; ++j) out[(4 * i) + j] = matrix.m[(4 * j) + i];
	}
}

// Pads twelve floats to sixteen by closing each group of three with 0, 0, 0 and 1. The last group,
// a[9] to a[11], lands at floats 12 to 14, the fourth column as GL reads it without transposing.
void WriteAffine(const QXMetaAffine3D<float>& affine, float* out) {
	const float* a = affine.m;
	const float layout[kMatrixFloats] = {a[0], a[1], a[2], 0, a[3], a[4], a[5], 0, a[6], a[7], a[8], 0, a[9], a[10], a[11], 1};
	memcpy(out, layout, sizeof(layout));
}

// Integer uniforms take integers, and the numbers scripts set (which travel
// as floats) with the saturating conversion; anything else reads as 0.
int32_t ReadInteger(const KIVOAttrOp& attrOp) {
	if (attrOp.GetTypeID() == QXTypeID<float>::GetID()) return QXSaturate<int32_t>(attrOp.GetValue<float>(0));
	return attrOp.GetValue<int32_t>(0);
}

// The driver's log of a failed compile or link, through the log manager.
template <typename GetLength, typename GetLog>
void ReportInfoLog(uint32_t object, GetLength getLength, GetLog getLog, uint32_t lengthParameter) {
	int length = 0;
	getLength(object, lengthParameter, &length);
	// GL counts the terminator in the length, so 1 means an empty log.
	if (length <= 1) return;
	char* log = static_cast<char*>(qx_malloc(static_cast<size_t>(length)));
	if (!log) return;
	// Terminated at both ends, so the buffer is a valid string even if the driver writes nothing
	// into it.
	log[0] = '\0';
	getLog(object, length, nullptr, log);
	log[length - 1] = '\0';
	KIVOLogReport(nullptr, KIVOShader_ShaderInfoLog_S, log);
	qx_free(log);
}

} // namespace

// --- uniform slots

void KIVOShaderUniform::Bind() {
	// GL keeps uniform values with the program, so an unchanged one need not be sent again. The
	// uniform calls write into the current program, so the caller must have made this shader's
	// program current. The flag is cleared even when the slot turns out to have nothing to send.
	if (!mIsDirty) return;
	mIsDirty = false;
	switch (mType) {
		case UNIFORM_COLOR:
		case UNIFORM_PEN_COLOR:
			if (mBuffer.size() >= 4) qglUniform4fv(mLocation, 1, mBuffer.data());
			break;
		case UNIFORM_FLOAT:
			qglUniform1f(mLocation, mFloat);
			break;
		case UNIFORM_INT:
		case UNIFORM_WORLD_MATRIX_ARRAY_COUNT:
			qglUniform1i(mLocation, mInt);
			break;
		case UNIFORM_SAMPLER:
			// scripts number texture units from 1
			qglUniform1i(mLocation, mInt - 1);
			break;
		case UNIFORM_WORLD_MATRIX_ARRAY: {
			const size_t held = mBuffer.size() / kMatrixFloats;
			if (mInt <= 0 || held == 0) break;
			// Sends the smaller of the declared length and the matrices held. With 20 declared and
			// a list of 12, 12 go out. If the next list has 5, the buffer still holds 12 and 12 go
			// out again, the last seven from the earlier list.
			const size_t count = static_cast<size_t>(mInt) < held ? static_cast<size_t>(mInt) : held;
			qglUniformMatrix4fv(mLocation, static_cast<int>(count), false, mBuffer.data());
			break;
		}
		// Cleared slots end up here and send nothing.
		default:
			if (IsMatrixType(mType) && mBuffer.size() >= kMatrixFloats) qglUniformMatrix4fv(mLocation, 1, false, mBuffer.data());
			break;
	}
}

// Gives colors opaque white and matrices the identity, so a slot is usable before its first value
// arrives. mInt and mFloat are not reset: a slot declared again without a number keeps its earlier
// one.
void KIVOShaderUniform::SetType(uint32_t type) {
	mBuffer.clear();
	mType = type;
	if (type == UNIFORM_COLOR || type == UNIFORM_PEN_COLOR) {
		mBuffer.assign(4, 1.0f);
	} else if (IsMatrixType(type)) {
		QXMetaAffine3D<float> identity;
		identity.Ident();
		mBuffer.resize(kMatrixFloats);
		WriteAffine(identity, mBuffer.data());
	}
	mIsDirty = true;
}

void KIVOShaderUniform::SetValue(float value) {
	// A NaN never equals itself, so setting one marks the slot dirty every time.
	if (mFloat == value) return;
	mFloat = value;
	mIsDirty = true;
}

void KIVOShaderUniform::SetValue(int32_t value) {
	if (mInt == value) return;
	mInt = value;
	mIsDirty = true;
}

void KIVOShaderUniform::SetValue(const QXMetaMatrix4x4<float>& matrix) {
	float values[kMatrixFloats];
	WriteTransposed(matrix, values);
	SetBuffer(values, kMatrixFloats);
}

void KIVOShaderUniform::SetValue(const QXMetaAffine3D<float>& affine) {
	float values[kMatrixFloats];
	WriteAffine(affine, values);
	SetBuffer(values, kMatrixFloats);
}

// mInt has two meanings here. In a count slot it is the value the shader receives; in an array
// slot it is the length given at declaration and caps how many matrices are copied. A null list
// turns the count to 0 and empties the array.
void KIVOShaderUniform::SetMatrixArray(const KIVOMatrixList* matrices) {
	if (mType == UNIFORM_WORLD_MATRIX_ARRAY_COUNT) {
		SetValue(static_cast<int32_t>(matrices ? QXSaturate<int32_t>(matrices->GetMatrixCount()) : 0));
		return;
	}
	if (mType != UNIFORM_WORLD_MATRIX_ARRAY) return;
	// Set without comparing, so an array goes out again after each update even if no matrix
	// changed.
	mIsDirty = true;
	if (!matrices) {
		mBuffer.clear();
		return;
	}
	const uint32_t declared = mInt > 0 ? static_cast<uint32_t>(mInt) : 0;
	const uint32_t slots = matrices->GetMatrixCount();
	// With 16 declared and 40 slots in the list, the first 16 are copied; with none declared,
	// nothing is.
	const uint32_t count = declared < slots ? declared : slots;
	// never shrinks here; matrices of empty slots keep what they held
	if (mBuffer.size() < count * kMatrixFloats) mBuffer.resize(count * kMatrixFloats, 0.0f);
	for (uint32_t i = 0; i < count; ++i) {
		if (const QXMetaAffine3D<float>* matrix = matrices->GetMatrix(i)) {
			WriteAffine(*matrix, &mBuffer[i * kMatrixFloats]);
		}
	}
}

void KIVOShaderUniform::SetValue(float r, float g, float b, float a) {
	const float values[4] = {r, g, b, a};
	SetBuffer(values, 4);
}

void KIVOShaderUniform::SetBuffer(const float* values, size_t count) {
	// The size is compared first, which keeps memcmp from reading past a shorter buffer. A slot
	// that is already dirty skips the comparison, since it will be sent anyway, and simply takes
	// the new values.
	if (!mIsDirty) mIsDirty = mBuffer.size() != count || memcmp(mBuffer.data(), values, count * sizeof(float)) != 0;
	if (mIsDirty) mBuffer.assign(values, values + count);
}

// The type alone takes the slot out of use: Bind finds nothing to send and the build skips its
// location. The slot itself stays, so the indices of the others do not shift.
void KIVOShaderUniform::Clear() {
	mType = UNIFORM_NONE;
	mBuffer.clear();
}

// --- shader

KIVOShader::KIVOShader() {
	BeginRTTI<KIVOShader>(this);
	ExtendRTTI<KIVONode>(this);
	ExtendRTTI<KIVOGfxResource>(this);
	EndRTTI();
}

KIVOShader::~KIVOShader() {
	// Find may give null, so a shader can be destroyed without a device.
	if (KIVOGfxDevice* device = KIVOGfxDevice::Find()) device->ForgetShader(this);
	// Called here rather than left to a base destructor, because by then virtual calls no longer
	// reach this class's overrides.
	Purge();
}

bool KIVOShader::ApplyGfxState() {
	// Goes through the device, which OnActivate and OnDeactivate leave to do the tracking; the
	// result is true even for a shader with no program.
	KIVOGfxDevice::Get()->BindShader(this);
	return true;
}

KIVOLuaClass* KIVOShader::GetLuaClass() {
	return KIVOLuaFactoryClass<KIVOShader>::Get();
}

void KIVOShader::RegisterLuaType() {
	KIVOLuaFactoryClass<KIVOShader>::Get()->FinishRegistration();
}

void KIVOShader::FillClassTable(KIVOLuaState& state) {
	KIVONode::FillClassTable(state);
	KIVOGfxResource::FillClassTable(state);
	const std::pair<const char*, uint32_t> constants[] = {
		{"UNIFORM_COLOR", KIVOShaderUniform::UNIFORM_COLOR},
		{"UNIFORM_FLOAT", KIVOShaderUniform::UNIFORM_FLOAT},
		{"UNIFORM_INT", KIVOShaderUniform::UNIFORM_INT},
		{"UNIFORM_PEN_COLOR", KIVOShaderUniform::UNIFORM_PEN_COLOR},
		{"UNIFORM_SAMPLER", KIVOShaderUniform::UNIFORM_SAMPLER},
		{"UNIFORM_TRANSFORM", KIVOShaderUniform::UNIFORM_TRANSFORM},
		{"UNIFORM_VIEW_PROJ", KIVOShaderUniform::UNIFORM_VIEW_PROJ},
		{"UNIFORM_WORLD", KIVOShaderUniform::UNIFORM_WORLD},
		{"UNIFORM_VIEW", KIVOShaderUniform::UNIFORM_VIEW},
		{"UNIFORM_PROJ", KIVOShaderUniform::UNIFORM_PROJ},
		{"UNIFORM_WORLD_VIEW", KIVOShaderUniform::UNIFORM_WORLD_VIEW},
		{"UNIFORM_WORLD_VIEW_PROJ", KIVOShaderUniform::UNIFORM_WORLD_VIEW_PROJ},
		{"UNIFORM_WORLD_VIEW_PROJ_INVERSE", KIVOShaderUniform::UNIFORM_WORLD_VIEW_PROJ_INVERSE},
		{"UNIFORM_WORLD_MATRIX_ARRAY", KIVOShaderUniform::UNIFORM_WORLD_MATRIX_ARRAY},
		{"UNIFORM_WORLD_MATRIX_ARRAY_COUNT", KIVOShaderUniform::UNIFORM_WORLD_MATRIX_ARRAY_COUNT},
	};
	// The index -1 means the class table must be on top of the Lua stack.
	for (const auto& constant : constants) state.SetField(-1, constant.first, constant.second);
}

void KIVOShader::FillInterfaceTable(KIVOLuaState& state) {
	KIVONode::FillInterfaceTable(state);
	KIVOGfxResource::FillInterfaceTable(state);
	const luaL_Reg methods[] = {
		{"clearUniform", _clearUniform},
		{"declareUniform", _declareUniform},
		{"declareUniformFloat", _declareUniformFloat},
		{"declareUniformInt", _declareUniformInt},
		{"declareUniformSampler", _declareUniformSampler},
		{"load", _load},
		{"reserveUniforms", _reserveUniforms},
		{"setVertexAttribute", _setVertexAttribute},
		{nullptr, nullptr},
	};
	state.RegisterFunctions(methods);
}

// --- native operations

void KIVOShader::SetSource(const char* vertexSource, const char* fragmentSource) {
	// Both sources or neither: with one missing, the shader keeps what it had.
	if (!vertexSource || !fragmentSource) return;
	mVertexSource = vertexSource;
	mFragmentSource = fragmentSource;
	LoadCPUSide();
}

// Only recorded here; the name takes effect at the next link. Naming a location twice keeps the
// later name.
void KIVOShader::SetVertexAttribute(uint32_t location, const char* name) {
	if (name) mAttributeMap[location] = name;
}

// Drops every declaration, even when the count stays the same, so it must come before
// DeclareUniform. A count past the limit leaves the old slots in place.
bool KIVOShader::ReserveUniforms(uint32_t count) {
	if (count > MAX_UNIFORMS) return false;
	mUniforms.clear();
	mUniforms.resize(count);
	return true;
}

void KIVOShader::ClearUniforms() {
	mUniforms.clear();
}

void KIVOShader::ClearUniform(uint32_t index) {
	if (index < mUniforms.size()) mUniforms[index].Clear();
}

// Finds no GL location; OnBuildGPUObject does that, so slots should be declared before the program
// is built.
void KIVOShader::DeclareUniform(uint32_t index, const char* name, uint32_t type) {
	if (index >= mUniforms.size()) return;
	ClearUniform(index);
	KIVOShaderUniform& uniform = mUniforms[index];
	uniform.mName = name ? name : "";
	uniform.SetType(type);
}

void KIVOShader::DeclareUniform(uint32_t index, const char* name, uint32_t type, int32_t value) {
	if (index >= mUniforms.size()) return;
	DeclareUniform(index, name, type);
	// If the slot already held this number SetValue returns early, but SetType has marked the slot
	// dirty, so it is still sent. For a matrix array the number is its length.
	mUniforms[index].SetValue(value);
}

void KIVOShader::DeclareUniform(uint32_t index, const char* name, uint32_t type, float value) {
	if (index >= mUniforms.size()) return;
	DeclareUniform(index, name, type);
	mUniforms[index].SetValue(value);
}

// The three updates send at once only into this shader's own program; one
// that is not built (never loaded, failed, reloading) keeps the value dirty
// for its next activation instead of writing into whatever program is current.
void KIVOShader::UpdatePenColor(float r, float g, float b, float a) {
	for (KIVOShaderUniform& uniform : mUniforms) {
		if (uniform.mType != KIVOShaderUniform::UNIFORM_PEN_COLOR) continue;
		uniform.SetValue(r, g, b, a);
		if (mProgram) uniform.Bind();
	}
}

void KIVOShader::UpdatePipelineTransforms(const QXMetaMatrix4x4<float>& world, const QXMetaMatrix4x4<float>& view,
	const QXMetaMatrix4x4<float>& projection) {
	// Each product is built per slot, so a shader pays only for the matrices it declared.
	for (KIVOShaderUniform& uniform : mUniforms) {
		QXMetaMatrix4x4<float> matrix;
		switch (uniform.mType) {
			case KIVOShaderUniform::UNIFORM_VIEW_PROJ:
				matrix.Init(view);
				matrix.Append(projection);
				break;
			case KIVOShaderUniform::UNIFORM_VIEW: matrix.Init(view); break;
			case KIVOShaderUniform::UNIFORM_PROJ: matrix.Init(projection); break;
			case KIVOShaderUniform::UNIFORM_WORLD: matrix.Init(world); break;
			case KIVOShaderUniform::UNIFORM_WORLD_VIEW:
				matrix.Init(world);
				matrix.Append(view);
				break;
			case KIVOShaderUniform::UNIFORM_WORLD_VIEW_PROJ:
			case KIVOShaderUniform::UNIFORM_WORLD_VIEW_PROJ_INVERSE:
				matrix.Init(world);
				matrix.Append(view);
				matrix.Append(projection);
				// a singular product stays as it is
				if (uniform.mType == KIVOShaderUniform::UNIFORM_WORLD_VIEW_PROJ_INVERSE) matrix.Inverse();
				break;
			// This continues the loop, not the switch: slots of other types skip the update below.
			// UNIFORM_TRANSFORM is among them, as its value comes in through the attribute.
			default: continue;
		}
		// Compared after transposing, so a matrix that did not change is not sent again.
		uniform.SetValue(matrix);
		if (mProgram) uniform.Bind();
	}
}

void KIVOShader::UpdateWorldMatrixArray(const KIVOMatrixList* matrices) {
	for (KIVOShaderUniform& uniform : mUniforms) {
		if (uniform.mType != KIVOShaderUniform::UNIFORM_WORLD_MATRIX_ARRAY_COUNT &&
			uniform.mType != KIVOShaderUniform::UNIFORM_WORLD_MATRIX_ARRAY) {
			continue;
		}
		// Count and array slots take the same list in one pass, so the two do not drift apart
		// between draws.
		uniform.SetMatrixArray(matrices);
		if (mProgram) uniform.Bind();
	}
}

// --- attributes: slot + 1 is the attribute index

bool KIVOShader::HandleAttrOp(uint32_t attrID, KIVOAttrOp& attrOp, uint32_t op) {
	// Attribute index 3 addresses slot 2. Index 0 wraps to the largest uint32_t and fails the
	// range test below.
	const uint32_t index = (attrID & ATTR_INDEX_MASK) - 1;
	if (index >= mUniforms.size()) return false;
	KIVOShaderUniform& uniform = mUniforms[index];
	const bool readable = uniform.mType == KIVOShaderUniform::UNIFORM_FLOAT || uniform.mType == KIVOShaderUniform::UNIFORM_INT;

	switch (op) {
		case KIVOAttrOp::OP_CHECK:
			// Only the two plain number types can be read back; the rest are write only.
			attrOp.SetFlags(readable ? ATTR_READ_WRITE : ATTR_FLAG_WRITE);
			return true;
		// Stores the value without sending it, since this shader's program may not be the current
		// one. Pen color and the pipeline matrices accept the operation but ignore the value, as
		// the Update methods own them. A null color or transform leaves the slot as it was.
		case KIVOAttrOp::OP_SET:
			switch (uniform.mType) {
				case KIVOShaderUniform::UNIFORM_COLOR:
					if (const QXColorVec* color = attrOp.GetValue<QXColorVec*>(nullptr)) uniform.SetValue(color->r, color->g, color->b, color->a);
					break;
				case KIVOShaderUniform::UNIFORM_FLOAT:
					uniform.SetValue(attrOp.GetValue<float>(0));
					break;
				case KIVOShaderUniform::UNIFORM_INT:
				case KIVOShaderUniform::UNIFORM_SAMPLER:
					uniform.SetValue(ReadInteger(attrOp));
					break;
				case KIVOShaderUniform::UNIFORM_TRANSFORM:
					if (const QXMetaAffine3D<float>* affine = attrOp.GetValue<QXMetaAffine3D<float>*>(nullptr)) uniform.SetValue(*affine);
					break;
				case KIVOShaderUniform::UNIFORM_WORLD_MATRIX_ARRAY:
					// Anything but a list keeps the matrices already held.
					if (const KIVOMatrixList* matrices = attrOp.GetValue<const KIVOMatrixList*>(nullptr)) {
						uniform.SetMatrixArray(matrices);
					}
					break;
				case KIVOShaderUniform::UNIFORM_WORLD_MATRIX_ARRAY_COUNT:
					// a value that is no list counts 0
					uniform.SetMatrixArray(attrOp.GetValue<const KIVOMatrixList*>(nullptr));
					break;
				default:
					break;
			}
			return true;
		// Types other than int and float, samplers included, accept the operation and stay
		// unchanged.
		case KIVOAttrOp::OP_ADD:
			if (uniform.mType == KIVOShaderUniform::UNIFORM_INT) {
				const int32_t amount = ReadInteger(attrOp);
				// wraps as the original's 32-bit arithmetic did, without the overflow
				if (amount) uniform.SetValue(static_cast<int32_t>(static_cast<uint32_t>(uniform.GetInt()) + static_cast<uint32_t>(amount)));
			} else if (uniform.mType == KIVOShaderUniform::UNIFORM_FLOAT) {
				const float amount = attrOp.GetValue<float>(0);
				if (amount != 0) uniform.SetValue(uniform.GetFloat() + amount);
			}
			return true;
		// Other types leave attrOp untouched, in line with the write-only flag from OP_CHECK.
		case KIVOAttrOp::OP_GET:
			if (uniform.mType == KIVOShaderUniform::UNIFORM_INT) {
				attrOp.SetValue<int32_t>(uniform.GetInt());
				attrOp.SetFlags(ATTR_READ_WRITE);
			} else if (uniform.mType == KIVOShaderUniform::UNIFORM_FLOAT) {
				attrOp.SetValue<float>(uniform.GetFloat());
				attrOp.SetFlags(ATTR_READ_WRITE);
			}
			return true;
		default:
			return false;
	}
}

// --- resource operations

void KIVOShader::OnActivate() {
	// Must come before the Bind calls, which write into whichever program is current.
	qglUseProgram(mProgram);
	for (KIVOShaderUniform& uniform : mUniforms) uniform.Bind();
}

// Drops the declarations along with the sources. To build again, the shader needs its uniforms and
// vertex attributes set up anew, not just its source text.
void KIVOShader::OnFreeCPUData() {
	mVertexSource.clear();
	mFragmentSource.clear();
	mAttributeMap.clear();
	mUniforms.clear();
}

uint32_t KIVOShader::CompileShader(uint32_t type, const char* source) {
	const uint32_t shader = qglCreateShader(type);
	if (!shader) return 0;
	// GL joins the three strings in this order; the null length array below means each one ends at
	// its terminator.
	const char* sources[3] = {kPrelude, type == QGL_FRAGMENT_SHADER ? kFragmentPrecision : kVertexPrecision, source};
	qglShaderSource(shader, 3, sources, nullptr);
	qglCompileShader(shader);
	int compiled = 0;
	qglGetShaderiv(shader, QGL_COMPILE_STATUS, &compiled);
	if (compiled) return shader;
	// The log goes with the shader object, so it is read before the delete.
	ReportInfoLog(shader, qglGetShaderiv, qglGetShaderInfoLog, QGL_SHADER_INFO_LOG_LENGTH);
	qglDeleteShader(shader);
	return 0;
}

void KIVOShader::OnBuildGPUObject() {
	// Both stages are compiled before the check, so when both sources have errors one build
	// reports both logs. The single check then covers any mix of failures.
	mVertexShader = CompileShader(QGL_VERTEX_SHADER, mVertexSource);
	mFragmentShader = CompileShader(QGL_FRAGMENT_SHADER, mFragmentSource);
	mProgram = qglCreateProgram();
	if (!mVertexShader || !mFragmentShader || !mProgram) {
		Purge();
		return;
	}
	qglAttachShader(mProgram, mVertexShader);
	qglAttachShader(mProgram, mFragmentShader);
	// GL applies these bindings at link time, so after the link they would have no effect until
	// the next one.
	for (const auto& attribute : mAttributeMap) qglBindAttribLocation(mProgram, attribute.first, attribute.second);
	qglLinkProgram(mProgram);

	int linked = 0;
	qglGetProgramiv(mProgram, QGL_LINK_STATUS, &linked);
	if (!linked) {
		// The log is read before Purge, while the program's name is still held.
		ReportInfoLog(mProgram, qglGetProgramiv, qglGetProgramInfoLog, QGL_PROGRAM_INFO_LOG_LENGTH);
		Purge();
		return;
	}
	// the next activation sends every value to the new locations
	for (KIVOShaderUniform& uniform : mUniforms) {
		if (uniform.mType == KIVOShaderUniform::UNIFORM_NONE) continue;
		// A name the program does not use gives -1, and GL silently ignores values sent there.
		uniform.mLocation = qglGetUniformLocation(mProgram, uniform.mName);
		uniform.mIsDirty = true;
	}
}

// Hands the names to the device's delete queue instead of deleting them here. Zeroing each one
// afterwards keeps a second call from queueing it again; without a device the names are just
// dropped.
void KIVOShader::OnQueueGPUDelete() {
	KIVOGfxDevice* device = KIVOGfxDevice::Find();
	const std::pair<uint32_t*, uint32_t> objects[] = {
		{&mVertexShader, KIVOGfxDevice::GL_OBJECT_SHADER},
		{&mFragmentShader, KIVOGfxDevice::GL_OBJECT_SHADER},
		{&mProgram, KIVOGfxDevice::GL_OBJECT_PROGRAM},
	};
	for (const auto& object : objects) {
		if (*object.first && device) device->QueueGLDelete(object.second, *object.first);
		*object.first = 0;
	}
}

// Unlike OnQueueGPUDelete this queues no deletes, so calling it while the GL objects still exist
// would leak them.
void KIVOShader::OnForgetGPUObject() {
	mProgram = 0;
	mVertexShader = 0;
	mFragmentShader = 0;
}

void KIVOShader::OnDeactivate() {
	qglUseProgram(0);
}

// --- script interface: slots and locations are 1-based

namespace {

// Script slot 1 becomes 0, which is also the result when the argument is absent. Script slot 0
// wraps to 4294967295, which the uniform calls ignore as past their slots.
uint32_t ReadSlot(KIVOLuaState& state, int index) {
	return state.ReadValue<uint32_t>(index, 1) - 1;
}

} // namespace

int KIVOShader::_clearUniform(lua_State* L) {
	KIVOLuaState state(L);
	KIVOShader* self = KIVOLogMgr::LuaSetup<KIVOShader>(state, "UN");
	if (self) self->ClearUniform(ReadSlot(state, 2));
	return 0;
}

int KIVOShader::_declareUniform(lua_State* L) {
	KIVOLuaState state(L);
	// The type is not in the signature, and reads as 0 when absent.
	KIVOShader* self = KIVOLogMgr::LuaSetup<KIVOShader>(state, "UNS");
	if (!self) return 0;
	const uint32_t index = ReadSlot(state, 2);
	const char* name = state.ReadValue<const char*>(3, "");
	const uint32_t type = state.ReadValue<uint32_t>(4, 0);
	// The fifth argument is the array length, which later limits how many matrices are copied and
	// sent.
	if (type == KIVOShaderUniform::UNIFORM_WORLD_MATRIX_ARRAY) {
		// a negative count sends nothing, as no count does
		self->DeclareUniform(index, name, type, state.ReadValue<int32_t>(5, 0));
	} else {
		self->DeclareUniform(index, name, type);
	}
	return 0;
}

int KIVOShader::_declareUniformFloat(lua_State* L) {
	KIVOLuaState state(L);
	KIVOShader* self = KIVOLogMgr::LuaSetup<KIVOShader>(state, "UNSN");
	if (self) {
		self->DeclareUniform(ReadSlot(state, 2), state.ReadValue<const char*>(3, ""), KIVOShaderUniform::UNIFORM_FLOAT,
			state.ReadValue<float>(4, 0.0f));
	}
	return 0;
}

int KIVOShader::_declareUniformInt(lua_State* L) {
	KIVOLuaState state(L);
	KIVOShader* self = KIVOLogMgr::LuaSetup<KIVOShader>(state, "UNSN");
	if (self) {
		self->DeclareUniform(ReadSlot(state, 2), state.ReadValue<const char*>(3, ""), KIVOShaderUniform::UNIFORM_INT,
			state.ReadValue<int32_t>(4, 0));
	}
	return 0;
}

// The unit may be left out (unit 1), so it is not part of the signature.
int KIVOShader::_declareUniformSampler(lua_State* L) {
	KIVOLuaState state(L);
	KIVOShader* self = KIVOLogMgr::LuaSetup<KIVOShader>(state, "UNS");
	if (self) {
		// The unit is stored as the script counts it, and Bind takes off the one: unit 1 goes to
		// GL as 0.
		self->DeclareUniform(ReadSlot(state, 2), state.ReadValue<const char*>(3, ""), KIVOShaderUniform::UNIFORM_SAMPLER,
			state.ReadValue<int32_t>(4, 1));
	}
	return 0;
}

int KIVOShader::_load(lua_State* L) {
	KIVOLuaState state(L);
	KIVOShader* self = KIVOLogMgr::LuaSetup<KIVOShader>(state, "USS");
	// A source that cannot be read comes through as null, which makes SetSource do nothing.
	if (self) self->SetSource(state.ReadValue<const char*>(2, nullptr), state.ReadValue<const char*>(3, nullptr));
	return 0;
}

int KIVOShader::_reserveUniforms(lua_State* L) {
	KIVOLuaState state(L);
	KIVOShader* self = KIVOLogMgr::LuaSetup<KIVOShader>(state, "U");
	// With no count this reads 0 and removes all slots. The script gets no result, so it cannot
	// tell when a count past the limit was ignored.
	if (self) self->ReserveUniforms(state.ReadValue<uint32_t>(2, 0));
	return 0;
}

int KIVOShader::_setVertexAttribute(lua_State* L) {
	KIVOLuaState state(L);
	KIVOShader* self = KIVOLogMgr::LuaSetup<KIVOShader>(state, "UNS");
	// Script location 1 is GL attribute location 0.
	if (self) self->SetVertexAttribute(ReadSlot(state, 2), state.ReadValue<const char*>(3, ""));
	return 0;
}
