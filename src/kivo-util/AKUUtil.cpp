#include "kivo-util/AKUUtil.h"

#include "kivo-core/KIVOModuleSetup.h"
#include "kivo-util/KIVODataBuffer.h"
#include "kivo-util/KIVODataBufferStream.h"
#include "kivo-util/KIVOFileStream.h"
#include "kivo-util/KIVOFileSystem.h"
#include "kivo-util/KIVOMemStream.h"

void AKUUtilSetupContext() {
	AKUUtilClasses().Run();
}

// The globals come first, then the classes in their fixed order; each class
// of this library takes its place in the list when it is written: the task
// subscriber, math and XML parser globals, then KIVODataBuffer,
// KIVODataBufferStream, KIVODataIOTask, KIVOFileStream, KIVOFileSystem,
// KIVOHashWriter, KIVOMath, KIVOMemStream, KIVOStreamReader, KIVOStreamWriter,
// KIVOTaskQueue, KIVOTaskThread, KIVOJsonParser, KIVOParser, KIVOXmlParser.
const KIVOModuleSetup& AKUUtilClasses() {
	static const KIVOModuleSetup util = KIVOModuleSetup()
		.Register<KIVODataBuffer>()
		.Register<KIVODataBufferStream>()
		.Register<KIVOFileStream>()
		.Register<KIVOFileSystem>()
		.Register<KIVOMemStream>();
	return util;
}
