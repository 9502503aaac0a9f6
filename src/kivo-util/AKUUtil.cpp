#include "kivo-util/AKUUtil.h"

#include "kivo-core/KIVOModuleSetup.h"
#include "kivo-core/KIVOScriptBytes.h"
#include "kivo-core/KIVOStream.h"
#include "kivo-sim/sim/KIVOSim.h"
#include "kivo-util/KIVODataBuffer.h"
#include "kivo-util/KIVODataBufferStream.h"
#include "kivo-util/KIVODataIOTask.h"
#include "kivo-util/KIVOFileStream.h"
#include "kivo-util/KIVOFileSystem.h"
#include "kivo-util/KIVOHashWriter.h"
#include "kivo-util/KIVOJsonParser.h"
#include "kivo-util/KIVOMath.h"
#include "kivo-util/KIVOMemStream.h"
#include "kivo-util/KIVOParser.h"
#include "kivo-util/KIVOStreamReader.h"
#include "kivo-util/KIVOStreamWriter.h"
#include "kivo-util/KIVOTask.h"
#include "kivo-util/KIVOTaskThread.h"
#include "kivo-util/KIVOXmlParser.h"
#include "qx-util/streams/QXByteStream.h"

#include <limits>

namespace {

// How the graphics code below this library decodes from data buffers and
// script streams.
uint32_t ReadScriptBytes(KIVOLuaState& state, int index, uint32_t kinds, const KIVOScriptBytes::Reader& read) {
	if (kinds & KIVOScriptBytes::DATA_BUFFER) {
		if (KIVODataBuffer* buffer = state.GetLuaObject<KIVODataBuffer>(index, false)) {
			void* bytes = nullptr;
			size_t size = 0;
			if (!buffer->LockBytes(&bytes, &size)) return KIVOScriptBytes::NONE;
			// a byte stream counts in 32 bits
			const bool fits = size <= std::numeric_limits<uint32_t>::max();
			if (fits) {
				QXByteStream stream;
				stream.SetBuffer(bytes, static_cast<uint32_t>(size), static_cast<uint32_t>(size));
				read(stream);
			}
			buffer->UnlockBytes();
			return fits ? KIVOScriptBytes::DATA_BUFFER : KIVOScriptBytes::NONE;
		}
	}
	if (kinds & KIVOScriptBytes::STREAM) {
		KIVOStream* stream = state.GetLuaObject<KIVOStream>(index, false);
		if (stream && stream->GetQXStream()) {
			read(*stream->GetQXStream());
			return KIVOScriptBytes::STREAM;
		}
	}
	return KIVOScriptBytes::NONE;
}

} // namespace

void AKUUtilSetupContext() {
	AKUUtilClasses().Run();
	// the simulation update delivers finished background tasks
	KIVOSim::SetTaskDeliveryHook(KIVOMainThreadTaskSubscriber::DeliverCurrent);
	KIVOScriptBytes::SetReadHook(ReadScriptBytes);
}

// The globals come first, then the classes in their fixed order; each class
// of this library takes its place in the list when it is written: the task
// subscriber, math and XML parser globals, then KIVODataBuffer,
// KIVODataBufferStream, KIVODataIOTask, KIVOFileStream, KIVOFileSystem,
// KIVOHashWriter, KIVOMath, KIVOMemStream, KIVOStreamReader, KIVOStreamWriter,
// KIVOTaskQueue, KIVOTaskThread, KIVOJsonParser, KIVOParser, KIVOXmlParser.
const KIVOModuleSetup& AKUUtilClasses() {
	static const KIVOModuleSetup util = KIVOModuleSetup()
		.Affirm<KIVOMainThreadTaskSubscriber>()
		.Affirm<KIVOMath>()
		.Affirm<KIVOXmlParser>()
		.Register<KIVODataBuffer>()
		.Register<KIVODataBufferStream>()
		.Register<KIVODataIOTask>()
		.Register<KIVOFileStream>()
		.Register<KIVOFileSystem>()
		.Register<KIVOHashWriter>()
		.Register<KIVOMath>()
		.Register<KIVOMemStream>()
		.Register<KIVOStreamReader>()
		.Register<KIVOStreamWriter>()
		.Register<KIVOTaskQueue>()
		.Register<KIVOTaskThread>()
		.Register<KIVOJsonParser>()
		.Register<KIVOParser>()
		.Register<KIVOXmlParser>();
	return util;
}
