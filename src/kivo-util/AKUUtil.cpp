#include "kivo-util/AKUUtil.h"

#include "kivo-core/KIVOModuleSetup.h"
#include "kivo-sim/sim/KIVOSim.h"
#include "kivo-util/KIVODataBuffer.h"
#include "kivo-util/KIVODataBufferStream.h"
#include "kivo-util/KIVODataIOTask.h"
#include "kivo-util/KIVOFileStream.h"
#include "kivo-util/KIVOFileSystem.h"
#include "kivo-util/KIVOHashWriter.h"
#include "kivo-util/KIVOMath.h"
#include "kivo-util/KIVOMemStream.h"
#include "kivo-util/KIVOStreamReader.h"
#include "kivo-util/KIVOStreamWriter.h"
#include "kivo-util/KIVOTask.h"
#include "kivo-util/KIVOTaskThread.h"

void AKUUtilSetupContext() {
	AKUUtilClasses().Run();
	// the simulation update delivers finished background tasks
	KIVOSim::SetTaskDelivery(KIVOMainThreadTaskSubscriber::DeliverCurrent);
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
		.Register<KIVOTaskThread>();
	return util;
}
